#include "gameserver/http_listener.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace net = boost::asio;
using tcp = net::ip::tcp;

struct HttpListener::Loop {
    Loop(HttpSessionSettings sessionSettings, std::size_t cap, std::function<void(const std::string&)> log)
        : settings(std::move(sessionSettings)), maxConnections(cap), logLine(std::move(log)) {}

    void Accept();
    void OnAccepted(const boost::system::error_code& error, tcp::socket socket);
    void BeginDrain();

    HttpSessionSettings settings;
    const std::size_t maxConnections;
    std::function<void(const std::string&)> logLine;
    net::io_context io;
    tcp::acceptor acceptor{io};
    net::steady_timer retry{io};
    int port = 0;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{false};

    std::mutex mutex;  // guards what follows; taken from any thread
    bool draining = false;
    std::uint64_t nextId = 0;
    std::unordered_map<std::uint64_t, std::weak_ptr<HttpSession>> sessions;
};

void HttpListener::Loop::Accept() {
    acceptor.async_accept(net::make_strand(io),
                          [this](const boost::system::error_code& error, tcp::socket socket) {
                              OnAccepted(error, std::move(socket));
                          });
}

void HttpListener::Loop::OnAccepted(const boost::system::error_code& error, tcp::socket socket) {
    if (error == net::error::operation_aborted || !acceptor.is_open()) return;  // the drain closed it
    if (error) {
        // Out of descriptors or memory: try again shortly rather than spin.
        logLine("vornika-server: cannot accept a connection: " + error.message());
        retry.expires_after(std::chrono::milliseconds(50));
        retry.async_wait([this](const boost::system::error_code& waited) {
            if (!waited) Accept();
        });
        return;
    }
    std::shared_ptr<HttpSession> session;
    {
        std::lock_guard lock(mutex);
        if (draining) return;
        if (sessions.size() >= maxConnections) {
            logLine("vornika-server: refused a connection: " + std::to_string(sessions.size()) +
                    " connections are open");
            boost::system::error_code ignored;
            socket.close(ignored);
            Accept();
            return;
        }
        const std::uint64_t id = nextId++;
        // The session leaves the table when its last handler lets it go.
        session = std::shared_ptr<HttpSession>(new HttpSession(std::move(socket), settings),
                                               [this, id](HttpSession* gone) {
                                                   {
                                                       std::lock_guard lock(mutex);
                                                       sessions.erase(id);
                                                   }
                                                   delete gone;
                                               });
        sessions.emplace(id, session);
    }
    session->Start();
    Accept();
}

void HttpListener::Loop::BeginDrain() {
    std::vector<std::shared_ptr<HttpSession>> open;
    {
        std::lock_guard lock(mutex);
        draining = true;
        for (auto& [id, weak] : sessions)
            if (auto session = weak.lock()) open.push_back(std::move(session));
    }
    running = false;
    boost::system::error_code ignored;
    acceptor.close(ignored);
    retry.cancel();
    for (auto& session : open) session->Drain();
}

HttpListener::HttpListener(HttpSessionSettings settings, std::size_t maxConnections,
                           std::function<void(const std::string&)> logLine)
    : loop_(std::make_unique<Loop>(std::move(settings), maxConnections, std::move(logLine))) {}

HttpListener::~HttpListener() = default;

bool HttpListener::Bind(const std::string& address, int port, std::string& error) {
    Loop& loop = *loop_;
    boost::system::error_code failed;
    tcp::resolver resolver(loop.io);
    auto endpoints = resolver.resolve(address, std::to_string(port),
                                      tcp::resolver::passive | tcp::resolver::numeric_service, failed);
    if (failed || endpoints.empty()) {
        error = "cannot listen on " + address + ": " + (failed ? failed.message() : "no such address");
        return false;
    }
    const tcp::endpoint endpoint = endpoints.begin()->endpoint();
    loop.acceptor.open(endpoint.protocol(), failed);
    if (!failed) loop.acceptor.set_option(tcp::acceptor::reuse_address(true), failed);
    if (!failed) loop.acceptor.bind(endpoint, failed);
    if (!failed) loop.acceptor.listen(net::socket_base::max_listen_connections, failed);
    if (failed) {
        boost::system::error_code ignored;
        loop.acceptor.close(ignored);
        error = "cannot listen on " + address + ":" + std::to_string(port) + " (" + failed.message() + ")";
        return false;
    }
    loop.port = loop.acceptor.local_endpoint().port();
    return true;
}

int HttpListener::port() const {
    return loop_->port;
}

bool HttpListener::Run(int threads) {
    Loop& loop = *loop_;
    if (!loop.acceptor.is_open()) return false;
    if (loop.stopRequested) return true;
    loop.running = true;
    loop.Accept();
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) helpers.emplace_back([&loop] { loop.io.run(); });
    loop.io.run();
    for (auto& helper : helpers) helper.join();
    loop.running = false;
    return true;
}

void HttpListener::Stop() {
    loop_->stopRequested = true;
    net::post(loop_->io, [loop = loop_.get()] { loop->BeginDrain(); });
}

bool HttpListener::IsRunning() const {
    return loop_->running;
}
