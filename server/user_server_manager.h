// UserServerManager: the client of the game server for one account, with
// the three requests: registration, user information and the server date.
// It keeps no copy of the account: each request takes the account key and
// the platform from the account (SaveData's) as it goes out, and an answer
// about an account key that is no longer the account's (the user signed
// out or in as someone else meanwhile) is dropped. Answers are handled on
// the main thread as they arrive, in any order; failures are logged and
// change nothing. The user id goes to OnUserInfoGet (the controller's
// OnUserInfoFromServer), which stores it in the account.
//
//   auto* server = UserServerManager::instance;
//   server->Initilize(save->m_accountInfo);
//   server->RegistUser(save->UserEmail(), save->LoginAccountType());   // "ok" asks for the user info
//   server->GetUserInfo();
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/http_request.h"
#include "engine/scene/component.h"
#include "persistence/account_info.h"

class UserServerManager : public engine::Component {
public:
    static UserServerManager* instance;

    UserServerManager();
    ~UserServerManager() override;

    // The server's date from the last time answer: that date at 00:00 on the
    // device's clock, less the whole hours of the device's offset from UTC.
    std::chrono::local_seconds serverTime{};
    std::function<void(const std::string&)> OnUserInfoGet;
    // The device's current offset from UTC (tests fix it).
    std::function<std::chrono::seconds()> utcOffset;

    // The account the requests speak for from now on.
    void Initilize(std::shared_ptr<const AccountInfo> account);
    // The account key and platform id the next request carries: the
    // account's, or "" and 0 without one.
    std::string userMail() const;
    std::int32_t PlatformID() const;
    engine::HttpRequestPtr RegistUser(const std::string& userEMail, std::int32_t accoutType);
    engine::HttpRequestPtr GetUserInfo();
    engine::HttpRequestPtr GetServerTime();

    // The end of every request these operations send.
    void OnRequestFinished(engine::HttpRequest& request, engine::HttpResponse* response);
    // The answer handler of the three request kinds.
    void HandleUser(engine::HttpRequest& request, engine::HttpResponse& response);

    // The device's offset from UTC now.
    static std::chrono::seconds DeviceUtcOffset();
    // A "date" member's first ten characters ("2020-05-01") at 00:00, less
    // the whole hours of `offset`; nullopt unless they are a calendar date.
    static std::optional<std::chrono::local_seconds> ServerDate(std::string_view date,
                                                                std::chrono::seconds offset);

private:
    // `userKey`: the account key the request was sent for.
    engine::OnHttpRequestFinished Finisher(std::string userKey);
    // False, logged, for a request sent for another account key than the account's now.
    bool IsForTheAccount(const engine::HttpRequest& request, const std::string& userKey) const;

    std::weak_ptr<const AccountInfo> account_;
    // Answers arriving after this component is gone are dropped.
    std::shared_ptr<UserServerManager*> alive_;
};
