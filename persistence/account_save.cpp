#include "persistence/account_save.h"

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace {

constexpr const char* kUserIDKey = "UserID";
constexpr const char* kUserEMailKey = "UserEMail";

}  // namespace

bool AccountSave::SaveAccount(const AccountInfo& account) {
    auto& prefs = engine::Platform::Current().Prefs();
    prefs.SetString(kUserIDKey, account.UserID());
    prefs.SetString(kUserEMailKey, account.UserEmail());
    if (prefs.Commit()) return true;
    engine::Log::Warning("AccountSave - the settings store could not be written");
    return false;
}

void AccountSave::LoadAccount(AccountInfo& account) {
    const auto& prefs = engine::Platform::Current().Prefs();
    account.userID = prefs.GetString(kUserIDKey, "");
    account.userEMail = prefs.GetString(kUserEMailKey, "");
}
