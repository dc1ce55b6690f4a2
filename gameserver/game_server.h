// GameServer: the reference game server's HTTP side. Three POST routes,
// each taking the Base64 text of a JSON request and answering the Base64
// text of a JSON answer:
//
//   /user/regist   {"userkey","platformid"} -> {"status":"ok","data":"registered"|"already registered"}
//   /user/info     {"userkey","platformid"} -> {"status":"ok","data":{"userid","platform"}}
//                  an unknown key            -> {"status":"error","data":"unknown account"}
//   /user/gettime  {"userkey"}              -> {"userkey","date":"YYYY-MM-DD HH:MM:SS" (UTC),
//                                               "weeknum": ISO week, "phase": ISO weekday 1..7}
//
// A body that is not Base64, not JSON or lacks a member is answered 400;
// bodies over MaxBodyBytes 413; a database failure 503. Every request writes
// one log line with a salted hash prefix of its account key, never the key.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "gameserver/account_store.h"

namespace httplib {
class Server;
}

// The ISO 8601 week number and weekday (1 Monday .. 7 Sunday) of a UTC
// calendar date (tm_year, tm_yday and tm_wday are read): the time answer's
// "weeknum" and "phase".
std::pair<int, int> IsoWeekAndDay(const std::tm& utc);

struct GameServerOptions {
    std::string bind = "127.0.0.1";
    int port = 7070;  // 0: any free port
    int threads = 8;
    std::chrono::seconds readTimeout{5};
    std::chrono::seconds writeTimeout{5};
    std::chrono::seconds keepAliveTimeout{5};
};

class GameServer {
public:
    static constexpr std::size_t MaxBodyBytes = 64 * 1024;
    static constexpr std::size_t MaxKeyBytes = 512;

    GameServer(AccountStore& store, GameServerOptions options);
    ~GameServer();

    // Binds the listening socket; false (with `error`) when it cannot.
    bool Bind(std::string& error);
    // The bound port (the one chosen when the options asked for 0).
    int port() const { return port_; }
    // Serves until Stop(); requests in flight finish first.
    bool Listen();
    // Thread-safe; returns once the server is told (it then ends Listen after
    // the requests in flight). A Stop before Listen makes Listen return at once.
    void Stop();
    bool IsRunning() const;

    // Where log lines go (stderr by default); called from the worker threads.
    std::function<void(const std::string&)> logLine;

private:
    void Route();

    AccountStore& store_;
    GameServerOptions options_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = 0;
    std::atomic<bool> listenCalled_{false};
    std::atomic<bool> listenEnded_{false};
    std::atomic<bool> stopRequested_{false};
};
