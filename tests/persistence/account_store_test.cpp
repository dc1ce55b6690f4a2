#include <gtest/gtest.h>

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
    AccountSave::Instance()->Reset();
    EXPECT_EQ(Bytes("vornika.acc"), SaveFileCodec::EncodeAccountInfo(AccountInfo{}));
    auto read = SaveFileCodec::DecodeAccountInfo(Bytes("vornika.acc"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, AccountInfo{});
    EXPECT_TRUE(read->IsFirstLogin);
    EXPECT_FALSE(read->IsUserAgreed);
    EXPECT_TRUE(read->BgmPlay && read->EffectPlay);
    EXPECT_EQ(read->loginAccountType, 0);
    EXPECT_FALSE(AccountSave::Instance()->userID.has_value());
    EXPECT_FALSE(AccountSave::Instance()->userEMail.has_value());
}

TEST_F(AccountStore, KeyValueEntriesWinOverTheAccountFile) {
    save_->LoadAccount();
    save_->SetUserID("from-file");
    save_->SetUserEmail("old@example.com.g");
    save_->SetLoginAccountType(1);
    save_->SaveAccount();
    platform_->Prefs().SetString("UserID", "from-store");
    platform_->Prefs().DeleteKey("UserEMail");

    AccountSave::Instance()->Reset();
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

TEST_F(AccountStore, UndecodableAccountFileGivesDefaultsAndIsRewritten) {
    const std::vector<std::uint8_t> damaged = {0x01, 0x06, 0x00, 0x00};
    WriteBytes("vornika.acc", damaged);
    save_->LoadAccount();
    EXPECT_TRUE(log_.HasContaining(LogLevel::Warning, "vornika.acc cannot be decoded"));
    EXPECT_EQ(Bytes("vornika.acc.bad"), damaged) << "the damaged file is kept aside, not lost";
    EXPECT_TRUE(save_->IsFirstLogin());
    EXPECT_FALSE(save_->UserAgree());
    EXPECT_TRUE(SaveFileCodec::DecodeAccountInfo(Bytes("vornika.acc")));
}

TEST_F(AccountStore, TermsAnswerSurvivesAReload) {
    save_->LoadAccount();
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
