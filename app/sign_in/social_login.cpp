/*
 * Runs the sign-ins of both provider components through one process-wide slot that holds the
 * waiting sign-in and its owner. Begin fills the slot, and the outcome returns through the entry's
 * deliver callback, which empties the slot before handing the result to the component. On success
 * the component stores the identity and calls OnLoginComplete, which SocialLogin::Wire has bound,
 * and SocialLogin passes a suffixed account key to OnCompleteLogin. The slot has no lock, so
 * starting, ending and delivering must all happen on the main thread.
 */
#include "app/sign_in/social_login.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/platform.h"
#include "engine/platform/scripted_platform.h"
#include "engine/scene/game_object.h"
#include "server/masked_email.h"

namespace {

// Filled and emptied together with PendingOwner(); changing one without the other would leave a
// sign-in that no component can end.
std::optional<PendingSignIn>& PendingSlot() {
    static std::optional<PendingSignIn> pending;
    return pending;
}

// The component whose sign-in is waiting, so that only it ends that sign-in.
const SignInProvider*& PendingOwner() {
    static const SignInProvider* owner = nullptr;
    return owner;
}

// Does nothing unless `owner` holds the slot, so destroying an idle Google component leaves a
// waiting Facebook sign-in alone. The flow is cancelled before the reset because the slot holds
// the pointer to it.
void EndPending(const SignInProvider* owner) {
    if (PendingOwner() != owner || !PendingSlot()) return;
    if (PendingSlot()->flow) PendingSlot()->flow->Cancel();
    PendingSlot().reset();
    PendingOwner() = nullptr;
}

bool ScriptedRun() {
    return dynamic_cast<engine::ScriptedPlatform*>(&engine::Platform::Current()) != nullptr;
}

}  // namespace

std::string SignInNotConfiguredText(const std::string& providerName) {
    return fmt::format(
        "Sign-in with {} is not set up on this computer, so you stay a guest.\nAdd the {} settings to {} in "
        "the data directory, or give them with --sign-in.",
        providerName, providerName, SignInSettings::FileName);
}

// ---- SignInProvider --------------------------------------------------------------------------

SignInProvider::~SignInProvider() {
    *alive_ = false;
    // Covers a component destroyed without OnDestroy; when OnDestroy has already ended the
    // sign-in, the owner no longer matches and this does nothing.
    EndPending(this);
}

void SignInProvider::OnDestroy() {
    EndPending(this);
}

// The pointer leads into the slot itself, so it is invalid once that sign-in is delivered, ended
// or replaced; fetch it again rather than keep it.
PendingSignIn* SignInProvider::Pending() {
    return PendingSlot() ? &*PendingSlot() : nullptr;
}

bool SignInProvider::SigningIn() const {
    return PendingOwner() == this && PendingSlot();
}

void SignInProvider::Begin(DesktopOAuth::Provider provider, bool configured,
                           const SignInProviderSettings& settings,
                           std::function<void(const SignInResult&)> finished) {
    const char* name = provider == DesktopOAuth::Provider::Google ? "Google" : "Facebook";
    // This check comes before the slot is touched, so pressing an unconfigured provider's button
    // leaves another provider's waiting sign-in running.
    if (!configured && !(ScriptedRun() && scriptPlaysUnconfigured)) {
        engine::Log::Warning(fmt::format("sign-in with {} is not configured; the user stays a guest", name));
        engine::Platform::Current().ShowDialog("Notice", SignInNotConfiguredText(name), {"OK"},
                                               [](const std::string&) {});
        return;
    }
    // A new sign-in replaces one still waiting (the user pressed the button again).
    if (PendingOwner()) EndPending(PendingOwner());
    // A weak pointer, so the callback does not prolong the token's life: it expires with the
    // component's alive_ member, and a late result then never reaches the dead `this`.
    std::weak_ptr<bool> alive = alive_;
    auto deliver = [this, alive, finished = std::move(finished)](const SignInResult& result) {
        if (alive.expired()) return;  // the component is gone
        // The entry holds this very callback: it stays alive until the call ends.
        std::optional<PendingSignIn> ended;
        // The slot is emptied before the outcome is handed on, so the handler may start a new
        // sign-in. The explicit reset is needed because a moved-from optional still counts as
        // filled. After a failed start this component owns no entry, and the slot is left as it
        // is.
        if (PendingOwner() == this) {
            ended = std::move(PendingSlot());
            PendingSlot().reset();
            PendingOwner() = nullptr;
        }
        auto finish = finished;
        finish(result);
    };
    PendingSignIn pending{provider, nullptr, deliver};
    if (configured) {
        // The flow's result counts only while it is still the sign-in waiting.
        auto self = std::make_shared<std::weak_ptr<DesktopOAuth>>();
        // The callback is made before the flow exists, so it gets an empty weak pointer that is
        // filled once Start has returned. A strong pointer would let a flow that stores its
        // callback keep itself alive.
        pending.flow = DesktopOAuth::Start(provider, settings, SignInSettings::Current().timeout,
                                           [deliver, self](const SignInResult& result) {
                                               auto flow = self->lock();
                                               // If the user presses the button twice, the first
                                               // flow's late result finds the second flow in the
                                               // slot and is dropped.
                                               if (!flow || !PendingSlot() || PendingSlot()->flow != flow)
                                                   return;  // replaced or ended meanwhile
                                               deliver(result);
                                           });
        if (!pending.flow) {
            // Nothing has been stored in the slot yet, so SigningIn() stays false after a failed
            // start; the failure still reaches `finished`, through the main-thread queue.
            engine::MainThread::Post([deliver] {
                deliver(
                    {SignInResult::Outcome::Failed, {}, {}, {}, "the sign-in listener cannot open a port"});
            });
            return;
        }
        *self = pending.flow;
    }
    PendingSlot() = std::move(pending);
    PendingOwner() = this;
}

// ---- GoogleLogin -----------------------------------------------------------------------------

void GoogleLogin::OnSignIn() {
    // GoogleConfigured() judges a whole SignInSettings, so the component's own configuration is
    // placed in a temporary one; a change made to `configuration` therefore counts here.
    SignInSettings check;
    check.google = configuration;
    engine::Log::Info("Calling SignIn");
    Begin(DesktopOAuth::Provider::Google, check.GoogleConfigured(), configuration,
          [this](const SignInResult& result) { OnAuthenticationFinished(result); });
}

// A failed or cancelled attempt returns before gmail is written, so an earlier successful sign-in
// stays in force.
void GoogleLogin::OnAuthenticationFinished(const SignInResult& result) {
    switch (result.outcome) {
        case SignInResult::Outcome::Failed:
            engine::Log::Info("Got Unexpected Exception?!?" + result.error);
            return;
        case SignInResult::Outcome::Cancelled:
            engine::Log::Info("Canceled");
            return;
        case SignInResult::Outcome::Succeeded:
            break;
    }
    engine::Log::Info("Welcome: " + MaskedEmail(result.email) + "!");
    // Must be set before OnLoginComplete runs, because SocialLogin's handler builds the account
    // key from it.
    gmail = result.email;
    if (OnLoginComplete)
        OnLoginComplete();
    else
        engine::Log::Info("OnLogin Complete is null");
}

void GoogleLogin::OnSignOut() {
    engine::Log::Info("Calling SignOut");
    EndPending(this);
    gmail.clear();
}

// ---- FacebookManager ---------------------------------------------------------------------------

void FacebookManager::Start() {
    if (!SignInSettings::Current().FacebookConfigured() && !ScriptedRun())
        engine::Log::Info("Failed to Initialize the Facebook SDK");
}

void FacebookManager::Login() {
    // Read at each login, unlike GoogleLogin, which keeps the copy taken when the component was
    // made.
    const SignInSettings& settings = SignInSettings::Current();
    Begin(DesktopOAuth::Provider::Facebook, settings.FacebookConfigured(), settings.facebook,
          [this](const SignInResult& result) { AuthCallback(result); });
}

void FacebookManager::AuthCallback(const SignInResult& result) {
    if (result.outcome == SignInResult::Outcome::Cancelled) {
        engine::Log::Info("User cancelled login");
        return;
    }
    if (result.outcome == SignInResult::Outcome::Failed) {
        engine::Log::Info("Facebook login failed: " + result.error);
        return;
    }
    engine::Log::Info("id " + result.id);
    engine::Log::Info("name " + result.name);
    engine::Log::Info("email " + MaskedEmail(result.email));
    loggedIn_ = true;
    profileName_ = result.name;
    // With no e-mail and the id "123", `email` becomes "123" and SocialLogin's account key
    // "123.fb".
    if (!result.email.empty()) {
        email = result.email;
    } else {
        // A profile without an e-mail still signs in, keyed by its stable id.
        engine::Log::Info("the Facebook profile has no e-mail; its id stands in for it");
        email = result.id;
    }
    if (OnLoginComplete) OnLoginComplete();
}

// `email` keeps its last value, so ask IsLoggedIn() whether someone is signed in.
void FacebookManager::SignOut() {
    EndPending(this);
    loggedIn_ = false;
    profileName_.clear();
}

// ---- SocialLogin ---------------------------------------------------------------------------

SocialLogin* SocialLogin::Instance = nullptr;

SocialLogin::~SocialLogin() {
    // A newer SocialLogin may have taken over Instance; its pointer must survive this one's
    // destruction.
    if (Instance == this) Instance = nullptr;
}

// Safe to repeat: a provider already found is not looked up or bound again, while one added to the
// host later is picked up by the next call.
void SocialLogin::Wire() {
    Instance = this;
    if (!googler) {
        // The `::` is needed because the member function GoogleLogin hides the class name in this
        // scope.
        googler = gameObject().GetComponent<::GoogleLogin>();
        if (googler) googler->OnLoginComplete = [this] { OnLoginCompleteGoogle(); };
    }
    if (!fb) {
        fb = gameObject().GetComponent<FacebookManager>();
        if (fb) fb->OnLoginComplete = [this] { OnLoginCompleteFB(); };
    }
}

void SocialLogin::Awake() {
    Wire();
}
void SocialLogin::Start() {
    Wire();
}

void SocialLogin::GoogleLogin() {
    Wire();
    if (googler)
        googler->OnSignIn();
    else
        engine::Log::Error("SocialLogin: no GoogleLogin on the controller's host");
}

void SocialLogin::FaceBookLogin() {
    Wire();
    if (fb)
        fb->Login();
    else
        engine::Log::Error("SocialLogin: no FacebookManager on the controller's host");
}

void SocialLogin::OnLoginCompleteGoogle() {
    engine::Log::Info("OnLogin Complete With Google " + MaskedEmail(googler->gmail));
    if (OnCompleteLogin) OnCompleteLogin(googler->gmail + ".g", "google");
    loginMethod = "google";
}

void SocialLogin::OnLoginCompleteFB() {
    if (OnCompleteLogin) OnCompleteLogin(fb->email + ".fb", "facebook");
    // The short "fb" is what Logout compares with, while the receiver above is given "facebook".
    loginMethod = "fb";
}

// loginMethod is not cleared, but a repeated call does nothing, since the provider no longer
// reports being signed in.
void SocialLogin::Logout() {
    Wire();
    // Only a provider still signed in is signed out; the account itself is
    // the caller's to clear.
    if (loginMethod == "google" && googler && googler->SignedIn()) googler->OnSignOut();
    if (loginMethod == "fb" && fb && fb->IsLoggedIn()) fb->SignOut();
}
