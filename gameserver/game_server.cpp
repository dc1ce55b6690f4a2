/*
 * Serves a small account API over HTTP: register a key, look one up, and tell the UTC time, with
 * JSON wrapped in Base64 in both directions. The listener hands each request to Handle, which
 * picks a route by path; the route reads its message with ReadRequest, asks the AccountStore where
 * needed, and wraps its reply with Answer. Log lines carry the store's hash of the account key in
 * place of the key. The store is held by reference, so it must outlive the server.
 */
#include "gameserver/game_server.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>

#include "gameserver/http_listener.h"
#include "server/base64_tool.h"
#include "server/server_messages.h"

namespace {

RouteAnswer Answer(int status, const nlohmann::ordered_json& body) {
    RouteAnswer answer;
    answer.status = status;
    answer.body = Base64Tool::Encode(body.dump());
    return answer;
}

// The reason goes out twice: to the client in the body and to the log in outcome. Every route
// refuses with this one message shape, whatever its success reply looks like.
RouteAnswer BadRequest(const std::string& why) {
    RouteAnswer answer = Answer(400, ToJson(RecvUserInfoRegist{"error", "bad request: " + why}));
    answer.outcome = "bad request: " + why;
    return answer;
}

// The request's message, or nullopt with `refusal` set to the 400 answer.
template <class Message>
std::optional<Message> ReadRequest(const std::string& body, RouteAnswer& refusal) {
    std::optional<std::string> json = Base64Tool::Decode(body);
    if (!json) {
        refusal = BadRequest("the body is not Base64");
        return std::nullopt;
    }
    std::string error;
    std::optional<Message> message = ParseMessage<Message>(*json, error);
    if (!message) {
        refusal = BadRequest(error);
        return std::nullopt;
    }
    // The limit counts bytes, not characters, and a key of exactly MaxKeyBytes passes. Testing
    // here keeps such keys from reaching the store's hash and queries on any route.
    if (message->userkey.empty() || message->userkey.size() > GameServer::MaxKeyBytes) {
        refusal = BadRequest("the account key is empty or too long");
        return std::nullopt;
    }
    return message;
}

// Takes the hash rather than the key, so callers must compute it before they ask the store.
RouteAnswer Unavailable(const std::string& keyHash) {
    RouteAnswer answer = Answer(
        503, ToJson(RecvUserInfoRegist{"error", "the server cannot reach its accounts; try again later"}));
    answer.keyHash = keyHash;
    answer.outcome = "database unavailable";
    return answer;
}

// The stamp is the UTC time at which the line is built, not when the request arrived. A status of
// 0 prints as "-", and an empty outcome adds nothing, not even a trailing space.
std::string LogLine(const RequestRecord& record) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string line = std::string(stamp) + " " + record.remote + " " + record.method + " " + record.path +
                       " " + (record.status ? std::to_string(record.status) : std::string("-")) +
                       " key=" + record.keyHash + " " + std::to_string(record.elapsed.count()) + "us";
    if (!record.outcome.empty()) line += " " + record.outcome;
    return line;
}

}  // namespace

// Needs tm_wday, tm_yday and tm_year filled in, as gmtime_r does. The year the week belongs to is
// not returned, though around New Year it can differ from the calendar year.
std::pair<int, int> IsoWeekAndDay(const std::tm& utc) {
    const int weekday = utc.tm_wday == 0 ? 7 : utc.tm_wday;
    int week = (utc.tm_yday + 1 - weekday + 10) / 7;  // tm_yday counts from 0
    auto weeksIn = [](int year) {
        // p gives the weekday of 31 December, with 0 for Sunday. A year has 53 ISO weeks when it
        // ends on a Thursday (4) or the year before ended on a Wednesday (3), so that it starts on
        // a Thursday.
        auto p = [](int y) { return (y + y / 4 - y / 100 + y / 400) % 7; };
        return (p(year) == 4 || p(year - 1) == 3) ? 53 : 52;
    };
    const int year = utc.tm_year + 1900;
    // Friday 1 January 2021 gives (0 + 1 - 5 + 10) / 7 = 0, so it takes the last week of 2020, 53.
    // Tuesday 31 December 2024 gives (365 + 1 - 2 + 10) / 7 = 53, but 2024 has 52 weeks, so it is
    // week 1.
    if (week < 1)
        week = weeksIn(year - 1);
    else if (week > weeksIn(year))
        week = 1;
    return {week, weekday};
}

GameServer::GameServer(AccountStore& store, GameServerOptions options)
    : store_(store), options_(std::move(options)) {
    logLine = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    HttpSessionSettings settings;
    settings.idleTimeout = options_.keepAliveTimeout;
    settings.requestTimeout = options_.requestTimeout;
    settings.writeTimeout = options_.writeTimeout;
    settings.maxBodyBytes = MaxBodyBytes;
    settings.handle = [this](const RouteRequest& request) { return Handle(request); };
    // logLine is looked up at each call, so a sink assigned after construction takes over and an
    // empty one turns logging off.
    settings.record = [this](const RequestRecord& record) {
        if (logLine) logLine(LogLine(record));
    };
    http_ = std::make_unique<HttpListener>(std::move(settings), options_.maxConnections,
                                           [this](const std::string& line) {
                                               if (logLine) logLine(line);
                                           });
}

GameServer::~GameServer() = default;

RouteAnswer GameServer::Handle(const RouteRequest& request) {
    using Route = RouteAnswer (GameServer::*)(const std::string&);
    static constexpr std::pair<std::string_view, Route> routes[] = {
        {"/user/regist", &GameServer::Regist},
        {"/user/info", &GameServer::Info},
        {"/user/gettime", &GameServer::GetTime},
    };
    for (const auto& [path, route] : routes) {
        // The path is compared before the method, so a GET of a known path gets 405 and an unknown
        // path gets 404 whatever its method. The match is exact: "/user/info/" is not found.
        if (request.path != path) continue;
        if (request.method != "POST") {
            RouteAnswer answer;
            answer.status = 405;
            answer.allow = "POST";
            answer.outcome = "the routes take POST only";
            return answer;
        }
        return (this->*route)(request.body);
    }
    RouteAnswer answer;
    answer.status = 404;
    return answer;
}

// Repeating a registration also answers "ok", so a client that lost the first reply can just send
// it again. The reply does not carry the user id; Info does.
RouteAnswer GameServer::Regist(const std::string& body) {
    RouteAnswer refusal;
    auto message = ReadRequest<SendUerInfoRegist>(body, refusal);
    if (!message) return refusal;
    const std::string keyHash = store_.KeyHash(message->userkey);
    RouteAnswer answer;
    switch (store_.Register(message->userkey, message->platformid)) {
        case RegisterOutcome::Registered:
            answer = Answer(200, ToJson(RecvUserInfoRegist{"ok", "registered"}));
            answer.outcome = "registered";
            break;
        case RegisterOutcome::AlreadyRegistered:
            answer = Answer(200, ToJson(RecvUserInfoRegist{"ok", "already registered"}));
            answer.outcome = "already registered";
            break;
        case RegisterOutcome::Failed:
            return Unavailable(keyHash);
    }
    answer.keyHash = keyHash;
    return answer;
}

RouteAnswer GameServer::Info(const std::string& body) {
    RouteAnswer refusal;
    auto message = ReadRequest<SendUserInfoGet>(body, refusal);
    if (!message) return refusal;
    const std::string keyHash = store_.KeyHash(message->userkey);
    bool failed = false;
    std::optional<Account> account = store_.Find(message->userkey, failed);
    // Must come before the test of account: a database failure would otherwise be reported to the
    // client as an unknown account.
    if (failed) return Unavailable(keyHash);
    RouteAnswer answer;
    if (!account) {
        // An unknown key is still HTTP 200; only the "error" in the body tells the client.
        answer = Answer(200, ToJson(RecvUserInfoRegist{"error", "unknown account"}));
        answer.outcome = "unknown account";
    } else {
        answer =
            Answer(200, ToJson(RecvUserInfoGet{"ok", UserInfoGetData{account->userid, account->platform}}));
    }
    answer.keyHash = keyHash;
    return answer;
}

// The key is echoed and hashed for the log but not looked up, so an unregistered key gets the time
// too.
RouteAnswer GameServer::GetTime(const std::string& body) {
    RouteAnswer refusal;
    auto message = ReadRequest<SendUserTimeInfo>(body, refusal);
    if (!message) return refusal;
    // The date and the week come from this one clock reading, so they cannot disagree across
    // midnight.
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &utc);
    auto [week, weekday] = IsoWeekAndDay(utc);
    RouteAnswer answer = Answer(200, ToJson(RecvUserTimeInfo{message->userkey, date, week, weekday}));
    answer.keyHash = store_.KeyHash(message->userkey);
    return answer;
}

bool GameServer::Bind(std::string& error) {
    return http_->Bind(options_.bind, options_.port, error);
}

int GameServer::port() const {
    return http_->port();
}

// Call Bind first: the address and port reach the listener only there.
bool GameServer::Listen() {
    return http_->Run(options_.threads);
}

void GameServer::Stop() {
    http_->Stop();
}

bool GameServer::IsRunning() const {
    return http_->IsRunning();
}
