/*
 * Sends HTTP POST requests through one libcurl multi handle, driven by a single worker thread that
 * the first Start creates. Start and Abort only queue a request under the worker's mutex and wake
 * the thread. Run drains both queues, drives the transfers and hands each ended one to
 * EndTransfer, so requests are completed on the worker thread. The multi handle and the running
 * map are used without a lock because, while the thread lives, other threads only call
 * curl_multi_wakeup. Where both mutexes are held, mutex_ is taken before the worker's.
 */
#include "engine/net/curl_transport.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "engine/core/log.h"

namespace engine {

namespace {

// One request in the multi handle.
struct Transfer {
    HttpRequestPtr request;
    CURL* easy = nullptr;
    // libcurl does not copy the header list, so it is freed only once the transfer is over.
    curl_slist* headers = nullptr;
    HttpResponse response;
    bool tooLarge = false;
    // libcurl writes here through a raw pointer for as long as the easy handle lives, so the
    // Transfer must outlive the handle and stay at one address.
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    std::string& body = transfer->response.dataAsText;
    // The body is filled exactly to the limit before the transfer is stopped. With a limit of 1000
    // bytes, 900 held and 300 arriving, 100 are kept and tooLarge tells Finish why the write
    // failed.
    if (body.size() + bytes > HttpRequest::MaxResponseBytes) {
        body.append(data, HttpRequest::MaxResponseBytes - body.size());
        transfer->tooLarge = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    body.append(data, bytes);
    return bytes;
}

// Keeps the reason phrase of the last status line ("HTTP/1.1 404 Not Found"):
// a 100 Continue comes before the real one.
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // libcurl passes one header line per call, without a terminating zero, so the view needs the
    // explicit length.
    std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        std::string_view rest = line;
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
        std::size_t first = rest.find(' ');
        std::size_t second = first == std::string_view::npos ? first : rest.find(' ', first + 1);
        // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the text from 13 on is kept.
        // A status line without a second space, as HTTP/2 may give, leaves the message empty.
        transfer->response.message =
            second == std::string_view::npos ? std::string() : std::string(rest.substr(second + 1));
    }
    return bytes;
}

}  // namespace

struct CurlTransport::Worker {
    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex mutex;  // guards the queues and `stopping`
    std::deque<HttpRequestPtr> added;
    std::deque<HttpRequestPtr> aborted;
    bool stopping = false;
    std::map<CURL*, std::unique_ptr<Transfer>> running;  // the worker's own

    void Run();
    void AddTransfer(HttpRequestPtr request);
    void EndTransfer(CURL* easy, HttpRequestState state, std::optional<HttpError> error);
    void Finish(CURLMsg* message);
};

// Takes the request over and ends it with an Error if libcurl refuses it; otherwise the transfer
// stays in `running` until EndTransfer or quit.
void CurlTransport::Worker::AddTransfer(HttpRequestPtr request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    const HttpRequest& r = *transfer->request;
    CURL* easy = curl_easy_init();
    if (!easy) {
        transfer->request->Complete(HttpRequestState::Error, std::nullopt,
                                    HttpError{"the HTTP client cannot make a request", "curl_easy_init"});
        return;
    }
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, r.uri().c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would be unsafe off the main
    // thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The size has to be set before the copy below: without it libcurl would measure the body with
    // strlen and cut binary data at its first zero byte.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.rawData().size()));
    // An empty body is passed as "" because a null pointer would make libcurl ask a read callback
    // for the data.
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS,
                     r.rawData().empty() ? "" : reinterpret_cast<const char*>(r.rawData().data()));
    for (const auto& [name, value] : r.headers())
        transfer->headers = curl_slist_append(transfer->headers, (name + ": " + value).c_str());
    // libcurl would add "Expect: 100-continue" to large bodies and wait for it.
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        transfer->request->Complete(
            HttpRequestState::Error, std::nullopt,
            HttpError{"the HTTP client cannot start a request", "curl_multi_add_handle"});
        curl_slist_free_all(transfer->headers);
        curl_easy_cleanup(easy);
        return;
    }
    // Moving the unique_ptr leaves the Transfer where it is, so the raw pointers given to libcurl
    // above stay valid.
    running.emplace(easy, std::move(transfer));
}

// The common end of finished, failed and aborted transfers. A handle no longer in `running` is
// ignored.
void CurlTransport::Worker::EndTransfer(CURL* easy, HttpRequestState state, std::optional<HttpError> error) {
    auto it = running.find(easy);
    if (it == running.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    running.erase(it);
    curl_multi_remove_handle(multi, easy);
    std::optional<HttpResponse> response;
    // Only a finished transfer hands over its response; a partial body from any other end is
    // dropped.
    if (state == HttpRequestState::Finished) response = std::move(transfer->response);
    transfer->request->Complete(state, std::move(response), std::move(error));
    // The local `transfer` still owns the error buffer here and is destroyed only after the handle
    // is cleaned up.
    curl_slist_free_all(transfer->headers);
    curl_easy_cleanup(easy);
}

void CurlTransport::Worker::Finish(CURLMsg* message) {
    CURL* easy = message->easy_handle;
    Transfer* transfer = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
    // Read before EndTransfer, since removing the handle from the multi handle invalidates the
    // message.
    const CURLcode code = message->data.result;
    // CURLE_OK means an answer arrived, whatever its status: a 404 also ends as Finished.
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        transfer->response.statusCode = static_cast<int>(status);
        EndTransfer(easy, HttpRequestState::Finished, std::nullopt);
        return;
    }
    // Copied into a string because the buffer dies with the transfer; libcurl's general text
    // stands in when the buffer is empty.
    std::string detail = transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(code);
    if (code == CURLE_OPERATION_TIMEDOUT) {
        // Connected or not tells the two time-outs apart.
        curl_off_t connected = 0;
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
        EndTransfer(easy, connected > 0 ? HttpRequestState::TimedOut : HttpRequestState::ConnectionTimedOut,
                    std::nullopt);
        return;
    }
    // libcurl reports the cut-off merely as a write error, so the flag is what gives the caller
    // the real reason.
    if (transfer->tooLarge) {
        EndTransfer(easy, HttpRequestState::Error,
                    HttpError{fmt::format("the answer is larger than {} bytes; it was cut off",
                                          HttpRequest::MaxResponseBytes),
                              fmt::format("at {} (libcurl: {})", transfer->request->uri(), detail)});
        return;
    }
    EndTransfer(easy, HttpRequestState::Error,
                HttpError{curl_easy_strerror(code),
                          fmt::format("at {} (libcurl error {}: {})", transfer->request->uri(),
                                      static_cast<int>(code), detail)});
}

void CurlTransport::Worker::Run() {
    for (;;) {
        std::deque<HttpRequestPtr> toAdd, toAbort;
        {
            // Held just long enough to swap the queues, so network work and completions never
            // block Start or Abort on this mutex.
            std::lock_guard lock(mutex);
            if (stopping) break;
            toAdd.swap(added);
            toAbort.swap(aborted);
        }
        // Additions go before aborts, so a request queued in both during one round is found by the
        // abort loop.
        for (auto& request : toAdd) {
            if (request->abortRequested())
                request->Complete(HttpRequestState::Aborted, std::nullopt, std::nullopt);
            else
                AddTransfer(std::move(request));
        }
        for (auto& request : toAbort) {
            auto it = std::find_if(running.begin(), running.end(),
                                   [&](const auto& entry) { return entry.second->request == request; });
            // An abort for a request that has already ended finds nothing and does nothing.
            if (it != running.end()) EndTransfer(it->first, HttpRequestState::Aborted, std::nullopt);
        }
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        while (CURLMsg* message = curl_multi_info_read(multi, &stillRunning))
            if (message->msg == CURLMSG_DONE) Finish(message);
        // Sleeps until there is socket activity, a time-out or a wakeup, for a second at most. A
        // wakeup sent before this call is remembered, so a request queued meanwhile does not wait.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Quit: whatever still runs is cut short, without callbacks.
    if (!running.empty())
        Log::Info(fmt::format("HTTP: {} request(s) still running at quit were aborted", running.size()));
    for (auto& [easy, transfer] : running) {
        curl_multi_remove_handle(multi, easy);
        curl_slist_free_all(transfer->headers);
        curl_easy_cleanup(easy);
    }
    running.clear();
}

CurlTransport& CurlTransport::Get() {
    static CurlTransport transport;
    return transport;
}

CurlTransport::~CurlTransport() {
    StopWorker();
}

// The caller must hold mutex_. After a StopWorker, the next call builds a new worker.
void CurlTransport::EnsureWorker() {
    if (worker_) return;
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!initialised) Log::Error("HTTP: libcurl failed to initialise");
    worker_ = new Worker();
    worker_->multi = curl_multi_init();
    // The thread gets its own copy of the pointer because StopWorker clears worker_ while Run is
    // still going.
    worker_->thread = std::thread([w = worker_] { w->Run(); });
}

void CurlTransport::StopWorker() {
    Worker* worker = nullptr;
    {
        // Detaching under the lock makes one caller the sole owner of the worker; the join happens
        // outside it, so a completion on the worker thread that needs mutex_ cannot deadlock.
        std::lock_guard lock(mutex_);
        worker = worker_;
        worker_ = nullptr;
    }
    if (!worker) return;
    {
        std::lock_guard lock(worker->mutex);
        worker->stopping = true;
    }
    curl_multi_wakeup(worker->multi);
    worker->thread.join();
    // Only after the join: Run uses the multi handle up to its end, where it removes the remaining
    // easy handles.
    curl_multi_cleanup(worker->multi);
    delete worker;
}

void CurlTransport::Shutdown() {
    Get().StopWorker();
}

void CurlTransport::Start(HttpRequestPtr request) {
    // Held until after the wakeup, so StopWorker cannot detach and delete the worker in between.
    std::lock_guard lock(mutex_);
    EnsureWorker();
    {
        std::lock_guard workerLock(worker_->mutex);
        worker_->added.push_back(std::move(request));
    }
    curl_multi_wakeup(worker_->multi);
}

void CurlTransport::Abort(const HttpRequestPtr& request) {
    std::lock_guard lock(mutex_);
    if (!worker_) return;
    {
        std::lock_guard workerLock(worker_->mutex);
        worker_->aborted.push_back(request);
    }
    curl_multi_wakeup(worker_->multi);
}

}  // namespace engine
