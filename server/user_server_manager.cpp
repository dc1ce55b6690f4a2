#include "server/user_server_manager.h"

#include <fmt/format.h>

#include <ctime>

#include "engine/core/log.h"
#include "server/base64_tool.h"
#include "server/validate_server_manager.h"

UserServerManager* UserServerManager::instance = nullptr;

namespace {

// The account key is an e-mail address: the log shows its first character,
// its domain and its suffix ("s***@example.com.g"), never the whole key.
std::string MaskedKey(const std::string& key) {
    if (key.empty()) return "(none)";
    std::size_t at = key.find('@');
    if (at == std::string::npos) return fmt::format("{}*** ({} characters)", key.substr(0, 1), key.size());
    return key.substr(0, 1) + "***" + key.substr(at);
}

}  // namespace

UserServerManager::UserServerManager() : alive_(std::make_shared<UserServerManager*>(this)) {
    instance = this;
    utcOffset = DeviceUtcOffset;
}

UserServerManager::~UserServerManager() {
    *alive_ = nullptr;
    if (instance == this) instance = nullptr;
}

void UserServerManager::Initilize(const std::string& mail, std::int32_t platformID) {
    userMail = mail;
    PlatformID = platformID;
    engine::Log::Info(
        fmt::format("UserServerManager Initilize : {} platform {}", MaskedKey(mail), platformID));
}

engine::OnHttpRequestFinished UserServerManager::Finisher() {
    return [alive = std::weak_ptr<UserServerManager*>(alive_)](engine::HttpRequest& request,
                                                               engine::HttpResponse* response) {
        auto self = alive.lock();
        if (self && *self) (*self)->OnRequestFinished(request, response);
    };
}

engine::HttpRequestPtr UserServerManager::RegistUser(const std::string& userEMail, std::int32_t accoutType) {
    return ValidateServerManager::Connect(PID::USERINFO_REGIST, SendUerInfoRegist{userEMail, accoutType},
                                          Finisher());
}

engine::HttpRequestPtr UserServerManager::GetUserInfo() {
    return ValidateServerManager::Connect(PID::USERINFO_GET, SendUserInfoGet{userMail, PlatformID},
                                          Finisher());
}

engine::HttpRequestPtr UserServerManager::GetServerTime() {
    return ValidateServerManager::Connect(PID::USER_TIME_GET, SendUserTimeInfo{userMail}, Finisher());
}

void UserServerManager::OnRequestFinished(engine::HttpRequest& request, engine::HttpResponse* response) {
    using engine::HttpRequestState;
    switch (request.state()) {
        case HttpRequestState::Finished:
            if (response && response->IsSuccess()) {
                HandleUser(request, *response);
            } else {
                engine::Log::Info("Request Failed!");
                engine::Log::Warning(fmt::format(
                    "[CookieAuthentication] Request Finished Successfully, but the server sent an error. "
                    "Status Code: {}-{} Message: {}",
                    response ? response->statusCode : 0, response ? response->message : "",
                    response ? response->dataAsText : ""));
            }
            break;
        case HttpRequestState::Error:
            if (const auto& error = request.exception())
                engine::Log::Warning("Request Finished with Error! " + error->message + "\n" +
                                     error->stackTrace);
            else
                engine::Log::Warning("Request Finished with Error! No Exception");
            break;
        case HttpRequestState::Aborted:
            engine::Log::Warning("Request Aborted!");
            break;
        case HttpRequestState::ConnectionTimedOut:
            engine::Log::Error("Connection Timed Out!");
            break;
        case HttpRequestState::TimedOut:
            engine::Log::Error("Processing the request Timed Out!");
            break;
        case HttpRequestState::Initial:
        case HttpRequestState::Processing:
            break;  // not an ending
    }
}

void UserServerManager::HandleUser(engine::HttpRequest& request, engine::HttpResponse& response) {
    const auto pid = static_cast<PID>(request.tag);
    std::optional<std::string> decoded = Base64Tool::Decoding(response.dataAsText);
    if (!decoded) {
        engine::Log::Error(fmt::format("Server answer to {} is not Base64; dropped: {}", request.uri(),
                                       response.dataAsText.substr(0, 200)));
        return;
    }
    const std::string text = Base64Tool::ReplaceError(*decoded);
    std::string error;
    auto dropped = [&](const char* message) {
        engine::Log::Error(fmt::format("Server answer to {} is not a {} ({}); dropped: {}", request.uri(),
                                       message, error, text.substr(0, 200)));
    };

    switch (pid) {
        case PID::USERINFO_REGIST: {
            auto answer = ParseMessage<RecvUserInfoRegist>(text, error);
            if (!answer) return dropped("RecvUserInfoRegist");
            if (answer->status == "ok") {
                GetUserInfo();
            } else {
                engine::Log::Info("User Regist End with error : " + answer->status);
                engine::Log::Info("User Regist End with error : " + answer->data);
            }
            return;
        }
        case PID::USERINFO_GET: {
            if (text.find("error") != std::string::npos) {
                engine::Log::Error("User Not exist : " + userID);
                return;
            }
            auto answer = ParseMessage<RecvUserInfoGet>(text, error);
            if (!answer) return dropped("RecvUserInfoGet");
            engine::Log::Info("Data : " + text);
            engine::Log::Info("User exist : " + userID);
            userID = answer->data.userid;
            if (OnUserInfoGet)
                OnUserInfoGet(userID);
            else
                engine::Log::Error("UserInfo Callback not found!");
            return;
        }
        case PID::USER_TIME_GET: {
            auto answer = ParseMessage<RecvUserTimeInfo>(text, error);
            if (!answer) return dropped("RecvUserTimeInfo");
            engine::Log::Info("time info : " + answer->date);
            auto date = ServerDate(answer->date, utcOffset ? utcOffset() : std::chrono::seconds{0});
            if (!date) {
                engine::Log::Error(fmt::format(
                    "Server date \"{}\" does not begin with a date (YYYY-MM-DD); dropped", answer->date));
                return;
            }
            serverTime = *date;
            return;
        }
    }
    engine::Log::Error(fmt::format("Server answer for an unknown request kind {}; dropped", request.tag));
}

std::chrono::seconds UserServerManager::DeviceUtcOffset() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::chrono::seconds{local.tm_gmtoff};
}

std::optional<std::chrono::local_seconds> UserServerManager::ServerDate(std::string_view date,
                                                                        std::chrono::seconds offset) {
    if (date.size() < 10) return std::nullopt;
    auto digits = [&](std::size_t from, std::size_t count, int& value) {
        value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (date[i] < '0' || date[i] > '9') return false;
            value = value * 10 + (date[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0;
    if (!digits(0, 4, year) || date[4] != '-' || !digits(5, 2, month) || date[7] != '-' || !digits(8, 2, day))
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{year},
                                          std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{static_cast<unsigned>(day)}};
    if (!ymd.ok()) return std::nullopt;
    // Whole hours only, as the device's clock reports them: +5:30 counts 5.
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(offset);
    return std::chrono::local_days{ymd} - hours;
}
