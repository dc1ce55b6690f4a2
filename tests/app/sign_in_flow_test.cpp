// The whole sign-in through the built executables: the app under --script,
// the reference game server, and a sign-in provider on loopback. From the
// title's sign-in button to the account panel showing the user id, again
// after a restart on what the first run stored, then a sign-out that a
// further restart keeps.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "server/base64_tool.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/test_identity_provider.h"

namespace {

// vornika-server on a port of its own, stopped with SIGTERM when the test ends.
using test_support::ServerProcess;

// One test runs the app binary twice as a child process while an identity provider and a game
// server stay up beside it. The first run goes through the terms and the Google sign-in to the
// Logout state. The test then asks the server itself for the user id, and the second run must show
// that id on the account panel without another token exchange. The data directory is the only
// thing that links the two runs on the app's side.
struct RunOutcome {
    int exitCode = -1;
    std::string output;
};

}  // namespace

TEST(SignInFlow, TitleButtonToAccountPanelThroughTheExecutablesAndAgainAfterARestart) {
    test_support::TempDir temp;
    const auto dir = temp.Create();
    test_support::TestIdentityProvider idp;
    ServerProcess server((dir / "accounts.db").string());
    ASSERT_GT(server.port(), 0);
    const std::string serverUrl = "http://127.0.0.1:" + std::to_string(server.port());

    auto run = [&](const std::string& name, const std::string& script) {
        const auto file = dir / (name + ".vks");
        const auto output = dir / (name + ".txt");
        std::ofstream(file) << script;
        std::string command = std::string("'") + VORNIKA_BINARY + "' --headless --language en --data-dir '" +
                              (dir / "data").string() + "' --server " + serverUrl;
        for (const auto& setting : idp.Settings("google")) command += " --sign-in '" + setting + "'";
        command += " --script '" + file.string() + "' > '" + output.string() + "' 2>&1";
        RunOutcome outcome;
        int status = std::system(command.c_str());
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ostringstream text;
        text << std::ifstream(output).rdbuf();
        outcome.output = text.str();
        return outcome;
    };

    RunOutcome first = run("first",
                           "http live\n"
                           "frames 2\n"
                           "expect-state UserAgree\n"
                           "message UserAgreeOK\n"
                           "frames 1\n"
                           "expect-state Login\n"
                           "message GoogleLogin\n"
                           "frames 1\n"
                           "expect-state Title\n"
                           "sign-in google flow@example.com\n"
                           "wait-log User exist : \n"
                           "frames 2\n"
                           "expect-log PlatformID 1\n"
                           "message Login\n"
                           "frames 1\n"
                           "expect-state Logout\n");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(idp.tokenExchanges(), 1);

    // The id the server gave that account.
    httplib::Client client("127.0.0.1", server.port());
    auto info =
        client.Post("/user/info", Base64Tool::Encode(R"({"userkey":"flow@example.com.g","platformid":1})"),
                    "application/json");
    ASSERT_TRUE(info);
    auto answer = nlohmann::json::parse(Base64Tool::Decode(info->body).value_or(""), nullptr, false);
    ASSERT_TRUE(answer.is_object()) << info->body;
    const std::string userId = answer["data"].value("userid", "");
    ASSERT_FALSE(userId.empty()) << answer.dump();

    RunOutcome second = run("second",
                            "http live\n"
                            "frames 2\n"
                            "wait-log User exist : \n"
                            "frames 2\n"
                            "message Login\n"
                            "frames 1\n"
                            "expect-state Logout\n"
                            "expect-text Vornika/Title Canvas/Login Root/Logout Panel/User ID " +
                                userId + "\n");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(idp.tokenExchanges(), 1);  // the stored account needs no new sign-in

    // Signing out is written at once: the next start is a guest's and asks the server nothing.
    RunOutcome third = run("third",
                           "http live\n"
                           "frames 2\n"
                           "wait-log User exist : \n"
                           "frames 2\n"
                           "message Login\n"
                           "frames 1\n"
                           "expect-state Logout\n"
                           "dialog OK\n"
                           "message Logout\n"
                           "frames 1\n"
                           "expect-log Set Logout State\n");
    ASSERT_EQ(third.exitCode, 0) << third.output;
    RunOutcome fourth = run("fourth",
                            "http live\n"
                            "frames 3\n"
                            "expect-text Vornika/Title Canvas/Title Panel/Login Guest \xC2\xB7 Sign in\n"
                            "message Login\n"
                            "frames 1\n"
                            "expect-state Login\n");
    ASSERT_EQ(fourth.exitCode, 0) << fourth.output;
    EXPECT_EQ(fourth.output.find("UserServerManager Initilize"), std::string::npos) << fourth.output;
    for (const auto* output : {&first.output, &second.output, &third.output, &fourth.output}) {
        EXPECT_EQ(output->find("code-"), std::string::npos);
        EXPECT_EQ(output->find("flow@example.com"), std::string::npos) << "an e-mail was logged in full";
    }
}
