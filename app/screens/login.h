// The sign-in panel: Google, Facebook and Apple buttons and the notice text.
// The provider's screens run over the title; the completed sign-in arrives
// later through SocialLogin.OnCompleteLogin, which this state sets.
// Sign in with Apple has no client on the desktop: its button shows a
// notice and the user stays as they are.
#pragma once

#include "app/game_context.h"

class GameContext::Login : public OrvikBase::SceneBase<GameContext> {
public:
    explicit Login(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;

    // The end of a sign-in: `emailID` is the account key, `platform` the service's name.
    void OnCompleteLogin(const std::string& emailID, const std::string& platform);
    void RegistNewUser(const std::string& emailID, const std::string& platform);
};
