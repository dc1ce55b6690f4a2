/*
 * Parses a URL with libcurl's own parser and refuses it unless its scheme and host suit the
 * caller's rule. Parse sets the text on a fresh handle, reads the parts back through Part and
 * judges those, not the text. On success the handle leaves inside the EndpointUrl; on a refusal it
 * is freed and an error returned.
 */
#include "app/sign_in/endpoint_url.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// A part of the parse, or nullopt when the URL has none.
std::optional<std::string> Part(CURLU* url, CURLUPart part) {
    // libcurl allocates the text, so it is copied and then released with curl_free.
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string value = text;
    curl_free(text);
    return value;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void EndpointUrl::Free::operator()(CURLU* url) const {
    curl_url_cleanup(url);
}

bool EndpointUrl::IsLoopbackHost(std::string_view host) {
    return host == "127.0.0.1" || host == "[::1]" || EqualsNoCase(host, "localhost");
}

engine::Result<EndpointUrl> EndpointUrl::Parse(std::string_view url, Schemes schemes) {
    EndpointUrl endpoint;
    endpoint.handle_.reset(curl_url());
    if (!endpoint.handle_) return engine::Error{"the URL parser cannot start"};
    // A string_view need not end in a null character, which curl_url_set relies on.
    const std::string text(url);
    // The text must name its scheme: no guessing, no default.
    CURLUcode parsed = curl_url_set(endpoint.handle(), CURLUPART_URL, text.c_str(), CURLU_DISALLOW_USER);
    if (parsed == CURLUE_USER_NOT_ALLOWED) return engine::Error{"the URL carries a user name or password"};
    if (parsed != CURLUE_OK)
        return engine::Error{fmt::format("the URL does not parse ({})", curl_url_strerror(parsed))};
    // Belt and braces: libcurl would log in with either part.
    if (Part(endpoint.handle(), CURLUPART_USER) || Part(endpoint.handle(), CURLUPART_PASSWORD) ||
        Part(endpoint.handle(), CURLUPART_OPTIONS))
        return engine::Error{"the URL carries a user name or password"};
    auto scheme = Part(endpoint.handle(), CURLUPART_SCHEME);
    auto host = Part(endpoint.handle(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return engine::Error{"the URL names no host"};
    endpoint.scheme_ = *scheme;
    endpoint.host_ = *host;
    const bool https = EqualsNoCase(*scheme, "https");
    const bool http = EqualsNoCase(*scheme, "http");
    // This mode refuses https too, even on localhost.
    if (schemes == Schemes::LoopbackHttpOnly) {
        if (!http || !IsLoopbackHost(*host)) return engine::Error{"the page is not on a loopback host"};
        return endpoint;
    }
    if (https) return endpoint;
    if (http && IsLoopbackHost(*host)) return endpoint;
    if (http) return engine::Error{"plain http is taken only on a loopback host"};
    return engine::Error{"the endpoint is not an https URL"};
}
