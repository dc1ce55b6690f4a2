// vornika-server: the reference game server for the app's accounts.
//
//   vornika-server [--port 7070] [--bind 127.0.0.1] [--db vornika-server.db] [--threads 8]
//
// Serves "/user/regist", "/user/info" and "/user/gettime" (see
// game_server.h) from an SQLite database. SIGTERM or SIGINT stops it: the
// requests in flight finish, idle connections are closed, then the database
// is closed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "gameserver/account_store.h"
#include "gameserver/game_server.h"

namespace {

const char* Usage() {
    return "usage: vornika-server [--port N] [--bind ADDRESS] [--db FILE] [--threads N]\n"
           "  --port N        TCP port (7070; 0 picks a free one and prints it)\n"
           "  --bind ADDRESS  address to listen on (127.0.0.1)\n"
           "  --db FILE       SQLite database of the accounts (vornika-server.db)\n"
           "  --threads N     worker threads, shared by all open connections (8)\n";
}

// Request lines are collected and written by one thread in batches, so the
// workers never wait on stderr; at most a tenth of a second of lines trails.
class LogWriter {
public:
    LogWriter() : thread_([this] { Run(); }) {}
    ~LogWriter() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void Write(const std::string& line) {
        std::lock_guard lock(mutex_);
        pending_ += line;
        pending_ += '\n';
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; });
            std::string batch;
            batch.swap(pending_);
            const bool last = stopping_;
            lock.unlock();
            if (!batch.empty()) {
                std::fwrite(batch.data(), 1, batch.size(), stderr);
                std::fflush(stderr);
            }
            if (last) return;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pending_;
    bool stopping_ = false;
    std::thread thread_;
};

bool ParseNumber(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    GameServerOptions options;
    std::string database = "vornika-server.db";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage(), stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "vornika-server: %s needs a value\n%s", arg.c_str(), Usage());
            return 2;
        }
        const char* value = argv[++i];
        if (arg == "--port") {
            if (!ParseNumber(value, 0, 65535, options.port)) {
                std::fprintf(stderr, "vornika-server: --port is 0 to 65535 (not \"%s\")\n", value);
                return 2;
            }
        } else if (arg == "--bind") {
            options.bind = value;
        } else if (arg == "--db") {
            database = value;
        } else if (arg == "--threads") {
            if (!ParseNumber(value, 1, 1024, options.threads)) {
                std::fprintf(stderr, "vornika-server: --threads is 1 to 1024 (not \"%s\")\n", value);
                return 2;
            }
        } else {
            std::fprintf(stderr, "vornika-server: unknown option %s\n%s", arg.c_str(), Usage());
            return 2;
        }
    }

    // The stop signals are taken by one thread with sigwait, never by a
    // handler: every thread made from here on inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    auto store = AccountStore::Open(database, error);
    if (!store) {
        std::fprintf(stderr, "vornika-server: cannot open the database %s: %s\n", database.c_str(),
                     error.c_str());
        return 1;
    }
    LogWriter log;
    GameServer server(*store, options);
    server.logLine = [&log](const std::string& line) { log.Write(line); };
    if (!server.Bind(error)) {
        std::fprintf(stderr, "vornika-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("vornika-server: listening on http://%s:%d (database %s)\n", options.bind.c_str(),
                server.port(), database.c_str());
    std::fflush(stdout);

    std::atomic<bool> listenEnded{false};
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (listenEnded) return;
        std::fprintf(stderr, "vornika-server: %s, stopping\n", strsignal(signal));
        server.Stop();
    });
    const bool served = server.Listen();
    listenEnded = true;
    // Listen also ends when the socket fails; the waiting thread is then woken.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    store.reset();  // closes the database, checkpointing the WAL
    std::fprintf(stderr, "vornika-server: stopped\n");
    return served ? 0 : 1;
}
