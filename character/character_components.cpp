/*
 * Registers two component classes under the exact names that scene and prefab files must use for
 * them.
 */
#include "character/character_components.h"

#include "character/color_changer.h"
#include "character/model_handler.h"
#include "engine/scene/component_registry.h"

void RegisterCharacterComponents() {
    engine::ComponentRegistry::Register<ModelHandler>("ModelHandler");
    engine::ComponentRegistry::Register<ColorChanger>("ColorChanger");
}
