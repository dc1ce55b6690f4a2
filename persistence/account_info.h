// AccountInfo: the account, the one object that holds the user's sign-in
// identity (the account key and the server's user id) together with the
// first-run and terms flags, the music and sound switches and the sign-in
// platform. SaveData owns it; the game-server client reads the key and the
// platform from it as each request goes out and keeps no copy.
//
// It is stored in two places, both written by SaveData::SaveAccount: the
// account file "vornika.acc" (every member, the two identity values as the
// properties "UserID" and "UserEmail") and, for the identity values, the
// key-value settings store (AccountSave), whose copy counts on load.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

struct AccountInfo {
    int32_t SaveVersion = 0;
    // 0 none (guest or signed out), 1 Google, 2 Facebook.
    int32_t loginAccountType = 0;
    bool IsFirstLogin = true;
    bool IsUserAgreed = false;
    bool BgmPlay = true;
    bool EffectPlay = true;

    // The user id the server gave the account, and the account key (the
    // e-mail address with the platform's suffix). No value until loaded from
    // the settings store or set; the account file records that as absent.
    std::optional<std::string> userID;
    std::optional<std::string> userEMail;

    // "" while no value is held.
    std::string UserID() const { return userID.value_or(""); }
    void SetUserID(std::string value) { userID = std::move(value); }
    std::string UserEmail() const { return userEMail.value_or(""); }
    void SetUserEmail(std::string value) { userEMail = std::move(value); }

    bool operator==(const AccountInfo&) const = default;
};
