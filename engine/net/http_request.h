// HttpRequest: one HTTP request and its ending.
//
//   auto request = HttpRequest::Post(url, [](HttpRequest& r, HttpResponse* response) { ... });
//   request->SetHeader("Content-Type", "application/json");
//   request->SetRawData(bytes);
//   request->tag = 3;
//   request->Send();  // returns at once
//
// The request runs on the HTTP transport's worker (libcurl, or the scripted
// platform's stand-in); its completion callback runs exactly once, on the
// main thread, through the main-thread queue, with the final state set. The
// response is given only for Finished (any status code); every other state
// passes nullptr. A request that is never sent never calls back.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

enum class HttpRequestState {
    Initial,             // made, not sent
    Processing,          // sent, running on the transport
    Finished,            // an answer arrived (any status code)
    Error,               // the transport failed (refused, reset, TLS, an answer too large, ...)
    Aborted,             // Abort() was called before it ended
    ConnectionTimedOut,  // no connection within the connect time-out
    TimedOut,            // connected, but the whole request took longer than its time-out
};

const char* HttpRequestStateName(HttpRequestState state);

struct HttpResponse {
    int statusCode = 0;
    std::string message;     // the status line's reason phrase ("OK", "Not Found")
    std::string dataAsText;  // the body as it arrived
    bool IsSuccess() const { return statusCode >= 200 && statusCode < 300; }
};

// What went wrong for the Error state.
struct HttpError {
    std::string message;     // one line
    std::string stackTrace;  // where it was detected (the transport's detail)
};

class HttpRequest;
class HttpTransport;
using HttpRequestPtr = std::shared_ptr<HttpRequest>;
using OnHttpRequestFinished = std::function<void(HttpRequest&, HttpResponse*)>;

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
public:
    // Answers larger than this end as Error, their body cut off.
    static constexpr std::size_t MaxResponseBytes = 1 << 20;
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{20'000};
    static constexpr std::chrono::milliseconds DefaultTimeout{60'000};

    static HttpRequestPtr Post(std::string uri, OnHttpRequestFinished onFinished);

    // ---- set before Send ----------------------------------------------------
    void SetHeader(std::string name, std::string value);
    void SetRawData(std::vector<std::uint8_t> data) { rawData_ = std::move(data); }
    std::int32_t tag = 0;
    std::chrono::milliseconds connectTimeout = DefaultConnectTimeout;
    // The whole request, the answer's streaming included.
    std::chrono::milliseconds timeout = DefaultTimeout;

    // Hands the request to the platform's HTTP transport (the scripted
    // platform's when it takes requests, libcurl otherwise). A request is
    // sent once; a second Send is logged and ignored.
    void Send();
    // Ends a request still running as Aborted; harmless once it has ended.
    void Abort();

    // ---- read any time on the main thread ----------------------------------------
    const std::string& uri() const { return uri_; }
    const std::string& method() const { return method_; }
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
    // The header's value, or "" when it was not set.
    std::string GetHeader(const std::string& name) const;
    const std::vector<std::uint8_t>& rawData() const { return rawData_; }
    HttpRequestState state() const { return state_; }
    bool IsDone() const;
    // Set when the request finished.
    const std::optional<HttpResponse>& response() const { return response_; }
    // Set for the Error state.
    const std::optional<HttpError>& exception() const { return exception_; }

    // ---- the transport's side (any thread) -------------------------------------------
    // Ends the request: posts the final state and the callback to the main
    // thread. The first ending wins; later ones are dropped.
    void Complete(HttpRequestState state, std::optional<HttpResponse> response,
                  std::optional<HttpError> error);
    // True once Abort() was called (the transport ends the request as Aborted).
    bool abortRequested() const { return abortRequested_.load(); }

private:
    HttpRequest(std::string uri, OnHttpRequestFinished onFinished);

    std::string uri_;
    std::string method_ = "POST";
    std::vector<std::pair<std::string, std::string>> headers_;
    std::vector<std::uint8_t> rawData_;
    OnHttpRequestFinished onFinished_;
    HttpTransport* transport_ = nullptr;  // set by Send
    HttpRequestState state_ = HttpRequestState::Initial;
    std::optional<HttpResponse> response_;
    std::optional<HttpError> exception_;
    std::atomic<bool> completed_{false};
    std::atomic<bool> abortRequested_{false};
};

}  // namespace engine
