// GameContext: the application controller. One component on the host object
// of the start scene, alive for the whole run: it owns the state manager and
// one instance of every screen state, routes every button message to the
// current state, changes to the play scene, shows the notice popup, plays
// music and effects, opens the contact mail and quits.
//
// Its operations are spread over files by subsystem:
//   app/game_context.cpp               creation, frame, messages, scenes, popups, sound, mail
//   app/game_context_locale.cpp        locale and font choice
//   app/game_context_account.cpp       account load and the sign-in label
//   app/game_context_storage.cpp       the storage-permission operations (capture/storage_permission.h)
//   app/screens/item_browser.cpp       the item browser
//   app/screens/color_pallete.cpp      the palette colours
//   app/screens/camera_mode.cpp        the capture component and the save-preview hooks
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/framework/state_manager.h"
#include "app/sound_case.h"
#include "app/ui_state.h"
#include "capture/storage_permission.h"
#include "character/save_context.h"
#include "engine/core/color.h"
#include "engine/core/routine.h"
#include "engine/platform/share_sheet.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"

namespace engine {
class AudioSource;
class Scene;
namespace ui {
class Text;
}
}  // namespace engine

class StyleDB;
class SaveData;
class ModelHandler;
class ColorChanger;
class NotifyPopupPanel;
class ObjectPool;
class GifScreenShot;

// What the palette recolours.
enum class ColorChangeTarget : std::int32_t { Hair1 = 0, Hair2 = 1, Eyebrow = 2 };

class GameContext : public engine::Component {
public:
    class Title;
    class Loading;
    class Login;
    class Logout;
    class UserAgree;
    class Play;
    class SystemPopup;
    class CameraMode;
    class SaveMode;
    class ColorPallete;
    class NotifyPopup;

    using Ref = engine::Ref<engine::GameObject>;
    using StateManager = OrvikBase::StateManager<GameContext>;

    GameContext();
    ~GameContext() override;

    // The controller of the run, or nullptr before the start scene exists.
    static GameContext* Instance();

    // ---- engine hooks -----------------------------------------------------------
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& data, engine::SceneReader& reader) override;
    bool Invoke(std::string_view operation, const nlohmann::json& argument) override;

    // ---- messages and states ------------------------------------------------------
    void HandleUIMessage(const std::string& msg);
    void SetState(UIState stateID);
    void SetState(std::int32_t stateID);

    // ---- scenes --------------------------------------------------------------------
    void ChangScene(const std::string& sceneName);
    engine::Routine ChangeSceneNextFrame(std::string sceneName);
    void OnLevelFinishedLoading(engine::Scene& scene, engine::LoadSceneMode mode);
    void AfterLoadPlayScene(const std::string& sceneName);

    // ---- notice popup ----------------------------------------------------------------
    using Action = std::function<void()>;
    void MessagePopup(const std::string& messageText, Action OkCallback, Action NoCallback);
    void MessagePopup(std::int32_t stringSetIndex, Action OkCallback, Action NoCallback);
    void CloseMessagePopup();

    // ---- sound, mail, quit ----------------------------------------------------------------
    void BgmSetting(bool setting);
    void PlayEffect(SoundCase eff);
    void QuitApp();
    void SendMailContact();
    static std::string EscapeURL(const std::string& url);
    void SetUIImageSprite(engine::GameObject* target, const std::string& spriteName);
    void OnApplicationFocus(bool focus);

    // ---- locale (game_context_locale.cpp) ----------------------------------------------------
    void InitLocaleBySystemSetting();
    void UpdateFont(const std::string& fontResourceName);

    // ---- account (game_context_account.cpp) ----------------------------------------------------
    void LoadAccountInfo();
    void SetLoginState();
    static std::int32_t LoginPlatform(const std::string& userEmail, std::string& originEmail);
    void LogOut();
    void OnUserInfoFromServer(const std::string& userID);

    // ---- storage permission (game_context_storage.cpp, calls into storagePermission) -------------
    bool CheckStoragePermission();
    void GetStoragePermission();
    void StorageButtonCallbackFirst(const std::string& button);
    void StorageButtonCallback(const std::string& button);
    void AndroidSetting();

    // ---- play screen (app/screens/play.cpp) -------------------------------------------------------
    void InitSubPanel();
    // Every slot of the look record emptied (written, and shown on her).
    void ResetModelItem();
    // The reset: every slot emptied, then the default items, in the record
    // (written) and, once she exists, on her. Before the room has made her
    // the record alone changes, and she is made in it.
    void ResetLook();
    // Whether the item panel is shown, also while another screen hides it.
    bool IsItemPanelShown() const;
    void ShowPlayUI(bool isShow);
    void ShowPlayUI_WithCameraMode(bool isShow);
    void HideUICamera();
    void ShowUICamera();
    // ---- captures (app/screens/camera_mode.cpp) ------------------------------------------------
    // The capture component beside the controller; nullptr, logged, when the host has none.
    GifScreenShot* Capture();
    // The save preview's start and end hooks: the in-game interface off and the
    // model in screenshot framing (preset 0, set 2), then both back.
    void OnStartSaveScreenShot();
    void OnEndSaveScreenShot();
    void ItemToggle();
    // The look-at switch: the head turns toward the camera, or lets go.
    void LookAtLockButtonClicked();
    // ---- camera presets (app/game_context.cpp) -------------------------------------------------
    // The preset whose index is `dbIndex`, with the user's offsets cleared.
    void SetCameraByDB(std::int32_t dbIndex);
    // The next preset, wrapping, and its number on labelPresetNumber.
    void PresetCameraButtonClicked();
    // (app/screens/camera_mode.cpp) currentCameraIndex and labelPresetNumber say preset
    // `index` is shown; -1: a view that stands on no preset ("-").
    void ShowCameraPresetNumber(std::int32_t index);
    // After a look with its camera was loaded: the preset its view stands on is the chosen one.
    void ShowSavedCameraPreset();

    // ---- item browser (app/screens/item_browser.cpp) -------------------------------------------
    // Puts the saved look on a newly made character; the record is not changed.
    void InitItems();
    void HandleMainCategory(const std::string& itemType);
    void SetSubCategory(const std::vector<std::string>& itemTypes);
    void HandleSubCategory(const std::string& category);
    void MakeItemButton(const std::string& itemType, std::int32_t itemIndex, const std::string& icon_name);
    // The item button's pick by the slot rules (look_rules::Pick); a change
    // is written to "SaveData.dat" and shown on her.
    void ItemButtonClicked(std::int32_t itemIndex, const std::string& itemType);
    // Makes `look` the record when it differs from it (written as the working
    // look) and has the character show it. False when nothing changed or no
    // look is loaded.
    bool ChangeLook(SaveContext look);
    // Moves the selection frame to `target`; pressing the framed button again clears it.
    void SetSelectItemButton(engine::GameObject* target);
    // Shows exactly the item buttons of `category`.
    void SubPanelCategoryChanged(const std::string& category);

    // ---- palette (app/screens/color_pallete.cpp) ------------------------------------------------
    // Applies palette entry `index` (a position in StyleDB::pallets) to currentColorTarget.
    void SetColorByDB(std::int32_t index);
    // The picker's value-changed handler while the palette is open.
    void ColorChanged(engine::Color newColor);
    // The ColorChanger beside the controller, which colours the current character's hair and
    // eyebrows; the character's own when the host has none.
    ColorChanger* PaletteColorChanger() const;

    // ---- fields, in the order of the controller's description ------------------------------------
    std::unique_ptr<StateManager> stateManager;
    StyleDB* itemDB = nullptr;
    Ref targetModel;
    engine::Ref<ModelHandler> modelHandler;
    std::string CurrentStateName;
    std::string iconAtlas = "UI/icon_atlas";
    std::string iconAtlas2 = "UI/icon_atlas2";
    std::string uiAtlas = "UI/ui_atlas";
    std::unique_ptr<engine::ShareSheet> share;
    std::vector<engine::AudioSource*> audioSources;
    SaveData* save = nullptr;
    std::int32_t currentCameraIndex = -1;
    bool bOnLookCamera = false;
    // The storage-permission flow; it keeps isWaitAppSetting while the settings page is open.
    StoragePermission storagePermission{[this] { QuitApp(); }};
    static constexpr const char* STORAGE_PERMISSION = StoragePermission::kPermission;
    Ref titleCanvas, inGameCanvas;
    Ref titlePanel, loginPanel;
    Ref leftLine, rightLine, basePanel;
    Ref bannerArea;
    Ref inGameSubPanel;
    Ref systemPopup;
    Ref savePanel;
    Ref cameraPanel;
    Ref colorPanel, colorPicker;
    Ref toggleButton, toggleButton2;
    Ref notifyPopup;
    Ref BGMOffImage, EffectOffImage;
    Ref AgreementText;
    Ref buttonPallete, buttonReset, buttonSaveLoad, buttonPhotoMode;
    Ref labelSaveLoad;
    Ref labelPresetNumber;
    Ref LookCameraToggleImage;
    Ref SystemButton;
    ColorChangeTarget currentColorTarget = ColorChangeTarget::Hair1;
    Ref subCategoryButtonTemplate, subCategoryPanel;
    std::vector<Ref> subCategoryButtons;
    Ref itemButtonContent, equipItemButtonTemplate;
    ObjectPool* equipItemButtonPool = nullptr;
    std::vector<Ref> itemButtons;
    std::string itemCategoryFilter;
    bool isExitFromMakeUpMode = false;
    Ref prevTarget;

    // True once the controller has asked the app to end.
    bool quitRequested() const { return quitRequested_; }

private:
    bool quitRequested_ = false;
    int sceneLoadedListener_ = 0;
};
