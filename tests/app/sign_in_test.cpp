// Sign-in: the ID token's checks, the settings, the desktop flow against a
// loopback provider, and the sign-in and account screens with the script
// playing the provider.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <limits>
#include <thread>

#include "app/app_fixture.h"
#include "app/script_runner.h"
#include "app/sign_in/desktop_oauth.h"
#include "app/sign_in/sign_in_settings.h"
#include "app/sign_in/social_login.h"
#include "app/string_format.h"
#include "catalogue/style_db.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "persistence/save_data.h"
#include "server/base64_tool.h"
#include "support/test_identity_provider.h"

using test_support::TestIdentityProvider;

namespace {

// Sign-in is tested from its small pieces up to the whole flow. The first tests call the token
// checks, endpoint rules and settings loader directly; the SignInAppTest fixture boots the app and
// steps it with messages and frames. There a script line plays the provider, requests to the game
// server are held until AnswerInfo answers them, and results are read from SaveData, screen texts,
// dialogs and the log. Tests against the loopback provider add its settings to signIn_ before the
// boot.
std::int64_t Now(int plus) {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() +
           plus;
}

}  // namespace

TEST(SignInPieces, IdTokenClaimsAreChecked) {
    const std::string iss = "https://issuer.test";
    struct Case {
        const char* what;
        std::string token;
        std::string error;  // "" : accepted
    };
    auto jwt = [](nlohmann::json claims) { return TestIdentityProvider::Jwt(claims); };
    nlohmann::json good = {{"iss", iss}, {"aud", "cid"}, {"exp", Now(600)}, {"email", "a@b.c"}};
    auto with = [&](const char* key, nlohmann::json value) {
        auto c = good;
        if (value.is_null())
            c.erase(key);
        else
            c[key] = value;
        return jwt(c);
    };
    const Case cases[] = {
        {"good", jwt(good), ""},
        {"issuer without scheme", with("iss", "issuer.test"), ""},
        {"audience list", with("aud", nlohmann::json::array({"other", "cid"})), ""},
        {"verified", with("email_verified", true), ""},
        {"other issuer", with("iss", "https://evil.test"), "another issuer"},
        {"other audience", with("aud", "other"), "another client"},
        {"expired", with("exp", Now(-5)), "expired"},
        {"no expiry", with("exp", nullptr), "no expiry"},
        {"unverified", with("email_verified", false), "not verified"},
        {"no e-mail", with("email", nullptr), "no e-mail"},
        {"not a JWT", "abc", "not a JWT"},
        {"claims not JSON", "x." + TestIdentityProvider::Base64Url("{nope") + ".y", "not JSON"},
        // Expiries far out of a clock's range are compared as the numbers they are.
        {"expiry 1e300", with("exp", 1e300), ""},
        {"expiry past 2^63", with("exp", 18446744073709551615ull), ""},
        {"expiry -1e300", with("exp", -1e300), "expired"},
        {"expiry of most negative seconds", with("exp", std::numeric_limits<std::int64_t>::min()), "expired"},
        {"fractional expiry", with("exp", double(Now(600)) + 0.5), ""},
        {"fractional expiry past", with("exp", double(Now(-600)) + 0.5), "expired"},
    };
    for (const Case& c : cases) {
        auto check = DesktopOAuth::CheckIdToken(c.token, iss, "cid", std::chrono::system_clock::now());
        if (c.error.empty()) {
            EXPECT_EQ(check.error, "") << c.what;
            EXPECT_EQ(check.email, "a@b.c") << c.what;
        } else {
            EXPECT_NE(check.error.find(c.error), std::string::npos) << c.what << ": " << check.error;
            EXPECT_EQ(check.email, "") << c.what;
        }
    }
}

TEST(SignInPieces, PlainHttpOnlyOnLoopbackAndPkceChallenge) {
    for (const char* ok :
         {"https://oauth.test/token", "http://127.0.0.1:9/t", "http://localhost/t", "http://[::1]:4/"})
        EXPECT_TRUE(DesktopOAuth::AllowedEndpoint(ok)) << ok;
    for (const char* bad :
         {"http://oauth.test/token", "http://127.0.0.1.evil.test/", "http://localhost.evil/",
          "ftp://127.0.0.1/", "https://", "",
          // The host libcurl connects to follows the "@": these are not loopback.
          "http://127.0.0.1:1@127.0.0.2:8080/token", "http://127.0.0.1@oauth.test/",
          "http://localhost:x@oauth.test/", "http://[::1]@oauth.test/",
          // A user name or password is refused in any endpoint.
          "https://user:secret@oauth.test/token", "https://user@oauth.test/", "http://me@127.0.0.1:9/t"})
        EXPECT_FALSE(DesktopOAuth::AllowedEndpoint(bad)) << bad;
    // RFC 7636, appendix B.
    EXPECT_EQ(DesktopOAuth::CodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    EXPECT_EQ(DesktopOAuth::RandomToken(32).size(), 43u);
    EXPECT_NE(DesktopOAuth::RandomToken(16), DesktopOAuth::RandomToken(16));
    EXPECT_EQ(DesktopOAuth::DecodeBase64Url(DesktopOAuth::Base64Url("any\xff bytes?")), "any\xff bytes?");
    EXPECT_FALSE(DesktopOAuth::DecodeBase64Url("a*b"));
}

TEST(SignInSettingsFile, FileThenOverridesAndBadValuesAreRefused) {
    test_support::TempDir temp;
    auto dir = temp.Create();
    std::ofstream(dir / SignInSettings::FileName)
        << R"({"google": {"client_id": "from-file", "authorization_endpoint": "https://a", "token_endpoint": "https://t",
               "issuer": "https://i", "scopes": 7}, "facebook": [], "timeout_seconds": 60})";
    // Overrides are applied over the file: "from-line" replaces "from-file", while the endpoints
    // from the file stay. The Facebook entry is a list, not an object, so the client id given here
    // is all that provider has.
    auto settings = SignInSettings::Load(dir, {"google.client_id=from-line", "facebook.client_id=fb"});
    EXPECT_EQ(settings.google.clientId, "from-line");
    EXPECT_EQ(settings.google.scopes, "");  // not a string: ignored
    EXPECT_TRUE(settings.GoogleConfigured());
    EXPECT_FALSE(settings.FacebookConfigured());  // no endpoints
    EXPECT_EQ(settings.timeout, std::chrono::seconds(60));

    SignInSettings scratch;
    // Refused are an unknown key, an unknown provider, a line without an equals sign, an empty
    // key, and the timeouts 5 and 60s. Set reports each by returning false.
    for (const char* bad : {"google.clientid=x", "apple.client_id=x", "noequals", "=x", "timeout_seconds=5",
                            "timeout_seconds=60s"})
        EXPECT_FALSE(scratch.Set(bad)) << bad;

    // Opening the stream truncates the file, so the damaged text replaces the good settings. Load
    // must then return unconfigured settings rather than throw.
    std::ofstream(dir / SignInSettings::FileName) << "{damaged";
    EXPECT_FALSE(SignInSettings::Load(dir, {}).GoogleConfigured());
    EXPECT_FALSE(SignInSettings::Load({}, {}).GoogleConfigured());  // nothing is built in
}

namespace {

class SignInAppTest : public AppFixture {
protected:
    // First run: terms agreed, which leads to the sign-in panel.
    void BootToSignIn() {
        Boot();
        RunFrames(2);
        Message("UserAgreeOK");
        RunFrames(1);
        // A fatal assertion in a helper leaves only the helper; the calling test runs on after it.
        ASSERT_EQ(State(), "Login");
    }
    std::string State() {
        auto* state = Context()->stateManager->GetCurrentState();
        return state ? state->stateName : "";
    }
    // Runs the lines in this process on the app that is already booted. The runner ends with this
    // call, so its failure text is kept in failure_ for the caller's message.
    bool Script(const std::string& text) {
        ScriptRunner runner(*app_, "sign-in");
        bool ok = runner.Run(text);
        failure_ = runner.failure();
        return ok;
    }
    // A missing object or text comes back as a readable placeholder, so a comparison fails with
    // the reason in it. Inactive children are searched too, which lets a test read the account
    // panel while the title is showing.
    std::string Text(const std::string& path) {
        auto* object = engine::World::Get().Find(path);
        if (!object) return "(missing " + path + ")";
        auto* text = object->GetComponentInChildren<engine::ui::Text>(engine::IncludeInactive::Yes);
        return text ? text->text() : "(no text)";
    }
    std::string Label() { return Text("Vornika/Title Canvas/Title Panel/Login"); }
    engine::HeldHttpTransport& held() { return Platform().heldHttp(); }
    // Matches the end of the URI, so the server's address does not matter.
    int Sent(std::string_view path) {
        int n = 0;
        for (auto& r : held().sent()) n += r->uri().ends_with(path);
        return n;
    }
    // Answers the held request as the game server would, then runs two frames so the app can take
    // the answer in. The id is pasted into the JSON unescaped, so it must hold no quotes or
    // backslashes. The platform is fixed at 1, also for the Facebook test, which checks the
    // account type before it calls this.
    void AnswerInfo(const std::string& id) {
        auto request = held().FindPending("/user/info");
        ASSERT_NE(request, nullptr);
        held().Answer(
            request, 200, "OK",
            Base64Tool::Encode(R"({"status":"ok","data":{"userid":")" + id + R"(","platform":1}})"));
        RunFrames(2);
    }
    std::string failure_;
};

}  // namespace

TEST_F(SignInAppTest, NewGoogleAccountRegistersAndTheLabelWaitsForTheUserId) {
    BootToSignIn();
    const std::string guest = StyleDB::GetStringByIndex(23);
    EXPECT_EQ(Label(), guest);
    Message("GoogleLogin");
    RunFrames(1);
    EXPECT_EQ(State(), "Title");  // back at once, the provider's screens run over the title
    ASSERT_TRUE(Script("sign-in google new@example.com\nframes 1\n")) << failure_;

    SaveData* save = SaveData::Instance();
    EXPECT_EQ(save->UserEmail(), "new@example.com.g");
    EXPECT_EQ(save->LoginAccountType(), 1);
    EXPECT_EQ(Platform().Prefs().GetString("UserEMail"), "new@example.com.g");  // saved
    EXPECT_EQ(Sent("/user/regist"), 1);
    EXPECT_EQ(Sent("/user/info"), 1);
    // The e-mail is masked as the server lines mask the account key.
    EXPECT_EQ(LogCount("OnLogin Complete With Google n***@example.com"), 1);
    EXPECT_EQ(LogCount("Welcome: n***@example.com!"), 1);
    for (const auto& line : Logged(engine::LogLevel::Info))
        EXPECT_EQ(line.find("new@"), std::string::npos) << "the e-mail was logged: " << line;
    EXPECT_EQ(Label(), guest);  // no user id yet

    AnswerInfo("uid-7");
    EXPECT_EQ(Label(), FormatIndexed(StyleDB::GetStringByIndex(21), {"uid-7"}));
    EXPECT_EQ(Text("Vornika/Title Canvas/Login Root/Logout Panel/User ID"), "uid-7");
    EXPECT_EQ(Text("Vornika/Title Canvas/Login Root/Logout Panel/Platform"),
              FormatIndexed(StyleDB::GetStringByIndex(63), {StyleDB::GetStringByIndex(67)}));
    Message("Login");
    RunFrames(1);
    EXPECT_EQ(State(), "Logout");
}

TEST_F(SignInAppTest, FacebookSignOutAsksWithTheProfileNameAndTheSameAccountRegistersAgain) {
    BootToSignIn();
    Message("FacebookLogin");
    RunFrames(1);
    ASSERT_TRUE(Script("sign-in facebook fan@example.com Mina Park\nframes 1\n")) << failure_;
    EXPECT_EQ(SaveData::Instance()->UserEmail(), "fan@example.com.fb");
    EXPECT_EQ(SaveData::Instance()->LoginAccountType(), 2);
    AnswerInfo("fb-uid");

    // Goes from the title to the open confirmation dialog. Both answers lead back to the title, so
    // the test can call it once for CANCEL and once for OK.
    auto openSignOut = [&] {
        Message("Login");
        RunFrames(1);
        ASSERT_EQ(State(), "Logout");
        Message("Logout");
        RunFrames(1);
        ASSERT_NE(Platform().CurrentDialog(), nullptr);
    };
    openSignOut();
    // The words after the e-mail on the script line are the profile name, which the dialog adds on
    // a line of its own.
    EXPECT_EQ(Platform().CurrentDialog()->message, StyleDB::GetStringByIndex(65) + "\nUserName: Mina Park");
    ASSERT_TRUE(Platform().AnswerDialog("CANCEL"));
    RunFrames(1);
    EXPECT_EQ(State(), "Title");
    // CANCEL changes the screen but must leave both the id and the key as they were.
    EXPECT_EQ(SaveData::Instance()->UserID(), "fb-uid");
    EXPECT_EQ(SaveData::Instance()->UserEmail(), "fan@example.com.fb");

    openSignOut();
    ASSERT_TRUE(Platform().AnswerDialog("OK"));
    RunFrames(1);
    EXPECT_EQ(State(), "Title");
    // Signing out clears the key and the id together; the label and the next Login message then
    // behave as for a guest.
    EXPECT_EQ(SaveData::Instance()->UserEmail(), "");
    EXPECT_EQ(SaveData::Instance()->UserID(), "");
    EXPECT_EQ(Label(), StyleDB::GetStringByIndex(23));
    EXPECT_EQ(LogCount("Set Logout State"), 1);

    Message("Login");  // no user id now: the sign-in panel
    RunFrames(1);
    ASSERT_EQ(State(), "Login");
    Message("FacebookLogin");
    RunFrames(1);
    ASSERT_TRUE(Script("sign-in facebook fan@example.com\nframes 1\n")) << failure_;
    EXPECT_EQ(Sent("/user/regist"), 2);  // the cleared key is new again
    EXPECT_EQ(SaveData::Instance()->LoginAccountType(), 2);
}

// Signing out clears the account on the device at once: the next start is
// a guest's and asks the server nothing.
TEST_F(SignInAppTest, SignOutIsStillInForceAfterARestart) {
    BootToSignIn();
    Message("GoogleLogin");
    RunFrames(1);
    ASSERT_TRUE(Script("sign-in google leaving@example.com\nframes 1\n")) << failure_;
    AnswerInfo("uid-9");
    Message("Login");
    RunFrames(1);
    ASSERT_EQ(State(), "Logout");
    Message("Logout");
    RunFrames(1);
    ASSERT_TRUE(Platform().AnswerDialog("OK"));
    RunFrames(1);
    ASSERT_EQ(SaveData::Instance()->UserEmail(), "");

    Restart();
    RunFrames(2);
    EXPECT_EQ(SaveData::Instance()->UserEmail(), "");
    EXPECT_EQ(SaveData::Instance()->UserID(), "");
    EXPECT_EQ(SaveData::Instance()->LoginAccountType(), 0);
    EXPECT_EQ(Label(), StyleDB::GetStringByIndex(23));
    EXPECT_TRUE(held().sent().empty()) << "a signed-out account asks the server nothing";
    Message("Login");
    RunFrames(1);
    EXPECT_EQ(State(), "Login");
}

// The stored account asks for its user id at start; the user signs out
// before the answer comes. The answer is about a key the account no longer
// has, so it signs nobody back in, now or after a restart.
TEST_F(SignInAppTest, AnAnswerArrivingAfterTheSignOutSignsNobodyIn) {
    BootToSignIn();
    Message("GoogleLogin");
    RunFrames(1);
    ASSERT_TRUE(Script("sign-in google early@example.com\nframes 1\n")) << failure_;
    AnswerInfo("uid-3");
    Restart();
    RunFrames(1);
    ASSERT_NE(held().FindPending("/user/info"), nullptr);
    Message("Login");
    RunFrames(1);
    ASSERT_EQ(State(), "Logout");
    Message("Logout");
    RunFrames(1);
    ASSERT_TRUE(Platform().AnswerDialog("OK"));
    RunFrames(1);

    AnswerInfo("uid-3");
    EXPECT_EQ(SaveData::Instance()->UserID(), "");
    EXPECT_EQ(Platform().Prefs().GetString("UserID"), "");
    EXPECT_EQ(Label(), StyleDB::GetStringByIndex(23));
    EXPECT_EQ(LogCount("User exist : uid-3"), 0);
    Restart();
    RunFrames(1);
    EXPECT_EQ(SaveData::Instance()->UserID(), "");
    Message("Login");
    RunFrames(1);
    EXPECT_EQ(State(), "Login") << "no user id: the sign-in panel, not the account panel";
}

TEST_F(SignInAppTest, CancelAndFailureAreOnlyLogged) {
    BootToSignIn();
    for (const char* how : {"cancel", "fail"}) {
        Message("Login");
        RunFrames(1);
        Message("GoogleLogin");
        RunFrames(1);
        ASSERT_TRUE(Script(std::string("sign-in google ") + how + "\nframes 1\n")) << failure_;
    }
    Message("Login");
    RunFrames(1);
    Message("FacebookLogin");
    ASSERT_TRUE(Script("sign-in facebook cancel\n")) << failure_;
    // The two providers log a cancel in different words, and each text must appear exactly once,
    // so one provider's line cannot stand in for the other's.
    EXPECT_EQ(LogCount("Canceled"), 1);
    EXPECT_EQ(LogCount("Got Unexpected Exception?!?the script failed the sign-in"), 1);
    EXPECT_EQ(LogCount("User cancelled login"), 1);
    EXPECT_EQ(SaveData::Instance()->UserEmail(), "");
    // No account came out of these attempts, so the game server must not have been asked anything.
    EXPECT_TRUE(held().sent().empty());
    EXPECT_EQ(State(), "Title");
    // Nothing waits now: the script cannot answer a sign-in that was not started.
    EXPECT_FALSE(Script("sign-in google x@y.z\n"));
    EXPECT_NE(failure_.find("no google sign-in is waiting"), std::string::npos) << failure_;
}

// The desktop flow itself, against a provider on loopback: the script plays
// the browser, everything after the redirect is the app's own.
TEST_F(SignInAppTest, DesktopFlowAgainstALoopbackProvider) {
    TestIdentityProvider idp;
    // The settings have to be in signIn_ before BootToSignIn starts the app with them.
    for (auto& s : idp.Settings("google")) signIn_.push_back(s);
    for (auto& s : idp.Settings("facebook")) signIn_.push_back(s);
    BootToSignIn();
    Message("GoogleLogin");
    RunFrames(1);
    ASSERT_EQ(Platform().openedUrls().size(), 1u);
    // The test platform records the address instead of showing a page; the script's sign-in line
    // later plays the browser's part.
    const std::string url = Platform().openedUrls().back();
    EXPECT_TRUE(url.starts_with(idp.base() + "/authorize?client_id=test-client")) << url;
    EXPECT_NE(url.find("code_challenge_method=S256"), std::string::npos);
    EXPECT_NE(url.find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);

    // A redirect with another state is refused and the sign-in keeps waiting.
    auto* pending = SignInProvider::Pending();
    ASSERT_NE(pending, nullptr);
    // The state value ties a redirect to the sign-in that asked for it. If a wrong one ended the
    // flow, the genuine redirect further down would find nothing waiting.
    EXPECT_FALSE(DesktopOAuth::PlayBrowser(pending->flow->redirectUri() + "?code=forged&state=wrong"));
    EXPECT_FALSE(pending->flow->done());

    // The "+" in the address tests the encoding on the way: left unescaped in a query it would be
    // read as a space.
    ASSERT_TRUE(Script("sign-in google real+1@example.com\nframes 1\n")) << failure_;
    EXPECT_EQ(SaveData::Instance()->UserEmail(), "real+1@example.com.g");
    // One exchange in all, so the refused redirect did not send its code to the token endpoint.
    EXPECT_EQ(idp.tokenExchanges(), 1);
    EXPECT_EQ(idp.lastRefusal(), "");
    EXPECT_EQ(Sent("/user/regist"), 1);
    for (const auto& line : Logged(engine::LogLevel::Info))
        EXPECT_EQ(line.find("code-"), std::string::npos) << "a code was logged: " << line;

    // Facebook: the Graph profile gives the e-mail and the name.
    Message("Login");  // no user id yet: the sign-in panel again
    RunFrames(1);
    Message("FacebookLogin");
    RunFrames(1);
    ASSERT_TRUE(Script("sign-in facebook fb@example.com\nframes 1\n")) << failure_;
    EXPECT_EQ(SaveData::Instance()->UserEmail(), "fb@example.com.fb");
    // The script line gave only an address, so this name can only have come from the provider's
    // profile answer.
    EXPECT_EQ(SocialLogin::Instance->fb->profileName(), "Test Person");
    EXPECT_EQ(idp.profileRequests(), 1);
}

// "http://127.0.0.1:1@127.0.0.2:PORT/token" starts like a loopback URL, but
// libcurl reads "127.0.0.1:1" as a user name and password and connects to
// 127.0.0.2: the code, the PKCE verifier and the client secret must never
// travel there in clear.
TEST_F(SignInAppTest, AnEndpointHidingItsHostBehindAUserNameIsRefused) {
    httplib::Server other;
    std::atomic<int> reached{0};
    other.Post("/token", [&](const httplib::Request&, httplib::Response& r) {
        ++reached;
        r.set_content("{}", "application/json");
    });
    const int port = other.bind_to_any_port("127.0.0.2");
    if (port <= 0) GTEST_SKIP() << "127.0.0.2 cannot be bound on this machine";
    std::thread serving([&] { other.listen_after_bind(); });
    const std::string hidden = "http://127.0.0.1:1@127.0.0.2:" + std::to_string(port) + "/token";

    TestIdentityProvider idp;
    for (auto& s : idp.Settings("google")) signIn_.push_back(s);
    signIn_.push_back("google.client_secret=not-for-strangers");
    signIn_.push_back("google.token_endpoint=" + hidden);
    BootToSignIn();
    // Refused as a setting: named, without its URL, and the earlier value stays.
    EXPECT_EQ(LogCount("google.token_endpoint is refused: the URL carries a user name or password"), 1);
    EXPECT_EQ(SignInSettings::Current().google.tokenEndpoint, idp.base() + "/token");

    // Refused by the flow too, when it is handed one all the same.
    SocialLogin::Instance->googler->configuration.tokenEndpoint = hidden;
    Message("GoogleLogin");
    RunFrames(1);
    ASSERT_TRUE(Script("sign-in google victim@example.com\nframes 1\n")) << failure_;
    EXPECT_EQ(reached.load(), 0) << "the code and the client secret went to 127.0.0.2";
    EXPECT_EQ(
        LogCount("Got Unexpected Exception?!?the token exchange failed: the endpoint is refused: the URL "
                 "carries a user name or password"),
        1);
    EXPECT_EQ(SaveData::Instance()->UserEmail(), "");
    for (const auto& line : Logged(engine::LogLevel::Info))
        EXPECT_EQ(line.find("127.0.0.2"), std::string::npos) << line;
    other.stop();
    serving.join();
}

TEST_F(SignInAppTest, DesktopFlowFailuresChangeNothing) {
    TestIdentityProvider idp;
    for (auto& s : idp.Settings("google")) signIn_.push_back(s);
    for (auto& s : idp.Settings("facebook")) signIn_.push_back(s);
    BootToSignIn();
    struct Case {
        const char* what;
        // Sets up the case's fault on the provider; it runs after the reset at the top of the
        // loop, just before the sign-in starts.
        std::function<void()> knob;
        std::string command;
        std::string logged;
    };
    const Case cases[] = {
        {"expired ID token", [&] { idp.idTokenExpired = true; }, "sign-in google a@x.y", "has expired"},
        {"token for another client", [&] { idp.idTokenAudience = "someone-else"; }, "sign-in google a@x.y",
         "another client"},
        {"token from another issuer", [&] { idp.idTokenIssuer = "https://elsewhere.test"; },
         "sign-in google a@x.y", "another issuer"},
        {"token endpoint refuses", [&] { idp.tokenStatus = 400; }, "sign-in google a@x.y", "status 400"},
        {"provider error", [] {}, "sign-in google fail", "the provider answered server_error"},
        {"browser closed", [] {}, "sign-in google cancel", "Canceled"},
        {"facebook refused", [&] { idp.tokenStatus = 400; }, "sign-in facebook a@x.y",
         "Facebook login failed"},
    };
    for (const Case& c : cases) {
        // Undoes the previous case's fault. An expired token left switched on, for example, would
        // make the next case fail for the wrong reason.
        idp.idTokenExpired = false, idp.idTokenAudience.clear(), idp.idTokenIssuer.clear(),
        idp.tokenStatus = 200;
        c.knob();
        // Without this, a line logged by an earlier case could satisfy the search below.
        ClearLog();
        Message("Login");
        RunFrames(1);
        Message(c.command.find("facebook") != std::string::npos ? "FacebookLogin" : "GoogleLogin");
        RunFrames(1);
        // The script line itself succeeds even when the sign-in it plays is refused; the outcome
        // shows only in the log and the saved account.
        ASSERT_TRUE(Script(c.command + "\nframes 1\n")) << c.what << ": " << failure_;
        bool seen = false;
        for (const auto& line : Logged(engine::LogLevel::Info))
            seen = seen || line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(seen) << c.what << ": no log line with " << c.logged;
        EXPECT_EQ(SaveData::Instance()->UserEmail(), "") << c.what;
        EXPECT_EQ(State(), "Title") << c.what;
    }
    // Checked once after the loop, so it covers all the cases: none of them may reach the game
    // server.
    EXPECT_TRUE(held().sent().empty());

    // A profile without an e-mail still signs in, keyed by its id.
    idp.tokenStatus = 200;
    // The token status is put back just above because the last case left it at 400 and the loop
    // resets it only when a case begins.
    idp.profileWithoutEmail = true;
    Message("Login");
    RunFrames(1);
    Message("FacebookLogin");
    RunFrames(1);
    ASSERT_TRUE(Script("sign-in facebook quiet@example.com\nframes 1\n")) << failure_;
    // The key is built from the profile id between "fb-" and ".fb"; the address on the script line
    // plays no part in it.
    EXPECT_TRUE(SaveData::Instance()->UserEmail().starts_with("fb-")) << SaveData::Instance()->UserEmail();
    EXPECT_TRUE(SaveData::Instance()->UserEmail().ends_with(".fb"));
}

TEST_F(SignInAppTest, UnconfiguredProviderShowsANoticeAndTheUserStaysAGuest) {
    // Other tests here sign in without any settings, which works only while this switch is true.
    // It is static and outlives the test, so it is put back before the first assertion in this
    // body that could end the test early.
    SignInProvider::scriptPlaysUnconfigured = false;
    BootToSignIn();
    Message("GoogleLogin");
    RunFrames(1);
    SignInProvider::scriptPlaysUnconfigured = true;
    EXPECT_EQ(State(), "Title");
    ASSERT_NE(Platform().CurrentDialog(), nullptr);
    EXPECT_EQ(Platform().CurrentDialog()->message, SignInNotConfiguredText("Google"));
    // With no settings no flow may start: nothing is left pending and no page is opened, only the
    // notice appears.
    EXPECT_EQ(SignInProvider::Pending(), nullptr);
    EXPECT_TRUE(Platform().openedUrls().empty());
    ASSERT_TRUE(Platform().AnswerDialog("OK"));
    EXPECT_EQ(SaveData::Instance()->UserEmail(), "");
}
