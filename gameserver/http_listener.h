// HttpListener: the game server's HTTP front. One event loop (Boost.Asio),
// run by a fixed number of threads, serves every open connection as an
// HttpSession, up to a cap: a slow client holds a socket, never a thread, so
// it cannot keep the others waiting. The threads also run the route handler.
//
// Stop drains: it stops accepting, closes the connections that wait between
// requests, and lets the requests being read or answered finish (each within
// its deadlines); Run returns when the last connection has ended.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "gameserver/http_session.h"

class HttpListener {
public:
    // `settings` applies to every connection; `logLine` takes the front's own
    // errors (a failing accept, a refused connection), from any thread.
    HttpListener(HttpSessionSettings settings, std::size_t maxConnections,
                 std::function<void(const std::string&)> logLine);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Binds and listens (`port` 0: any free port); false with `error` when it cannot.
    bool Bind(const std::string& address, int port, std::string& error);
    // The bound port.
    int port() const;
    // Serves on `threads` threads (the caller's among them) until Stop has
    // drained every connection. False when nothing was bound.
    bool Run(int threads);
    // Thread-safe; returns at once. A Stop before Run makes Run return at once.
    void Stop();
    bool IsRunning() const;

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};
