// The built vornika-server started for a test on a port the system picks,
// with its accounts in `db`; the port is read from its first output line.
// Stopped with SIGTERM when the object goes, or by Stop(), which answers the
// exit status (-1 when it did not exit normally).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>

namespace test_support {

class ServerProcess {
public:
    explicit ServerProcess(const std::string& db) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl(VORNIKA_SERVER_BINARY, VORNIKA_SERVER_BINARY, "--port", "0", "--db", db.c_str(), nullptr);
            _exit(127);
        }
        close(out[1]);
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') banner_ += c;
        close(out[0]);
        std::smatch port;
        if (std::regex_search(banner_, port, std::regex(R"(127\.0\.0\.1:(\d+))"))) port_ = std::stoi(port[1]);
    }
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    const std::string& banner() const { return banner_; }

    int Stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = -1;
    std::string banner_;
};

}  // namespace test_support
