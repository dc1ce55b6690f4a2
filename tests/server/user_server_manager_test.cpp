// UserServerManager against requests held by the scripted platform (the
// script's side answers them) and against the reference game server.
#include "server/user_server_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/net/curl_transport.h"
#include "engine/platform/scripted_platform.h"
#include "gameserver/account_store.h"
#include "gameserver/game_server.h"
#include "server/base64_tool.h"
#include "server/validate_server_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using engine::HttpRequestState;
using engine::LogLevel;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Gives the text that was Base64-encoded in the request body. A body that does not decode becomes
// the marker text, so a comparison fails with something readable instead of reading an empty
// optional.
std::string BodyText(const engine::HttpRequest& request) {
    const auto& bytes = request.rawData();
    return Base64Tool::Decode(std::string(bytes.begin(), bytes.end())).value_or("(not Base64)");
}

// Requests stay held until a test answers or fails them, and the manager's handlers run when the
// test drains the main-thread queue. A check on `received_`, the account or the log therefore
// belongs after a Drain. One test switches the platform to live HTTP instead.
class UserServerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::Clear();
        auto platform = std::make_unique<engine::ScriptedPlatform>(temp_.path());
        // The raw pointer is taken before the move, since `platform` is null afterwards. It is for
        // use until TearDown replaces the current platform.
        platform_ = platform.get();
        engine::Platform::SetCurrent(std::move(platform));
        // BaseUri is static and some tests change it, so it is put back here to keep one test's
        // address out of the next.
        ValidateServerManager::BaseUri = ValidateServerManager::DefaultBaseUri;
        // As the controller does: the user id goes into the account.
        server_.OnUserInfoGet = [this](const std::string& id) {
            received_.push_back(id);
            account_->SetUserID(id);
        };
        // A fixed offset keeps the expected server time independent of the zone of the machine
        // running the tests.
        server_.utcOffset = [] { return 9h; };
        server_.Initilize(account_);
    }
    void TearDown() override {
        engine::MainThread::Clear();
        engine::Platform::SetCurrent(nullptr);
    }

    engine::HeldHttpTransport& held() { return platform_->heldHttp(); }
    // The account signs in with `key` and the server client speaks for it.
    void SignIn(const std::string& key, std::int32_t platform) {
        account_->SetUserEmail(key);
        account_->loginAccountType = platform;
        server_.Initilize(account_);
    }
    // Answers the oldest held request to `path` with 200 and the Base64 of `text`.
    void AnswerWith(const std::string& path, const std::string& text, int status = 200) {
        // A failed ASSERT in a helper returns from the helper only; the calling test goes on and
        // reports its own failures after this one.
        auto request = held().FindPending(path);
        ASSERT_NE(request, nullptr) << path;
        // The reason phrase only tells 200 from the rest: a status such as 404 would also be sent
        // as "Internal Server Error".
        held().Answer(request, status, status == 200 ? "OK" : "Internal Server Error",
                      Base64Tool::Encode(text));
        // Runs the manager's handler for the answer before returning. A request which that handler
        // sends is already pending when the caller looks.
        engine::MainThread::Drain();
    }

    test_support::TempDir temp_;
    engine::ScriptedPlatform* platform_ = nullptr;
    // Shared with `server_`, so a test that changes the key or type here changes what the manager
    // sees, without another Initilize.
    std::shared_ptr<AccountInfo> account_ = std::make_shared<AccountInfo>();
    UserServerManager server_;
    std::vector<std::string> received_;
    test_support::LogCapture log_;
};

}  // namespace

TEST_F(UserServerManagerTest, GoogleRegistrationIsBase64JsonPostedAsApplicationJson) {
    SignIn("someone@example.com.g", 1);
    server_.RegistUser("someone@example.com.g", 1);
    ASSERT_EQ(held().pending().size(), 1u);
    const auto& request = *held().pending()[0];
    EXPECT_EQ(request.uri(), "http://127.0.0.1:7070/user/regist");
    EXPECT_EQ(request.method(), "POST");
    EXPECT_EQ(request.GetHeader("Content-Type"), "application/json");
    // Compared as text, so the order of the members and the absence of spaces are fixed too, not
    // just the values.
    EXPECT_EQ(BodyText(request), R"({"userkey":"someone@example.com.g","platformid":1})");
    EXPECT_EQ(request.tag, 0);
    EXPECT_EQ(request.connectTimeout, 20s);
    EXPECT_EQ(request.timeout, 60s);
    // The key itself is not written to the log.
    EXPECT_EQ(log_.CountContaining("someone@"), 0);
    // The masked form keeps the first letter and everything from the @ on, enough to follow an
    // account through the log.
    EXPECT_TRUE(log_.HasContaining("s***@example.com.g"));
}

TEST_F(UserServerManagerTest, TheOtherRequestsCarryTheirKindAndMembers) {
    // The trailing slashes must be trimmed: the paths begin with their own slash, and the
    // addresses expected below have just one between port and path.
    ValidateServerManager::SetBaseUri("https://game.example.net:7070///");
    SignIn("fan@example.com.fb", 2);
    server_.GetUserInfo();
    server_.GetServerTime();
    ASSERT_EQ(held().pending().size(), 2u);
    EXPECT_EQ(held().pending()[0]->uri(), "https://game.example.net:7070/user/info");
    EXPECT_EQ(held().pending()[0]->tag, 1);
    EXPECT_EQ(BodyText(*held().pending()[0]), R"({"userkey":"fan@example.com.fb","platformid":2})");
    EXPECT_EQ(held().pending()[1]->uri(), "https://game.example.net:7070/user/gettime");
    // The tag is the number of the request kind: 0 for registration, 1 for user information, 3 for
    // the time. Number 2 is a gap, which GetUri answers with an empty string.
    EXPECT_EQ(held().pending()[1]->tag, 3);
    EXPECT_EQ(BodyText(*held().pending()[1]), R"({"userkey":"fan@example.com.fb"})");
    EXPECT_EQ(ValidateServerManager::GetUri(static_cast<PID>(2)), "");  // no such kind
    // A refused address returns false and leaves BaseUri as it was: the first has the wrong
    // scheme, the second has no host.
    EXPECT_FALSE(ValidateServerManager::SetBaseUri("ftp://example.net"));
    EXPECT_FALSE(ValidateServerManager::SetBaseUri("http://"));
    EXPECT_EQ(ValidateServerManager::BaseUri, "https://game.example.net:7070");
}

TEST_F(UserServerManagerTest, RegistrationOkAsksForTheUserInfoWithTheSameKeyAndType) {
    SignIn("new@example.com.g", 1);
    server_.RegistUser("new@example.com.g", 1);
    AnswerWith("/user/regist", R"({"status":"ok","data":"registered"})");
    // This request was sent by the registration handler during the Drain in AnswerWith; the test
    // did not ask for it.
    ASSERT_EQ(held().pending().size(), 1u);
    EXPECT_TRUE(held().pending()[0]->uri().ends_with("/user/info"));
    EXPECT_EQ(BodyText(*held().pending()[0]), R"({"userkey":"new@example.com.g","platformid":1})");
    AnswerWith("/user/info", R"({"status":"ok","data":{"userid":"4f2a","platform":1}})");
    EXPECT_EQ(received_, std::vector<std::string>{"4f2a"});
}

TEST_F(UserServerManagerTest, RegistrationRefusedIsLoggedAndAsksNothingMore) {
    SignIn("new@example.com.g", 1);
    server_.RegistUser("new@example.com.g", 1);
    AnswerWith("/user/regist", R"({"status":"fail","data":"key taken"})");
    EXPECT_TRUE(held().pending().empty());
    EXPECT_TRUE(log_.Has(LogLevel::Info, "User Regist End with error : fail"));
    EXPECT_TRUE(log_.Has(LogLevel::Info, "User Regist End with error : key taken"));
}

TEST_F(UserServerManagerTest, UserInfoAnswersInEveryWrittenFormGiveTheUserId) {
    // The same answer in three spellings: data as a nested object, the whole as Python 2 prints a
    // dictionary (u'' strings), and data as a string that holds JSON and needs a second parse.
    const char* answers[] = {
        R"({"status":"ok","data":{"userid":"id-1","platform":1}})",
        "{u'status': u'ok', u'data': {u'userid': u'id-1', u'platform': 1}}",
        R"({"status":"ok","data":"{\"userid\":\"id-1\",\"platform\":1}"})",
    };
    for (const char* answer : answers) {
        // Emptied for each form, so the comparison below also proves that the id was delivered
        // exactly once.
        received_.clear();
        server_.GetUserInfo();
        AnswerWith("/user/info", answer);
        EXPECT_EQ(received_, std::vector<std::string>{"id-1"}) << answer;
    }
    EXPECT_TRUE(log_.Has(LogLevel::Info, "User exist : id-1"));
}

TEST_F(UserServerManagerTest, ErrorAnywhereInAUserInfoAnswerMeansAnUnknownAccount) {
    account_->SetUserID("kept");
    // The second answer has status "ok" and a well-formed id, yet counts as unknown because the id
    // contains "error". The word decides wherever it stands, not the status alone.
    for (const char* answer : {R"({"status":"error","data":"unknown account"})",
                               R"({"status":"ok","data":{"userid":"error-7","platform":1}})"}) {
        server_.GetUserInfo();
        AnswerWith("/user/info", answer);
    }
    EXPECT_TRUE(received_.empty());
    EXPECT_EQ(account_->UserID(), "kept");
    EXPECT_EQ(log_.Count(LogLevel::Error), 2);
    // The line names the id the account holds now, not anything taken from the answer.
    EXPECT_TRUE(log_.Has(LogLevel::Error, "User Not exist : kept"));
}

TEST_F(UserServerManagerTest, WithoutAReceiverTheGapIsLogged) {
    server_.OnUserInfoGet = nullptr;
    server_.GetUserInfo();
    AnswerWith("/user/info", R"({"status":"ok","data":{"userid":"id-2","platform":2}})");
    EXPECT_EQ(account_->UserID(), "") << "the account is the receiver's to change";
    EXPECT_TRUE(log_.Has(LogLevel::Error, "UserInfo Callback not found!"));
}

// The client keeps no copy of the account: what a request carries, and
// whether its answer still counts, follow the account as it is now.
TEST_F(UserServerManagerTest, AnswersAboutAKeyTheAccountNoLongerHasAreDropped) {
    SignIn("new@example.com.g", 1);
    server_.RegistUser("new@example.com.g", 1);
    // Both requests carry the old key. Their answers are judged against the account's key when
    // they arrive, which is why clearing it below is enough to drop them.
    server_.GetUserInfo();
    account_->SetUserEmail("");  // signed out while both were in flight
    account_->loginAccountType = 0;
    AnswerWith("/user/regist", R"({"status":"ok","data":"registered"})");
    AnswerWith("/user/info", R"({"status":"ok","data":{"userid":"stale","platform":1}})");
    EXPECT_TRUE(held().pending().empty()) << "no user information is asked for a signed-out key";
    EXPECT_TRUE(received_.empty());
    EXPECT_EQ(account_->UserID(), "");
    EXPECT_EQ(log_.CountContaining("no longer the account"), 2);

    // Another account signs in: the next request carries its key and type.
    account_->SetUserEmail("other@example.com.fb");
    account_->loginAccountType = 2;
    server_.GetUserInfo();
    ASSERT_EQ(held().pending().size(), 1u);
    EXPECT_EQ(BodyText(*held().pending()[0]), R"({"userkey":"other@example.com.fb","platformid":2})");
    AnswerWith("/user/info", R"({"status":"ok","data":{"userid":"fresh","platform":2}})");
    EXPECT_EQ(received_, std::vector<std::string>{"fresh"});
}

TEST_F(UserServerManagerTest, AnswersThatCannotBeReadAreLoggedAndDropped) {
    account_->SetUserID("kept");
    struct Case {
        const char* path;
        std::string body;  // as it arrives, already Base64 or not
    };
    const Case cases[] = {
        {"/user/info", "%%% not base64 %%%"},
        {"/user/info", Base64Tool::Encode("<html>oops</html>")},
        {"/user/info", Base64Tool::Encode(R"({"status":"ok"})")},                      // no data
        {"/user/info", Base64Tool::Encode(R"({"status":"ok","data":{"userid":5}})")},  // id not a string
        {"/user/regist", Base64Tool::Encode(R"({"data":"no status"})")},
        {"/user/gettime", Base64Tool::Encode(R"({"userkey":"k","date":"2020-05"})")},  // shorter than ten
        {"/user/gettime", Base64Tool::Encode(R"({"userkey":"k","date":"2020-02-30"})")},
        {"/user/gettime", Base64Tool::Encode(R"({"userkey":"k"})")},
    };
    // Kept to show that the three bad dates leave the last good server time untouched.
    const auto timeBefore = server_.serverTime;
    // Matches the key passed to RegistUser below. Otherwise that answer would be dropped as
    // belonging to another key before its missing status was noticed.
    account_->SetUserEmail("k");
    for (const Case& c : cases) {
        log_.Clear();
        if (std::string_view(c.path) == "/user/info") server_.GetUserInfo();
        if (std::string_view(c.path) == "/user/regist") server_.RegistUser("k", 1);
        if (std::string_view(c.path) == "/user/gettime") server_.GetServerTime();
        // Answered directly because AnswerWith would encode the body, and the first case has to
        // arrive as something that is not Base64.
        held().Answer(held().FindPending(c.path), 200, "OK", c.body);
        engine::MainThread::Drain();
        EXPECT_EQ(log_.Count(LogLevel::Error), 1) << c.body;
        // Neither a retry nor a follow-up: the registration without a status must not lead to a
        // request for user information.
        EXPECT_TRUE(held().pending().empty()) << c.body;
    }
    EXPECT_TRUE(received_.empty());
    EXPECT_EQ(account_->UserID(), "kept");
    EXPECT_EQ(server_.serverTime, timeBefore);
}

TEST_F(UserServerManagerTest, ServerTimeIsTheDateAtMidnightLessTheWholeHoursOfTheOffset) {
    // The account has no key here while the answer names "k"; the time is taken all the same.
    server_.GetServerTime();
    AnswerWith("/user/gettime", R"({"userkey":"k","date":"2020-05-01 13:45:10","weeknum":18,"phase":5})");
    // The time of day, 13:45:10, is discarded. Midnight on 1 May less 9 hours is 15:00 on 30
    // April.
    EXPECT_EQ(server_.serverTime, local_days{2020y / April / 30} + 15h);
    EXPECT_TRUE(log_.Has(LogLevel::Info, "time info : 2020-05-01 13:45:10"));

    struct Case {
        seconds offset;
        local_seconds expected;
    };
    // The offset is cut to whole hours toward zero. Minus 3:30 becomes minus 3, giving 03:00 on 1
    // May, where rounding down would give 04:00. Plus 5:30 becomes 5, giving 19:00 on 30 April.
    for (const Case& c :
         {Case{0s, local_days{2020y / May / 1}}, Case{-(3h + 30min), local_days{2020y / May / 1} + 3h},
          Case{5h + 30min, local_days{2020y / April / 30} + 19h}}) {
        EXPECT_EQ(UserServerManager::ServerDate("2020-05-01", c.offset), c.expected) << c.offset.count();
    }
    // Only the leading date counts, so the T and Z change nothing. Going back 9 hours also crosses
    // a month end, to 28 February as 2021 is not a leap year.
    EXPECT_EQ(UserServerManager::ServerDate("2021-03-01T00:00:00Z", 9h),
              local_days{2021y / February / 28} + 15h);
}

TEST_F(UserServerManagerTest, EveryOtherEndingIsLoggedAsItsTableSaysAndHandlesNothing) {
    struct Case {
        HttpRequestState state;
        LogLevel level;
        const char* line;
    };
    const Case cases[] = {
        {HttpRequestState::Error, LogLevel::Warning,
         "Request Finished with Error! connection refused\nheld by the scripted platform"},
        {HttpRequestState::Aborted, LogLevel::Warning, "Request Aborted!"},
        {HttpRequestState::ConnectionTimedOut, LogLevel::Error, "Connection Timed Out!"},
        {HttpRequestState::TimedOut, LogLevel::Error, "Processing the request Timed Out!"},
    };
    account_->SetUserID("kept");
    for (const Case& c : cases) {
        server_.GetUserInfo();
        // The last pending request is the one just sent.
        held().Fail(held().pending().back(), c.state, "connection refused");
        engine::MainThread::Drain();
        EXPECT_TRUE(log_.Has(c.level, c.line)) << c.line;
    }
    server_.GetUserInfo();
    // With no message given, the log line says "No Exception" in its place.
    held().Fail(held().pending().back(), HttpRequestState::Error);
    engine::MainThread::Drain();
    EXPECT_TRUE(log_.Has(LogLevel::Warning, "Request Finished with Error! No Exception"));

    server_.GetUserInfo();
    // The body is plain text on purpose: an error answer is logged as it came, without Base64
    // decoding.
    held().Answer(held().pending().back(), 500, "Internal Server Error", "boom");
    engine::MainThread::Drain();
    EXPECT_TRUE(log_.Has(LogLevel::Info, "Request Failed!"));
    EXPECT_TRUE(
        log_.Has(LogLevel::Warning,
                 "[CookieAuthentication] Request Finished Successfully, but the server sent an error. "
                 "Status Code: 500-Internal Server Error Message: boom"));

    // A long error page is logged by its start only, cut between characters.
    log_.Clear();
    server_.GetUserInfo();
    const std::string page = "<html>" + std::string(9000, 'x') + "\xED\x95\x9C</html>";
    // The three-byte UTF-8 character after the 298 letters fills bytes 299 to 301. A cut inside it
    // would leave broken text in the log, so the excerpt has to stop at 298.
    held().Answer(held().pending().back(), 502, "Bad Gateway", std::string(298, 'a') + "\xED\x95\x9C" + page);
    engine::MainThread::Drain();
    const auto warnings = log_.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_LT(warnings[0].size(), 600u) << "the whole body was logged";
    // The size reported is that of the full body: 298 + 3 + 9016 = 9317 bytes.
    EXPECT_NE(warnings[0].find("(" + std::to_string(298 + 3 + page.size()) + " bytes in all)"),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find(std::string(298, 'a') + "..."), std::string::npos)
        << "cut before the character that straddles the limit";
    EXPECT_TRUE(received_.empty());
    EXPECT_EQ(account_->UserID(), "kept");
    EXPECT_TRUE(held().pending().empty());  // nothing is sent again
}

TEST_F(UserServerManagerTest, AnAnswerArrivingAfterTheComponentIsGoneIsDropped) {
    auto gone = std::make_unique<UserServerManager>();
    gone->GetUserInfo();
    // Holds the request itself, so it can still be answered and examined once the component is
    // destroyed.
    auto request = held().pending().back();
    gone.reset();
    held().Answer(request, 200, "OK", Base64Tool::Encode(R"({"status":"ok","data":{"userid":"x"}})"));
    engine::MainThread::Drain();  // no use of the destroyed component
    // The request completes as usual; only the component's handling of it is skipped.
    EXPECT_EQ(request->state(), HttpRequestState::Finished);
}

// The whole exchange over loopback with the reference server: a new key
// registers and receives an id; the same key keeps it; an unknown key gets none.
TEST_F(UserServerManagerTest, TalksToTheReferenceServerOverHttp) {
    platform_->SetHttpLive(true);
    std::string error;
    auto store = AccountStore::Open((temp_.Create() / "accounts.db").string(), error);
    ASSERT_NE(store, nullptr) << error;
    GameServerOptions options;
    // Port 0 lets the system pick a free one; the real number is read from the game server after
    // Bind.
    options.port = 0;
    GameServer game(*store, options);
    game.logLine = [](const std::string&) {};
    ASSERT_TRUE(game.Bind(error)) << error;
    std::thread serving([&] { game.Listen(); });
    ValidateServerManager::BaseUri = "http://127.0.0.1:" + std::to_string(game.port());

    // Drains on this thread until `received_` holds `count` ids in total, not `count` more. It
    // gives up quietly after 1000 rounds of 5 ms, about 5 seconds, so the size is checked after
    // each wait.
    auto waitFor = [&](std::size_t count) {
        for (int i = 0; i < 1000 && received_.size() < count; ++i) {
            engine::MainThread::Drain();
            std::this_thread::sleep_for(5ms);
        }
    };
    SignIn("new@example.com.g", 1);
    server_.RegistUser("new@example.com.g", 1);
    waitFor(1);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].size(), 32u);
    server_.RegistUser("new@example.com.g", 1);  // registered again: same id
    server_.GetServerTime();
    waitFor(2);
    // The two answers may come back in either order (two connections).
    for (int i = 0; i < 1000 && server_.serverTime.time_since_epoch().count() == 0; ++i) {
        // The second id may arrive before the time does, so the time is waited for separately. A
        // zero time since the epoch means none has been set yet.
        engine::MainThread::Drain();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[1], received_[0]);
    EXPECT_GT(server_.serverTime.time_since_epoch().count(), 0);

    // Cleared so that the wait below can end only on a line logged for the stranger's request.
    log_.Clear();
    SignIn("stranger@example.com.fb", 2);
    server_.GetUserInfo();
    // An unknown account delivers no id, so the log line is the only sign that the answer has
    // arrived.
    for (int i = 0; i < 1000 && !log_.HasContaining("User Not exist"); ++i) {
        engine::MainThread::Drain();
        std::this_thread::sleep_for(5ms);
    }
    // SignIn changes the key and type but not the user id, so the line still names the first
    // account's id.
    EXPECT_TRUE(log_.Has(LogLevel::Error, "User Not exist : " + received_[0]));
    EXPECT_EQ(received_.size(), 2u);

    engine::CurlTransport::Shutdown();  // closes its kept-alive connections, so the server stops at once
    // Stop has to come before join, which waits for Listen to return on the serving thread.
    game.Stop();
    serving.join();
}
