// The reference game server over loopback: the three routes as the client
// sends and reads them, bad bodies, limits, the log, what the HTTP front
// does with slow, pipelined, oversized, misdirected and HTTP/1.0 requests,
// the drain, and the executable's clean stop.
#include "gameserver/game_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "gameserver/account_store.h"
#include "server/base64_tool.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Bounds that only tell a hang from an answer; nothing here is timed.
constexpr auto HangGuard = 20s;

// One answer as it came over the wire.
struct RawAnswer {
    // Held without the carriage return that ends it on the wire.
    std::string statusLine;
    // A header that comes twice keeps its last value.
    std::map<std::string, std::string> headers;  // names in lower case
    // As many bytes as Content-Length says; empty when the answer has no such header.
    std::string body;
};

// A client socket for what httplib::Client does not send: pipelined,
// slow, oversized and hand-made requests.
class RawConnection {
public:
    // Connects at once and blocks until that is settled. A failure does not throw: it leaves fd_
    // at -1, which connected() reports and the destructor skips.
    explicit RawConnection(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port and address go into the structure in network byte order, hence htons and htonl.
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RawConnection() {
        if (fd_ >= 0) close(fd_);
    }
    // The destructor closes fd_, so a copy would close the same descriptor a second time. This
    // also rules out moves, which is why lists of connections hold unique_ptr.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Tells whether the constructor's connect worked; a later close by the server shows in
    // closed() instead.
    bool connected() const { return fd_ >= 0; }
    // Sends everything or answers false. send may take just part of the bytes, so what it took is
    // cut from the front and the rest is offered again.
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise
            // SIGPIPE and end the whole test process; with it, send returns an error.
            const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
    // Waits up to `wait` for bytes; false once the peer has closed (or the wait passed).
    bool Receive(std::chrono::milliseconds wait) {
        pollfd ready{fd_, POLLIN, 0};
        // A timeout returns false with closed_ untouched, so a caller that must tell silence from
        // a close has to look at closed_ too.
        if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
        char chunk[4096];
        const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
        // 0 is the peer's orderly close, a negative value an error such as a reset; both count as
        // closed.
        if (got <= 0) {
            closed_ = true;
            return false;
        }
        // A chunk may hold part of an answer or several of them, so bytes are gathered here and
        // ReadAnswer does the splitting.
        received_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
    // Sends `prefix`, then `filler` over and over, one byte every `interval`,
    // until the server closes the connection; true when it did within the guard.
    bool DribbleUntilClosed(const std::string& prefix, const std::string& filler,
                            std::chrono::milliseconds interval) {
        // The result is not looked at: if the server is already gone, the Receive in the loop
        // finds out.
        Send(prefix);
        const auto end = std::chrono::steady_clock::now() + HangGuard;
        // The index moves on only when a byte is sent and wraps at the filler's end: "1\r\nA\r\n"
        // has six bytes, so the seventh sent is "1" again. The filler must not be empty, as its
        // size is the divisor.
        for (std::size_t i = 0; !closed_ && std::chrono::steady_clock::now() < end;) {
            // Receive doubles as the pause between bytes: it waits up to the interval, and a byte
            // goes out when nothing came in.
            if (!Receive(interval)) Send(filler.substr(i++ % filler.size(), 1));
        }
        return closed_;
    }
    // The next answer (by its Content-Length), or nullopt when none came whole.
    std::optional<RawAnswer> ReadAnswer() {
        // One limit for the whole answer, however many pieces it comes in.
        const auto end = std::chrono::steady_clock::now() + HangGuard;
        for (;;) {
            // The buffer is searched before the socket is read, because an earlier Receive may
            // have brought this answer along with the one before it.
            const std::size_t headerEnd = received_.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                RawAnswer answer;
                // The cut leaves out the blank line and the last header's line end. So the last
                // line has no carriage return, while those before it keep theirs after getline
                // splits at the newline; hence the checks before each pop_back.
                std::istringstream lines(received_.substr(0, headerEnd));
                std::getline(lines, answer.statusLine);
                if (!answer.statusLine.empty() && answer.statusLine.back() == '\r')
                    answer.statusLine.pop_back();
                for (std::string line; std::getline(lines, line);) {
                    const auto colon = line.find(':');
                    if (colon == std::string::npos) continue;
                    std::string name = line.substr(0, colon);
                    // Header names compare without regard to case, so tests can look them up in
                    // lower case. The cast to unsigned char matters because tolower is undefined
                    // for negative values.
                    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    std::string value = line.substr(colon + 1);
                    // For a value of nothing but spaces the search gives npos, and erase then
                    // clears it all.
                    value.erase(0, value.find_first_not_of(' '));
                    if (!value.empty() && value.back() == '\r') value.pop_back();
                    answer.headers[name] = value;
                }
                // No Content-Length counts as no body, which suits an interim answer such as 100
                // Continue. A chunked answer would not be decoded here.
                const std::size_t length =
                    answer.headers.count("content-length") ? std::stoul(answer.headers["content-length"]) : 0;
                // With the header end at 100 and a length of 20, the answer is whole at 124 bytes,
                // the 4 being the blank line's. With fewer, the loop reads more and parses the
                // headers afresh.
                if (received_.size() >= headerEnd + 4 + length) {
                    answer.body = received_.substr(headerEnd + 4, length);
                    // Just this answer is removed; the start of the next one stays for the next
                    // call.
                    received_.erase(0, headerEnd + 4 + length);
                    return answer;
                }
            }
            // Tested after the buffer, so an answer that arrived just before the close is still
            // handed out.
            if (closed_ || std::chrono::steady_clock::now() >= end) return std::nullopt;
            // Short waits let the loop look at its limit about ten times a second.
            Receive(100ms);
        }
    }
    // True when the server closes the connection within the guard.
    bool ClosedByServer() {
        // Receive keeps taking in bytes meanwhile, so an answer not yet read does not stand in the
        // way of seeing the close.
        const auto end = std::chrono::steady_clock::now() + HangGuard;
        while (!closed_ && std::chrono::steady_clock::now() < end) Receive(100ms);
        return closed_;
    }
    bool closed() const { return closed_; }

private:
    int fd_ = -1;
    // Set by Receive when recv reports the end or an error, and not cleared afterwards.
    bool closed_ = false;
    // Bytes that have arrived and that ReadAnswer has not yet handed out.
    std::string received_;
};

// A POST of `body` as the app sends it, with a Content-Length.
std::string RawPost(const std::string& path, const std::string& body, const char* version = "HTTP/1.1",
                    const std::string& extraHeaders = "") {
    // extraHeaders goes in as it stands, so each header in it must bring its own "\r\n". The
    // length is counted from the body, so an oversized body is announced at its true size.
    return "POST " + path + " " + version + "\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Runs the server inside the test process, on a thread of its own, over a database in a temporary
// directory. A test that wants other options calls Stop and then Start with a function that
// changes them. Stop has to come first: assigning to serving_ while it still holds a running
// thread would end the process.
class GameServerTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    // Harmless after a test that has shut the server down itself, since Stop returns when server_
    // is empty.
    void TearDown() override { Stop(); }

    // The adjust function sees the options after the port is set and before the server is built
    // from them. A failed ASSERT in here leaves Start, not the test that called it.
    void Start(const std::function<void(GameServerOptions&)>& adjust = {}) {
        std::string error;
        store_ = AccountStore::Open((temp_.Create() / "accounts.db").string(), error);
        ASSERT_NE(store_, nullptr) << error;
        GameServerOptions options;
        // Port 0 lets the system choose a free port, so runs side by side don't collide; tests ask
        // server_->port() for the one it got.
        options.port = 0;
        if (adjust) adjust(options);
        server_ = std::make_unique<GameServer>(*store_, options);
        // Set before Listen starts, so the first request is logged too. The lock is needed because
        // the server's threads add lines while the test reads them.
        server_->logLine = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        };
        // Bind runs here and not on the thread, so the port is known when Start returns, and a
        // failure is reported before a thread exists.
        ASSERT_TRUE(server_->Bind(error)) << error;
        serving_ = std::thread([this] { server_->Listen(); });
    }
    void Stop() {
        if (!server_) return;
        // The order matters: Stop makes Listen return, join waits for that, and then the server
        // can go, as the thread was running inside it. The store goes last because the server
        // works on it.
        server_->Stop();
        serving_.join();
        server_.reset();
        store_.reset();
    }

    // POSTs the Base64 of `json`; answers the status and the decoded answer.
    std::pair<int, std::string> Post(const std::string& path, const std::string& json) {
        // Takes plain JSON and encodes it; PostRaw is for bodies that must go out exactly as
        // given.
        return PostRaw(path, Base64Tool::Encode(json));
    }
    std::pair<int, std::string> PostRaw(const std::string& path, const std::string& body) {
        // Each call has its own client and so its own connection, which lets several threads post
        // at the same time.
        httplib::Client client("127.0.0.1", server_->port());
        client.set_connection_timeout(HangGuard);
        client.set_read_timeout(HangGuard);
        auto result = client.Post(path.c_str(), body, "application/json");
        // Status 0 stands for no answer at all, which no HTTP status can be mistaken for.
        if (!result) return {0, ""};
        // An answer that can't be decoded is returned with a mark in front, so a failed comparison
        // shows what came.
        return {result->status, Base64Tool::Decode(result->body).value_or("(not Base64) " + result->body)};
    }
    // Answers "" when the key has no account or the request fails. The key is pasted into the JSON
    // unescaped, so it must hold no quotes or backslashes.
    std::string UserId(const std::string& key) {
        auto [status, text] = Post("/user/info", R"({"userkey":")" + key + R"(","platformid":1})");
        // The last argument turns parse exceptions off: text that is not JSON gives a discarded
        // value, for which contains is false.
        auto json = nlohmann::json::parse(text, nullptr, false);
        // An unknown key is answered with status 200 as well, so what tells the cases apart is
        // whether data is an object.
        if (status != 200 || !json.contains("data") || !json["data"].is_object()) return "";
        return json["data"]["userid"].get<std::string>();
    }
    // Returns a copy made under the lock, so callers can go through it while the server adds more
    // lines.
    std::vector<std::string> Log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }
    // Waits (up to the guard) for `count` log lines that match `pattern`.
    bool Logged(const std::regex& pattern, std::size_t count = 1) {
        // Succeeds on at least `count` matches, not exactly that many. The pattern may match
        // anywhere in a line unless it is anchored.
        for (auto end = std::chrono::steady_clock::now() + HangGuard;
             std::chrono::steady_clock::now() < end;) {
            const auto log = Log();
            if (static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
                    return std::regex_search(line, pattern);
                })) >= count)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // The Base64 body that RawPost needs, as raw connections don't go through Post. The key is not
    // escaped here either.
    std::string Key(const std::string& key) const {
        return Base64Tool::Encode(R"({"userkey":")" + key + R"(","platformid":1})");
    }

    // Declared first and so destroyed last, after the store whose database lies in it.
    test_support::TempDir temp_;
    std::unique_ptr<AccountStore> store_;
    std::unique_ptr<GameServer> server_;
    std::thread serving_;
    // Guards log_, which the server's threads write and the test's thread reads.
    std::mutex logMutex_;
    // Grows over the whole test: Stop and Start don't empty it, so lines from before a restart
    // still count.
    std::vector<std::string> log_;
};

}  // namespace

TEST_F(GameServerTest, RegisteredKeyGetsAStableUniqueUnguessableId) {
    const std::string key = "someone@example.com.g";
    EXPECT_EQ(Post("/user/regist", R"({"userkey":")" + key + R"(","platformid":1})"),
              std::make_pair(200, std::string(R"({"status":"ok","data":"registered"})")));
    EXPECT_EQ(Post("/user/regist", R"({"userkey":")" + key + R"(","platformid":1})").second,
              R"({"status":"ok","data":"already registered"})");
    const std::string id = UserId(key);
    // regex_match has to fit the whole string: exactly 32 hex digits, room for 128 bits.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
    // Asked with platformid 0, the answer still says 1: it reports the platform stored at
    // registration, not the one in the question.
    auto [status, text] = Post("/user/info", R"({"userkey":")" + key + R"(","platformid":0})");
    EXPECT_EQ(text, R"({"status":"ok","data":{"userid":")" + id + R"(","platform":1}})");

    // A set drops duplicates, so 21 entries at the end mean that the first id and the 20 new ones
    // all differ.
    std::set<std::string> ids{id};
    for (int i = 0; i < 20; ++i) {
        const std::string other = "user" + std::to_string(i) + "@example.com.fb";
        Post("/user/regist", R"({"userkey":")" + other + R"(","platformid":2})");
        ids.insert(UserId(other));
    }
    EXPECT_EQ(ids.size(), 21u);

    // A new server and store on the same file show that the id comes from the database and not
    // from memory.
    Stop();
    Start();  // the same database again
    EXPECT_EQ(UserId(key), id);
}

TEST_F(GameServerTest, UnknownKeyAnswersAnError) {
    auto [status, text] = Post("/user/info", R"({"userkey":"nobody@example.com.g","platformid":1})");
    // An unknown account is an answer, not a failed request: the status stays 200 and the body
    // carries the error.
    EXPECT_EQ(status, 200);
    EXPECT_NE(text.find("error"), std::string::npos) << text;
}

TEST_F(GameServerTest, TimeAnswerCarriesTheKeyAUtcDateAndItsIsoWeek) {
    // This route needs no platformid, unlike /user/info.
    auto [status, text] = Post("/user/gettime", R"({"userkey":"k@example.com.g"})");
    ASSERT_EQ(status, 200);
    auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["userkey"], "k@example.com.g");
    EXPECT_TRUE(std::regex_match(json["date"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    // The answer depends on the day the test runs, so just bounds are checked here; the exact
    // calculation is tested on fixed dates below.
    EXPECT_GE(json["weeknum"].get<int>(), 1);
    EXPECT_LE(json["phase"].get<int>(), 7);

    struct Case {
        int year, month, day, week, weekday;
    };
    // Around New Year the ISO week can belong to the neighbouring year: Friday 2021-01-01 is still
    // in week 53 of 2020, and Monday 2024-12-30 already in week 1 of 2025. Weekdays run from 1 for
    // Monday to 7 for Sunday, as 2027-01-03 shows.
    for (const Case& c : {Case{2026, 12, 24, 52, 4}, Case{2021, 1, 1, 53, 5}, Case{2024, 12, 30, 1, 1},
                          Case{2020, 5, 1, 18, 5}, Case{2027, 1, 3, 53, 7}}) {
        std::tm tm{};
        // tm_year counts from 1900 and tm_mon from 0, so December 2026 is stored as 126 and 11.
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        tm.tm_hour = 12;
        timegm(&tm);  // fills in tm_yday and tm_wday
        EXPECT_EQ(IsoWeekAndDay(tm), std::make_pair(c.week, c.weekday))
            << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST_F(GameServerTest, BadBodiesAreRefusedWithoutChangingAnything) {
    struct Case {
        const char* path;
        std::string body;  // as sent
        int status;
    };
    // Bodies are listed as sent, so the first can be something that is not Base64. The 413 row is
    // a single byte over the cap. The 404 row has a body that registration would take, so its path
    // alone decides.
    const Case cases[] = {
        {"/user/regist", "not base64!", 400},
        {"/user/regist", Base64Tool::Encode("[1,2]"), 400},
        {"/user/regist", Base64Tool::Encode(R"({"platformid":1})"), 400},
        {"/user/regist", Base64Tool::Encode(R"({"userkey":"a@b.g","platformid":"1"})"), 400},
        {"/user/regist", Base64Tool::Encode(R"({"userkey":"","platformid":1})"), 400},
        {"/user/info", Base64Tool::Encode(R"({"userkey":"a@b.g"})"), 400},
        {"/user/gettime", Base64Tool::Encode(R"({"userkey":5})"), 400},
        {"/user/regist",
         Base64Tool::Encode(R"({"userkey":")" + std::string(600, 'a') + R"(","platformid":1})"), 400},
        {"/user/regist", std::string(GameServer::MaxBodyBytes + 1, 'A'), 413},
        {"/user/none", Base64Tool::Encode(R"({"userkey":"a@b.g","platformid":1})"), 404},
    };
    for (const Case& c : cases) EXPECT_EQ(PostRaw(c.path, c.body).first, c.status) << c.body.substr(0, 80);
    // This key stood in several refused requests, among them a registration with platformid as
    // text and one to an unknown route; none of them may have created the account.
    EXPECT_EQ(UserId("a@b.g"), "");
    // "a'b" style keys are stored as given, not as SQL.
    const std::string tricky = "x'); DROP TABLE accounts; --@example.com.g";
    // Built with the JSON library, which does any escaping the key needs, instead of pasting it
    // into a literal as the other requests do.
    EXPECT_EQ(Post("/user/regist", nlohmann::json{{"userkey", tricky}, {"platformid", 1}}.dump()).first, 200);
    EXPECT_EQ(UserId("a@b.g"), "");
    EXPECT_EQ(Post("/user/info", nlohmann::json{{"userkey", tricky}, {"platformid", 1}}.dump()).first, 200);
}

TEST_F(GameServerTest, ConcurrentRegistrationsOfOneKeyAgreeOnOneId) {
    std::vector<std::thread> threads;
    // Atomic because eight threads may raise it at the same time.
    std::atomic<int> ok{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            // Losing the race is no error: a thread that finds the key already registered gets 200
            // too.
            if (Post("/user/regist", R"({"userkey":"race@example.com.g","platformid":1})").first == 200) ++ok;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, 8);
    // Log lines may trail their answers, so this waits up to 400 * 5 ms = 2 s for all eight.
    for (int i = 0; i < 400 && Log().size() < 8; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto log = Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                // " registered" also ends the lines that say "already registered",
                                // so those are ruled out by the second test; one line remains for
                                // the thread that created the account.
                                return line.ends_with(" registered") &&
                                       line.find("already") == std::string::npos;
                            }),
              1);
}

TEST_F(GameServerTest, EachRequestLogsOneLineWithAHashOfTheKeyNeverTheKey) {
    Post("/user/regist", R"({"userkey":"private.person@example.com.g","platformid":1})");
    Post("/user/info", R"({"userkey":"private.person@example.com.g","platformid":1})");
    // Refused for its size, so there is no key to hash; its line is found by the status 413
    // further down.
    PostRaw("/user/info", std::string(GameServer::MaxBodyBytes + 1, 'A'));
    // A line is written once its answer is out, so it may trail the answer a little.
    for (int i = 0; i < 400 && Log().size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto log = Log();
    // Exactly three: a second line for one request would be as wrong as a missing one. It also
    // ends the test before the lookups run on an incomplete log.
    ASSERT_EQ(log.size(), 3u);
    // Each connection writes its own line, so the lines need not come in the
    // order of the requests: each is looked up by what it says.
    auto hashOf = [&](const char* request) -> std::string {
        // The match holds positions inside the line, not text. The lambda's std::string return
        // type copies the hash out of it.
        std::smatch match;
        for (const auto& line : log)
            if (std::regex_search(line, match, std::regex(std::string(request) + " 200 key=([0-9a-f]{12})")))
                return match[1];
        ADD_FAILURE() << "no line for " << request;
        return "";
    };
    const std::string registered = hashOf("POST /user/regist"), asked = hashOf("POST /user/info");
    // Needed besides the comparison below, because two missing lines would both give "" and pass
    // as equal.
    EXPECT_FALSE(registered.empty());
    // The same key gives the same hash on both routes, so lines about one account can be brought
    // together without showing its key.
    EXPECT_EQ(registered, asked);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.find("POST /user/info 413") != std::string::npos;
                            }),
              1);
    for (const auto& line : log) EXPECT_EQ(line.find("private.person"), std::string::npos) << line;
}

// Slow clients hold sockets, not workers: with two workers and a hundred
// connections that never finish their headers (and a deadline far off), a
// normal request is still answered.
TEST_F(GameServerTest, SlowClientsDoNotKeepANormalRequestWaiting) {
    Stop();
    Start([](GameServerOptions& options) {
        options.threads = 2;
        // Both limits are far longer than HangGuard, so if slow clients did hold the workers, Post
        // would give up before a deadline could set a worker free.
        options.requestTimeout = 120s;
        options.keepAliveTimeout = 120s;
    });
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 100; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server_->port()));
        ASSERT_TRUE(slow.back()->connected());
        // The text stops in the middle of a header value, without the blank line that ends the
        // headers, so the server can't start on the request.
        slow.back()->Send("POST /user/info HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a");
    }
    for (int round = 0; round < 3; ++round) {
        // One more byte each round keeps all hundred connections active and still unfinished.
        for (auto& connection : slow) connection->Send("a");
        EXPECT_EQ(Post("/user/gettime", R"({"userkey":"k@example.com.g"})").first, 200) << "round " << round;
    }
    for (auto& connection : slow) EXPECT_FALSE(connection->closed());
}

// The deadline is for the whole request: a client that stops, or that sends
// a byte now and then in its headers or its body, is cut off when it passes.
TEST_F(GameServerTest, EveryRequestHasADeadlineForAllOfIt) {
    Stop();
    // One second is short enough to wait for, and ten times the 100 ms between dribbled bytes, so
    // a limit on silence alone would not pass this test.
    Start([](GameServerOptions& options) { options.requestTimeout = 1s; });
    struct Case {
        const char* what;
        std::string prefix;
        std::string filler;  // empty: sends nothing more
    };
    // The announced body of 60000 bytes is under the 64 KiB cap, so it isn't refused for its size;
    // at one byte per 100 ms it would take 6000 s. The chunk filler spells whole one-byte chunks
    // again and again, but the zero chunk that ends a body never comes.
    const Case cases[] = {
        {"stops in its headers", "POST /user/info HTTP/1.1\r\nHost: x\r\n", ""},
        {"dribbles its headers", "POST /user/info HTTP/1.1\r\nHost: x\r\nX-Slow: ", "a"},
        {"dribbles its body", "POST /user/info HTTP/1.1\r\nHost: x\r\nContent-Length: 60000\r\n\r\n", "A"},
        {"dribbles chunks", "POST /user/info HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
         "1\r\nA\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection connection(server_->port());
        ASSERT_TRUE(connection.connected());
        // An empty filler takes the other branch because DribbleUntilClosed divides by the
        // filler's size.
        if (!c.filler.empty())
            EXPECT_TRUE(connection.DribbleUntilClosed(c.prefix, c.filler, 100ms));
        else
            EXPECT_TRUE(connection.Send(c.prefix) && connection.ClosedByServer());
    }
    // A line is written once the connection is closed, so it may trail the close a little.
    EXPECT_TRUE(
        Logged(std::regex(" (-|POST) (-|/user/info) - key=- \\d+us closed: no whole request within 1 s$"), 4))
        << ::testing::PrintToString(Log());
    // The server still answers.
    EXPECT_EQ(Post("/user/gettime", R"({"userkey":"k@example.com.g"})").first, 200);
}

TEST_F(GameServerTest, PipelinedRequestsAreAnsweredInOrder) {
    RawConnection connection(server_->port());
    ASSERT_TRUE(connection.connected());
    // All five go out before any answer is read. The order shows in the contents: /user/info finds
    // the account because the registration before it is done, and the last registration finds it
    // taken.
    ASSERT_TRUE(connection.Send(RawPost("/user/regist", Key("piped@example.com.g")) +
                                RawPost("/user/info", Key("piped@example.com.g")) +
                                RawPost("/user/gettime", Key("piped@example.com.g")) +
                                RawPost("/user/info", Key("nobody@example.com.g")) +
                                RawPost("/user/regist", Key("piped@example.com.g"))));
    // One distinctive piece of each answer, in the order of the requests above.
    const std::vector<std::string> expected = {R"("data":"registered")", R"("userid":")", R"("date":")",
                                               "unknown account", "already registered"};
    for (const std::string& part : expected) {
        SCOPED_TRACE(part);
        // Takes one answer off the front of the buffer, so answers that arrive together are still
        // checked one by one.
        auto answer = connection.ReadAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->statusLine, "HTTP/1.1 200 OK");
        const std::string text = Base64Tool::Decode(answer->body).value_or("(not Base64)");
        EXPECT_NE(text.find(part), std::string::npos) << text;
    }
    EXPECT_FALSE(connection.closed()) << "the connection stays open for more";
}

// 64 KiB is the cap however the body comes: whole, in small chunks, or in
// one chunk whose size alone is over it. A body at the cap is read (and is
// then refused for what it says).
TEST_F(GameServerTest, BodiesOverTheCapAre413HoweverTheyAreSent) {
    const std::size_t cap = GameServer::MaxBodyBytes;
    // Builds a chunked body: each chunk is its size in hex, a line end, the data and another line
    // end, and "0\r\n\r\n" closes the body.
    auto chunked = [](std::size_t total, std::size_t chunk) {
        std::string body;
        for (std::size_t sent = 0; sent < total; sent += chunk) {
            // The last chunk takes what is left: cap + 7 = 65543 bytes in chunks of 7 makes 9363
            // full ones and a last one of 2.
            const std::size_t size = std::min(chunk, total - sent);
            char line[32];
            // Chunk sizes are hexadecimal, so 1024 goes out as "400" and 4096 as "1000".
            std::snprintf(line, sizeof line, "%zx\r\n", size);
            body += line + std::string(size, 'A') + "\r\n";
        }
        return body + "0\r\n\r\n";
    };
    const std::string chunkedHead =
        "POST /user/info HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    // The huge chunk announces hex 10000000, or 268435456 bytes, but sends just 16 over the cap,
    // so the answer must come without waiting for the rest. The bodies at the cap are valid
    // Base64, but they decode to zero bytes, which are not JSON: hence 400 and not 413.
    const Case cases[] = {
        {"whole", RawPost("/user/info", std::string(cap + 1, 'A')), "HTTP/1.1 413 Payload Too Large"},
        {"in 1 KiB chunks", chunkedHead + chunked(cap + 1024, 1024), "HTTP/1.1 413 Payload Too Large"},
        {"in 7-byte chunks", chunkedHead + chunked(cap + 7, 7), "HTTP/1.1 413 Payload Too Large"},
        {"one huge chunk", chunkedHead + "10000000\r\n" + std::string(cap + 16, 'A'),
         "HTTP/1.1 413 Payload Too Large"},
        {"at the cap, chunked", chunkedHead + chunked(cap, 4096), "HTTP/1.1 400 Bad Request"},
        {"at the cap, whole", RawPost("/user/info", std::string(cap, 'A')), "HTTP/1.1 400 Bad Request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection connection(server_->port());
        ASSERT_TRUE(connection.connected());
        // The result is ignored because the server may refuse and close before everything is sent;
        // what counts is the answer.
        connection.Send(c.request);
        auto answer = connection.ReadAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->statusLine, c.status);
    }
    // Four of the six cases are over the cap. Their key is "-" because a refused body is not
    // searched for one.
    EXPECT_TRUE(Logged(std::regex("POST /user/info 413 key=-"), 4)) << ::testing::PrintToString(Log());
}

TEST_F(GameServerTest, OtherMethodsOnTheRoutesAre405WithAllow) {
    // All 21 combinations and the 404 after them share this connection, so a 405 must leave it
    // open and in step for the next request.
    RawConnection connection(server_->port());
    ASSERT_TRUE(connection.connected());
    // BREW is no standard method, yet it gets the same 405 as the known ones. The query on
    // /user/gettime must not keep the path from being recognised.
    for (const char* method : {"GET", "HEAD", "PUT", "DELETE", "PATCH", "OPTIONS", "BREW"}) {
        for (const char* path : {"/user/regist", "/user/info", "/user/gettime?x=1"}) {
            SCOPED_TRACE(std::string(method) + " " + path);
            connection.Send(std::string(method) + " " + path +
                            " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
            auto answer = connection.ReadAnswer();
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->statusLine, "HTTP/1.1 405 Method Not Allowed");
            // HTTP requires a 405 to list the methods that the resource does take.
            EXPECT_EQ(answer->headers["allow"], "POST");
        }
    }
    // The path is judged before the method: an unknown path is 404 even for a method that the
    // routes refuse.
    connection.Send("GET /user/none HTTP/1.1\r\nHost: x\r\n\r\n");
    auto unknown = connection.ReadAnswer();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_TRUE(Logged(std::regex("BREW /user/info 405 key=- \\d+us the routes take POST only$")));
}

// An HTTP/1.0 client gets a 1.0 answer, and the connection ends after it
// unless the client asked to keep it.
TEST_F(GameServerTest, Http10RequestsAreAnsweredAs10) {
    {
        RawConnection connection(server_->port());
        // Without a Connection header, an HTTP/1.0 request asks for one answer and then the close.
        connection.Send(RawPost("/user/gettime", Key("old@example.com.g"), "HTTP/1.0"));
        auto answer = connection.ReadAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->statusLine, "HTTP/1.0 200 OK");
        EXPECT_NE(Base64Tool::Decode(answer->body).value_or("").find("old@example.com.g"), std::string::npos);
        EXPECT_TRUE(connection.ClosedByServer());
    }
    RawConnection kept(server_->port());
    // The second round is the real test of keep-alive: it gets an answer just when the server kept
    // the connection after the first.
    for (int i = 0; i < 2; ++i) {
        kept.Send(
            RawPost("/user/gettime", Key("old@example.com.g"), "HTTP/1.0", "Connection: keep-alive\r\n"));
        auto answer = kept.ReadAnswer();
        ASSERT_TRUE(answer) << "request " << i;
        EXPECT_EQ(answer->statusLine, "HTTP/1.0 200 OK");
        // In HTTP/1.0 staying open is not the default, so the server has to say that it agrees.
        EXPECT_EQ(answer->headers["connection"], "keep-alive");
    }
}

// A client that asks before sending its body (as libcurl does for larger
// bodies) is told to go on, then answered.
TEST_F(GameServerTest, AClientThatAsksToContinueIsToldToAndAnswered) {
    RawConnection connection(server_->port());
    const std::string body = Key("asking@example.com.g");
    // The headers alone go out; the body waits for the server's word. Its length must be known
    // already, so it is built first.
    connection.Send("POST /user/gettime HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n");
    // The interim answer ends at its blank line and has no Content-Length, so ReadAnswer returns
    // it with an empty body and leaves the final answer for the next call.
    auto goOn = connection.ReadAnswer();
    ASSERT_TRUE(goOn);
    EXPECT_EQ(goOn->statusLine, "HTTP/1.1 100 Continue");
    connection.Send(body);
    auto answer = connection.ReadAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->statusLine, "HTTP/1.1 200 OK");
}

// Open connections are capped: one over the cap is closed on arrival, and
// once one closes a new one is served again.
TEST_F(GameServerTest, ConnectionsOverTheCapAreClosedOnArrival) {
    Stop();
    Start([](GameServerOptions& options) { options.maxConnections = 3; });
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<RawConnection>(server_->port()));
        open.back()->Send(RawPost("/user/gettime", Key("capped@example.com.g")));
        // Waiting for an answer proves that the server has taken this connection and counted it;
        // connect alone can succeed while the connection is still queued in the system.
        ASSERT_TRUE(open.back()->ReadAnswer()) << "connection " << i;
    }
    // This connect may well succeed, since the system accepts it before the server sees it; so the
    // test looks for the close and not for a failed connect.
    RawConnection over(server_->port());
    EXPECT_TRUE(over.ClosedByServer());
    EXPECT_TRUE(Logged(std::regex("refused a connection: 3 connections are open")));
    // Destroying the last connection closes its socket, which frees one of the three places.
    open.pop_back();
    // The server learns of the close on its own time: ask until it answers.
    int status = 0;
    // While the place is still taken Post gets no 200, so the loop asks again until it does or the
    // guard runs out.
    for (auto end = std::chrono::steady_clock::now() + HangGuard;
         status != 200 && std::chrono::steady_clock::now() < end;)
        status = Post("/user/gettime", R"({"userkey":"k@example.com.g"})").first;
    EXPECT_EQ(status, 200);
}

TEST_F(GameServerTest, MalformedRequestsAreRefusedAndEndTheConnection) {
    struct Case {
        std::string request;
        const char* status;
    };
    // In order: no request line, an unsupported version, a header without a colon, a length with
    // letters after its digits, a chunk size that is not hex, and a header that is too long. The
    // last has no end at all, so its limit must apply while the headers are still being read.
    const Case cases[] = {
        {"NOT HTTP AT ALL\r\n\r\n", "HTTP/1.1 400"},
        {"POST /user/info HTTP/7.3\r\nHost: x\r\n\r\n", "HTTP/1.1 400"},
        {"POST /user/info HTTP/1.1\r\nHost x\r\n\r\n", "HTTP/1.1 400"},
        {"POST /user/info HTTP/1.1\r\nHost: x\r\nContent-Length: 12abc\r\n\r\n", "HTTP/1.1 400"},
        {"POST /user/info HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "HTTP/1.1 400"},
        {"POST /user/info HTTP/1.1\r\nX-Long: " + std::string(9000, 'a'), "HTTP/1.1 431"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        RawConnection connection(server_->port());
        connection.Send(c.request);
        auto answer = connection.ReadAnswer();
        ASSERT_TRUE(answer);
        // The first 12 characters are the version and the code, as in "HTTP/1.1 400"; the wording
        // after them is left open.
        EXPECT_EQ(answer->statusLine.substr(0, 12), c.status);
        // After a malformed request nobody can tell where the next one would start, so the
        // connection can't be used further.
        EXPECT_TRUE(connection.ClosedByServer());
    }
    EXPECT_EQ(Post("/user/gettime", R"({"userkey":"k@example.com.g"})").first, 200);
}

// Stop closes the connections that wait between requests at once, and
// answers the request that is being read before Listen returns.
TEST_F(GameServerTest, StopClosesIdleConnectionsAndAnswersTheRequestInFlight) {
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(std::make_unique<RawConnection>(server_->port()));
    RawConnection inFlight(server_->port());
    const std::string request = RawPost("/user/gettime", Key("late@example.com.g"));
    // A first answer shows the connection is taken; the second request's
    // first bytes are with the server (on loopback) once send returns.
    inFlight.Send(request);
    ASSERT_TRUE(inFlight.ReadAnswer());
    // 40 bytes end inside the Host header, so the server holds a request that has begun but can't
    // be answered yet.
    inFlight.Send(request.substr(0, 40));
    // Stop has to return while that request is still unfinished: this same thread sends the rest
    // afterwards, so waiting for it here would hang the test.
    server_->Stop();
    for (auto& connection : idle) EXPECT_TRUE(connection->ClosedByServer());
    inFlight.Send(request.substr(40));
    auto answer = inFlight.ReadAnswer();
    ASSERT_TRUE(answer) << ::testing::PrintToString(Log());
    EXPECT_EQ(answer->statusLine, "HTTP/1.1 200 OK");
    // Tells the client that no further request will be taken on this connection.
    EXPECT_EQ(answer->headers["connection"], "close");
    serving_.join();  // Listen has returned
    // Emptying server_ makes the Stop in TearDown return at once; otherwise it would join a thread
    // that has already been joined.
    server_.reset();
    store_.reset();
}

// The executable: SIGTERM stops it with exit status 0, and what it answered
// before is there when it starts again.
TEST(GameServerExecutable, StopsCleanlyOnSigtermAndKeepsItsAccounts) {
    test_support::TempDir temp;
    // Made once and shared by both runs, which is what lets the second process find the first
    // one's accounts.
    const auto db = (temp.Create() / "accounts.db").string();
    // Starts a fresh process for each call, hands its port to the work and then stops it. The exit
    // status is checked on both runs.
    auto run = [&](const std::function<void(int port)>& work) {
        test_support::ServerProcess server(db);
        // A port of 0 or less means that the server did not come up; the banner then shows what it
        // printed.
        ASSERT_GT(server.port(), 0) << server.banner();
        work(server.port());
        EXPECT_EQ(server.Stop(), 0) << "SIGTERM ends it with exit status 0";
    };
    const std::string body = Base64Tool::Encode(R"({"userkey":"kept@example.com.g","platformid":1})");
    std::string first, second;
    // Failures become text as well: "(no answer)" or "". Neither holds "userid", so the check
    // after the runs catches them.
    auto idAt = [&](int port) {
        httplib::Client client("127.0.0.1", port);
        auto info = client.Post("/user/info", body, "application/json");
        return info ? Base64Tool::Decode(info->body).value_or("") : std::string("(no answer)");
    };
    run([&](int port) {
        httplib::Client client("127.0.0.1", port);
        auto regist = client.Post("/user/regist", body, "application/json");
        ASSERT_TRUE(regist);
        EXPECT_EQ(regist->status, 200);
        // Asked after the registration and before the process stops, so it is the answer that the
        // second run must repeat.
        first = idAt(port);
    });
    run([&](int port) { second = idAt(port); });
    // Without this, two runs that failed in the same way would pass as equal below.
    EXPECT_NE(first.find("userid"), std::string::npos) << first;
    // Whole answers are compared, so the stored platform has to survive the restart along with the
    // id.
    EXPECT_EQ(first, second);
}
