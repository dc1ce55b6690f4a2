/*
 * Turns a message's JSON into a tagged HTTP POST and hands it to the engine's client. Connect
 * passes the JSON to Send, which takes the address from GetUri and the time-outs from the shared
 * static settings, so a change to those affects later requests only.
 */
#include "server/validate_server_manager.h"

#include <fmt/format.h>

#include "engine/core/log.h"

std::string ValidateServerManager::BaseUri = ValidateServerManager::DefaultBaseUri;
std::chrono::milliseconds ValidateServerManager::ConnectTimeout = engine::HttpRequest::DefaultConnectTimeout;
std::chrono::milliseconds ValidateServerManager::RequestTimeout = engine::HttpRequest::DefaultTimeout;

std::optional<std::string> ValidateServerManager::NormalizeBaseUri(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    std::string_view rest = url;
    if (rest.starts_with("http://"))
        rest.remove_prefix(7);
    else if (rest.starts_with("https://"))
        rest.remove_prefix(8);
    else
        return std::nullopt;
    // GetUri appends its path directly, so a query or fragment mark here would swallow that path.
    if (rest.empty() || rest.front() == '/' || rest.find_first_of(" \t\r\n?#") != std::string_view::npos)
        return std::nullopt;
    return url;
}

bool ValidateServerManager::SetBaseUri(std::string url) {
    auto normalized = NormalizeBaseUri(std::move(url));
    if (!normalized) return false;
    BaseUri = std::move(*normalized);
    return true;
}

std::string ValidateServerManager::GetUri(PID pid) {
    switch (pid) {
        case PID::USERINFO_REGIST:
            return BaseUri + "/user/regist";
        case PID::USERINFO_GET:
            return BaseUri + "/user/info";
        case PID::USER_TIME_GET:
            return BaseUri + "/user/gettime";
    }
    return "";
}

engine::HttpRequestPtr ValidateServerManager::Send(PID pid, const std::string& json,
                                                   engine::OnHttpRequestFinished onRequestFinished) {
    std::string url = GetUri(pid);
    if (url.empty()) {
        engine::Log::Error(fmt::format("no URL for request kind {}", static_cast<std::int32_t>(pid)));
        return nullptr;
    }
    auto request = engine::HttpRequest::Post(std::move(url), std::move(onRequestFinished));
    request->SetHeader("Content-Type", "application/json");
    request->SetRawData(Base64Tool::Encoding(json));
    request->connectTimeout = ConnectTimeout;
    request->timeout = RequestTimeout;
    // HandleUser reads this tag to choose the message type; like the other settings, it is in
    // place before Send.
    request->tag = static_cast<std::int32_t>(pid);
    request->Send();
    return request;
}
