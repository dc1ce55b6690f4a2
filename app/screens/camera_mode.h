// Camera mode: the character framed without the editing menus, with the
// screenshot, share, GIF, preset and look-at buttons.
#pragma once

#include <string>

#include "app/game_context.h"

class GifScreenShot;
class NotifyPopupPanel;

class GameContext::CameraMode : public OrvikBase::SceneBase<GameContext> {
public:
    explicit CameraMode(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;

    // The picture is in the gallery at `path`: the interface comes back, the
    // picture is shared when asked, and the confirmation is shown.
    void OnCompleteTakeScreenShot(const std::string& path);
    // Encoding began: the progress popup, without buttons, at 0 %.
    void OnStartRecording();
    // The progress popup's text only; it is never opened a second time.
    void OnProgressRecording(float progress);

    bool backupState_HideMenu = false;
    // The preset chosen on entry: leaving gives back the view from before.
    std::int32_t backupState_CameraIndex = -1;
    bool doShare = false;

private:
    void TakeScreenShot(bool share);
    void TakeGif();
    // The GIF's progress popup while it is shown over camera mode, else nullptr.
    NotifyPopupPanel* ProgressPopup() const;
    void CloseProgressPopup();

    bool progressShown_ = false;
};
