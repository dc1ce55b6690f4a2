// FaultServer: a loopback HTTP peer that misbehaves on purpose, for the
// HTTP client's tests. Each accepted connection reads the request (headers
// and a Content-Length body) and then does what the mode says. It serves on
// a port of its own chosen at run time and ends its connections when it goes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class FaultServer {
public:
    enum class Mode {
        Answer,       // sends `answer` as it stands (a whole HTTP response)
        NeverAnswer,  // reads the request and sends nothing
        StallInBody,  // sends the headers and part of the body, then nothing
    };

    explicit FaultServer(Mode mode, std::string answer = {}) : mode_(mode), answer_(std::move(answer)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 16);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FaultServer() {
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
        std::lock_guard lock(mutex_);
        for (int fd : connections_) close(fd);
    }

    // A whole HTTP/1.1 response with a body.
    static std::string Response(int status, const std::string& reason, const std::string& body) {
        return "HTTP/1.1 " + std::to_string(status) + " " + reason +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    // The last request as it arrived (headers and body).
    std::string lastRequest() const {
        std::lock_guard lock(mutex_);
        return lastRequest_;
    }

private:
    void Serve() {
        while (!stopping_) {
            int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            {
                std::lock_guard lock(mutex_);
                connections_.push_back(fd);
            }
            std::string request = ReadRequest(fd);
            {
                std::lock_guard lock(mutex_);
                lastRequest_ = request;
            }
            if (mode_ == Mode::Answer) {
                SendAll(fd, answer_);
                shutdown(fd, SHUT_WR);
            } else if (mode_ == Mode::StallInBody) {
                SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
            }
        }
    }
    static std::string ReadRequest(int fd) {
        std::string data;
        char buffer[4096];
        std::size_t expected = std::string::npos;
        while (expected == std::string::npos || data.size() < expected) {
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            data.append(buffer, static_cast<std::size_t>(got));
            std::size_t end = data.find("\r\n\r\n");
            if (end != std::string::npos && expected == std::string::npos) {
                std::size_t length = 0;
                std::size_t at = data.find("Content-Length: ");
                if (at != std::string::npos && at < end) length = std::stoul(data.substr(at + 16));
                expected = end + 4 + length;
            }
        }
        return data;
    }
    static void SendAll(int fd, const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    Mode mode_;
    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<int> connections_;
    std::string lastRequest_;
};

// A loopback port with nothing listening on it (connections are refused).
inline int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace test_support
