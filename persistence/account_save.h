// AccountSave: the account's identity values in the platform's key-value
// settings store, under "UserID" and "UserEMail". It holds nothing itself:
// the values live in the account (AccountInfo), which these operations copy
// to and from the store.
#pragma once

#include "persistence/account_info.h"

class AccountSave {
public:
    // Stores both values ("" for a value not held) and commits the store;
    // false, logged, when the store could not be written.
    static bool SaveAccount(const AccountInfo& account);
    // Reads both values into `account`, "" for a missing key.
    static void LoadAccount(AccountInfo& account);
};
