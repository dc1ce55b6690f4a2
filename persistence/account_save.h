// AccountSave: the server user id and the account key of the signed-in
// account, kept in the platform's key-value store ("UserID", "UserEMail").
// Until LoadAccount() or a property write it holds no value at all, which the
// account file records as absent properties.
#pragma once

#include <optional>
#include <string>

class AccountSave {
public:
    // The singleton, created on first use.
    static AccountSave* Instance();

    // The user id the server gave the account; no value until loaded or set.
    std::optional<std::string> userID;
    // The account key (e-mail address plus platform suffix); no value until loaded or set.
    std::optional<std::string> userEMail;

    // "" while no value is held.
    std::string UserID() const { return userID.value_or(""); }
    void SetUserID(std::string value) { userID = std::move(value); }
    std::string UserEmail() const { return userEMail.value_or(""); }
    void SetUserEmail(std::string value) { userEMail = std::move(value); }

    // Stores both values in the key-value store ("" for a value not held) and commits it.
    void SaveAccount();
    // Reads both values back, "" for a missing key.
    void LoadAccount();

    // Forgets both values, as at the start of a run.
    void Reset();
};
