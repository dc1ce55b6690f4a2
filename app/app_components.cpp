/*
 * Ties component names to C++ types in the engine's component registry, so that objects described
 * by name can be given the matching component. One call covers the controller, catalogue, screen,
 * save, capture and sign-in types listed here, then hands over to the character and camera
 * modules, which register their own.
 */
#include "app/app_components.h"

#include "app/game_context.h"
#include "app/log_out_info.h"
#include "app/notify_popup_panel.h"
#include "app/screens/button_group_image.h"
#include "app/screens/object_pool.h"
#include "app/sign_in/social_login.h"
#include "camera/camera_components.h"
#include "capture/gif_screenshot.h"
#include "catalogue/string_set_helper.h"
#include "catalogue/style_db.h"
#include "character/character_components.h"
#include "engine/scene/component_registry.h"
#include "persistence/save_data.h"
#include "persistence/save_mode_panel.h"
#include "server/user_server_manager.h"

void RegisterAppComponents() {
    using engine::ComponentRegistry;
    // The string is the key and the template argument the type built for it. Both spell the same
    // name here, so renaming a class means keeping the old key or changing the scene files that
    // use it.
    ComponentRegistry::Register<GameContext>("GameContext");
    ComponentRegistry::Register<StyleDB>("StyleDB");
    ComponentRegistry::Register<StringSetHelper>("StringSetHelper");
    ComponentRegistry::Register<NotifyPopupPanel>("NotifyPopupPanel");
    ComponentRegistry::Register<ButtonToggleController>("ButtonToggleController");
    ComponentRegistry::Register<LogOutInfo>("LogOutInfo");
    ComponentRegistry::Register<ObjectPool>("ObjectPool");
    ComponentRegistry::Register<ButtonGroupImage>("ButtonGroupImage");
    ComponentRegistry::Register<SaveModePanel>("SaveModePanel");
    ComponentRegistry::Register<GifScreenShot>("GifScreenShot");
    ComponentRegistry::Register<UserServerManager>("UserServerManager");
    ComponentRegistry::Register<GoogleLogin>("GoogleLogin");
    ComponentRegistry::Register<FacebookManager>("FacebookManager");
    ComponentRegistry::Register<SocialLogin>("SocialLogin");
    RegisterCharacterComponents();
    RegisterCameraComponents();
}
