/*
 * Turns controller JSON into an asset, then binds that asset to loaded clips. Parse checks the
 * structure and answers an Error at the first fault it detects, so a half-read controller is not
 * handed out. Create builds a parallel tree of layers and states that points back into the asset
 * and holds the clips, and FindState turns a state name into indices into that tree. The loader
 * registered at the end connects Parse to the resource system and logs its errors.
 */
#include "engine/animation/animator_controller.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"

namespace engine {

Result<std::shared_ptr<AnimatorController>> AnimatorController::Parse(std::string_view text) {
    // The last argument turns off exceptions for bad syntax; the result is then a discarded value,
    // tested next.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return Error{"animator controller is not a JSON object"};
    auto controller = std::make_shared<AnimatorController>();
    if (auto it = json.find("parameters"); it != json.end()) {
        if (!it->is_object()) return Error{"animator controller: \"parameters\" is not an object"};
        for (auto& [name, value] : it->items()) {
            if (!value.is_number())
                return Error{fmt::format("animator parameter \"{}\" is not a number", name)};
            controller->parameters[name] = value.get<float>();
        }
    }
    auto layers = json.find("layers");
    if (layers == json.end() || !layers->is_array() || layers->empty())
        return Error{"animator controller has no \"layers\" array"};
    for (auto& layerJson : *layers) {
        if (!layerJson.is_object()) return Error{"animator layer is not an object"};
        AnimatorLayerDesc layer;
        layer.name = layerJson.value("name", std::string("Layer"));
        layer.weight = layerJson.value("weight", 1.0f);
        auto states = layerJson.find("states");
        if (states == layerJson.end() || !states->is_array())
            return Error{fmt::format("animator layer \"{}\" has no \"states\" array", layer.name)};
        for (auto& stateJson : *states) {
            if (!stateJson.is_object() || !stateJson.contains("name") || !stateJson["name"].is_string())
                return Error{fmt::format("a state of layer \"{}\" has no name", layer.name)};
            AnimatorStateDesc state;
            state.name = stateJson["name"].get<std::string>();
            state.loop = stateJson.value("loop", true);
            // "clip" wins when a state has both keys. Its blendParameter stays empty, which makes
            // the animator give the one motion full weight, and the threshold of 0 goes unused.
            if (auto clip = stateJson.find("clip"); clip != stateJson.end() && clip->is_string()) {
                state.motions.push_back({clip->get<std::string>(), 0.0f});
            } else if (auto blend = stateJson.find("blend"); blend != stateJson.end() && blend->is_object()) {
                state.blendParameter = blend->value("parameter", std::string());
                auto clips = blend->find("clips");
                if (state.blendParameter.empty() || clips == blend->end() || !clips->is_array() ||
                    clips->empty())
                    return Error{
                        fmt::format("state \"{}\": a blend needs a parameter and clips", state.name)};
                for (auto& motion : *clips) {
                    if (!motion.is_object() || !motion.contains("clip") || !motion["clip"].is_string())
                        return Error{fmt::format("state \"{}\": a blend clip has no name", state.name)};
                    state.motions.push_back(
                        {motion["clip"].get<std::string>(), motion.value("threshold", 0.0f)});
                }
                // Blending looks for the two neighbours of the parameter, which needs ascending
                // thresholds whatever order the file has. Equal thresholds keep their file order.
                std::stable_sort(state.motions.begin(), state.motions.end(),
                                 [](auto& a, auto& b) { return a.threshold < b.threshold; });
                // Parameters were read before the layers, so a declared default is already there
                // and is kept; an undeclared one starts at 0.
                if (!controller->parameters.contains(state.blendParameter))
                    controller->parameters[state.blendParameter] = 0.0f;
            } else {
                return Error{fmt::format("state \"{}\" has neither \"clip\" nor \"blend\"", state.name)};
            }
            layer.states.push_back(std::move(state));
        }
        controller->layers.push_back(std::move(layer));
    }
    return controller;
}

std::shared_ptr<RuntimeAnimatorController> RuntimeAnimatorController::Create(
    std::shared_ptr<const AnimatorController> asset,
    const std::vector<std::shared_ptr<const AnimationClip>>& clips) {
    // A null asset gives a null controller, which SetController accepts as having none.
    if (!asset) return nullptr;
    auto runtime = std::make_shared<RuntimeAnimatorController>();
    runtime->asset_ = asset;
    for (auto& layerDesc : asset->layers) {
        Layer layer;
        layer.name = layerDesc.name;
        layer.weight = layerDesc.weight;
        for (auto& stateDesc : layerDesc.states) {
            State state;
            // A raw pointer into the asset. It holds because asset_ shares ownership of the asset,
            // and as long as the asset's layers and states are not added to or removed after
            // binding.
            state.desc = &stateDesc;
            for (auto& motion : stateDesc.motions) {
                // The first clip of a matching name is taken, and null entries in the list are
                // skipped.
                auto it = std::find_if(clips.begin(), clips.end(),
                                       [&](auto& clip) { return clip && clip->name == motion.clip; });
                if (it == clips.end()) {
                    Log::Error(fmt::format("Animator: state \"{}\" names clip \"{}\", which is not loaded",
                                           stateDesc.name, motion.clip));
                    // The null entry keeps clips in line with desc->motions, so weight m still
                    // belongs to clip m. The animator skips it when sampling.
                    state.clips.push_back(nullptr);
                    continue;
                }
                state.clips.push_back(*it);
                // The longest clip sets the pace of the whole state: with clips of 1.0 s and 1.5
                // s, one pass takes 1.5 s and the shorter clip is stretched to fit.
                state.duration = std::max(state.duration, (*it)->duration);
            }
            layer.states.push_back(std::move(state));
        }
        runtime->layers_.push_back(std::move(layer));
    }
    return runtime;
}

// Searches in layer order and stops at the first match, so a name used on two layers resolves to
// the lower index unless a layer is given. The outputs are written only on success, and a layer
// index past the end finds nothing.
bool RuntimeAnimatorController::FindState(std::string_view name, int layer, int& foundLayer,
                                          int& foundState) const {
    for (int l = 0; l < int(layers_.size()); ++l) {
        if (layer >= 0 && l != layer) continue;
        const auto& states = layers_[std::size_t(l)].states;
        for (int s = 0; s < int(states.size()); ++s) {
            if (states[std::size_t(s)].desc->name == name) {
                foundLayer = l;
                foundState = s;
                return true;
            }
        }
    }
    return false;
}

void RegisterAnimationAssetLoaders() {
    Resources::RegisterLoader<AnimatorController>(
        {".json"}, [](const std::filesystem::path& file) -> std::shared_ptr<Asset> {
            auto text = ReadFileText(file);
            // An unreadable file and a failed parse both answer null, but only the parse error is
            // logged here.
            if (!text) return nullptr;
            auto controller = AnimatorController::Parse(*text);
            if (!controller) {
                Log::Error(
                    fmt::format("Animator controller {} not loaded: {}", file.string(), controller.error()));
                return nullptr;
            }
            return *controller;
        });
}

}  // namespace engine
