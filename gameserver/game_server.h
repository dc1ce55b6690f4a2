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
// bodies over MaxBodyBytes 413 (however they are sent); another method on
// these paths 405 with "Allow: POST"; a database failure 503. Every request
// writes one log line with a salted hash prefix of its account key, never
// the key. The connections are HttpListener's; this class is the routes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "gameserver/account_store.h"

class HttpListener;
struct RouteAnswer;
struct RouteRequest;

// The ISO 8601 week number and weekday (1 Monday .. 7 Sunday) of a UTC
// calendar date (tm_year, tm_yday and tm_wday are read): the time answer's
// "weeknum" and "phase".
std::pair<int, int> IsoWeekAndDay(const std::tm& utc);

struct GameServerOptions {
    std::string bind = "127.0.0.1";
    int port = 7070;                                   // 0: any free port
    int threads = 8;                                   // serve any number of connections between them
    std::size_t maxConnections = 1000;                 // open at once; more are closed on arrival
    std::chrono::milliseconds requestTimeout{5000};    // a whole request, headers and body
    std::chrono::milliseconds writeTimeout{5000};      // a whole answer
    std::chrono::milliseconds keepAliveTimeout{5000};  // waiting for the next request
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
    int port() const;
    // Serves until Stop(); requests in flight finish first.
    bool Listen();
    // Thread-safe; returns at once (Listen then ends after the requests in
    // flight). A Stop before Listen makes Listen return at once.
    void Stop();
    bool IsRunning() const;

    // Where log lines go (stderr by default); called from the worker threads.
    std::function<void(const std::string&)> logLine;

private:
    // The answer to one whole request; called on the front's threads.
    RouteAnswer Handle(const RouteRequest& request);
    RouteAnswer Regist(const std::string& body);
    RouteAnswer Info(const std::string& body);
    RouteAnswer GetTime(const std::string& body);

    AccountStore& store_;
    GameServerOptions options_;
    std::unique_ptr<HttpListener> http_;
};
