// HttpTransport: what carries HttpRequests. The engine's own is libcurl on a
// worker thread (CurlTransport); the scripted platform offers one that holds
// requests for the script to answer.
#pragma once

#include "engine/net/http_request.h"

namespace engine {

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Starts the request; returns at once. The transport ends it exactly once
    // through HttpRequest::Complete.
    virtual void Start(HttpRequestPtr request) = 0;
    // Abort() was called on a request this transport started.
    virtual void Abort(const HttpRequestPtr& request) = 0;
};

}  // namespace engine
