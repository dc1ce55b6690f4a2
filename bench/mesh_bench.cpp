// The 3D frame of a dressed character: a model of about 30k triangles on 60
// bones, animated (a clip on every bone), skinned (bone matrices for the GPU)
// and submitted by the mesh pass. The model is made in code: six limbs of ten
// bones each under a root, each limb a tube of 100 rings of 25 sides.
#include <benchmark/benchmark.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "drawn_frames.h"
#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/engine.h"
#include "engine/render/mesh_pass.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/window.h"
#include "engine/resources/gltf_model.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"
#include "support/gltf_builder.h"

namespace {

using namespace engine;
using test_support::GltfBuilder;

// These give 6 * 10 = 60 bones, 6 * 101 * 25 = 15150 vertices (a tube of 100 segments has 101
// rings) and 6 * 100 * 25 * 2 = 30000 triangles.
constexpr int kLimbs = 6, kBonesPerLimb = 10, kRings = 100, kSides = 25;
constexpr float kLimbLength = 1.0f, kRadius = 0.05f;

// Builds the skeleton and its clip first, then the tubes bound to it, and returns the whole model
// as binary glTF. The order of the joints list ties the parts together: inverse bind matrices and
// vertex joint ids both follow it.
std::vector<std::uint8_t> CharacterSizedGlb() {
    GltfBuilder b;
    const int root = b.Node("Character");
    const int meshNode = b.Node("Body", root);
    std::vector<int> joints;
    std::vector<glm::mat4> inverseBind;
    std::vector<GltfBuilder::Channel> channels;
    const float step = kLimbLength / kBonesPerLimb;
    for (int limb = 0; limb < kLimbs; ++limb) {
        // Spreads the limbs evenly about the centre: limb 0 stands at x = -0.5 and limb 5 at 0.5.
        // The vertex loop below repeats this formula and must stay in step with it, or the tubes
        // would part from their bones.
        const float x = (float(limb) - 2.5f) * 0.2f;
        int parent = root;
        for (int bone = 0; bone < kBonesPerLimb; ++bone) {
            // Node positions are relative to the parent, so only a limb's first bone carries the x
            // offset; each later one adds just one step of 0.1 upwards.
            const glm::vec3 at = bone == 0 ? glm::vec3(x, 0, 0) : glm::vec3(0, step, 0);
            parent = b.Node("Limb" + std::to_string(limb) + "_" + std::to_string(bone), parent, at);
            joints.push_back(parent);
            // Undoes the bone's rest position in model space, the sum of the offsets above it:
            // bone 3 of a limb rests at (x, 0.3, 0). One matrix is pushed per joint, in the same
            // order.
            inverseBind.push_back(glm::translate(glm::mat4(1.0f), -glm::vec3(x, step * float(bone), 0)));
            // Swing grows from 4 degrees at the first bone to 13 at the last, and adds up along
            // the chain because each bone is the child of the one before.
            const float swing = 4.0f + float(bone);
            // Five keys over two seconds, swinging about z and then about x. The first and last
            // are the same rest pose, so the clip can repeat without a jump.
            channels.push_back(
                {parent,
                 "rotation",
                 {0.0f, 0.5f, 1.0f, 1.5f, 2.0f},
                 {glm::quat(1, 0, 0, 0), glm::angleAxis(glm::radians(swing), glm::vec3(0, 0, 1)),
                  glm::quat(1, 0, 0, 0), glm::angleAxis(glm::radians(-swing), glm::vec3(1, 0, 0)),
                  glm::quat(1, 0, 0, 0)},
                 {}});
        }
    }
    b.Animation("Idle", channels);

    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::u16vec4> jointIds;
    std::vector<glm::vec4> weights;
    std::vector<std::uint32_t> indices;
    for (int limb = 0; limb < kLimbs; ++limb) {
        const float x = (float(limb) - 2.5f) * 0.2f;
        const auto base = std::uint32_t(positions.size());
        for (int r = 0; r <= kRings; ++r) {
            const float y = kLimbLength * float(r) / kRings;
            const float along = y / step;  // in bones
            // Each ring is shared between the bone below it and the next one up. Ring 25 lies at y
            // = 0.25, or 2.5 bones along: bones 2 and 3 at weight 0.5 each. Ring 100 gives along =
            // 10, so both indices are held to bone 9 and t is 1; the weights still add up to 1.
            const int lower = std::min(int(along), kBonesPerLimb - 1);
            const int upper = std::min(lower + 1, kBonesPerLimb - 1);
            const float t = std::clamp(along - float(lower), 0.0f, 1.0f);
            for (int s = 0; s < kSides; ++s) {
                // The angle stops one side short of the full turn, so no ring has a duplicate
                // vertex at the seam; the index loop closes it.
                const float a = 2 * 3.14159265f * float(s) / kSides;
                const glm::vec3 n{std::sin(a), 0, std::cos(a)};
                positions.push_back(glm::vec3(x, y, 0) + kRadius * n);
                normals.push_back(n);
                uvs.push_back({float(s) / kSides, float(r) / kRings});
                // Joint ids are positions in the joints list, not node numbers: limb 2, bone 3 is
                // 23.
                jointIds.push_back(
                    glm::u16vec4(limb * kBonesPerLimb + lower, limb * kBonesPerLimb + upper, 0, 0));
                weights.push_back({1 - t, t, 0, 0});
            }
        }
        for (int r = 0; r < kRings; ++r)
            for (int s = 0; s < kSides; ++s) {
                // Splits each side of a segment into two triangles, counter-clockwise seen from
                // outside. The modulo joins side 24 back to side 0, and adding kSides moves one
                // ring up, which exists because there is one more ring than segments.
                const std::uint32_t a = base + std::uint32_t(r * kSides + s);
                const std::uint32_t b2 = base + std::uint32_t(r * kSides + (s + 1) % kSides);
                indices.insert(indices.end(), {a, b2, b2 + kSides, a, b2 + kSides, a + kSides});
            }
    }
    const int material = b.Material(
        "Mtl_Body", {{"shader", "toon"}, {"_OutlineWidth", 2.0}, {"_Color", {1.0, 0.9, 0.85, 1.0}}});
    const int mesh = b.Mesh("Body", {GltfBuilder::Triangles({{"POSITION", b.Vec3(positions)},
                                                             {"NORMAL", b.Vec3(normals)},
                                                             {"TEXCOORD_0", b.Vec2(uvs)},
                                                             {"JOINTS_0", b.Joints(jointIds)},
                                                             {"WEIGHTS_0", b.Vec4(weights)}},
                                                            b.Indices(indices), material)});
    // The mesh and skin can be attached only now, once their indices exist, and must be set before
    // Glb writes the model out.
    b.model.nodes[std::size_t(meshNode)].mesh = mesh;
    b.model.nodes[std::size_t(meshNode)].skin = b.Skin(joints, inverseBind);
    return b.Glb();
}

// The character in the scene, playing its clip.
struct Character {
    std::shared_ptr<ModelAsset> model;
    GameObject* object = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;

    // On false the error is already recorded in the state, so the caller only has to return. Only
    // a failed model load is reported this way.
    bool Make(benchmark::State& state) {
        auto loaded = ModelAsset::LoadBytes(CharacterSizedGlb(), "character");
        if (!loaded) {
            state.SkipWithError(loaded.error().c_str());
            return false;
        }
        // Holds the asset for as long as the Character lives; object and renderer are plain
        // pointers that this struct never frees.
        model = *loaded;
        object = model->Instantiate();
        renderer = object->GetComponentInChildren<SkinnedMeshRenderer>();
        // The clip name has to match the one given to the animation in CharacterSizedGlb, and the
        // state name the one passed to Play.
        auto controller =
            AnimatorController::Parse(R"({"layers": [{"states": [{"name": "Idle", "clip": "Idle"}]}]})");
        auto* animator = object->GetComponent<Animator>();
        animator->MakeController(*controller);
        animator->Play("Idle");
        state.counters["triangles"] = double(renderer->mesh->indices.size() / 3);
        state.counters["bones"] = double(renderer->bones.size());
        return true;
    }
};

void BM_AnimateAndSkinCharacter(benchmark::State& state) {
    auto engine = Engine::Create({});
    Character character;
    if (!character.Make(state)) return;
    for (auto _ : state) {
        // A fixed step advances the animation equally in each iteration, however fast the machine
        // is; two seconds of clip are 60 steps.
        AnimationSystem::Step(1.0f / 30.0f);  // clip, then the bone matrices
        benchmark::DoNotOptimize(character.renderer->boneMatrices().data());
    }
}
BENCHMARK(BM_AnimateAndSkinCharacter);

// Animate, skin and submit: whole engine frames of a headless 540 x 960
// window in which the room camera sees the character (surface and outline
// through the mesh pass, 4x multisampled where the driver allows). The frame
// is presented and the batch ends when its last frame is drawn, so the
// driver's work counts too (on a machine without a GPU that is Mesa's
// software rasteriser).
void BM_AnimateSkinAndSubmitCharacter(benchmark::State& state) {
    EngineSettings settings;
    settings.window = WindowSettings{540, 960, "bench", true, false};
    auto engine = Engine::Create(std::move(settings));
    if (!engine || !engine->meshPass()) {
        state.SkipWithError("no GL context");
        return;
    }
    Character character;
    if (!character.Make(state)) return;
    GameObject* eye = GameObject::Create("Camera");
    eye->AddComponent<Camera>();
    eye->transform().SetPosition({0, 0.5f, 3.5f});
    eye->transform().LookAt({0, 0.5f, 0});
    TimeDrawnFrames(state, *engine);
    state.counters["drawCalls"] = double(engine->meshPass()->stats().drawCalls());
}
BENCHMARK(BM_AnimateSkinAndSubmitCharacter)->Unit(benchmark::kMillisecond);

}  // namespace
