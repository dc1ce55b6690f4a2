// SignInSettings: how the app reaches each sign-in provider. Nothing about a
// provider is built in: the client id, the endpoints and the scopes come from
// "signin.json" in the data directory, and `--sign-in KEY=VALUE` options
// override single values ("google.client_id=...").
//
//   {"google":   {"client_id": "...", "client_secret": "...",
//                 "authorization_endpoint": "https://...", "token_endpoint": "https://...",
//                 "issuer": "https://...", "scopes": "openid email"},
//    "facebook": {"client_id": "...", "authorization_endpoint": "https://...",
//                 "token_endpoint": "https://...", "graph_endpoint": "https://...",
//                 "scopes": "public_profile email"},
//    "timeout_seconds": 180}
//
// A provider is configured when its client id and endpoints are all set
// (Google also needs the issuer of its ID tokens). An endpoint must be an
// https URL (plain http only on a loopback host) without a user name or
// password; the file is made the user's alone (0600) when it is read.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

struct SignInProviderSettings {
    std::string clientId;
    std::string clientSecret;  // some providers give installed apps one; it is not a secret there
    std::string authorizationEndpoint;
    std::string tokenEndpoint;
    std::string issuer;         // Google: the ID token's "iss"
    std::string graphEndpoint;  // Facebook: the Graph API's base URL
    std::string scopes;
};

struct SignInSettings {
    static constexpr const char* FileName = "signin.json";

    SignInProviderSettings google;
    SignInProviderSettings facebook;
    // How long the browser may take before the sign-in counts as cancelled.
    std::chrono::seconds timeout{180};

    bool GoogleConfigured() const;
    bool FacebookConfigured() const;

    // The settings of the file in `dataDirectory` (none when it is missing; a
    // damaged file is logged and ignored), then `overrides` on top.
    static SignInSettings Load(const std::filesystem::path& dataDirectory,
                               const std::vector<std::string>& overrides);
    // Sets one "provider.key=value" (or "timeout_seconds=N"); an error names
    // what is wrong.
    engine::Status Set(std::string_view assignment);

    // The settings the app runs with (set at boot).
    static SignInSettings& Current();
};
