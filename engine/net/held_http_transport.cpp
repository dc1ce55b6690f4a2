/*
 * Keeps every started request in one list and the still open ones in another. Answer, Fail and
 * Abort each go through TakePending first, so whichever comes first ends the request and a later
 * one finds nothing to do.
 */
#include "engine/net/held_http_transport.h"

#include <algorithm>

namespace engine {

void HeldHttpTransport::Start(HttpRequestPtr request) {
    sent_.push_back(request);
    pending_.push_back(std::move(request));
}

void HeldHttpTransport::Abort(const HttpRequestPtr& request) {
    if (TakePending(request)) request->Complete(HttpRequestState::Aborted, std::nullopt, std::nullopt);
}

HttpRequestPtr HeldHttpTransport::FindPending(std::string_view suffix) const {
    for (const auto& request : pending_)
        if (std::string_view(request->uri()).ends_with(suffix)) return request;
    return nullptr;
}

// Compares shared pointers, not URLs, so two requests to the same address stay distinct. A false
// answer tells the caller that the request has already ended or was never started here.
bool HeldHttpTransport::TakePending(const HttpRequestPtr& request) {
    auto it = std::find(pending_.begin(), pending_.end(), request);
    if (it == pending_.end()) return false;
    pending_.erase(it);
    return true;
}

void HeldHttpTransport::Answer(const HttpRequestPtr& request, int statusCode, std::string message,
                               std::string body) {
    if (!TakePending(request)) return;
    request->Complete(HttpRequestState::Finished,
                      HttpResponse{statusCode, std::move(message), std::move(body)}, std::nullopt);
}

void HeldHttpTransport::Fail(const HttpRequestPtr& request, HttpRequestState state,
                             std::string errorMessage) {
    if (!TakePending(request)) return;
    std::optional<HttpError> error;
    // Error text is kept for Error alone: TimedOut with a message still ends without an HttpError.
    if (state == HttpRequestState::Error && !errorMessage.empty())
        error = HttpError{std::move(errorMessage), "held by the scripted platform"};
    request->Complete(state, std::nullopt, std::move(error));
}

}  // namespace engine
