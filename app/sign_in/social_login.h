// Sign-in: SocialLogin, the facade the screens use, and the provider
// components GoogleLogin and FacebookManager on the controller's host.
//
// On the desktop a provider signs in through the system browser
// (DesktopOAuth) when SignInSettings configures it; an unconfigured provider
// shows a notice and the user stays a guest. In scripted runs an
// unconfigured provider waits for the script's `sign-in` command, which
// plays the provider's part; a configured one runs the real flow and the
// script plays the browser.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/sign_in/desktop_oauth.h"
#include "engine/scene/component.h"

// One sign-in waiting for its provider: what the script's `sign-in` command answers.
struct PendingSignIn {
    DesktopOAuth::Provider provider = DesktopOAuth::Provider::Google;
    std::shared_ptr<DesktopOAuth> flow;  // nullptr: the script plays the provider
    std::function<void(const SignInResult&)> deliver;
};

// The shared part of the two provider components.
class SignInProvider : public engine::Component {
public:
    ~SignInProvider() override;
    // Ends a sign-in still waiting (cancelled) when the host goes away.
    void OnDestroy() override;

    // The sign-in waiting for a provider, if any (the last one started).
    static PendingSignIn* Pending();

    // Whether scripted runs let the script play an unconfigured provider
    // (true) or show the not-configured notice as the desktop does.
    static inline bool scriptPlaysUnconfigured = true;

    // True while this provider's sign-in waits for the browser or the script.
    bool SigningIn() const;

protected:
    // Starts a sign-in; `finished` runs on the main thread with the outcome.
    // Without settings and outside scripted runs, shows the not-configured
    // notice and does nothing else.
    void Begin(DesktopOAuth::Provider provider, bool configured, const SignInProviderSettings& settings,
               std::function<void(const SignInResult&)> finished);

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class GoogleLogin : public SignInProvider {
public:
    // The sign-in request settings (client id, endpoints, scopes), taken
    // from SignInSettings when the component is made.
    SignInProviderSettings configuration = SignInSettings::Current().google;
    // The e-mail of the last successful sign-in; "" once signed out.
    std::string gmail;
    std::function<void()> OnLoginComplete;

    bool SignedIn() const { return !gmail.empty(); }
    void OnSignIn();
    void OnAuthenticationFinished(const SignInResult& result);
    void OnSignOut();
};

class FacebookManager : public SignInProvider {
public:
    // The e-mail of the last successful sign-in (the profile id when the
    // profile has no e-mail).
    std::string email;
    std::function<void()> OnLoginComplete;

    void Start() override;
    void Login();
    void AuthCallback(const SignInResult& result);
    void SignOut();
    // The signed-in profile's name, "" when no one is signed in.
    bool IsLoggedIn() const { return loggedIn_; }
    const std::string& profileName() const { return profileName_; }

private:
    bool loggedIn_ = false;
    std::string profileName_;
};

class SocialLogin : public engine::Component {
public:
    static SocialLogin* Instance;

    ::GoogleLogin* googler = nullptr;
    FacebookManager* fb = nullptr;
    // Receives the account key (the provider's e-mail and its suffix) of a
    // completed sign-in; the account, not this facade, keeps it.
    std::function<void(const std::string& accountKey, const std::string& platform)> OnCompleteLogin;
    // The service of the last completed sign-in ("google", "fb").
    std::string loginMethod;

    ~SocialLogin() override;
    void Awake() override;
    void Start() override;

    void GoogleLogin();
    void FaceBookLogin();
    void OnLoginCompleteGoogle();
    void OnLoginCompleteFB();
    // Signs out of the service of the last sign-in when it is still signed in.
    void Logout();

private:
    void Wire();
};

// The notice shown when a provider has no settings.
std::string SignInNotConfiguredText(const std::string& providerName);
