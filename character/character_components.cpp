#include "character/character_components.h"

#include <nlohmann/json.hpp>

#include "character/color_changer.h"
#include "character/model_handler.h"
#include "engine/animation/look_at.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_reader.h"

namespace {

// FIXME: the engine's LookAtSolver reads no scene settings yet; this reads
// its head bone and limits until it does, and then goes.
class SceneLookAtSolver : public engine::LookAtSolver {
public:
    void Deserialize(const nlohmann::json& data, engine::SceneReader& reader) override {
        if (auto it = data.find("headBone"); it != data.end()) reader.Bind(headBone, *it);
        yawLimit = data.value("yawLimit", yawLimit);
        pitchLimit = data.value("pitchLimit", pitchLimit);
        easeSeconds = data.value("easeSeconds", easeSeconds);
        if (auto it = data.find("lookEnabled"); it != data.end() && it->is_boolean())
            SetLookEnabled(it->get<bool>());
    }
};

}  // namespace

void RegisterCharacterComponents() {
    engine::ComponentRegistry::Register<ModelHandler>("ModelHandler");
    engine::ComponentRegistry::Register<ColorChanger>("ColorChanger");
    if (!engine::ComponentRegistry::IsRegistered("LookAtSolver"))
        engine::ComponentRegistry::Register<SceneLookAtSolver>("LookAtSolver");
}
