// The game server's messages: the three requests the client sends and the
// three answers it reads, as JSON. Requests are written with their members
// in declaration order; answers are read leniently (members not named here
// are ignored) but every member the client uses must be there with its type.
//
// No engine code here: the reference game server reads the requests and
// writes the answers with the same code.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

struct SendUerInfoRegist {
    std::string userkey;
    std::int32_t platformid = 0;
};

struct SendUserInfoGet {
    std::string userkey;
    std::int32_t platformid = 0;
};

struct SendUserTimeInfo {
    std::string userkey;
};

struct RecvUserInfoRegist {
    std::string status;
    std::string data;
};

struct UserInfoGetData {
    std::string userid;
    std::int32_t platform = 0;
};

struct RecvUserInfoGet {
    std::string status;
    UserInfoGetData data;
};

struct RecvUserTimeInfo {
    std::string userkey;
    std::string date;
    std::int32_t weeknum = 0;
    std::int32_t phase = 0;
};

// The message as one JSON object, members in declaration order.
nlohmann::ordered_json ToJson(const SendUerInfoRegist& message);
nlohmann::ordered_json ToJson(const SendUserInfoGet& message);
nlohmann::ordered_json ToJson(const SendUserTimeInfo& message);
nlohmann::ordered_json ToJson(const RecvUserInfoRegist& message);
nlohmann::ordered_json ToJson(const RecvUserInfoGet& message);
nlohmann::ordered_json ToJson(const RecvUserTimeInfo& message);

// Reads a message from JSON text; nullopt with `error` saying why when the
// text is not JSON, not an object, or a member is missing or of another type.
// Required: "userkey" and "platformid" of the two account requests,
// "userkey" of the time request; "status" of the registration answer
// ("data" may be missing); "data" with "userid" of the user-information
// answer ("status" and "platform" may be missing); "date" of the time answer.
template <class Message>
std::optional<Message> ParseMessage(std::string_view text, std::string& error);
