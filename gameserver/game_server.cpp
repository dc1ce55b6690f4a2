/*
 * Turns POST bodies into account store calls and the results into Base64 answers. A request passes
 * the pre-routing handler, then a route handler that reads it with ReadRequest and replies through
 * Answer, then the logger; the thread-local note carries facts from one stage to the next. The
 * constructor installs all of this, after which a caller runs Bind and then Listen. Stop may come
 * from another thread at any point and settles with Listen through three atomic flags.
 */
#include "gameserver/game_server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "server/base64_tool.h"
#include "server/server_messages.h"

namespace {

// What the handler learnt for the request's log line; set and read on the
// worker thread that serves the request (the logger runs there after the handler).
struct RequestNote {
    std::string keyHash = "-";
    std::string outcome;
    std::chrono::steady_clock::time_point start;
};
// One note per worker, so no lock is needed. A worker serves many requests in turn, so the note
// must be reset between them.
thread_local RequestNote note;

// Errors take this path too, so a client decodes Base64 before it can read any answer made here.
// Base64 is plain ASCII, hence text/plain rather than a JSON type.
void Answer(httplib::Response& res, int status, const nlohmann::ordered_json& body) {
    res.status = status;
    res.set_content(Base64Tool::Encode(body.dump()), "text/plain");
}

// The reason reaches both the log line and the client, so it must not carry the account key.
void BadRequest(httplib::Response& res, const std::string& why) {
    note.outcome = "bad request: " + why;
    Answer(res, 400, ToJson(RecvUserInfoRegist{"error", "bad request: " + why}));
}

// The request's message, or nullopt after answering 400.
template <class Message>
std::optional<Message> ReadRequest(const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> json = Base64Tool::Decode(req.body);
    if (!json) {
        BadRequest(res, "the body is not Base64");
        return std::nullopt;
    }
    std::string error;
    std::optional<Message> message = ParseMessage<Message>(*json, error);
    if (!message) {
        BadRequest(res, error);
        return std::nullopt;
    }
    // The size is in bytes, not characters: 512 bytes pass, 513 are refused. Any Message type used
    // here needs a `userkey` string member.
    if (message->userkey.empty() || message->userkey.size() > GameServer::MaxKeyBytes) {
        BadRequest(res, "the account key is empty or too long");
        return std::nullopt;
    }
    return message;
}

// Sets the outcome for the log as well; the key hash is already noted by then, so the failure can
// be matched to an account.
void Unavailable(httplib::Response& res) {
    note.outcome = "database unavailable";
    Answer(res, 503,
           ToJson(RecvUserInfoRegist{"error", "the server cannot reach its accounts; try again later"}));
}

}  // namespace

// Weeks belong to the year that holds their Thursday, so days near New Year may count to the
// neighbouring year. Friday 1 January 2021 gives (0 + 1 - 5 + 10) / 7 = 0 and becomes week 53 of
// 2020. Monday 30 December 2024 gives (364 + 1 - 1 + 10) / 7 = 53, but 2024 has 52 weeks, so it
// becomes week 1.
std::pair<int, int> IsoWeekAndDay(const std::tm& utc) {
    const int weekday = utc.tm_wday == 0 ? 7 : utc.tm_wday;
    // The dividend is at least 4 (1 January on a Sunday), so integer division rounds down as the
    // formula needs.
    int week = (utc.tm_yday + 1 - weekday + 10) / 7;  // tm_yday counts from 0
    auto weeksIn = [](int year) {
        // The weekday of 31 December of year y, 0 being Sunday. A year has 53 weeks when it ends
        // on a Thursday (4) or the year before ended on a Wednesday (3); p(2020) = 2510 % 7 = 4,
        // so 2020 has 53.
        auto p = [](int y) { return (y + y / 4 - y / 100 + y / 400) % 7; };
        return (p(year) == 4 || p(year - 1) == 3) ? 53 : 52;
    };
    const int year = utc.tm_year + 1900;
    if (week < 1)
        week = weeksIn(year - 1);
    else if (week > weeksIn(year))
        week = 1;
    return {week, weekday};
}

// The store is held by reference and must outlive the server.
GameServer::GameServer(AccountStore& store, GameServerOptions options)
    : store_(store), options_(std::move(options)), http_(std::make_unique<httplib::Server>()) {
    // The logger looks this up at each request, so it may be replaced after construction, but
    // before Listen: workers read it without a lock.
    logLine = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    Route();
}

GameServer::~GameServer() = default;

void GameServer::Route() {
    httplib::Server& http = *http_;
    const int threads = options_.threads;
    // httplib takes ownership of the pool. A worker stays with its connection while that is kept
    // alive, so the thread count limits how many connections are served at once.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    // The limit applies to the Base64 text: 65536 bytes carry at most 49152 bytes of JSON.
    http.set_payload_max_length(MaxBodyBytes);
    http.set_read_timeout(options_.readTimeout);
    http.set_write_timeout(options_.writeTimeout);
    http.set_keep_alive_timeout(options_.keepAliveTimeout.count());
    http.set_keep_alive_max_count(10000);
    // Headers and body go out in separate writes: without this, Nagle and the
    // peer's delayed ACK hold every answer back by tens of milliseconds.
    http.set_tcp_nodelay(true);

    // Unhandled lets routing go on; the handler only starts the clock.
    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        note = RequestNote{};
        note.start = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // A request refused before routing, such as a malformed one, has no start time; it is
        // logged as 0us instead of the time since the clock's epoch.
        const auto elapsed = note.start == std::chrono::steady_clock::time_point{}
                                 ? std::chrono::microseconds{0}
                                 : std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now() - note.start);
        std::time_t now = std::time(nullptr);
        std::tm utc{};
        // gmtime_r fills a local, whereas gmtime would share one buffer among the workers.
        gmtime_r(&now, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
        std::string line = std::string(stamp) + " " + req.remote_addr + " " + req.method + " " + req.path +
                           " " + std::to_string(res.status) + " key=" + note.keyHash + " " +
                           std::to_string(elapsed.count()) + "us";
        if (!note.outcome.empty()) line += " " + note.outcome;
        // Cleared here too, or a later request refused before routing would be logged with this
        // one's key hash and outcome.
        note = RequestNote{};
        if (logLine) logLine(line);
    });

    http.Post("/user/regist", [this](const httplib::Request& req, httplib::Response& res) {
        auto message = ReadRequest<SendUerInfoRegist>(req, res);
        if (!message) return;
        note.keyHash = store_.KeyHash(message->userkey);
        // A repeated registration is also answered 200 "ok", so a client that lost the first
        // answer can simply send it again.
        switch (store_.Register(message->userkey, message->platformid)) {
            case RegisterOutcome::Registered:
                note.outcome = "registered";
                return Answer(res, 200, ToJson(RecvUserInfoRegist{"ok", "registered"}));
            case RegisterOutcome::AlreadyRegistered:
                note.outcome = "already registered";
                return Answer(res, 200, ToJson(RecvUserInfoRegist{"ok", "already registered"}));
            case RegisterOutcome::Failed:
                return Unavailable(res);
        }
    });
    http.Post("/user/info", [this](const httplib::Request& req, httplib::Response& res) {
        auto message = ReadRequest<SendUserInfoGet>(req, res);
        if (!message) return;
        note.keyHash = store_.KeyHash(message->userkey);
        bool failed = false;
        std::optional<Account> account = store_.Find(message->userkey, failed);
        // Tested before the account, since a database failure would otherwise be told to the
        // client as an unknown account.
        if (failed) return Unavailable(res);
        if (!account) {
            note.outcome = "unknown account";
            return Answer(res, 200, ToJson(RecvUserInfoRegist{"error", "unknown account"}));
        }
        Answer(res, 200, ToJson(RecvUserInfoGet{"ok", UserInfoGetData{account->userid, account->platform}}));
    });
    // The store is not asked whether the key exists: any well-formed key gets the time and is
    // echoed back.
    http.Post("/user/gettime", [this](const httplib::Request& req, httplib::Response& res) {
        auto message = ReadRequest<SendUserTimeInfo>(req, res);
        if (!message) return;
        note.keyHash = store_.KeyHash(message->userkey);
        std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        char date[32];
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &utc);
        // Taken from the same `utc` as the date text, so the two agree even when midnight passes
        // during the request.
        auto [week, weekday] = IsoWeekAndDay(utc);
        Answer(res, 200, ToJson(RecvUserTimeInfo{message->userkey, date, week, weekday}));
    });
    // The routes take POST only.
    for (const char* path : {"/user/regist", "/user/info", "/user/gettime"}) {
        // Without these handlers a GET would be answered 404, as if the path did not exist.
        http.Get(path, [](const httplib::Request&, httplib::Response& res) {
            res.status = 405;
            res.set_header("Allow", "POST");
        });
    }
}

// Must succeed before Listen. With port 0 the system picks the port, so port() is meaningful only
// afterwards.
bool GameServer::Bind(std::string& error) {
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(options_.bind.c_str());
        if (port_ <= 0) {
            error = "cannot listen on " + options_.bind;
            return false;
        }
        return true;
    }
    if (!http_->bind_to_port(options_.bind.c_str(), options_.port)) {
        error = "cannot listen on " + options_.bind + ":" + std::to_string(options_.port) +
                " (in use, or not an address of this machine)";
        return false;
    }
    port_ = options_.port;
    return true;
}

// The order of the flags matters. Listen sets listenCalled_ before it reads stopRequested_, and
// Stop sets stopRequested_ before it reads listenCalled_, so at least one sees the other: either
// Listen skips serving or Stop goes on to wait. A skipped run returns true.
bool GameServer::Listen() {
    listenCalled_ = true;
    bool served = true;
    if (!stopRequested_) served = http_->listen_after_bind();
    listenEnded_ = true;
    return served;
}

void GameServer::Stop() {
    stopRequested_ = true;
    if (!listenCalled_) return;
    // httplib ignores a stop until its loop runs: wait for that (or for Listen to end).
    while (!listenEnded_ && !http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    http_->stop();
}

bool GameServer::IsRunning() const {
    return http_->is_running();
}
