// The account load asks the game server about a stored account, and the
// user id that comes back is stored and shown on the title's sign-in label.
#include <sys/stat.h>

#include <fstream>

#include "app/app_fixture.h"
#include "app/script_runner.h"
#include "app/string_format.h"
#include "catalogue/style_db.h"
#include "engine/core/main_thread.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "persistence/save_data.h"
#include "server/base64_tool.h"

namespace {

// Boots the app with an account already stored and holds its HTTP requests, so that each test
// decides how and when they end.
class AccountServerTest : public AppFixture {
protected:
    // The account is written in the setup callback, so that it is in the preferences when the app
    // loads it. "old-id" is the value that the tests expect to be replaced or kept.
    void BootSignedIn(bool network) {
        Boot({}, NeedsDrawing::No, [network](engine::ScriptedPlatform& platform) {
            platform.Prefs().SetString("UserEMail", "me@example.com.g");
            platform.Prefs().SetString("UserID", "old-id");
            platform.SetNetworkReachable(network);
        });
    }
    engine::HeldHttpTransport& held() { return Platform().heldHttp(); }
    // Undoes the body's Base64. A body that does not decode becomes "", so the comparison with the
    // expected JSON fails instead of an empty optional being read.
    static std::string Body(const engine::HttpRequest& request) {
        return Base64Tool::Decode(std::string(request.rawData().begin(), request.rawData().end()))
            .value_or("");
    }
};

}  // namespace

TEST_F(AccountServerTest, StoredAccountAsksForItsInfoAndTheDateAndStoresTheNewId) {
    BootSignedIn(true);
    // An ASSERT, because the lines below index both requests and must not run with fewer.
    ASSERT_EQ(held().sent().size(), 2u);
    EXPECT_TRUE(held().sent()[0]->uri().ends_with("/user/info"));
    // Compared as exact text, so this also checks the order of the members.
    EXPECT_EQ(Body(*held().sent()[0]), R"({"userkey":"me@example.com.g","platformid":0})");
    EXPECT_TRUE(held().sent()[1]->uri().ends_with("/user/gettime"));
    EXPECT_EQ(Body(*held().sent()[1]), R"({"userkey":"me@example.com.g"})");

    // Plain JSON with double quotes and no nested quoted object passes through Decoding and
    // ReplaceError unchanged.
    held().Answer(held().FindPending("/user/info"), 200, "OK",
                  Base64Tool::Encode(R"({"status":"ok","data":{"userid":"new-id","platform":1}})"));
    RunFrames(2);
    EXPECT_EQ(SaveData::Instance()->UserID(), "new-id");
    EXPECT_EQ(Platform().Prefs().GetString("UserID"), "new-id");  // saved, not only in memory
    auto* label = engine::World::Get().Find("Vornika/Title Canvas/Title Panel/Login");
    ASSERT_NE(label, nullptr);
    // Inactive objects are included, so the label's text is found even while it is hidden.
    auto* text = label->GetComponentInChildren<engine::ui::Text>(engine::IncludeInactive::Yes);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), FormatIndexed(StyleDB::GetStringByIndex(21), {"new-id"}));
}

// The two requests fail in different ways. The first gets a 200 whose text contains "error", so
// HandleUser returns before it sets the id or runs the callback; the second ends without an answer
// and is just logged.
TEST_F(AccountServerTest, UnknownAccountOrAFailedRequestKeepsTheStoredId) {
    BootSignedIn(true);
    held().Answer(held().FindPending("/user/info"), 200, "OK",
                  Base64Tool::Encode(R"({"status":"error","data":"unknown account"})"));
    held().Fail(held().FindPending("/user/gettime"), engine::HttpRequestState::ConnectionTimedOut);
    RunFrames(2);
    EXPECT_EQ(SaveData::Instance()->UserID(), "old-id");
    EXPECT_EQ(Platform().Prefs().GetString("UserID"), "old-id");
    EXPECT_EQ(LogCount("Connection Timed Out!"), 1);
}

// The stored account is the same as in the other tests; the unreachable network alone accounts for
// the empty list. The frames leave time for a late request to show up.
TEST_F(AccountServerTest, OfflineAccountLoadSendsNothing) {
    BootSignedIn(false);
    RunFrames(3);
    EXPECT_TRUE(held().sent().empty());
}

// Drives the same exchange through script commands. The answer is written with single quotes,
// which Decoding turns into double ones before parsing. The "timeout" failure is expected to log
// the processing message, not the one for a connection that timed out.
TEST_F(AccountServerTest, ScriptsAnswerAndFailHeldRequests) {
    BootSignedIn(true);
    ScriptRunner runner(*app_, "held-requests");
    EXPECT_TRUE(
        runner.Run("expect-request /user/info \"userkey\":\"me@example.com.g\"\n"
                   "server-answer /user/info {'status': 'ok', 'data': {'userid': 's-1', 'platform': 1}}\n"
                   "http-fail /user/gettime timeout\n"
                   "frames 2\n"
                   "expect-log Processing the request Timed Out!\n"))
        << runner.failure();
    EXPECT_EQ(SaveData::Instance()->UserID(), "s-1");

    // Booting with a stored account asks for the user information and the date but does not
    // register, so no /user/regist request is there to answer. The script has to fail and name the
    // path.
    ScriptRunner missing(*app_, "nothing-held");
    EXPECT_FALSE(missing.Run("http-answer /user/regist 200 x\n"));
    EXPECT_NE(missing.failure().find("no held request to /user/regist"), std::string::npos)
        << missing.failure();
    // Expecting a request that was never sent must fail the script too, or such a check in a
    // script would prove nothing.
    ScriptRunner unsent(*app_, "never-sent");
    EXPECT_FALSE(unsent.Run("expect-request /user/regist\n"));
}

// The files that hold the account are the user's alone: the account file,
// the settings store with the user id and account key, and the sign-in
// settings with the client secret. New ones are made so, and one found
// readable by others is put right at the next start.
TEST_F(AccountServerTest, AccountFilesAreTheUsersAloneWhenMadeAndWhenFoundWider) {
    // Under this umask a file created 0644 keeps 0644.
    const mode_t umaskBefore = ::umask(022);
    auto mode = [this](const char* name) {
        struct stat info {};
        return ::stat((dir_ / name).c_str(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0xFFFFu;
    };
    constexpr const char* files[] = {"vornika.acc", "prefs.json", "signin.json"};
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "signin.json") << R"({"timeout_seconds": 60})";
    ::chmod((dir_ / "signin.json").c_str(), 0644);
    Boot();
    Message("UserAgreeOK");  // stores the account: its file and the settings store
    RunFrames(1);
    for (const char* name : files) EXPECT_EQ(mode(name), 0600u) << name;

    for (const char* name : files) ::chmod((dir_ / name).c_str(), 0644);
    ClearLog();
    Restart();
    RunFrames(1);
    for (const char* name : files) EXPECT_EQ(mode(name), 0600u) << name << " after a restart";
    EXPECT_EQ(LogCount("Account file " + (dir_ / "vornika.acc").string() +
                       " could be read by others; it is now the user's alone"),
              1);
    EXPECT_FALSE(SaveData::Instance()->IsFirstLogin()) << "the account itself reads as before";
    ::umask(umaskBefore);
}
