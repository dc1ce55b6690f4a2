// HeldHttpTransport: a transport that sends nothing. Each request waits, in
// the order sent, until it is answered (Answer), failed (Fail) or aborted;
// every request ever started stays listed for inspection. The scripted
// platform serves requests with it unless the script lets them out to the
// network.
#pragma once

#include <vector>

#include "engine/net/http_transport.h"

namespace engine {

class HeldHttpTransport : public HttpTransport {
public:
    void Start(HttpRequestPtr request) override;
    void Abort(const HttpRequestPtr& request) override;

    // Requests not yet ended, oldest first.
    const std::vector<HttpRequestPtr>& pending() const { return pending_; }
    // Every request started, oldest first.
    const std::vector<HttpRequestPtr>& sent() const { return sent_; }
    // The oldest pending request whose URL ends with `suffix` ("" matches any), or nullptr.
    HttpRequestPtr FindPending(std::string_view suffix) const;

    // Ends a pending request as Finished with this answer.
    void Answer(const HttpRequestPtr& request, int statusCode, std::string message, std::string body);
    // Ends a pending request in a failed state (Error, Aborted, ConnectionTimedOut, TimedOut).
    void Fail(const HttpRequestPtr& request, HttpRequestState state, std::string errorMessage = {});

private:
    bool TakePending(const HttpRequestPtr& request);

    std::vector<HttpRequestPtr> pending_;
    std::vector<HttpRequestPtr> sent_;
};

}  // namespace engine
