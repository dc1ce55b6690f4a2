// DesktopOAuth: one sign-in through the system browser, as native desktop
// apps sign in. The browser opens the provider's authorization page; a
// one-shot listener on 127.0.0.1 (a port the system picks) takes the
// redirect; the answer's state must match; the code is exchanged at the token
// endpoint with the PKCE verifier; the e-mail comes from the ID token (Google)
// or the Graph API's profile (Facebook).
//
//   auto flow = DesktopOAuth::Start(DesktopOAuth::Provider::Google, settings, timeout,
//                                   [](const SignInResult& r) { ... });   // on the main thread
//   flow->Cancel();   // the result comes as Cancelled
//
// Codes, tokens and verifiers stay in memory: they are never logged or stored.
// The token and profile endpoints are reached over TLS with verification on;
// plain http is taken only for loopback hosts (a local provider for tests),
// judged on the host libcurl connects to (EndpointUrl).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/sign_in/sign_in_settings.h"

struct SignInResult {
    enum class Outcome { Succeeded, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    std::string email;  // Succeeded
    std::string name;   // Facebook: the profile's name
    std::string id;     // Facebook: the profile's id
    std::string error;  // Failed: one line, free of codes and tokens
};

class DesktopOAuth : public std::enable_shared_from_this<DesktopOAuth> {
public:
    enum class Provider { Google, Facebook };
    using OnResult = std::function<void(const SignInResult&)>;

    // Opens the listener and the browser. nullptr (logged, no result) when
    // the listener cannot be opened.
    static std::shared_ptr<DesktopOAuth> Start(Provider provider, const SignInProviderSettings& settings,
                                               std::chrono::seconds timeout, OnResult onResult);
    ~DesktopOAuth();

    // Ends a flow still waiting for the browser as Cancelled; a token or
    // profile request already running is stopped (its result is dropped).
    void Cancel();
    // The page the browser was sent to.
    const std::string& authorizationUrl() const { return authorizationUrl_; }
    const std::string& redirectUri() const { return redirectUri_; }
    const std::string& state() const { return state_; }
    bool done() const { return done_.load(); }

    // ---- pieces, public for tests --------------------------------------------------
    static std::string Base64Url(std::string_view bytes);
    // Percent-encodes all but the unreserved characters of RFC 3986.
    static std::string UrlEncode(std::string_view text);
    static std::optional<std::string> DecodeBase64Url(std::string_view text);
    static std::string CodeChallenge(const std::string& verifier);  // S256
    static std::string RandomToken(std::size_t bytes);
    // The e-mail of an ID token's claims, or an error: "iss" must be `issuer`
    // (with or without "https://"), "aud" must hold `clientId`, "exp" must
    // lie after `now`, and "email_verified", when present, must be true.
    struct IdTokenCheck {
        std::string email;
        std::string error;
    };
    static IdTokenCheck CheckIdToken(const std::string& idToken, const std::string& issuer,
                                     const std::string& clientId, std::chrono::system_clock::time_point now);
    // Plays the browser on loopback pages (scripted runs and tests): GETs
    // `url` and follows its redirects, refusing any URL that is not http on a
    // loopback host. The error names the step that failed.
    static engine::Status PlayBrowser(const std::string& url);
    // True for https URLs, and for http ones whose host is 127.0.0.1, [::1]
    // or localhost, as libcurl parses them; never with a user name or
    // password (EndpointUrl).
    static bool AllowedEndpoint(const std::string& url);

private:
    DesktopOAuth(Provider provider, SignInProviderSettings settings, std::chrono::seconds timeout,
                 OnResult onResult);
    void Run();
    SignInResult Finish(const std::string& code);
    void Post(SignInResult result);

    Provider provider_;
    SignInProviderSettings settings_;
    std::chrono::seconds timeout_;
    OnResult onResult_;
    std::string verifier_;
    std::string state_;
    std::string redirectUri_;
    std::string authorizationUrl_;

    struct Listener;
    std::unique_ptr<Listener> listener_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
    std::optional<std::string> code_;    // from the redirect
    std::optional<std::string> denied_;  // the redirect's error
    std::atomic<bool> done_{false};
    std::atomic<bool> abandoned_{false};  // Cancel(): requests still running stop
};
