// AccountInfo: the account record kept in "vornika.acc": first-run and terms
// flags, the music and sound switches and the sign-in platform. The user id
// and account key are not held here: the UserID and UserEmail properties read
// and write AccountSave, whose key-value copy is the one that counts on load.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "persistence/account_save.h"

struct AccountInfo {
    int32_t SaveVersion = 0;
    // 0 none (guest or signed out), 1 Google, 2 Facebook.
    int32_t loginAccountType = 0;
    bool IsFirstLogin = true;
    bool IsUserAgreed = false;
    bool BgmPlay = true;
    bool EffectPlay = true;

    std::string UserID() const { return AccountSave::Instance()->UserID(); }
    void SetUserID(std::string value) { AccountSave::Instance()->SetUserID(std::move(value)); }
    std::string UserEmail() const { return AccountSave::Instance()->UserEmail(); }
    void SetUserEmail(std::string value) { AccountSave::Instance()->SetUserEmail(std::move(value)); }

    bool operator==(const AccountInfo&) const = default;
};
