// The terms-of-use screen of the first run.
#pragma once

#include "app/game_context.h"

class GameContext::UserAgree : public OrvikBase::SceneBase<GameContext> {
public:
    explicit UserAgree(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;

    // Both panels are looked up by name under loginPanel in each Enter, so they hold nothing
    // useful before the first entry.
    Ref termsPanel;
    Ref agreePanel;

private:
    void Answer(bool agreed);
};
