/*
 * Sends three kinds of request to the game server through ValidateServerManager::Connect and acts
 * on their answers. Each request carries a callback from Finisher, which lets an answer through to
 * OnRequestFinished only while the component exists and the account key still fits. A successful
 * response goes on to HandleUser, which decodes the Base64 body, parses the JSON for the request's
 * PID and then starts the next request, calls OnUserInfoGet or sets serverTime. Initilize has to
 * come first, since the key and platform are read through account_ and are otherwise "" and 0.
 */
#include "server/user_server_manager.h"

#include <fmt/format.h>

#include <ctime>

#include "engine/core/log.h"
#include "server/base64_tool.h"
#include "server/masked_email.h"
#include "server/validate_server_manager.h"

UserServerManager* UserServerManager::instance = nullptr;

namespace {

// A failed answer's body can be anything up to the HTTP client's limit: the
// log takes its start, cut on a character boundary.
constexpr std::size_t kLoggedBodyBytes = 300;

std::string Excerpt(const std::string& text) {
    if (text.size() <= kLoggedBodyBytes) return text;
    // text[end] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx) the
    // cut moves back, so a three-byte character at bytes 299 to 301 moves it from 300 to 299 and
    // is left out whole.
    std::size_t end = kLoggedBodyBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return fmt::format("{}... ({} bytes in all)", text.substr(0, end), text.size());
}

}  // namespace

// alive_ is a shared holder of this component's address. Callbacks keep weak references to it, so
// a request in flight does not keep the component alive. The component constructed last becomes
// the instance.
UserServerManager::UserServerManager() : alive_(std::make_shared<UserServerManager*>(this)) {
    instance = this;
    utcOffset = DeviceUtcOffset;
}

// The address is cleared as well as the holder released, because a callback that has locked the
// holder would still find the old pointer in it.
UserServerManager::~UserServerManager() {
    *alive_ = nullptr;
    // If another component has become the instance since, it stays registered.
    if (instance == this) instance = nullptr;
}

// Only a weak reference is kept, so the caller must hold the account for as long as requests are
// to speak for it. It is set before the log line, which reads the key and platform through it.
void UserServerManager::Initilize(std::shared_ptr<const AccountInfo> account) {
    account_ = account;
    engine::Log::Info(
        fmt::format("UserServerManager Initilize : {} platform {}", MaskedEmail(userMail()), PlatformID()));
}

std::string UserServerManager::userMail() const {
    auto account = account_.lock();
    return account ? account->UserEmail() : std::string();
}

std::int32_t UserServerManager::PlatformID() const {
    auto account = account_.lock();
    return account ? account->loginAccountType : 0;
}

engine::OnHttpRequestFinished UserServerManager::Finisher(std::string userKey) {
    // The key is captured by value, as it was when the request was built, for comparison with the
    // account's key when the answer arrives.
    return [alive = std::weak_ptr<UserServerManager*>(alive_), userKey = std::move(userKey)](
               engine::HttpRequest& request, engine::HttpResponse* response) {
        auto self = alive.lock();
        // Either the holder is gone or its pointer has been cleared. This has to come before the
        // account check, which is already a call on the component.
        if (!self || !*self) return;
        if (!(*self)->IsForTheAccount(request, userKey)) return;
        (*self)->OnRequestFinished(request, response);
    };
}

bool UserServerManager::IsForTheAccount(const engine::HttpRequest& request,
                                        const std::string& userKey) const {
    // The date is the server's, whoever asked; the other answers are about one account.
    if (static_cast<PID>(request.tag) == PID::USER_TIME_GET || userKey == userMail()) return true;
    engine::Log::Info(fmt::format("Server answer to {} is about {}, no longer the account ({}); dropped",
                                  request.uri(), MaskedEmail(userKey), MaskedEmail(userMail())));
    return false;
}

// The key is the caller's address, not userMail(), so the answer is handled only if the account
// holds that same address when it arrives.
engine::HttpRequestPtr UserServerManager::RegistUser(const std::string& userEMail, std::int32_t accoutType) {
    return ValidateServerManager::Connect(PID::USERINFO_REGIST, SendUerInfoRegist{userEMail, accoutType},
                                          Finisher(userEMail));
}

engine::HttpRequestPtr UserServerManager::GetUserInfo() {
    // Read once, so that the message and the callback's check use the same key.
    const std::string key = userMail();
    return ValidateServerManager::Connect(PID::USERINFO_GET, SendUserInfoGet{key, PlatformID()},
                                          Finisher(key));
}

engine::HttpRequestPtr UserServerManager::GetServerTime() {
    const std::string key = userMail();
    return ValidateServerManager::Connect(PID::USER_TIME_GET, SendUserTimeInfo{key}, Finisher(key));
}

void UserServerManager::OnRequestFinished(engine::HttpRequest& request, engine::HttpResponse* response) {
    using engine::HttpRequestState;
    switch (request.state()) {
        case HttpRequestState::Finished:
            // A finished request can still carry an HTTP error status, or no response at all; both
            // take the failure branch, which prints status 0 and empty text when the response is
            // null.
            if (response && response->IsSuccess()) {
                HandleUser(request, *response);
            } else {
                engine::Log::Info("Request Failed!");
                engine::Log::Warning(fmt::format(
                    "[CookieAuthentication] Request Finished Successfully, but the server sent an error. "
                    "Status Code: {}-{} Message: {}",
                    response ? response->statusCode : 0, response ? response->message : "",
                    response ? Excerpt(response->dataAsText) : ""));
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

// The tag set when the request was sent decides which message type the text is parsed as. Every
// failure logs and returns before any callback or member is touched, so earlier results stand.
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
    // Captures by reference, so it prints what error holds at the time of the call, after
    // ParseMessage has run. It returns nothing, which lets a case log and leave in one statement.
    auto dropped = [&](const char* message) {
        engine::Log::Error(fmt::format("Server answer to {} is not a {} ({}); dropped: {}", request.uri(),
                                       message, error, text.substr(0, 200)));
    };

    switch (pid) {
        case PID::USERINFO_REGIST: {
            auto answer = ParseMessage<RecvUserInfoRegist>(text, error);
            if (!answer) return dropped("RecvUserInfoRegist");
            if (answer->status == "ok") {
                // Registration alone does not deliver a user id; this second request does, and its
                // answer comes back through the USERINFO_GET case.
                GetUserInfo();
            } else {
                engine::Log::Info("User Regist End with error : " + answer->status);
                engine::Log::Info("User Regist End with error : " + answer->data);
            }
            return;
        }
        case PID::USERINFO_GET: {
            // The user id before this answer: the account's.
            auto account = account_.lock();
            const std::string userID = account ? account->UserID() : std::string();
            // The whole text is searched before parsing, so an answer containing this word is
            // logged as a missing user and never reaches OnUserInfoGet.
            if (text.find("error") != std::string::npos) {
                engine::Log::Error("User Not exist : " + userID);
                return;
            }
            auto answer = ParseMessage<RecvUserInfoGet>(text, error);
            if (!answer) return dropped("RecvUserInfoGet");
            engine::Log::Info("Data : " + text);
            engine::Log::Info("User exist : " + userID);
            if (OnUserInfoGet)
                OnUserInfoGet(answer->data.userid);
            else
                engine::Log::Error("UserInfo Callback not found!");
            return;
        }
        case PID::USER_TIME_GET: {
            auto answer = ParseMessage<RecvUserTimeInfo>(text, error);
            if (!answer) return dropped("RecvUserTimeInfo");
            engine::Log::Info("time info : " + answer->date);
            // With no utcOffset function set, the offset counts as zero and serverTime is the
            // date's own midnight.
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
    // Every case above returns, so only a tag that matches none of them gets here.
    engine::Log::Error(fmt::format("Server answer for an unknown request kind {}; dropped", request.tag));
}

std::chrono::seconds UserServerManager::DeviceUtcOffset() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC and includes daylight saving when it is in force.
    return std::chrono::seconds{local.tm_gmtoff};
}

// Text after the tenth character is ignored. "2020-05-01 12:00" with an offset of +5:30 (19800 s)
// gives 5 whole hours and so 2020-04-30 19:00; with -3:30 the cast truncates towards zero to -3,
// giving 2020-05-01 03:00.
std::optional<std::chrono::local_seconds> UserServerManager::ServerDate(std::string_view date,
                                                                        std::chrono::seconds offset) {
    // Guarantees that indexes 0 to 9, read below without further checks, exist.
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
    // Digits in the right places can still be no date: month 13, day 0 or 2021-02-29 end here.
    if (!ymd.ok()) return std::nullopt;
    // Whole hours only, as the device's clock reports them: +5:30 counts 5.
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(offset);
    return std::chrono::local_days{ymd} - hours;
}
