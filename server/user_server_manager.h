// UserServerManager: the client's account state with the game server (the
// account key and platform id it asks with, the user id it was given, the
// server's date) and the three requests: registration, user information and
// the server date. Answers are handled on the main thread as they arrive,
// in any order; failures are logged and change nothing. The user id goes to
// OnUserInfoGet (the controller's OnUserInfoFromServer).
//
//   auto* server = UserServerManager::instance;
//   server->Initilize("someone@example.com.g", 1);
//   server->RegistUser("someone@example.com.g", 1);   // "ok" asks for the user info
//   server->GetUserInfo();
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/http_request.h"
#include "engine/scene/component.h"

class UserServerManager : public engine::Component {
public:
    static UserServerManager* instance;

    UserServerManager();
    ~UserServerManager() override;

    std::string userMail;
    std::int32_t PlatformID = 1;
    std::string userID;
    // The server's date from the last time answer: that date at 00:00 on the
    // device's clock, less the whole hours of the device's offset from UTC.
    std::chrono::local_seconds serverTime{};
    std::function<void(const std::string&)> OnUserInfoGet;
    // The device's current offset from UTC (tests fix it).
    std::function<std::chrono::seconds()> utcOffset;

    void Initilize(const std::string& userMail, std::int32_t platformID);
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
    engine::OnHttpRequestFinished Finisher();

    // Answers arriving after this component is gone are dropped.
    std::shared_ptr<UserServerManager*> alive_;
};
