// ValidateServerManager: builds and sends the game server's requests. A
// request is an HTTP POST to a path under BaseUri with the header
// "Content-Type: application/json" and, as body, the Base64 text of the
// message's JSON; it is tagged with its PID and runs on the engine's HTTP
// client, whose completion comes back on the main thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "engine/net/http_request.h"
#include "server/base64_tool.h"
#include "server/pid.h"
#include "server/server_messages.h"

class ValidateServerManager {
public:
    static constexpr const char* DefaultBaseUri = "http://127.0.0.1:7070";
    // The game server: an http or https URL without a trailing slash.
    static std::string BaseUri;
    // The HTTP client's time-outs: 20 s to connect, 60 s for the whole
    // request, the answer's streaming included (tests shorten them).
    static std::chrono::milliseconds ConnectTimeout;
    static std::chrono::milliseconds RequestTimeout;

    // Sets BaseUri from a setting or the command line: trailing slashes are
    // dropped. False (BaseUri unchanged) unless `url` is an http:// or
    // https:// URL with a host.
    static bool SetBaseUri(std::string url);
    // `url` as SetBaseUri keeps it, or nullopt when it would refuse it.
    static std::optional<std::string> NormalizeBaseUri(std::string url);

    // The request kind's URL; "" for a kind outside the protocol.
    static std::string GetUri(PID pid);

    // The message as JSON text, members in declaration order.
    template <class Message>
    static std::string GetJSonString(const Message& obj) {
        return ToJson(obj).dump();
    }

    // Builds and sends the request; returns at once. `onRequestFinished`
    // runs once when the request has ended in any way. Nullptr (logged, no
    // callback) for a kind outside the protocol.
    template <class Message>
    static engine::HttpRequestPtr Connect(PID pid, const Message& obj,
                                          engine::OnHttpRequestFinished onRequestFinished) {
        return Send(pid, GetJSonString(obj), std::move(onRequestFinished));
    }

private:
    static engine::HttpRequestPtr Send(PID pid, const std::string& json,
                                       engine::OnHttpRequestFinished onRequestFinished);
};
