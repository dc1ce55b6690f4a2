// HttpSession: one client connection of the game server's HTTP front. It
// reads one request at a time (Boost.Beast parses it), hands the whole
// request to the route handler and writes the answer, so pipelined requests
// are answered in the order they came. Every request has a deadline for all
// of it, headers and body, from its first byte: a client that sends a byte
// now and then is cut off when it passes, whatever it sends. Waiting for the
// next request on a kept-alive connection has a deadline of its own.
//
// All of a session's work runs on its strand; any thread may call Drain.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// A whole request as the routes see it: the path is the target without its query.
struct RouteRequest {
    std::string method;
    std::string path;
    std::string body;
};

// What a route answers, with what the request's log line should say.
struct RouteAnswer {
    int status = 200;
    std::string body;   // sent as text/plain when not empty
    std::string allow;  // the Allow header of a 405
    std::string keyHash = "-";
    std::string outcome;
};

// What the request's log line is made of; "-" where the request never said.
struct RequestRecord {
    std::string remote;
    std::string method = "-";
    std::string path = "-";
    int status = 0;  // 0: closed without an answer
    std::string keyHash = "-";
    std::chrono::microseconds elapsed{0};
    std::string outcome;
};

struct HttpSessionSettings {
    std::chrono::milliseconds idleTimeout{5000};     // for the next request's first byte
    std::chrono::milliseconds requestTimeout{5000};  // for a whole request, headers and body
    std::chrono::milliseconds writeTimeout{5000};    // for a whole answer
    std::chrono::milliseconds lingerTimeout{2000};   // reading what follows a refused request
    std::size_t maxBodyBytes = 64 * 1024;
    std::size_t maxHeaderBytes = 8 * 1024;
    std::function<RouteAnswer(const RouteRequest&)> handle;
    std::function<void(const RequestRecord&)> record;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    // `settings` must outlive the session.
    HttpSession(boost::asio::ip::tcp::socket socket, const HttpSessionSettings& settings);

    void Start();
    // Ends the session soon: at once when it is waiting for a request,
    // otherwise after the answer to the request it is reading or answering.
    void Drain();

private:
    void AwaitRequest();
    // Whether bytes of a next request are here (a drain lets such a request finish).
    bool RequestBegun();
    void ReadHeader();
    void OnHeader(const boost::beast::error_code& error);
    void ReadBody();
    void OnBody(const boost::beast::error_code& error);
    void Refuse(const boost::beast::error_code& error);
    void Reply(const RouteAnswer& answer, unsigned version, bool keepAlive);
    void OnWritten(const boost::beast::error_code& error, bool keepAlive);
    void Linger();
    void DropInput();
    void Close();

    enum class Phase { Waiting, Reading, Answering, Closed };

    boost::beast::tcp_stream stream_;
    const HttpSessionSettings& settings_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    boost::beast::http::response<boost::beast::http::empty_body> continue_;
    boost::beast::http::response<boost::beast::http::string_body> response_;
    Phase phase_ = Phase::Waiting;
    bool draining_ = false;
    RequestRecord record_;
    std::chrono::steady_clock::time_point requestStart_;
    std::chrono::steady_clock::time_point answerStart_;
    std::size_t lingered_ = 0;
};
