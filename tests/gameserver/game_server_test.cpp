// The reference game server over loopback: the three routes as the client
// sends and reads them, bad bodies, limits, the log, and the executable's
// clean stop.
#include "gameserver/game_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "gameserver/account_store.h"
#include "server/base64_tool.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace {

// Runs a real GameServer on a thread of the test process and talks to it over loopback HTTP, as a
// client would. Start opens the store, binds and begins serving; Stop undoes this in reverse. A
// test may call Stop and Start itself to restart the server in the middle. Log lines arrive from
// the server's threads, so log_ is touched only under logMutex_.
class GameServerTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

    void Start(std::chrono::seconds readTimeout = std::chrono::seconds{5}) {
        std::string error;
        store_ = AccountStore::Open((temp_.Create() / "accounts.db").string(), error);
        ASSERT_NE(store_, nullptr) << error;
        GameServerOptions options;
        // Port 0 lets the system pick a free port, so tests do not collide with other programs;
        // the port chosen is read back through server_->port().
        options.port = 0;
        options.readTimeout = readTimeout;
        options.keepAliveTimeout = readTimeout;
        server_ = std::make_unique<GameServer>(*store_, options);
        // Set before the serving thread starts, because the handler is called from the server's
        // own threads; the lock keeps their lines from mixing with a reader in Log().
        server_->logLine = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        };
        // Binding on the test's thread, before Listen runs on the other one, means the port is
        // settled when Start returns and a failure is reported here with its reason.
        ASSERT_TRUE(server_->Bind(error)) << error;
        serving_ = std::thread([this] { server_->Listen(); });
    }
    void Stop() {
        // With no server there is nothing to undo: this covers a Start that failed to open the
        // store, for which TearDown still runs.
        if (!server_) return;
        // The order matters: stopping the server lets Listen return, the join waits for that, and
        // only then are the server and the store it was given by reference destroyed, server
        // first.
        server_->Stop();
        serving_.join();
        server_.reset();
        store_.reset();
    }

    // POSTs the Base64 of `json`; answers the status and the decoded answer.
    std::pair<int, std::string> Post(const std::string& path, const std::string& json) {
        return PostRaw(path, Base64Tool::Encode(json));
    }
    std::pair<int, std::string> PostRaw(const std::string& path, const std::string& body) {
        // Each call has a client of its own, so several threads of a test can post at the same
        // time without sharing one.
        httplib::Client client("127.0.0.1", server_->port());
        auto result = client.Post(path.c_str(), body, "application/json");
        // Status 0 stands for no answer at all, which no expected HTTP status equals. A body that
        // is not Base64 comes back with a mark in front, so a failed comparison shows what was
        // received.
        if (!result) return {0, ""};
        return {result->status, Base64Tool::Decode(result->body).value_or("(not Base64) " + result->body)};
    }
    // Looks up the id through /user/info and answers "" for every other outcome: no answer, a
    // refusal, or an error text in place of the data object. The key is pasted into the JSON as it
    // is, so it must hold no quotes or backslashes.
    std::string UserId(const std::string& key) {
        auto [status, text] = Post("/user/info", R"({"userkey":")" + key + R"(","platformid":1})");
        // With exceptions turned off, a text that is not JSON gives a discarded value, for which
        // contains() is false, so the lookup ends in "" and does not throw.
        auto json = nlohmann::json::parse(text, nullptr, false);
        if (status != 200 || !json.contains("data") || !json["data"].is_object()) return "";
        return json["data"]["userid"].get<std::string>();
    }
    // Hands out a copy taken under the lock, so a test can walk the lines while the server is
    // still adding more.
    std::vector<std::string> Log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }

    test_support::TempDir temp_;
    std::unique_ptr<AccountStore> store_;
    std::unique_ptr<GameServer> server_;
    std::thread serving_;
    std::mutex logMutex_;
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
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
    // Asks with platformid 0 though the key was registered with 1: the platform in the answer has
    // to come from the stored account and not from the question.
    auto [status, text] = Post("/user/info", R"({"userkey":")" + key + R"(","platformid":0})");
    EXPECT_EQ(text, R"({"status":"ok","data":{"userid":")" + id + R"(","platform":1}})");

    std::set<std::string> ids{id};
    for (int i = 0; i < 20; ++i) {
        const std::string other = "user" + std::to_string(i) + "@example.com.fb";
        Post("/user/regist", R"({"userkey":")" + other + R"(","platformid":2})");
        ids.insert(UserId(other));
    }
    // The first id plus the 20 from the loop; a single id given out twice would leave the set
    // smaller.
    EXPECT_EQ(ids.size(), 21u);

    Stop();
    Start();  // the same database again
    // An id held only in memory, or drawn anew at each lookup, would differ after the restart;
    // this one has to come from the database file.
    EXPECT_EQ(UserId(key), id);
}

TEST_F(GameServerTest, UnknownKeyAnswersAnError) {
    auto [status, text] = Post("/user/info", R"({"userkey":"nobody@example.com.g","platformid":1})");
    // An unknown key is not an HTTP failure: the status stays 200 and the error is in the text.
    EXPECT_EQ(status, 200);
    EXPECT_NE(text.find("error"), std::string::npos) << text;
}

TEST_F(GameServerTest, TimeAnswerCarriesTheKeyAUtcDateAndItsIsoWeek) {
    auto [status, text] = Post("/user/gettime", R"({"userkey":"k@example.com.g"})");
    ASSERT_EQ(status, 200);
    auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["userkey"], "k@example.com.g");
    EXPECT_TRUE(std::regex_match(json["date"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    // The answer depends on the current clock, so only bounds can be checked here; exact values
    // are checked below on fixed dates.
    EXPECT_GE(json["weeknum"].get<int>(), 1);
    EXPECT_LE(json["phase"].get<int>(), 7);

    struct Case {
        int year, month, day, week, weekday;
    };
    // The dates sit where ISO weeks and calendar years disagree. 1 January 2021 is a Friday still
    // in week 53 of 2020, and 30 December 2024 is a Monday already in week 1 of 2025. 3 January
    // 2027 is a Sunday, which ISO counts as day 7 while tm_wday has 0.
    for (const Case& c : {Case{2026, 12, 24, 52, 4}, Case{2021, 1, 1, 53, 5}, Case{2024, 12, 30, 1, 1},
                          Case{2020, 5, 1, 18, 5}, Case{2027, 1, 3, 53, 7}}) {
        std::tm tm{};
        // struct tm counts years from 1900 and months from 0, so 24 December 2026 goes in as 126,
        // 11, 24.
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
    // The cases go from the outside in: text that is not Base64, JSON that is not an object, a
    // missing field, a field of the wrong type, an empty key, a key of 600 characters. The last
    // two carry one byte more than the body limit, answered 413, and a good body on an unknown
    // route, answered 404.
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
    // This key was in several of the refused bodies, one of them a registration, so finding no id
    // for it shows that none of them created an account.
    EXPECT_EQ(UserId("a@b.g"), "");
    // "a'b" style keys are stored as given, not as SQL.
    const std::string tricky = "x'); DROP TABLE accounts; --@example.com.g";
    EXPECT_EQ(Post("/user/regist", nlohmann::json{{"userkey", tricky}, {"platformid", 1}}.dump()).first, 200);
    EXPECT_EQ(UserId("a@b.g"), "");
    EXPECT_EQ(Post("/user/info", nlohmann::json{{"userkey", tricky}, {"platformid", 1}}.dump()).first, 200);
}

TEST_F(GameServerTest, ConcurrentRegistrationsOfOneKeyAgreeOnOneId) {
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (Post("/user/regist", R"({"userkey":"race@example.com.g","platformid":1})").first == 200) ++ok;
        });
    for (auto& t : threads) t.join();
    // All eight are answered 200, whether they created the account or found it there, so the
    // status cannot tell who was first; the log lines below can.
    EXPECT_EQ(ok, 8);
    // Waits at most 400 times 5 ms, two seconds, and goes on as soon as eight lines are in.
    for (int i = 0; i < 400 && Log().size() < 8; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto log = Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                // "already registered" ends in " registered" too, so the second
                                // condition is needed to count only the one request that created
                                // the account.
                                return line.ends_with(" registered") &&
                                       line.find("already") == std::string::npos;
                            }),
              1);
}

TEST_F(GameServerTest, EachRequestLogsOneLineWithAHashOfTheKeyNeverTheKey) {
    Post("/user/regist", R"({"userkey":"private.person@example.com.g","platformid":1})");
    Post("/user/info", R"({"userkey":"private.person@example.com.g","platformid":1})");
    PostRaw("/user/info", std::string(GameServer::MaxBodyBytes + 1, 'A'));
    // A line is written once its answer is out, so it may trail the answer a little.
    for (int i = 0; i < 400 && Log().size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto log = Log();
    ASSERT_EQ(log.size(), 3u);
    // Each connection writes its own line, so the lines need not come in the
    // order of the requests: each is looked up by what it says.
    auto hashOf = [&](const char* request) -> std::string {
        std::smatch match;
        for (const auto& line : log)
            if (std::regex_search(line, match, std::regex(std::string(request) + " 200 key=([0-9a-f]{12})")))
                return match[1];
        ADD_FAILURE() << "no line for " << request;
        return "";
    };
    const std::string registered = hashOf("POST /user/regist"), asked = hashOf("POST /user/info");
    // Two missing lines would both give "" and compare equal below, so the hash must be shown to
    // exist first.
    EXPECT_FALSE(registered.empty());
    EXPECT_EQ(registered, asked);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.find("POST /user/info 413") != std::string::npos;
                            }),
              1);
    for (const auto& line : log) EXPECT_EQ(line.find("private.person"), std::string::npos) << line;
}

TEST_F(GameServerTest, AClientThatStopsSendingItsHeadersIsDisconnected) {
    Stop();
    // A read timeout of one second in place of the usual five keeps the test short.
    Start(std::chrono::seconds{1});
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval guard{20, 0};  // the test's own limit, far past the server's
    // If the server never closed the connection, recv would give up after 20 seconds with -1, and
    // the check for 0 below would fail and not hang.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    // The empty line that ends the headers is left out, so the server goes on waiting for more.
    // The size less one leaves out the string's closing zero byte.
    const char partial[] = "POST /user/info HTTP/1.1\r\nHost: x\r\n";
    send(fd, partial, sizeof partial - 1, 0);
    // It may answer the broken request first; then the connection ends.
    char buffer[256];
    ssize_t got = 0;
    // Reads away whatever is answered; recv gives 0 only when the other side has closed the
    // connection in an orderly way.
    while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
    }
    EXPECT_EQ(got, 0) << "the server should close the connection, not keep waiting";
    close(fd);
}

// The executable: SIGTERM stops it with exit status 0, and what it answered
// before is there when it starts again.
TEST(GameServerExecutable, StopsCleanlyOnSigtermAndKeepsItsAccounts) {
    test_support::TempDir temp;
    const auto db = (temp.Create() / "accounts.db").string();
    // Starts a new server process on the same database, hands its port to the work and stops it
    // again. The second run therefore can know the account only from the file.
    auto run = [&](const std::function<void(int port)>& work) {
        test_support::ServerProcess server(db);
        ASSERT_GT(server.port(), 0) << server.banner();
        work(server.port());
        EXPECT_EQ(server.Stop(), 0) << "SIGTERM ends it with exit status 0";
    };
    const std::string body = Base64Tool::Encode(R"({"userkey":"kept@example.com.g","platformid":1})");
    std::string first, second;
    auto idAt = [&](int port) {
        httplib::Client client("127.0.0.1", port);
        auto info = client.Post("/user/info", body, "application/json");
        // Gives the whole decoded answer, not just the id, so the two runs are compared on
        // everything the server says.
        return info ? Base64Tool::Decode(info->body).value_or("") : std::string("(no answer)");
    };
    run([&](int port) {
        httplib::Client client("127.0.0.1", port);
        auto regist = client.Post("/user/regist", body, "application/json");
        // A failed assertion leaves only this lambda; run still stops the server, and the checks
        // at the end fail on the empty answer.
        ASSERT_TRUE(regist);
        EXPECT_EQ(regist->status, 200);
        first = idAt(port);
    });
    run([&](int port) { second = idAt(port); });
    // Two equal error answers would pass the comparison below, so the first must be seen to hold
    // an id.
    EXPECT_NE(first.find("userid"), std::string::npos) << first;
    EXPECT_EQ(first, second);
}
