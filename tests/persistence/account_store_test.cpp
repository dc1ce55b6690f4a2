/*
 * Checks how SaveData loads and saves the account record, which is spread over the binary file
 * vornika.acc, two entries in the key-value store kept in prefs.json, and the copy in
 * m_accountInfo. The tests call LoadAccount before they use the setters, then save and check the
 * outcome by reloading, by decoding the file or by opening the store afresh. The fixture gives
 * every test its own data directory and log capture. Damaged account files are covered too, both
 * when they can be set aside and when they cannot.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "persistence/persistence_fixture.h"
#include "persistence/save_file_codec.h"

namespace {

using engine::LogLevel;

using AccountStore = PersistenceTest;

TEST_F(AccountStore, FirstRunWritesDefaultsWithAbsentProperties) {
    save_->LoadAccount();
    EXPECT_TRUE(log_.Has(LogLevel::Info, "SaveData - LoadAccount In"));
    EXPECT_TRUE(log_.Has(LogLevel::Info, "SaveData - LoadAccount Out"));
    ASSERT_TRUE(Exists("vornika.acc"));

    // The file as written, before the key-value store gave the properties a value.
    EXPECT_EQ(Bytes("vornika.acc"), SaveFileCodec::EncodeAccountInfo(AccountInfo{}));
    auto read = SaveFileCodec::DecodeAccountInfo(Bytes("vornika.acc"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, AccountInfo{});
    EXPECT_TRUE(read->IsFirstLogin);
    EXPECT_FALSE(read->IsUserAgreed);
    EXPECT_TRUE(read->BgmPlay && read->EffectPlay);
    EXPECT_EQ(read->loginAccountType, 0);
    EXPECT_FALSE(read->userID.has_value());
    EXPECT_FALSE(read->userEMail.has_value());
}

TEST_F(AccountStore, KeyValueEntriesWinOverTheAccountFile) {
    save_->LoadAccount();
    save_->SetUserID("from-file");
    save_->SetUserEmail("old@example.com.g");
    save_->SetLoginAccountType(1);
    save_->SaveAccount();
    // SaveAccount has just written both keys, so the store is edited directly to make it disagree
    // with what was saved: one value differs and one key is gone.
    platform_->Prefs().SetString("UserID", "from-store");
    platform_->Prefs().DeleteKey("UserEMail");

    // With the record in memory dropped, the values checked below have to come from the file or
    // the store.
    save_->m_accountInfo.reset();
    save_->LoadAccount();
    EXPECT_EQ(save_->UserID(), "from-store");
    EXPECT_EQ(save_->UserEmail(), "") << "a missing key reads as empty";
    EXPECT_EQ(save_->LoginAccountType(), 1) << "the rest comes from the file";
}

TEST_F(AccountStore, SaveAccountStoresBothKeys) {
    save_->LoadAccount();
    save_->SetUserID("u-7");
    save_->SetUserEmail("me@example.com.fb");
    save_->SaveAccount();
    // A second store opened on the same path shows what reached the disk, not what the platform's
    // own store object holds in memory.
    engine::KeyValueStore reopened(File("prefs.json"));
    EXPECT_EQ(reopened.GetString("UserID"), "u-7");
    EXPECT_EQ(reopened.GetString("UserEMail"), "me@example.com.fb");
}

TEST_F(AccountStore, OfflineWithoutNetworkOrWithoutUserID) {
    save_->LoadAccount();
    struct Case {
        bool network;
        const char* userID;
        bool offline;
    };
    // Only a reachable network together with a non-empty user ID counts as online; either one
    // missing is enough for offline mode.
    constexpr Case cases[] = {
        {true, "", true}, {true, "u-1", false}, {false, "u-1", true}, {false, "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "network " << c.network << ", id '" << c.userID << "'");
        platform_->SetNetworkReachable(c.network);
        save_->SetUserID(c.userID);
        EXPECT_EQ(save_->IsOfflineMode(), c.offline);
    }
}

TEST_F(AccountStore, MusicToggledTwiceIsOnInTheFile) {
    save_->LoadAccount();
    for (int i = 0; i < 2; ++i) {
        save_->SetIsBGMPlay(!save_->IsBGMPlay());
        save_->SaveAccount();
    }
    auto read = SaveFileCodec::DecodeAccountInfo(Bytes("vornika.acc"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(read->BgmPlay);
}

TEST_F(AccountStore, UnusableAccountFileIsKeptOnceUnderItsOwnNameAndTheDefaultsWritten) {
    std::vector<std::string> kept;
    for (const auto& c : UnusableFiles()) {
        SCOPED_TRACE(c.what);
        // The ASSERT inside a maker only leaves that lambda, so this wrapper is what stops the
        // test when the file could not be set up.
        ASSERT_NO_FATAL_FAILURE(c.make(File("vornika.acc")));
        log_.Clear();
        save_->m_accountInfo.reset();
        save_->LoadAccount();
        EXPECT_EQ(log_.CountContaining(LogLevel::Warning, c.says), 1);
        // The size is read before the push, so the four cases give .bad, .bad.1, .bad.2 and
        // .bad.3.
        kept.push_back(kept.empty() ? "vornika.acc.bad" : fmt::format("vornika.acc.bad.{}", kept.size()));
        EXPECT_TRUE(log_.Has(LogLevel::Warning,
                             fmt::format("Account file {} kept as {}; the defaults are used",
                                         File("vornika.acc").string(), File(kept.back()).string())));
        EXPECT_TRUE(save_->IsFirstLogin());
        EXPECT_FALSE(save_->UserAgree());
        auto written = SaveFileCodec::DecodeAccountInfo(Bytes("vornika.acc"));
        EXPECT_TRUE(written) << "the defaults are written at once";
        auto expected = kept;
        expected.push_back("vornika.acc");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(DataFiles(), expected);
        // The defaults just written would block the next maker: a directory, symlink or pipe
        // cannot be created where a regular file already stands.
        std::filesystem::remove(File("vornika.acc"));
    }
    // The first damaged file was not overwritten by the later ones.
    EXPECT_FALSE(SaveFileCodec::DecodeAccountInfo(Bytes("vornika.acc.bad")));
    // Bytes returns an empty vector when a read fails, so the failed decode above means little
    // unless the kept file is also shown to have content.
    EXPECT_FALSE(Bytes("vornika.acc.bad").empty());
    EXPECT_TRUE(std::filesystem::is_directory(File("vornika.acc.bad.1") / "inside"));
}

TEST_F(AccountStore, AnAccountFileThatCannotBeKeptIsNotOverwrittenByTheDefaults) {
    // Every name a copy could take is in use.
    std::filesystem::create_directories(dataDir_);
    std::ofstream(File("vornika.acc.bad"));
    // Together with the plain .bad this occupies 1000 names, up to .bad.999. Each temporary stream
    // creates an empty file and closes it at once.
    for (int n = 1; n < 1000; ++n) std::ofstream(File(fmt::format("vornika.acc.bad.{}", n)));
    const std::vector<std::uint8_t> damaged = {0x01, 0x06, 0x00, 0x00};
    WriteBytes("vornika.acc", damaged);
    save_->LoadAccount();
    EXPECT_TRUE(log_.HasContaining(LogLevel::Warning, "vornika.acc could not be kept"));
    EXPECT_FALSE(log_.HasContaining("kept as"));
    EXPECT_TRUE(save_->IsFirstLogin()) << "the defaults are used";
    EXPECT_EQ(Bytes("vornika.acc"), damaged);
}

TEST_F(AccountStore, TermsAnswerSurvivesAReload) {
    save_->LoadAccount();
    // All three values are the opposite of the defaults, so a reload that fell back to defaults
    // would fail each check.
    save_->SetUserAgree(true);
    save_->SetIsFirstLogin(false);
    save_->SetIsEffectPlay(false);
    save_->SaveAccount();
    save_->m_accountInfo.reset();
    save_->LoadAccount();
    EXPECT_TRUE(save_->UserAgree());
    EXPECT_FALSE(save_->IsFirstLogin());
    EXPECT_FALSE(save_->IsEffectPlay());
}

}  // namespace
