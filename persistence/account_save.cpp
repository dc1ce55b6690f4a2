#include "persistence/account_save.h"

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace {

constexpr const char* kUserIDKey = "UserID";
constexpr const char* kUserEMailKey = "UserEMail";

}  // namespace

AccountSave* AccountSave::Instance() {
    static AccountSave instance;
    return &instance;
}

void AccountSave::SaveAccount() {
    auto& prefs = engine::Platform::Current().Prefs();
    prefs.SetString(kUserIDKey, UserID());
    prefs.SetString(kUserEMailKey, UserEmail());
    if (!prefs.Commit()) engine::Log::Warning("AccountSave - the settings store could not be written");
}

void AccountSave::LoadAccount() {
    auto& prefs = engine::Platform::Current().Prefs();
    userID = prefs.GetString(kUserIDKey, "");
    userEMail = prefs.GetString(kUserEMailKey, "");
}

void AccountSave::Reset() {
    userID.reset();
    userEMail.reset();
}
