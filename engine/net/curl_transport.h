// CurlTransport: libcurl on one background worker, one multi handle serving
// every request. Peer and host verification stay on for TLS, no signal
// handlers are installed (CURLOPT_NOSIGNAL), redirects are not followed and
// only http and https are spoken. Answers larger than
// HttpRequest::MaxResponseBytes end as Error.
//
// The worker starts with the first request. Shutdown() (the engine's, at
// quit) ends every request still running and joins the worker; their
// callbacks do not run, since nothing is left to receive them.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/net/http_transport.h"

namespace engine {

class CurlTransport : public HttpTransport {
public:
    static CurlTransport& Get();
    // Ends every running request and stops the worker; the next request
    // starts it again. Logs how many requests were cut short.
    static void Shutdown();

    void Start(HttpRequestPtr request) override;
    void Abort(const HttpRequestPtr& request) override;

    ~CurlTransport() override;

private:
    CurlTransport() = default;
    struct Worker;
    void EnsureWorker();
    void StopWorker();

    std::mutex mutex_;
    Worker* worker_ = nullptr;
};

}  // namespace engine
