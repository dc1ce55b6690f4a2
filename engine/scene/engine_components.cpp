/*
 * Fills the ComponentRegistry with the engine's own component types, so that scene files can
 * create them by name. Each entry pairs a string with a factory that default-constructs the type,
 * and settings arrive later through the component's Deserialize. Call it before the first scene is
 * read, since a name has no factory until then.
 */
#include "engine/scene/engine_components.h"

#include "engine/animation/look_at.h"
#include "engine/animation/spring_bone_collider.h"
#include "engine/audio/audio_source.h"
#include "engine/render/light.h"
#include "engine/render/mesh_contact_shadow.h"
#include "engine/render/occlusion_focus.h"
#include "engine/scene/camera.h"
#include "engine/scene/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/color_picker.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"

namespace engine {

void RegisterEngineComponents() {
    using namespace engine::ui;
    // The string is the name scene data uses and is not tied to the C++ type: renaming the class
    // leaves existing scenes working, while changing the string breaks them. Only a factory is
    // handed over, so no Camera is built here. T needs a default constructor.
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<AudioSource>("AudioSource");
    ComponentRegistry::Register<RectTransform>("RectTransform");
    ComponentRegistry::Register<Canvas>("Canvas");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<Toggle>("Toggle");
    ComponentRegistry::Register<ToggleGroup>("ToggleGroup");
    ComponentRegistry::Register<LayoutElement>("LayoutElement");
    ComponentRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    ComponentRegistry::Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    ComponentRegistry::Register<GridLayoutGroup>("GridLayoutGroup");
    ComponentRegistry::Register<ContentSizeFitter>("ContentSizeFitter");
    ComponentRegistry::Register<ScrollRect>("ScrollRect");
    ComponentRegistry::Register<ColorPicker>("ColorPicker");
    ComponentRegistry::Register<Light>("Light");
    ComponentRegistry::Register<ContactShadow>("ContactShadow");
    ComponentRegistry::Register<OcclusionFocus>("OcclusionFocus");
    ComponentRegistry::Register<LookAtSolver>("LookAtSolver");
    ComponentRegistry::Register<SpringBoneCollider>("SpringBoneCollider");
    // Unlike the entries above, this static call adds no component name and runs immediately.
    AudioSource::RegisterLoader();
}

}  // namespace engine
