// ModelHandler: pose animation (every attached part with its own skeleton
// copy plays the body's state in step), the face's blend shapes, the head
// and neck, and the palette colours of hair and eyebrows.
#include <fmt/format.h>

#include "catalogue/style_db.h"
#include "character/color_changer.h"
#include "character/model_handler.h"
#include "engine/animation/animator.h"
#include "engine/animation/spring_bone.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

using engine::GameObject;

namespace {

engine::Animator* AnimatorOf(GameObject* target) {
    return target ? target->GetComponent<engine::Animator>() : nullptr;
}

engine::SkinnedMeshRenderer* SkinnedMeshOf(GameObject* target) {
    return target ? target->GetComponentInChildren<engine::SkinnedMeshRenderer>(engine::IncludeInactive::Yes)
                  : nullptr;
}

const PaletteDB* FindPalette(int32_t index) {
    const auto* pallets = StyleDB::Pallets();
    if (!pallets) return nullptr;
    for (const auto& row : *pallets)
        if (row.index == index) return &row;
    return nullptr;
}

}  // namespace

// ---- pose animation ----------------------------------------------------------------

void ModelHandler::PlaceBodyHeight() {
    if (!baseBody) return;
    glm::vec3 position = baseBody->transform().localPosition();
    position.y = ModelOffsetY_Animation + (isSittingMotion ? ModelOffsetY_CameraMode : 0.0f);
    baseBody->transform().SetLocalPosition(position);
    PlaceSeat();
}

void ModelHandler::PlaceSeat() {
    GameObject* room = GetCurrentItem(EquipPosition::Background);
    GameObject* seat = room ? room->FindDeep("Seat") : nullptr;
    if (!seat) {
        if (isChairMotion && room)
            engine::Log::Error(fmt::format("background {} has no Seat; she sits on air", room->name()));
        return;
    }
    GameObject* left = baseBody ? baseBody->FindDeep("UpperLeg.L") : nullptr;
    GameObject* right = baseBody ? baseBody->FindDeep("UpperLeg.R") : nullptr;
    const bool seated = isChairMotion && left && right;
    seat->SetActive(seated);
    if (!seated) return;
    // The pose just chosen stands on the bones before the frame's animation step does.
    if (auto* animator = AnimatorOf(baseBody.get()); animator && animator->runtimeAnimatorController())
        animator->Update(0.0f);
    const glm::vec3 hips = 0.5f * (left->transform().position() + right->transform().position());
    seat->transform().SetPosition(hips + glm::vec3(0.0f, -kSeatBelowHipJoints, kSeatForward));
}

void ModelHandler::SetAnimation(const std::string& stateName) {
    engine::Log::Debug("SetAnimation : " + stateName);
    currentAnimName = stateName;
    // The first layer that has the state plays it, from its start.
    if (auto* animator = AnimatorOf(baseBody.get()); animator && animator->runtimeAnimatorController())
        animator->Play(stateName, -1, 0.0f);
    SyncAnimationAll();
    PlaceSeat();
    // A new pose is a jump, not a motion: chains left where the last pose
    // had them would swing through her (a skirt's hem into the thighs when
    // she sits); they start again from rest on the new pose.
    for (auto& item : currentItem)
        if (GameObject* object = item.get())
            for (auto* springs : object->GetComponentsInChildren<engine::SpringBoneManager>())
                springs->ResetToRest();
}

void ModelHandler::SetAnimatorTime(GameObject* target, float /*time*/) {
    // NOTE: the time is not used: every part restarts at 0 together, which
    // keeps them in step whatever the body had played so far.
    auto* animator = AnimatorOf(target);
    // Without a controller (the body's was missing, and logged) there is nothing to play.
    if (!animator || !animator->runtimeAnimatorController()) return;
    animator->Play(currentAnimName, 0, 0.0f);
    animator->SetFloat("Blend", shoesAngle);
    animator->Update(0.0f);
    ApplyPoseShapes(target);
}

void ModelHandler::ApplyPoseShapes(GameObject* target) {
    auto* animator = AnimatorOf(target);
    if (!animator || !animator->runtimeAnimatorController()) return;
    const auto& layers = animator->runtimeAnimatorController()->layers();
    if (layers.empty()) return;
    const std::string state = animator->currentState(0);
    const auto clips = animator->ClipWeights(0);
    for (auto* renderer :
         target->GetComponentsInChildren<engine::SkinnedMeshRenderer>(engine::IncludeInactive::Yes)) {
        if (!renderer->mesh || renderer->blendShapeCount() == 0) continue;
        const engine::Mesh& mesh = *renderer->mesh;
        // The playing clips' shapes on (a clip without a shape of its own
        // takes its state's), every other pose shape off.
        std::vector<float> weights(std::size_t(renderer->blendShapeCount()), -1.0f);
        auto pose = [&](const std::string& name) {
            if (const int index = mesh.GetBlendShapeIndex(name); index >= 0)
                weights[std::size_t(index)] = 0.0f;
        };
        for (const auto& layerState : layers[0].states) {
            pose(layerState.desc->name);
            for (const auto& motion : layerState.desc->motions) pose(motion.clip);
        }
        for (const auto& [clip, weight] : clips) {
            int index = mesh.GetBlendShapeIndex(std::string(clip));
            if (index < 0) index = mesh.GetBlendShapeIndex(state);
            if (index >= 0) weights[std::size_t(index)] += 100.0f * weight;
        }
        for (std::size_t i = 0; i < weights.size(); ++i)
            if (weights[i] >= 0.0f) renderer->SetBlendShapeWeight(int(i), weights[i]);
    }
}

void ModelHandler::SyncAnimationAll() {
    for (auto& item : currentItem)
        if (GameObject* object = item.get()) SetAnimatorTime(object, 0.0f);
}

void ModelHandler::SyncAnimationTime(GameObject* target) {
    if (!target) return;
    target->transform().SetLocalPosition(glm::vec3(0.0f));
    target->transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (auto* animator = AnimatorOf(target)) animator->SetController(bodyController());
    SetAnimatorTime(baseBody.get(), 0.0f);
    SyncAnimationAll();
}

void ModelHandler::SyncShoesAngleAll() {
    if (auto* animator = AnimatorOf(baseBody.get())) animator->SetFloat("Blend", shoesAngle);
    for (auto& item : currentItem) {
        if (auto* animator = AnimatorOf(item.get())) animator->SetFloat("Blend", shoesAngle);
        ApplyPoseShapes(item.get());
    }
}

// ---- face --------------------------------------------------------------------------

void ModelHandler::SetBlendShapeWeight(GameObject* target, int index, float value) {
    auto* mesh = SkinnedMeshOf(target);
    if (!mesh) return;
    for (int i = 0; i < mesh->blendShapeCount(); ++i) mesh->SetBlendShapeWeight(i, 0.0f);
    if (index != -1) mesh->SetBlendShapeWeight(index, value);
}

void ModelHandler::SetDefaultExpression(GameObject* target) {
    SetBlendShapeWeight(target, -1, 0.0f);
}

void ModelHandler::SetFacialExpressionValue(const ExpressionDB& expression) {
    SetBlendShapeWeight(eye.get(), expression.eye, static_cast<float>(expression.eye_value));
    SetBlendShapeWeight(eyeBrow.get(), expression.eyebrow, static_cast<float>(expression.eyebrow_value));
    SetBlendShapeWeight(eyeLid.get(), expression.eyelashes, static_cast<float>(expression.eyelashes_value));
    SetBlendShapeWeight(baseHead.get(), expression.mouth, static_cast<float>(expression.mouth_value));
}

// ---- head and neck -------------------------------------------------------------------

void ModelHandler::FindNeck(GameObject* parent) {
    if (!parent) return;
    for (const auto& child : parent->children()) {
        if (child->isDestroyed()) continue;
        if (child->name() == "Head") {
            myNeckObject = child.get();
            return;  // this level's walk ends: neither its subtree nor later siblings
        }
        FindNeck(child.get());
    }
}

void ModelHandler::CheckMyNeck(GameObject* target) {
    myNeckObject = nullptr;
    FindNeck(target);
}

void ModelHandler::SetHeadScale(float scale) {
    headScale = scale;
    const glm::vec3 uniform(scale);
    if (myNeckObject) myNeckObject->transform().SetLocalScale(uniform);
    if (hairTarget && hairTarget->parent()) hairTarget->parent()->transform().SetLocalScale(uniform);
}

// ---- palette colours -------------------------------------------------------------------

void ModelHandler::SetHairShader(const std::string& name, engine::Color color) {
    if (auto* material = ColorChanger::MainMaterial(currentHair())) material->SetColor(name, ToVec4(color));
}

void ModelHandler::SetEyebrowColor(engine::Color color) {
    if (auto* material = ColorChanger::MainMaterial(eyeBrow.get()))
        material->SetColor("_Color", ToVec4(color));
}

void ModelHandler::ApplyHairPalette() {
    LookStore* look = Look();
    const int32_t index = look ? look->HairPaletteIndex() : 0;
    const PaletteDB* palette = FindPalette(index);
    if (!palette) {
        // The hair keeps the colours it was made with.
        engine::Log::Error(fmt::format("hair palette {} is not in the catalogue", index));
        return;
    }
    ColorChanger::ApplyHairPalette(
        *palette, [this](const std::string& name, engine::Color color) { SetHairShader(name, color); });
}

void ModelHandler::ApplyBrowPalette() {
    LookStore* look = Look();
    const int32_t index = look ? look->BrowPaletteIndex() : 0;
    const PaletteDB* palette = FindPalette(index);
    if (!palette) {
        engine::Log::Error(fmt::format("eyebrow palette {} is not in the catalogue", index));
        return;
    }
    ColorChanger::ApplyBrowPalette(*palette, [this](engine::Color color) { SetEyebrowColor(color); });
}
