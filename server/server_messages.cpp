/*
 * Converts the protocol's message structs to JSON and reads them back from text. ToJson has one
 * overload for each struct. ParseMessage goes the other way: ParseObject checks the text as a
 * whole, then the Read overload for the struct fetches the members through ReadString and ReadInt.
 * The first failure ends the reading and leaves its reason in the error string, which the caller
 * can log.
 */
#include "server/server_messages.h"

using nlohmann::json;
using nlohmann::ordered_json;

// ordered_json keeps members in the order they are inserted, whereas plain json sorts them by name
// and would put "platformid" before "userkey".
nlohmann::ordered_json ToJson(const SendUerInfoRegist& m) {
    return ordered_json{{"userkey", m.userkey}, {"platformid", m.platformid}};
}
nlohmann::ordered_json ToJson(const SendUserInfoGet& m) {
    return ordered_json{{"userkey", m.userkey}, {"platformid", m.platformid}};
}
nlohmann::ordered_json ToJson(const SendUserTimeInfo& m) {
    return ordered_json{{"userkey", m.userkey}};
}
nlohmann::ordered_json ToJson(const RecvUserInfoRegist& m) {
    return ordered_json{{"status", m.status}, {"data", m.data}};
}
nlohmann::ordered_json ToJson(const RecvUserInfoGet& m) {
    return ordered_json{{"status", m.status},
                        {"data", ordered_json{{"userid", m.data.userid}, {"platform", m.data.platform}}}};
}
nlohmann::ordered_json ToJson(const RecvUserTimeInfo& m) {
    return ordered_json{{"userkey", m.userkey}, {"date", m.date}, {"weeknum", m.weeknum}, {"phase", m.phase}};
}

namespace {

// Says what a missing member means. A member that is present must have the right type in either
// case.
enum class Need { Required, Optional };

// A missing optional member counts as success and leaves `out` as it was, which for a fresh
// message is the struct's default. A JSON null is present but not a string, so it fails even when
// optional.
bool ReadString(const json& object, const char* name, std::string& out, Need need, std::string& error) {
    auto it = object.find(name);
    if (it == object.end()) {
        if (need == Need::Optional) return true;
        error = std::string("no member \"") + name + "\"";
        return false;
    }
    if (!it->is_string()) {
        error = std::string("member \"") + name + "\" is not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool ReadInt(const json& object, const char* name, std::int32_t& out, Need need, std::string& error) {
    auto it = object.find(name);
    if (it == object.end()) {
        if (need == Need::Optional) return true;
        error = std::string("no member \"") + name + "\"";
        return false;
    }
    // The type test comes first because get would throw on a string or an object. Fractional forms
    // such as 1.0 are refused too. The range is tested in 64 bits before narrowing, so 2147483648
    // is an error and does not turn into a negative number.
    if (!it->is_number_integer() || it->get<std::int64_t>() < INT32_MIN ||
        it->get<std::int64_t>() > INT32_MAX) {
        error = std::string("member \"") + name + "\" is not a 32-bit whole number";
        return false;
    }
    out = static_cast<std::int32_t>(it->get<std::int64_t>());
    return true;
}

std::optional<json> ParseObject(std::string_view text, std::string& error) {
    // The last argument turns exceptions off: malformed text yields a discarded value, which the
    // next test catches.
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    if (!value.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    return value;
}

// The && stops at the first member that fails, so the error names that one, and members read
// before it are already written to `m`.
bool Read(const json& o, SendUerInfoRegist& m, std::string& e) {
    return ReadString(o, "userkey", m.userkey, Need::Required, e) &&
           ReadInt(o, "platformid", m.platformid, Need::Required, e);
}
bool Read(const json& o, SendUserInfoGet& m, std::string& e) {
    return ReadString(o, "userkey", m.userkey, Need::Required, e) &&
           ReadInt(o, "platformid", m.platformid, Need::Required, e);
}
bool Read(const json& o, SendUserTimeInfo& m, std::string& e) {
    return ReadString(o, "userkey", m.userkey, Need::Required, e);
}
bool Read(const json& o, RecvUserInfoRegist& m, std::string& e) {
    return ReadString(o, "status", m.status, Need::Required, e) &&
           ReadString(o, "data", m.data, Need::Optional, e);
}
bool Read(const json& o, RecvUserInfoGet& m, std::string& e) {
    if (!ReadString(o, "status", m.status, Need::Optional, e)) return false;
    auto data = o.find("data");
    // The end test must come before the iterator is used. An answer whose "data" is a string, as
    // an error answer may have, is refused here.
    if (data == o.end() || !data->is_object()) {
        e = data == o.end() ? "no member \"data\"" : "member \"data\" is not an object";
        return false;
    }
    return ReadString(*data, "userid", m.data.userid, Need::Required, e) &&
           ReadInt(*data, "platform", m.data.platform, Need::Optional, e);
}
// Just the date decides whether the answer is usable; the other members keep their defaults when
// missing but still fail on a wrong type.
bool Read(const json& o, RecvUserTimeInfo& m, std::string& e) {
    return ReadString(o, "userkey", m.userkey, Need::Optional, e) &&
           ReadString(o, "date", m.date, Need::Required, e) &&
           ReadInt(o, "weeknum", m.weeknum, Need::Optional, e) &&
           ReadInt(o, "phase", m.phase, Need::Optional, e);
}

}  // namespace

// Fills a local message and returns it after all its members have been read, so a caller never
// sees a half-filled one. `error` is left untouched on success.
template <class Message>
std::optional<Message> ParseMessage(std::string_view text, std::string& error) {
    std::optional<json> object = ParseObject(text, error);
    if (!object) return std::nullopt;
    Message message;
    if (!Read(*object, message, error)) return std::nullopt;
    return message;
}

// The template's body is visible in this source file alone, so each message type needs its
// instantiation here for other files to link. A new message also needs a Read overload above.
template std::optional<SendUerInfoRegist> ParseMessage(std::string_view, std::string&);
template std::optional<SendUserInfoGet> ParseMessage(std::string_view, std::string&);
template std::optional<SendUserTimeInfo> ParseMessage(std::string_view, std::string&);
template std::optional<RecvUserInfoRegist> ParseMessage(std::string_view, std::string&);
template std::optional<RecvUserInfoGet> ParseMessage(std::string_view, std::string&);
template std::optional<RecvUserTimeInfo> ParseMessage(std::string_view, std::string&);
