/*
 * Builds the screen states once in Start, then drives the app by running the current state each
 * frame and handing it every message. A scene change begins as a routine in ChangScene and comes
 * back through the scene-loaded listener, which remakes the character when the room has loaded.
 * The states, the popup and the palette share stateManager and modelHandler. SetState and the
 * MessagePopup calls use stateManager unchecked, so Start must have run before them, while
 * modelHandler may be null and is tested before each use here.
 */
#include "app/game_context.h"

#include <fmt/format.h>

#include <cctype>
#include <nlohmann/json.hpp>

#include "app/app_settings.h"
#include "app/notify_popup_panel.h"
#include "app/screens/camera_mode.h"
#include "app/screens/color_pallete.h"
#include "app/screens/loading.h"
#include "app/screens/login.h"
#include "app/screens/logout.h"
#include "app/screens/notify_popup.h"
#include "app/screens/object_pool.h"
#include "app/screens/play.h"
#include "app/screens/save_mode.h"
#include "app/screens/system_popup.h"
#include "app/screens/title.h"
#include "app/screens/user_agree.h"
#include "app/string_format.h"
#include "capture/gif_screenshot.h"
#include "catalogue/style_db.h"
#include "character/color_changer.h"
#include "character/model_handler.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/resources/gltf_model.h"
#include "engine/resources/resources.h"
#include "engine/scene/prefab.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_reader.h"
#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "persistence/save_data.h"
#include "server/user_server_manager.h"

namespace {
// A plain pointer that owns nothing; the constructor sets it and the destructor clears it.
GameContext* instance = nullptr;
}

GameContext::GameContext() {
    instance = this;
}

GameContext::~GameContext() {
    // If a second controller was constructed before this one went away, the pointer already names
    // the newer one and must stay.
    if (instance == this) instance = nullptr;
}

GameContext* GameContext::Instance() {
    return instance;
}

// ---- creation and the frame -------------------------------------------------------

void GameContext::Start() {
    // The callbacks registered below capture this, so the host object has to outlive the change
    // from the start scene to the play scene.
    engine::World::Get().DontDestroyOnLoad(&gameObject());
    if (auto* server = gameObject().GetComponent<UserServerManager>())
        server->OnUserInfoGet = [this](const std::string& id) { OnUserInfoFromServer(id); };
    // BgmSetting and PlayEffect use SoundCase values as positions in this list, so the order of
    // the audio components on the host must match that enum.
    audioSources = gameObject().GetComponents<engine::AudioSource>();
    stateManager = std::make_unique<StateManager>(this);
    auto& states = stateManager->states;
    // States are looked up by stateID, not by position, so the order of these lines does not
    // matter. The manager owns them.
    states.push_back(std::make_unique<Title>(this));
    states.push_back(std::make_unique<Loading>(this));
    states.push_back(std::make_unique<Login>(this));
    states.push_back(std::make_unique<Logout>(this));
    states.push_back(std::make_unique<UserAgree>(this));
    states.push_back(std::make_unique<Play>(this));
    states.push_back(std::make_unique<SystemPopup>(this));
    states.push_back(std::make_unique<CameraMode>(this));
    states.push_back(std::make_unique<SaveMode>(this));
    states.push_back(std::make_unique<ColorPallete>(this));
    states.push_back(std::make_unique<NotifyPopup>(this));
    // The locale comes first so that the title shows localised texts.
    InitLocaleBySystemSetting();
    stateManager->ChangeState(static_cast<std::int32_t>(UIState::Title));
    // The returned number is kept because OnDestroy needs it to remove the listener; 0 stands for
    // no listener.
    sceneLoadedListener_ = engine::SceneManager::AddSceneLoadedListener(
        [this](engine::Scene& scene, engine::LoadSceneMode mode) { OnLevelFinishedLoading(scene, mode); });
    engine::Time::SetTargetFrameRate(30);
    share = std::make_unique<engine::ShareSheet>();
    equipItemButtonPool = gameObject().AddComponent<ObjectPool>();
    // The pool copies nothing useful until it knows its template, so the origin is set right after
    // the pool is added.
    equipItemButtonPool->SetOriginType(equipItemButtonTemplate.get());
    engine::Platform::Current().SetFocusListener([this](bool focus) { OnApplicationFocus(focus); });
    // The palette's ColorChanger colours whichever character is current.
    if (auto* colors = gameObject().GetComponent<ColorChanger>())
        colors->handlerLookup = [this] { return modelHandler.get(); };
    // A picture the gallery refused is reported in the notice popup.
    if (auto* capture = gameObject().GetComponent<GifScreenShot>())
        capture->noticePopup = [this](const std::string& message) {
            // The empty lambda still counts as a callback, so the panel is told there is an OK
            // choice; the nullptr after it tells the panel there is no second choice.
            MessagePopup(
                message, [] {}, nullptr);
        };
}

void GameContext::Update() {
    // The state runs before the key check, so a back key released in this frame goes to the state
    // that Execute left current.
    if (stateManager) stateManager->Execute();
    // Escape on the desktop is the device's back key.
    if (engine::Input::GetKeyUp(engine::Key::Back) || engine::Input::GetKeyUp(engine::Key::Escape))
        HandleUIMessage("BackButton");
}

// Takes back the hooks from Start that hold this, so that neither a later scene load nor a focus
// change calls into a destroyed controller. The platform may already be gone by now, hence the
// HasCurrent test.
void GameContext::OnDestroy() {
    if (equipItemButtonPool) equipItemButtonPool->Clear();
    if (sceneLoadedListener_) engine::SceneManager::RemoveSceneLoadedListener(sceneLoadedListener_);
    sceneLoadedListener_ = 0;
    if (engine::Platform::HasCurrent()) engine::Platform::Current().SetFocusListener(nullptr);
}

// ---- messages and states ----------------------------------------------------------------

void GameContext::HandleUIMessage(const std::string& msg) {
    // A message that arrives before Start has made the states is dropped.
    if (!stateManager) return;
    if (auto* state = stateManager->GetCurrentState()) state->HandleMessage(msg);
}

void GameContext::SetState(UIState stateID) {
    SetState(static_cast<std::int32_t>(stateID));
}

void GameContext::SetState(std::int32_t stateID) {
    // An id that no state carries leaves the current state as it is, and the id of the current
    // state neither exits nor enters it again. The name is read back afterwards, so it matches the
    // state that is really current.
    stateManager->ChangeState(stateID);
    if (auto* current = stateManager->GetCurrentState()) CurrentStateName = current->stateName;
}

// The result tells whether the operation name is known, not whether the call worked. An argument
// that is not a string reaches the string operations as empty text: HandleMainCategory with 3 is
// called with "".
bool GameContext::Invoke(std::string_view operation, const nlohmann::json& argument) {
    if (operation == "HandleUIMessage") {
        HandleUIMessage(argument.is_string() ? argument.get<std::string>() : std::string());
        return true;
    }
    if (operation == "HandleMainCategory") {
        HandleMainCategory(argument.is_string() ? argument.get<std::string>() : std::string());
        return true;
    }
    if (operation == "SubPanelCategoryChanged") {
        SubPanelCategoryChanged(argument.is_string() ? argument.get<std::string>() : std::string());
        return true;
    }
    if (operation == "SetColorByDB") {
        // Only a JSON integer is taken: 2 is passed on, while 2.0 or "2" is logged and still
        // answered with true, because the operation itself was recognised.
        if (!argument.is_number_integer()) {
            engine::Log::Error(fmt::format("SetColorByDB needs a palette position, got {}", argument.dump()));
            return true;
        }
        SetColorByDB(argument.get<std::int32_t>());
        return true;
    }
    return false;
}

// ---- scenes ------------------------------------------------------------------------------------

void GameContext::ChangScene(const std::string& sceneName) {
    StartRoutine(ChangeSceneNextFrame(sceneName));
}

// The name is taken by value because the routine goes on after its caller has returned; a
// reference could point to a string that no longer exists.
engine::Routine GameContext::ChangeSceneNextFrame(std::string sceneName) {
    co_await engine::EndOfFrame{};
    auto load = engine::SceneManager::LoadSceneAsync(sceneName, engine::Activation::Held);
    // Activation is held, so the new scene waits for AllowActivation below. At progress 0.5 the
    // loop logs and waits one more frame; at 0.9 it ends.
    while (load->progress() <= 0.89f) {
        engine::Log::Debug(fmt::format("{}", load->progress()));
        co_await engine::NextFrame{};
    }
    load->AllowActivation();
}

void GameContext::OnLevelFinishedLoading(engine::Scene& scene, engine::LoadSceneMode mode) {
    engine::Log::Info("Level Loaded");
    engine::Log::Info(scene.name());
    engine::Log::Info(engine::LoadSceneModeName(mode));
    AfterLoadPlayScene(scene.name());
}

void GameContext::AfterLoadPlayScene(const std::string& sceneName) {
    if (sceneName != "RoomScene") return;
    // Both references are emptied first, so each failure below leaves no character instead of one
    // from an earlier visit to the room.
    targetModel = nullptr;
    modelHandler = nullptr;
    // The prefab puts the character's components on the model of the same
    // path; without the model there is no character to make.
    const std::string modelPath = "Character/Girl 01";
    auto prefab = engine::Resources::Load<engine::Prefab>(modelPath);
    if (!engine::Resources::Load<engine::ModelAsset>(modelPath) || !prefab) {
        engine::Log::Error("Resource with path : " + modelPath + "is null");
        engine::Log::Error(
            "The character is missing: the screens open without her, and the look is kept as saved");
    } else {
        targetModel = prefab->Instantiate();
        modelHandler = targetModel ? targetModel->GetComponent<ModelHandler>() : nullptr;
        if (!modelHandler) engine::Log::Error(modelPath + " has no ModelHandler: the look is kept as saved");
    }
    // The handler gets a function that finds the record, not a pointer to it. This is done before
    // InitItems puts the saved look on her.
    if (ModelHandler* handler = modelHandler.get())
        handler->SetLookStore([]() -> LookStore* { return SaveData::Instance(); });
    // This also runs when the character could not be made, so the panels still open.
    InitSubPanel();
    InitItems();
    // The new character is framed for the panel as the user left it.
    if (ModelHandler* handler = modelHandler.get()) handler->SetMenuHide(!IsItemPanelShown());
    // Presets count from 0 but the label counts from 1, so the room opens on preset 0 with "1"
    // shown.
    SetCameraByDB(0);
    currentCameraIndex = 0;
    if (auto* label = labelPresetNumber ? labelPresetNumber->GetComponent<engine::ui::Text>() : nullptr)
        label->SetText(std::to_string(currentCameraIndex + 1));
    // The flag, the character and the toggle image must agree, so all three are switched off
    // together.
    bOnLookCamera = false;
    if (ModelHandler* handler = modelHandler.get()) handler->ToggleLookAtCamera(false);
    if (LookCameraToggleImage) LookCameraToggleImage->SetActive(false);
}

// ---- camera presets -----------------------------------------------------------------------------

void GameContext::SetCameraByDB(std::int32_t dbIndex) {
    if (ModelHandler* handler = modelHandler.get()) handler->SetCameraPreset(dbIndex);
}

void GameContext::PresetCameraButtonClicked() {
    int count = static_cast<int>(StyleDB::CameraSettings().size());
    // With three presets the index goes 0, 1, 2, 0 and the label 1, 2, 3, 1. From -1, a view on no
    // preset, the first press gives 0. The index is passed on as the preset's own index, so the
    // presets need to be numbered from 0 without gaps.
    currentCameraIndex += 1;
    if (currentCameraIndex >= count) currentCameraIndex = 0;
    SetCameraByDB(currentCameraIndex);
    if (auto* label = labelPresetNumber ? labelPresetNumber->GetComponent<engine::ui::Text>() : nullptr)
        label->SetText(std::to_string(currentCameraIndex + 1));
}

// ---- notice popup ------------------------------------------------------------------------------

void GameContext::MessagePopup(const std::string& messageText, Action OkCallback, Action NoCallback) {
    for (auto& state : stateManager->states) {
        if (state->stateID == static_cast<std::int32_t>(UIState::NotifyPopup)) {
            auto* popup = static_cast<NotifyPopup*>(state.get());
            // The callbacks and the panel text are set before the push, so the popup is complete
            // when its Enter runs. If the popup is already current, PushState does nothing, and
            // the new text and callbacks simply replace the old ones.
            popup->OkCallback = OkCallback;
            popup->NoCallback = NoCallback;
        }
    }
    if (auto* panel = notifyPopup ? notifyPopup->GetComponent<NotifyPopupPanel>() : nullptr)
        panel->SetState(messageText, NoCallback != nullptr, OkCallback != nullptr);
    stateManager->PushState(static_cast<std::int32_t>(UIState::NotifyPopup));
}

void GameContext::MessagePopup(std::int32_t stringSetIndex, Action OkCallback, Action NoCallback) {
    MessagePopup(StyleDB::GetStringByIndex(stringSetIndex), std::move(OkCallback), std::move(NoCallback));
}

void GameContext::CloseMessagePopup() {
    // The state underneath becomes current again without a new Enter, since PopState only exits
    // the popup. With nothing stacked, the call has no effect.
    stateManager->PopState();
}

// ---- sound, mail, quit -------------------------------------------------------------------------

void GameContext::BgmSetting(bool setting) {
    if (audioSources.empty()) return;
    auto* bgm = audioSources[static_cast<std::size_t>(SoundCase::BGM)];
    if (setting) {
        // Music that is already playing is left alone, so switching the setting on twice does not
        // restart the track.
        if (!bgm->isPlaying()) bgm->Play();
    } else {
        bgm->Stop();
    }
}

void GameContext::PlayEffect(SoundCase eff) {
    if (!SaveData::Instance() || !SaveData::Instance()->IsEffectPlay()) return;
    // Just these two effects are played; any other value, BGM included, is ignored here.
    if (eff != SoundCase::Select && eff != SoundCase::GetItem) return;
    auto index = static_cast<std::size_t>(eff);
    // A host with fewer audio components than SoundCase values stays silent instead of reading
    // past the list.
    if (index < audioSources.size()) audioSources[index]->Play();
}

void GameContext::QuitApp() {
    // The flag is set before Quit, so code that runs during the call already sees that the end was
    // requested.
    quitRequested_ = true;
    engine::Platform::Current().Quit();
}

void GameContext::SendMailContact() {
    auto& platform = engine::Platform::Current();
    std::string subject = StyleDB::GetStringByIndex(25);
    std::string userID = SaveData::Instance() ? SaveData::Instance()->UserID() : "";
    // The second value is the user id, or "Guest" when there is no save data or the id is empty.
    std::string body = FormatIndexed(StyleDB::GetStringByIndex(26), {"Version : " + platform.AppVersion(),
                                                                     userID.empty() ? "Guest" : userID});
    // Subject and text are escaped separately, before joining. An "&" inside the text becomes
    // "%26" and cannot end the body field early.
    std::string link = std::string("mailto:") + AppSettings::SupportMailAddress +
                       "?subject=" + EscapeURL(subject) + "&body=" + EscapeURL(body);
    platform.OpenURL(link);
}

std::string GameContext::EscapeURL(const std::string& url) {
    // Query-value encoding: a space first becomes "+", and every "+" of the
    // result then becomes "%20"; a plus sign of the text is "%2B" by then.
    std::string encoded;
    // The bytes are read as unsigned because std::isalnum must not get a negative value and the
    // hex form needs 0 to 255. A UTF-8 "é" is two bytes and becomes "%C3%A9"; a line feed becomes
    // "%0A".
    for (unsigned char c : url) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += fmt::format("%{:02X}", c);
        }
    }
    // Traced through both passes, "a b+c" is first "a+b%2Bc" and then "a%20b%2Bc", so the space
    // and the real plus stay distinct.
    std::string result;
    for (char c : encoded) {
        if (c == '+')
            result += "%20";
        else
            result += c;
    }
    return result;
}

void GameContext::SetUIImageSprite(engine::GameObject* target, const std::string& spriteName) {
    if (!target) return;
    if (auto* image = target->GetComponent<engine::ui::Image>()) image->SetSprite(uiAtlas, spriteName);
}

// ---- scene settings ------------------------------------------------------------------------------

void GameContext::Deserialize(const nlohmann::json& data, engine::SceneReader& reader) {
    // Pairs each scene key with the address of the field it fills. A new reference field needs a
    // row here, or the scene file cannot set it.
    const std::pair<const char*, Ref*> references[] = {
        {"targetModel", &targetModel},
        {"titleCanvas", &titleCanvas},
        {"inGameCanvas", &inGameCanvas},
        {"titlePanel", &titlePanel},
        {"loginPanel", &loginPanel},
        {"leftLine", &leftLine},
        {"rightLine", &rightLine},
        {"basePanel", &basePanel},
        {"bannerArea", &bannerArea},
        {"inGameSubPanel", &inGameSubPanel},
        {"systemPopup", &systemPopup},
        {"savePanel", &savePanel},
        {"cameraPanel", &cameraPanel},
        {"colorPanel", &colorPanel},
        {"colorPicker", &colorPicker},
        {"toggleButton", &toggleButton},
        {"toggleButton2", &toggleButton2},
        {"notifyPopup", &notifyPopup},
        {"BGMOffImage", &BGMOffImage},
        {"EffectOffImage", &EffectOffImage},
        {"AgreementText", &AgreementText},
        {"buttonPallete", &buttonPallete},
        {"buttonReset", &buttonReset},
        {"buttonSaveLoad", &buttonSaveLoad},
        {"buttonPhotoMode", &buttonPhotoMode},
        {"labelSaveLoad", &labelSaveLoad},
        {"labelPresetNumber", &labelPresetNumber},
        {"LookCameraToggleImage", &LookCameraToggleImage},
        {"SystemButton", &SystemButton},
        {"subCategoryButtonTemplate", &subCategoryButtonTemplate},
        {"subCategoryPanel", &subCategoryPanel},
        {"itemButtonContent", &itemButtonContent},
        {"equipItemButtonTemplate", &equipItemButtonTemplate},
    };
    // A key missing from the scene data is still passed to Bind, as a JSON null. The value calls
    // need data to be a JSON object and throw on other types.
    for (auto& [name, field] : references) reader.Bind(*field, data.value(name, nlohmann::json()));
    // Without the key, each atlas path keeps the default it was declared with.
    iconAtlas = data.value("iconAtlas", iconAtlas);
    iconAtlas2 = data.value("iconAtlas2", iconAtlas2);
    uiAtlas = data.value("uiAtlas", uiAtlas);
}
