/*
 * Blends keyed clips into a pose and writes it to the animator's object and those below it. Update
 * moves each layer's time on, then Evaluate weighs the motions of the layer's state, sums their
 * samples per target and writes the averages. Layers are written in order, so a later one mixes
 * over what the earlier ones left. Channel names are resolved to target indices on first use and
 * cached per clip. Enabled animators are listed in one registry shared by the whole program.
 */
#include "engine/animation/animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/game_object.h"

namespace engine {
namespace {

// A function-local static is built on the first call, so the list exists no matter when the first
// animator registers.
std::vector<Animator*>& Registry() {
    static std::vector<Animator*> animators;
    return animators;
}

}  // namespace

// The name table, bindings and sums are left out on purpose: they refer to objects under the
// original. The copy starts unbound and builds its own on its first evaluation. It is not in the
// registry until OnEnable runs for it.
Animator::Animator(const Animator& other)
    : Component(other),
      clips(other.clips),
      controller_(other.controller_),
      parameters_(other.parameters_),
      layers_(other.layers_) {}

Animator::~Animator() {
    // The registry holds raw pointers, so an entry must not outlive its animator. Erasing one that
    // OnDisable already took out does nothing.
    std::erase(Registry(), this);
}

const std::vector<Animator*>& Animator::ActiveAnimators() {
    return Registry();
}

void Animator::OnEnable() {
    auto& registry = Registry();
    // Enabling twice must not list the animator twice, or a walk over the registry would meet it
    // twice.
    if (std::find(registry.begin(), registry.end(), this) == registry.end()) registry.push_back(this);
}

void Animator::OnDisable() {
    std::erase(Registry(), this);
}

std::unique_ptr<Component> Animator::Clone() const {
    return std::make_unique<Animator>(*this);
}

void Animator::SetController(std::shared_ptr<const RuntimeAnimatorController> controller) {
    controller_ = std::move(controller);
    layers_.assign(controller_ ? controller_->layers().size() : 0, LayerState{});
    if (controller_) {
        for (auto& [name, value] : controller_->asset().parameters)
            if (!parameters_.contains(name)) parameters_[name] = value;
    }
    // Bindings are keyed by clip address. Releasing the old controller may free its clips, and a
    // new clip could then turn up at an old address and pick up the wrong binding. The name table
    // stays, since the objects have not changed.
    bindings_.clear();
}

std::shared_ptr<const RuntimeAnimatorController> Animator::MakeController(
    std::shared_ptr<const AnimatorController> asset) {
    // Binding to clips happens in this call, so `clips` has to be filled before it.
    auto runtime = RuntimeAnimatorController::Create(std::move(asset), clips);
    SetController(runtime);
    return runtime;
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (!controller_) {
        Log::Error(
            fmt::format("Animator on \"{}\": Play(\"{}\") without a controller", gameObject().name(), state));
        return false;
    }
    int foundLayer = 0, foundState = 0;
    if (!controller_->FindState(state, layer, foundLayer, foundState)) {
        Log::Error(fmt::format("Animator on \"{}\": no state \"{}\"", gameObject().name(), state));
        return false;
    }
    auto& target = layers_[std::size_t(foundLayer)];
    target.state = foundState;
    // Stored unclamped: the next Update wraps or clamps it, so 1.25 becomes 0.25 in a looping
    // state and 1.0 in any other. The pose itself does not change until that Update.
    target.normalizedTime = std::isfinite(normalizedTime) ? normalizedTime : 0.0;
    return true;
}

void Animator::SetFloat(std::string_view name, float value) {
    // A NaN parameter would fail each comparison in MotionWeights and leave all the weights at
    // zero, so such a value is dropped and the last one kept.
    if (!std::isfinite(value)) return;
    auto it = parameters_.find(name);
    if (it == parameters_.end()) {
        parameters_.emplace(std::string(name), value);
    } else {
        it->second = value;
    }
}

float Animator::GetFloat(std::string_view name) const {
    auto it = parameters_.find(name);
    return it == parameters_.end() ? 0.0f : it->second;
}

std::string Animator::currentState(int layer) const {
    if (!controller_ || layer < 0 || std::size_t(layer) >= layers_.size()) return "";
    const int state = layers_[std::size_t(layer)].state;
    if (state < 0) return "";
    return controller_->layers()[std::size_t(layer)].states[std::size_t(state)].desc->name;
}

float Animator::normalizedTime(int layer) const {
    if (layer < 0 || std::size_t(layer) >= layers_.size()) return 0.0f;
    return float(layers_[std::size_t(layer)].normalizedTime);
}

// Both go together: bindings hold indices into the name table and mean nothing once it is rebuilt.
// The next evaluation makes both again.
void Animator::Rebind() {
    bound_ = false;
    bindings_.clear();
}

void Animator::BuildNameTable() {
    nameToTarget_.clear();
    targets_.clear();
    // Depth first from this object; a descendant with its own Animator is
    // someone else's skeleton. The first object of a name wins.
    std::vector<GameObject*> stack{&gameObject()};
    while (!stack.empty()) {
        GameObject* object = stack.back();
        stack.pop_back();
        if (object != &gameObject() && object->GetComponent<Animator>()) continue;
        // The index is taken before the insert, and the object is added only if its name was new,
        // so indices and `targets_` stay in step.
        if (nameToTarget_.emplace(object->name(), int(targets_.size())).second) targets_.emplace_back(object);
        const auto& children = object->children();
        // Pushed in reverse so that the first child is popped first. This order decides which of
        // two objects with the same name is kept.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (!(*it)->isDestroyed()) stack.push_back(it->get());
    }
    accum_.assign(targets_.size(), Accum{});
    bound_ = true;
}

const std::vector<int>& Animator::Binding(const AnimationClip& clip) {
    if (!bound_) BuildNameTable();
    auto it = bindings_.find(&clip);
    if (it != bindings_.end()) return it->second;
    // One entry per channel, in channel order; -1 marks a channel whose node is not in this
    // subtree, and Evaluate skips it.
    std::vector<int> binding(clip.channels.size(), -1);
    for (std::size_t i = 0; i < clip.channels.size(); ++i) {
        auto found = nameToTarget_.find(clip.channels[i].target);
        if (found != nameToTarget_.end()) binding[i] = found->second;
    }
    return bindings_.emplace(&clip, std::move(binding)).first->second;
}

void Animator::Update(float deltaTime) {
    if (!controller_) return;
    // A bad or negative step counts as zero, so the pose is still evaluated at the current time.
    if (!std::isfinite(deltaTime) || deltaTime < 0.0f) deltaTime = 0.0f;
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        auto& layer = layers_[l];
        if (layer.state < 0) continue;
        const auto& state = controller_->layers()[l].states[std::size_t(layer.state)];
        // In a state lasting 2 s, a step of 0.5 s adds 0.25. A state of zero length does not
        // advance, which also avoids dividing by zero.
        if (state.duration > 0.0f) layer.normalizedTime += double(deltaTime) / double(state.duration);
        if (state.desc->loop) {
            // Keeps only the fraction: 1.25 becomes 0.25, and exactly 1.0 becomes 0, so a looping
            // state never rests on its end.
            layer.normalizedTime -= std::floor(layer.normalizedTime);
        } else {
            layer.normalizedTime = std::clamp(layer.normalizedTime, 0.0, 1.0);
        }
    }
    Evaluate();
}

std::size_t Animator::MotionWeights(const RuntimeAnimatorController::State& state, float* weights) const {
    // One clip, or the two neighbours of the parameter.
    const auto& motions = state.desc->motions;
    // Callers pass an array of kMaxMotions floats, so motions past that number are ignored rather
    // than written beyond its end.
    const std::size_t count = std::min(motions.size(), kMaxMotions);
    std::fill(weights, weights + count, 0.0f);
    if (count == 0) return 0;
    if (state.desc->blendParameter.empty() || count == 1) {
        weights[0] = 1.0f;
        return count;
    }
    const float p = GetFloat(state.desc->blendParameter);
    if (p <= motions.front().threshold) {
        weights[0] = 1.0f;
    } else if (p >= motions[count - 1].threshold) {
        weights[count - 1] = 1.0f;
    } else {
        // Relies on the motions being sorted by threshold. With thresholds 0 and 1, a parameter of
        // 0.25 gives weights 0.75 and 0.25. Two equal thresholds give t = 0 instead of a division
        // by zero.
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const float a = motions[i].threshold, b = motions[i + 1].threshold;
            if (p >= a && p <= b) {
                const float t = b > a ? (p - a) / (b - a) : 0.0f;
                weights[i] = 1.0f - t;
                weights[i + 1] = t;
                break;
            }
        }
    }
    return count;
}

std::vector<Animator::ClipWeight> Animator::ClipWeights(int layer) const {
    std::vector<ClipWeight> out;
    if (!controller_ || layer < 0 || std::size_t(layer) >= layers_.size() ||
        layers_[std::size_t(layer)].state < 0)
        return out;
    const auto& state =
        controller_->layers()[std::size_t(layer)].states[std::size_t(layers_[std::size_t(layer)].state)];
    float weights[kMaxMotions];
    const std::size_t count = MotionWeights(state, weights);
    // The names are views into the controller's asset, so the result must not be kept longer than
    // the controller. A motion whose clip was not found is still listed, because the name comes
    // from the asset.
    for (std::size_t m = 0; m < count; ++m)
        if (weights[m] > 0.0f) out.push_back({state.desc->motions[m].clip, weights[m]});
    return out;
}

void Animator::Evaluate() {
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        const auto& layer = layers_[l];
        if (layer.state < 0) continue;
        const auto& layerInfo = controller_->layers()[l];
        const auto& state = layerInfo.states[std::size_t(layer.state)];
        float weights[kMaxMotions];
        const std::size_t count = std::min(MotionWeights(state, weights), state.clips.size());

        touched_.clear();
        if (!bound_) BuildNameTable();
        for (std::size_t m = 0; m < count; ++m) {
            const float w = weights[m];
            const AnimationClip* clip = state.clips[m].get();
            if (w <= 0.0f || !clip) continue;
            // Each clip is sampled at the same fraction of its own length, which keeps blended
            // clips in phase: at 0.5, a 1 s clip is read at 0.5 s and a 2 s clip at 1 s.
            const float time = float(layer.normalizedTime) * clip->duration;
            const auto& binding = Binding(*clip);
            for (std::size_t c = 0; c < clip->channels.size(); ++c) {
                const int target = binding[c];
                if (target < 0) continue;
                if (clip->channels[c].path == ChannelPath::BlendShapeWeight) {
                    const int shape = clip->channels[c].blendShape;
                    // A shape is summed per target and index, apart from the transform sums,
                    // because one mesh can have many shapes keyed at once.
                    auto it = std::find_if(shapes_.begin(), shapes_.end(), [&](const ShapeAccum& s) {
                        return s.target == target && s.shape == shape;
                    });
                    if (it == shapes_.end()) it = shapes_.insert(shapes_.end(), ShapeAccum{target, shape});
                    it->value += w * clip->Sample(c, time).x;
                    it->weight += w;
                    continue;
                }
                Accum& a = accum_[std::size_t(target)];
                // Zero weights mean this layer has not reached the target yet. As `w` is above
                // zero here, the first sample makes one of them positive, so a target is listed
                // only once.
                if (a.positionWeight == 0 && a.rotationWeight == 0 && a.scaleWeight == 0)
                    touched_.push_back(target);
                const glm::vec4 v = clip->Sample(c, time);
                switch (clip->channels[c].path) {
                    case ChannelPath::Translation:
                        a.position += w * glm::vec3(v);
                        a.positionWeight += w;
                        break;
                    case ChannelPath::Scale:
                        a.scale += w * glm::vec3(v);
                        a.scaleWeight += w;
                        break;
                    case ChannelPath::Rotation:
                        // Same hemisphere as what is summed so far.
                        a.rotation += (glm::dot(a.rotation, v) < 0.0f ? -w : w) * v;
                        a.rotationWeight += w;
                        break;
                    case ChannelPath::BlendShapeWeight:
                        break;  // summed above
                }
            }
        }

        // The first layer ignores its own weight and replaces the pose, since no layer lies
        // beneath it to mix with.
        const float layerWeight = l == 0 ? 1.0f : std::clamp(layerInfo.weight, 0.0f, 1.0f);
        for (int target : touched_) {
            Accum& a = accum_[std::size_t(target)];
            GameObject* object = targets_[std::size_t(target)].get();
            if (object) {
                Transform& t = object->transform();
                if (a.positionWeight > 0) {
                    // Divided by the weight actually gathered, not by 1: if only one of two
                    // blended clips keys this node, with weight 0.25, its position still applies
                    // in full.
                    glm::vec3 p = a.position / a.positionWeight;
                    t.SetLocalPosition(layerWeight >= 1.0f ? p : glm::mix(t.localPosition(), p, layerWeight));
                }
                // A sum this near zero has no direction to normalise and would give NaN, so the
                // node keeps its rotation. Otherwise normalising does the work that dividing by
                // the weight does for position and scale.
                if (a.rotationWeight > 0 && glm::dot(a.rotation, a.rotation) > 1e-12f) {
                    glm::quat q = glm::normalize(AnimationClip::ToQuat(a.rotation));
                    t.SetLocalRotation(layerWeight >= 1.0f ? q
                                                           : glm::slerp(t.localRotation(), q, layerWeight));
                }
                if (a.scaleWeight > 0) {
                    glm::vec3 s = a.scale / a.scaleWeight;
                    t.SetLocalScale(layerWeight >= 1.0f ? s : glm::mix(t.localScale(), s, layerWeight));
                }
            }
            // Reset even when the object was not found: the next layer and the next evaluation
            // expect zero sums, and the first-touch test above reads them.
            a = Accum{};
        }
        for (const ShapeAccum& s : shapes_) {
            GameObject* object = targets_[std::size_t(s.target)].get();
            auto* renderer = object ? object->GetComponent<SkinnedMeshRenderer>() : nullptr;
            if (!renderer || s.weight <= 0.0f) continue;
            const float value = s.value / s.weight;
            renderer->SetBlendShapeWeight(
                s.shape, layerWeight >= 1.0f
                             ? value
                             : glm::mix(renderer->GetBlendShapeWeight(s.shape), value, layerWeight));
        }
        // Emptied per layer, or the next layer would add its samples to these and write this
        // layer's shapes again with its own weight.
        shapes_.clear();
    }
}

}  // namespace engine
