// Animation: clips from glTF posing a skinned strip, zero-time evaluation,
// the "Blend" parameter between a pose and its "@tiptoe" variant, parts that
// share one controller staying in step, clips that key blend-shape weights,
// and controller assets that do not parse.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/engine_fixture.h"
#include "engine/render/mesh_renderer.h"
#include "engine/resources/gltf_model.h"
#include "engine/scene/game_object.h"
#include "support/model_fixtures.h"

namespace {

using namespace engine;
using namespace test_support;

constexpr const char* kController = R"({
  "parameters": {"Blend": 0.0},
  "layers": [{"name": "Base Layer", "states": [
    {"name": "Bend", "loop": false, "clip": "Bend"},
    {"name": "BendLoop", "loop": true, "clip": "Bend"},
    {"name": "Pose", "blend": {"parameter": "Blend", "clips": [
      {"clip": "Pose", "threshold": 0.0}, {"clip": "Pose@tiptoe", "threshold": 1.0}]}}]}]})";

// Turn of a bone from its rest, in degrees.
float Degrees(const glm::quat& q) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(q.w))));
}

// The file's point p as the engine sees it.
glm::vec3 FromFile(glm::vec3 p) {
    return {-p.x, p.y, p.z};
}

class Animation : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto strip = ModelAsset::LoadBytes(StripGlb(), "strip");
        ASSERT_TRUE(strip) << strip.error();
        strip_ = *strip;
        auto controller = AnimatorController::Parse(kController);
        ASSERT_TRUE(controller) << controller.error();
        controller_ = *controller;
    }
    // A strip in the scene with the controller bound to its clips.
    GameObject* Body() {
        GameObject* body = strip_->Instantiate();
        body->GetComponent<Animator>()->MakeController(controller_);
        return body;
    }
    static float Bend(GameObject* part) {
        return Degrees(part->Find("Bone1/Bone2")->transform().localRotation());
    }
    static std::vector<glm::vec3> Baked(GameObject* part) {
        auto* renderer = part->Find("StripMesh")->GetComponent<SkinnedMeshRenderer>();
        renderer->UpdateBoneMatrices();
        std::vector<glm::vec3> positions;
        renderer->BakeMesh(positions);
        return positions;
    }

    std::shared_ptr<ModelAsset> strip_;
    std::shared_ptr<AnimatorController> controller_;
};

TEST_F(Animation, TheSkinnedStripBendsAsItsClipSays) {
    GameObject* body = Body();
    auto* animator = body->GetComponent<Animator>();
    ASSERT_TRUE(animator->Play("Bend", 0, 0.0f));
    animator->Update(0.0f);
    // At rest: the top corners at the file's (-0.1, 2) and (0.1, 2).
    auto rest = Baked(body);
    EXPECT_NEAR(glm::distance(rest[16], FromFile({-0.1f, 2, 0})), 0.0f, 1e-5f);

    // Half a second in, 15 frames at 30 fps: 45 degrees.
    for (int i = 0; i < 15; ++i) AnimationSystem::Step(1.0f / 30.0f);
    EXPECT_NEAR(Bend(body), 45.0f, 0.05f);

    // The end: 90 degrees about the file's +z at the joint (0, 1). The top
    // corners swing to x = -1; the lower half does not move; the middle row,
    // half on each bone, lands between.
    for (int i = 0; i < 15; ++i) AnimationSystem::Step(1.0f / 30.0f);
    const auto bent = Baked(body);
    EXPECT_NEAR(glm::distance(bent[16], FromFile({-1.0f, 0.9f, 0})), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(bent[17], FromFile({-1.0f, 1.1f, 0})), 0.0f, 1e-4f);
    for (int v = 0; v < 8; ++v)
        EXPECT_NEAR(glm::distance(bent[std::size_t(v)], rest[std::size_t(v)]), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(bent[8], FromFile({-0.05f, 0.95f, 0})), 0.0f, 1e-4f);

    // Not looping: it holds the last pose.
    for (int i = 0; i < 30; ++i) AnimationSystem::Step(1.0f / 30.0f);
    EXPECT_NEAR(Bend(body), 90.0f, 0.05f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.0f);
}

TEST_F(Animation, PlayAndAZeroTimeUpdatePoseAtOnce) {
    GameObject* body = Body();
    auto* animator = body->GetComponent<Animator>();
    ASSERT_TRUE(animator->Play("Bend", 0, 0.5f));
    EXPECT_NEAR(Bend(body), 0.0f, 1e-4f);  // nothing moves before an evaluation
    animator->Update(0.0f);
    EXPECT_NEAR(Bend(body), 45.0f, 0.05f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
    EXPECT_TRUE(animator->IsInState("Bend"));

    // A looping state wraps.
    ASSERT_TRUE(animator->Play("BendLoop", -1, 0.0f));
    animator->Update(1.25f);
    EXPECT_NEAR(animator->normalizedTime(), 0.25f, 1e-5f);
    EXPECT_NEAR(Bend(body), 22.5f, 0.05f);
}

TEST_F(Animation, BlendMixesTheFlatFootClipAndItsTiptoeVariant) {
    GameObject* body = Body();
    auto* animator = body->GetComponent<Animator>();
    ASSERT_TRUE(animator->Play("Pose", 0, 0.0f));
    // Rotations mix as a normalised weighted sum: exact at the ends and the
    // middle, within a degree of an even turn between.
    auto mixed = [](float w) { return Degrees(glm::normalize((1 - w) * AboutZ(0) + w * AboutZ(90))); };
    struct Case {
        float blend, degrees;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.25f, mixed(0.25f)}, Case{0.5f, 45.0f}, Case{1.0f, 90.0f},
                          Case{3.0f, 90.0f}, Case{-1.0f, 0.0f}}) {
        SCOPED_TRACE(c.blend);
        animator->SetFloat("Blend", c.blend);
        animator->Update(0.0f);
        EXPECT_NEAR(Bend(body), c.degrees, 0.05f);
    }
    animator->SetFloat("Blend", std::nanf(""));  // ignored
    EXPECT_FLOAT_EQ(animator->GetFloat("Blend"), -1.0f);
}

TEST_F(Animation, PartsSharingTheBodysControllerStayInStepFrameAfterFrame) {
    GameObject* body = Body();
    auto* bodyAnimator = body->GetComponent<Animator>();
    // A garment with its own copy of the skeleton and no clips of its own,
    // under the body like an attached item.
    StripOptions garmentOptions;
    garmentOptions.clips = false;
    auto garmentModel = ModelAsset::LoadBytes(StripGlb(garmentOptions), "garment");
    ASSERT_TRUE(garmentModel) << garmentModel.error();
    GameObject* garment = (*garmentModel)->Instantiate(body);
    auto* garmentAnimator = garment->GetComponent<Animator>();
    ASSERT_TRUE(garmentAnimator);
    garmentAnimator->SetController(bodyAnimator->runtimeAnimatorController());

    for (auto* animator : {bodyAnimator, garmentAnimator}) {
        ASSERT_TRUE(animator->Play("BendLoop", 0, 0.0f));
        animator->SetFloat("Blend", 0.5f);
        animator->Update(0.0f);
    }
    // Frame times that wander around 30 fps.
    const float jitter[] = {1 / 30.0f, 0.041f, 0.025f, 1 / 30.0f, 0.05f, 0.017f, 0.033f};
    for (int frame = 0; frame < 200; ++frame) {
        AnimationSystem::Step(jitter[frame % 7]);
        const glm::quat a = body->Find("Bone1/Bone2")->transform().localRotation();
        const glm::quat b = garment->Find("Bone1/Bone2")->transform().localRotation();
        ASSERT_EQ(a, b) << "frame " << frame;
    }
    EXPECT_GT(Bend(body), 1.0f);
    EXPECT_EQ(bodyAnimator->normalizedTime(), garmentAnimator->normalizedTime());

    // The body's animator leaves the garment's bones to the garment's own.
    garmentAnimator->SetEnabled(false);
    const glm::quat held = garment->Find("Bone1/Bone2")->transform().localRotation();
    for (int frame = 0; frame < 5; ++frame) AnimationSystem::Step(0.1f);
    EXPECT_EQ(garment->Find("Bone1/Bone2")->transform().localRotation(), held);
    EXPECT_NE(body->Find("Bone1/Bone2")->transform().localRotation(), held);
}

TEST_F(Animation, UnknownStatesAndMissingClipsAreLoggedAndPlayNothing) {
    GameObject* body = Body();
    auto* animator = body->GetComponent<Animator>();
    EXPECT_FALSE(animator->Play("Dance", 0, 0.0f));
    EXPECT_EQ(ErrorsWith("no state \"Dance\""), 1);
    EXPECT_EQ(animator->currentState(), "");

    auto other =
        AnimatorController::Parse(R"({"layers": [{"states": [{"name": "Idle", "clip": "Idle_Missing"}]}]})");
    ASSERT_TRUE(other);
    animator->MakeController(*other);
    EXPECT_EQ(ErrorsWith("Idle_Missing"), 1);
    ASSERT_TRUE(animator->Play("Idle"));
    animator->Update(0.1f);  // nothing to sample: the pose stays
    EXPECT_NEAR(Bend(body), 0.0f, 1e-4f);

    GameObject* bare = GameObject::Create("Bare");
    EXPECT_FALSE(bare->AddComponent<Animator>()->Play("Idle"));
    EXPECT_EQ(ErrorsWith("without a controller"), 1);
}

TEST_F(Animation, ControllerAssetsThatDoNotParseAreRefused) {
    const char* bad[] = {
        "",
        "[1, 2]",
        R"({"layers": []})",
        R"({"parameters": {"Blend": "high"}, "layers": [{"states": []}]})",
        R"({"layers": [{"name": "Base"}]})",
        R"({"layers": [{"states": [{"clip": "Idle"}]}]})",
        R"({"layers": [{"states": [{"name": "Idle"}]}]})",
        R"({"layers": [{"states": [{"name": "Walk", "blend": {"clips": [{"clip": "Walk"}]}}]}]})",
        R"({"layers": [{"states": [{"name": "Walk", "blend": {"parameter": "Blend", "clips": [{"threshold": 1}]}}]}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        auto controller = AnimatorController::Parse(text);
        EXPECT_FALSE(controller);
    }
    // A blend adds its parameter when the asset does not list it.
    auto blend = AnimatorController::Parse(
        R"({"layers": [{"states": [{"name": "W", "blend": {"parameter": "Blend", "clips": [{"clip": "A"}]}}]}]})");
    ASSERT_TRUE(blend);
    EXPECT_EQ((*blend)->parameters.count("Blend"), 1u);
}

// The morph quad with clips keying its weights: "Grin" (linear over 1 s:
// Smile 0 -> 1, Wide 0 -> 0.5), "Snap" (step: Wide 1 from 0.5 s), "Ease"
// (cubic spline: Smile 0.25 -> 0.75, tangents that would read as values if
// taken for them) and "Sway" (the quad only moves).
std::shared_ptr<ModelAsset> KeyedQuad() {
    GltfBuilder b;
    b.model = GltfBuilder::Parse(MorphQuadGlb());
    b.Animation("Grin", {{0, "weights", {0.0f, 1.0f}, {}, {}, {0.0f, 0.0f, 1.0f, 0.5f}}});
    b.Animation("Snap", {{0, "weights", {0.0f, 0.5f, 1.0f}, {}, {}, {0, 0, 0, 1, 0, 1}, "STEP"}});
    b.Animation(
        "Ease",
        {{0, "weights", {0.0f, 1.0f}, {}, {}, {9, 9, 0.25f, 0, 9, 9, 9, 9, 0.75f, 0, 9, 9}, "CUBICSPLINE"}});
    b.Animation("Sway", {{0, "translation", {0.0f, 1.0f}, {}, {{0, 0, 0}, {0, 1, 0}}}});
    auto model = ModelAsset::LoadBytes(b.Glb(), "keyed");
    EXPECT_TRUE(model) << model.error();
    return model ? *model : nullptr;
}

TEST_F(Animation, WeightChannelsMoveTheBlendShapesInTheEnginesHundreds) {
    auto model = KeyedQuad();
    ASSERT_TRUE(model);
    auto controller = AnimatorController::Parse(R"({"layers": [{"states": [
        {"name": "Grin", "loop": false, "clip": "Grin"}, {"name": "Snap", "loop": false, "clip": "Snap"},
        {"name": "Ease", "loop": false, "clip": "Ease"}, {"name": "Sway", "loop": false, "clip": "Sway"}]}]})");
    ASSERT_TRUE(controller) << controller.error();
    GameObject* quad = model->Instantiate();
    auto* animator = quad->GetComponent<Animator>();
    ASSERT_TRUE(animator);
    animator->MakeController(*controller);
    auto* renderer = quad->GetComponent<SkinnedMeshRenderer>();
    ASSERT_TRUE(renderer);
    ASSERT_EQ(renderer->blendShapeCount(), 2);

    ASSERT_TRUE(animator->Play("Grin"));
    animator->Update(0.5f);
    EXPECT_NEAR(renderer->GetBlendShapeWeight(0), 50.0f, 1e-3f);
    EXPECT_NEAR(renderer->GetBlendShapeWeight(1), 25.0f, 1e-3f);
    animator->Update(0.5f);
    EXPECT_NEAR(renderer->GetBlendShapeWeight(0), 100.0f, 1e-3f);
    EXPECT_NEAR(renderer->GetBlendShapeWeight(1), 50.0f, 1e-3f);
    // The mesh follows: the top-right corner (the file's (0.5, 0.5)) is up by
    // Smile's 0.5 and out by half of Wide's 0.5.
    std::vector<glm::vec3> baked;
    renderer->BakeMesh(baked);
    EXPECT_LT(glm::distance(baked[2], FromFile({0.75f, 1.0f, 0})), 1e-4f);

    ASSERT_TRUE(animator->Play("Snap"));
    animator->Update(0.4f);
    EXPECT_NEAR(renderer->GetBlendShapeWeight(1), 0.0f, 1e-3f);
    animator->Update(0.2f);
    EXPECT_NEAR(renderer->GetBlendShapeWeight(1), 100.0f, 1e-3f);

    ASSERT_TRUE(animator->Play("Ease"));
    animator->Update(0.0f);
    EXPECT_NEAR(renderer->GetBlendShapeWeight(0), 25.0f, 1e-3f);
    animator->Update(1.0f);
    EXPECT_NEAR(renderer->GetBlendShapeWeight(0), 75.0f, 1e-3f);

    // A clip that keys no weights leaves what was set (an expression) alone.
    renderer->SetBlendShapeWeight(0, 30.0f);
    ASSERT_TRUE(animator->Play("Sway"));
    animator->Update(0.5f);
    EXPECT_NEAR(quad->transform().localPosition().y, 0.5f, 1e-4f);
    EXPECT_NEAR(renderer->GetBlendShapeWeight(0), 30.0f, 1e-3f);
}

TEST_F(Animation, AWeightChannelWithTheWrongCountOrNoShapesIsLeftOutWithAWarning) {
    GltfBuilder b;
    b.model = GltfBuilder::Parse(MorphQuadGlb());
    const int bare = b.Node("Bare");
    // Three values for two keys of two shapes; and a node without a mesh.
    b.Animation("Short", {{0, "weights", {0.0f, 1.0f}, {}, {}, {0.0f, 0.0f, 1.0f}}});
    b.Animation("Empty", {{bare, "weights", {0.0f, 1.0f}, {}, {}, {0.0f, 1.0f}}});
    int warnings = 0;
    const int id = Log::AddListener([&](LogLevel level, std::string_view text) {
        warnings += level == LogLevel::Warning && text.find("weights channel") != std::string_view::npos;
    });
    auto model = ModelAsset::LoadBytes(b.Glb(), "short");
    Log::RemoveListener(id);
    ASSERT_TRUE(model) << model.error();
    EXPECT_EQ(warnings, 2);
    ASSERT_TRUE((*model)->FindClip("Short"));
    EXPECT_TRUE((*model)->FindClip("Short")->channels.empty());
    EXPECT_TRUE((*model)->FindClip("Empty")->channels.empty());
}

}  // namespace
