/*
 * Takes a request from Initial through Processing to one final state. Send picks a transport and
 * hands it a shared pointer; the transport reports back through Complete, which may run on another
 * thread and therefore posts the result to the main thread. That posted task writes the final
 * state, response and error, then runs the callback, while two atomic flags settle races between
 * endings and repeated aborts.
 */
#include "engine/net/http_request.h"

#include <fmt/format.h>
#include <strings.h>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/net/curl_transport.h"
#include "engine/platform/platform.h"

namespace engine {

const char* HttpRequestStateName(HttpRequestState state) {
    switch (state) {
        case HttpRequestState::Initial:
            return "Initial";
        case HttpRequestState::Processing:
            return "Processing";
        case HttpRequestState::Finished:
            return "Finished";
        case HttpRequestState::Error:
            return "Error";
        case HttpRequestState::Aborted:
            return "Aborted";
        case HttpRequestState::ConnectionTimedOut:
            return "ConnectionTimedOut";
        case HttpRequestState::TimedOut:
            return "TimedOut";
    }
    return "?";
}

HttpRequest::HttpRequest(std::string uri, OnHttpRequestFinished onFinished)
    : uri_(std::move(uri)), onFinished_(std::move(onFinished)) {}

HttpRequestPtr HttpRequest::Post(std::string uri, OnHttpRequestFinished onFinished) {
    return HttpRequestPtr(new HttpRequest(std::move(uri), std::move(onFinished)));
}

void HttpRequest::SetHeader(std::string name, std::string value) {
    for (auto& [key, existing] : headers_) {
        // Header names match without regard to case: setting "content-type" after "Content-Type"
        // replaces the value but keeps the first spelling and position.
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            existing = std::move(value);
            return;
        }
    }
    headers_.emplace_back(std::move(name), std::move(value));
}

std::string HttpRequest::GetHeader(const std::string& name) const {
    for (const auto& [key, value] : headers_)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return "";
}

// Turns true when the task posted by Complete has run, not at the moment the transport calls
// Complete.
bool HttpRequest::IsDone() const {
    return state_ != HttpRequestState::Initial && state_ != HttpRequestState::Processing;
}

namespace {
HttpTransport& TransportFor() {
    if (Platform::HasCurrent())
        if (HttpTransport* scripted = Platform::Current().HttpOverride()) return *scripted;
    return CurlTransport::Get();
}
}  // namespace

void HttpRequest::Send() {
    if (state_ != HttpRequestState::Initial) {
        Log::Warning(fmt::format("HTTP request to {} was already sent; sent once only", uri_));
        return;
    }
    state_ = HttpRequestState::Processing;
    // Remembered so that Abort reaches the transport that took this request, even if the
    // platform's override has changed since.
    transport_ = &TransportFor();
    transport_->Start(shared_from_this());
}

void HttpRequest::Abort() {
    // exchange returns the earlier value, so a second Abort stops here. An ending already posted
    // but not yet run still counts as Processing; Complete then drops the late abort.
    if (state_ != HttpRequestState::Processing || abortRequested_.exchange(true)) return;
    transport_->Abort(shared_from_this());
}

void HttpRequest::Complete(HttpRequestState state, std::optional<HttpResponse> response,
                           std::optional<HttpError> error) {
    if (completed_.exchange(true)) return;
    // The captured shared pointer keeps the request alive until its callback has run, even if the
    // sender let go of its own.
    MainThread::Post([self = shared_from_this(), state, response = std::move(response),
                      error = std::move(error)]() mutable {
        self->state_ = state;
        if (state == HttpRequestState::Finished) self->response_ = std::move(response);
        self->exception_ = std::move(error);
        // Released after the call: the callback's captures end with it.
        auto onFinished = std::move(self->onFinished_);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        self->onFinished_ = nullptr;
        if (onFinished) onFinished(*self, self->response_ ? &*self->response_ : nullptr);
    });
}

}  // namespace engine
