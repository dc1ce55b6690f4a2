#include "gameserver/http_session.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <exception>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

constexpr std::size_t ReadChunkBytes = 4096;
// What a refused request may still send before the connection is closed;
// closing with unread bytes would reset the connection and could lose the answer.
constexpr std::size_t MaxLingerBytes = 256 * 1024;

std::string Duration(std::chrono::milliseconds duration) {
    const auto count = duration.count();
    return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

}  // namespace

HttpSession::HttpSession(net::ip::tcp::socket socket, const HttpSessionSettings& settings)
    : stream_(std::move(socket)), settings_(settings) {
    beast::error_code ignored;
    stream_.socket().set_option(net::ip::tcp::no_delay(true), ignored);
    const auto remote = stream_.socket().remote_endpoint(ignored);
    record_.remote = ignored ? std::string("-") : remote.address().to_string();
}

void HttpSession::Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->AwaitRequest(); });
}

void HttpSession::Drain() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
        self->draining_ = true;
        // Only a wait between requests is cut short; a request that has
        // begun, even if only its first bytes have come, is read (within its
        // deadline) and answered.
        if (self->phase_ == Phase::Waiting && !self->RequestBegun()) self->stream_.cancel();
    });
}

void HttpSession::AwaitRequest() {
    // The next request may be here already (pipelined, or just arrived).
    if (buffer_.size() > 0) return ReadHeader();
    if (draining_ && !RequestBegun()) return Close();
    phase_ = Phase::Waiting;
    stream_.expires_after(settings_.idleTimeout);
    stream_.async_read_some(buffer_.prepare(ReadChunkBytes),
                            [self = shared_from_this()](const beast::error_code& error, std::size_t bytes) {
                                self->buffer_.commit(bytes);
                                // A wait that ends in a close, a time-out or a
                                // drain is the connection's normal end.
                                if (error) return self->Close();
                                self->ReadHeader();
                            });
}

bool HttpSession::RequestBegun() {
    beast::error_code ignored;
    return buffer_.size() > 0 || stream_.socket().available(ignored) > 0;
}

void HttpSession::ReadHeader() {
    phase_ = Phase::Reading;
    std::string remote = std::move(record_.remote);
    record_ = {};
    record_.remote = std::move(remote);
    requestStart_ = std::chrono::steady_clock::now();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(settings_.maxHeaderBytes));
    parser_->body_limit(settings_.maxBodyBytes);
    // One deadline for the whole request: the header read, a 100 Continue
    // and the body read below all run under it.
    stream_.expires_after(settings_.requestTimeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](const beast::error_code& error, std::size_t) { self->OnHeader(error); });
}

void HttpSession::OnHeader(const beast::error_code& error) {
    if (error) return Refuse(error);
    const auto& request = parser_->get();
    record_.method = std::string(request.method_string());
    const auto target = request.target();
    record_.path = std::string(target.substr(0, target.find('?')));
    if (!parser_->is_done() && request.version() >= 11 &&
        beast::iequals(request[http::field::expect], "100-continue")) {
        continue_ = {http::status::continue_, 11};
        http::async_write(stream_, continue_,
                          [self = shared_from_this()](const beast::error_code& written, std::size_t) {
                              if (written) return self->Close();
                              self->ReadBody();
                          });
        return;
    }
    ReadBody();
}

void HttpSession::ReadBody() {
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](const beast::error_code& error, std::size_t) { self->OnBody(error); });
}

void HttpSession::OnBody(const beast::error_code& error) {
    if (error) return Refuse(error);
    answerStart_ = std::chrono::steady_clock::now();
    auto& request = parser_->get();
    RouteRequest route{record_.method, record_.path, std::move(request.body())};
    RouteAnswer answer;
    // Nothing a route throws may end the event loop's thread.
    try {
        answer = settings_.handle(route);
    } catch (const std::exception& failure) {
        answer = RouteAnswer{};
        answer.status = 500;
        answer.outcome = std::string("internal error: ") + failure.what();
    }
    record_.keyHash = answer.keyHash;
    record_.outcome = answer.outcome;
    Reply(answer, request.version(), request.keep_alive() && !draining_);
}

// A request that cannot be read whole: answered when that makes sense, then
// the connection ends, since what follows it cannot be told apart.
void HttpSession::Refuse(const beast::error_code& error) {
    answerStart_ = std::chrono::steady_clock::now();
    // The parser keeps the request line once it has read it, even when a
    // header after it is refused (a Content-Length over the cap).
    unsigned version = 11;
    if (parser_ && !parser_->get().method_string().empty()) {
        const auto& request = parser_->get();
        version = request.version();
        if (record_.method == "-") {
            record_.method = std::string(request.method_string());
            record_.path = std::string(request.target().substr(0, request.target().find('?')));
        }
    }
    RouteAnswer answer;
    if (error == http::error::body_limit) {
        answer.status = 413;
        answer.outcome = "the body is over " + std::to_string(settings_.maxBodyBytes) + " bytes";
    } else if (error == http::error::header_limit) {
        answer.status = 431;
        answer.outcome = "the header is over " + std::to_string(settings_.maxHeaderBytes) + " bytes";
    } else if (error.category() == http::make_error_code(http::error::bad_method).category() &&
               error != http::error::partial_message && error != http::error::end_of_stream) {
        answer.status = 400;
        answer.outcome = "bad request: " + error.message();
    } else {
        // The client went, or its deadline passed (the stream is closed then).
        record_.outcome = error == beast::error::timeout
                              ? "closed: no whole request within " + Duration(settings_.requestTimeout)
                              : "closed: the request ended unfinished (" + error.message() + ")";
        record_.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(answerStart_ - requestStart_);
        settings_.record(record_);
        return Close();
    }
    record_.outcome = answer.outcome;
    Reply(answer, version, false);
}

void HttpSession::Reply(const RouteAnswer& answer, unsigned version, bool keepAlive) {
    phase_ = Phase::Answering;
    record_.status = answer.status;
    response_ = {};
    response_.result(static_cast<unsigned>(answer.status));
    // An HTTP/1.0 client is answered in its own version.
    response_.version(version == 10 ? 10 : 11);
    if (!answer.body.empty()) response_.set(http::field::content_type, "text/plain");
    if (!answer.allow.empty()) response_.set(http::field::allow, answer.allow);
    response_.body() = answer.body;
    response_.keep_alive(keepAlive);
    response_.prepare_payload();
    stream_.expires_after(settings_.writeTimeout);
    http::async_write(stream_, response_,
                      [self = shared_from_this(), keepAlive](const beast::error_code& error, std::size_t) {
                          self->OnWritten(error, keepAlive);
                      });
}

void HttpSession::OnWritten(const beast::error_code& error, bool keepAlive) {
    record_.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                            answerStart_);
    if (error)
        record_.outcome +=
            (record_.outcome.empty() ? "" : "; ") + std::string("answer not sent: ") + error.message();
    settings_.record(record_);
    if (error) return Close();
    if (!keepAlive) return Linger();
    AwaitRequest();
}

// Ends the connection after its last answer: the sending side is shut, and
// what the client still sends is read and dropped until it closes (or the
// linger time passes), so the answer is not lost to a reset.
void HttpSession::Linger() {
    phase_ = Phase::Closed;
    beast::error_code ignored;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
    stream_.expires_after(settings_.lingerTimeout);
    DropInput();
}

void HttpSession::DropInput() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(ReadChunkBytes),
                            [self = shared_from_this()](const beast::error_code& error, std::size_t bytes) {
                                self->lingered_ += bytes;
                                if (error || self->lingered_ > MaxLingerBytes) return self->Close();
                                self->DropInput();
                            });
}

void HttpSession::Close() {
    phase_ = Phase::Closed;
    beast::error_code ignored;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
}
