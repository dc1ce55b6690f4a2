// EndpointUrl: a sign-in endpoint as libcurl itself parses it. The checks
// are made on the parts libcurl will use, so the host judged is the host it
// connects to; the request is then made with this very parse (CURLOPT_CURLU),
// leaving no second reading of the text to disagree with the first.
//
// Refused: anything that does not parse, a scheme other than https (or
// http, where allowed), a user name or password in the URL (libcurl would
// log in with it, and a URL like "http://127.0.0.1:1@host/" hides its real
// host behind one), and plain http to a host other than loopback.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/result.h"

typedef struct Curl_URL CURLU;

class EndpointUrl {
public:
    enum class Schemes {
        HttpsOrLoopbackHttp,  // endpoints of a provider: TLS, or a local provider for tests
        LoopbackHttpOnly,     // pages the script plays the browser on
    };

    static engine::Result<EndpointUrl> Parse(std::string_view url,
                                             Schemes schemes = Schemes::HttpsOrLoopbackHttp);

    // The parse, for CURLOPT_CURLU; it lives as long as this object.
    CURLU* handle() const { return handle_.get(); }
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }

    // 127.0.0.1, [::1] and localhost.
    static bool IsLoopbackHost(std::string_view host);

private:
    struct Free {
        void operator()(CURLU* url) const;
    };
    std::unique_ptr<CURLU, Free> handle_;
    std::string scheme_;
    std::string host_;
};
