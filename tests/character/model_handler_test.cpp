// Model assembly on the character made from the shipped prefab: where items
// go, what they hide, linked items, pose heights and the pose kept in step on
// every part, the foot angle, the face, defaults, and the open points (an id
// the catalogue lacks, a missing model, a top without "Head", looping links).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <utility>

#include "character/look_rules.h"
#include "character_fixture.h"
#include "engine/animation/animation_system.h"
#include "engine/animation/look_at.h"
#include "engine/animation/spring_bone.h"
#include "engine/animation/spring_bone_collider.h"

namespace character_test {
namespace {

using engine::GameObject;

// Puts items on and off a full character and checks the objects, materials, animators and log
// lines that result. Each test gets a character of its own from SetUp and works through two shared
// pieces of state: look_, the record of what was picked, and handler_, which builds the model. The
// two can differ, as linked items are in the model but not in the record, and the last test
// changes the record first and lets ReconcileLook catch the model up. Objects taken off are
// checked for destruction after a frame has run, through a Ref that turns false once its object is
// gone.
class ModelHandlerTest : public CharacterTest {
protected:
    // A failed ASSERT in the base SetUp leaves that function alone and control comes back here, so
    // without the check MakeCharacter would run on a half-prepared fixture.
    void SetUp() override {
        CharacterTest::SetUp();
        if (HasFatalFailure()) return;
        MakeCharacter();
    }
    // Gives what the handler tracks for the slot at this moment, nullptr when it is empty. The
    // pointer does not own the object: a test that looks at it after it was taken off must hold a
    // Ref instead.
    GameObject* Item(EquipPosition pos) const { return handler_->GetCurrentItem(pos); }
    // The body's own head bone. A top may carry another object named "Head", which is a different
    // one.
    GameObject* BodyHead() const { return Rig("Hips/Spine/Chest/Neck/Head"); }
};

TEST_F(ModelHandlerTest, ThePrefabBindsTheWholeRigAndTheBodyPlaysTheSharedController) {
    ModelHandler& h = *handler_;
    EXPECT_EQ(h.baseBody.get(), character_->Find("Girl 01"));
    // A Ref that was not bound tests false, so this loop catches a prefab path that no longer
    // resolves.
    for (auto* ref : {&h.upperBody, &h.lowerBody, &h.hairTarget, &h.shoeTarget, &h.leftHand, &h.rightHand,
                      &h.baseHead, &h.eye, &h.eyeBrow, &h.eyeLid, &h.basePupil, &h.background_loc})
        EXPECT_TRUE(*ref);
    EXPECT_EQ(h.hairTarget->parent(), BodyHead());
    ASSERT_TRUE(h.lookAtHead);
    ASSERT_TRUE(h.lookAtOuterNeck);
    EXPECT_EQ(h.lookAtHead->headBone.get(), BodyHead());
    // The outer-neck solver starts without a bone; it gets one when a top that has a "Head" is put
    // on.
    EXPECT_FALSE(h.lookAtOuterNeck->headBone);
    ASSERT_EQ(h.CollidersForPhysics.size(), 9u);
    for (auto& collider : h.CollidersForPhysics) EXPECT_TRUE(collider);
    EXPECT_NE(h.bodyController(), nullptr);
    ASSERT_NE(h.baseLowerUnderwear, nullptr);
    EXPECT_NE(h.baseLowerUnderwearNaked, nullptr);
    EXPECT_EQ(h.currentLowerUnderwear, h.baseLowerUnderwear);
    EXPECT_EQ(h.colorChanger()->modelHandler(), &h);
    EXPECT_EQ(h.headScale, 1.0f);
    EXPECT_EQ(h.currentAnimName, "Run_Inplace_femaleStandard01");
    // Binding must log no error at all; the collected lines are printed on failure so that the
    // missing piece can be read from the output.
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0) << testing::PrintToString(log_.Texts());
}

TEST_F(ModelHandlerTest, ItemsGoUnderTheirBonesWithTheirScaleReset) {
    struct Case {
        const char* type;
        int id;
        EquipPosition slot;
        const char* parent;  // rig path, "" for the body root
    };
    // Each case fills a slot of its own, so the items pile up on one character and no case takes
    // off the item of another.
    const Case cases[] = {
        {"hair", 34, EquipPosition::Hair, "Hips/Spine/Chest/Neck/Head/hairTarget"},
        {"shoes", 404, EquipPosition::Shoe, "shoeTarget"},
        {"glasses", 11, EquipPosition::Glasses, "Hips/Spine/Chest/Neck/Head/Face"},
        {"skirts", 158, EquipPosition::MiddleCloth, ""},
        {"socks", 300, EquipPosition::LowerCloth, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        PutOn(c.id, c.type);
        GameObject* item = Item(c.slot);
        ASSERT_NE(item, nullptr);
        // An empty path stands for the body root, as clothes hang on the body itself and not on
        // one of its bones.
        GameObject* parent = *c.parent ? Rig(c.parent) : handler_->baseBody.get();
        EXPECT_EQ(item->parent(), parent);
        EXPECT_EQ(item->transform().localPosition(), glm::vec3(0.0f));
        EXPECT_EQ(item->transform().localScale(), glm::vec3(1.0f));
    }
    PutOn(4, "bg");
    ASSERT_NE(Item(EquipPosition::Background), nullptr);
    // The background does not travel with the character: its parent is looked up in the world, not
    // in the rig.
    EXPECT_EQ(Item(EquipPosition::Background)->parent(), engine::World::Get().Find("BG_Loc"));
}

TEST_F(ModelHandlerTest, TheSailorOnePieceBringsItsCollarAndTakesItAlongWhenRemoved) {
    PutOn(14, "onepiece");
    GameObject* top = Item(EquipPosition::UpperCloth);
    GameObject* collar = Item(EquipPosition::NeckKara);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(collar, nullptr);
    EXPECT_EQ(collar->name(), "NeckKara_Sailor01");
    EXPECT_EQ(collar->parent(), handler_->baseBody.get());
    // The record holds what the user picked, not the linked collar.
    EXPECT_FALSE(look_.IsEquipedPos(EquipPosition::NeckKara));
    EXPECT_FALSE(handler_->upperBody->activeSelf());
    // The top's own "Head" is the neck: the outer-neck solver turns it, and the head scale reaches it.
    GameObject* neck = top->FindDeep("Head");
    ASSERT_NE(neck, nullptr);
    EXPECT_EQ(handler_->myNeckObject.get(), neck);
    EXPECT_EQ(handler_->lookAtOuterNeck->headBone.get(), neck);
    // The scale has to arrive at both heads, the top's and the body's, at the same 0.9; with one
    // of them missed, neck and head would no longer fit each other.
    EXPECT_EQ(neck->transform().localScale(), glm::vec3(0.9f));
    EXPECT_EQ(BodyHead()->transform().localScale(), glm::vec3(0.9f));

    // The Refs are taken while the items are still worn. After TakeOff the slots give nullptr, and
    // the raw pointers dangle once the objects are destroyed.
    engine::Ref<GameObject> topRef(top), collarRef(collar);
    TakeOff(14, "onepiece");
    EXPECT_EQ(Item(EquipPosition::UpperCloth), nullptr);
    EXPECT_EQ(Item(EquipPosition::NeckKara), nullptr);
    EXPECT_TRUE(handler_->upperBody->activeSelf());
    EXPECT_FALSE(handler_->myNeckObject);
    EXPECT_FALSE(handler_->lookAtOuterNeck->headBone);
    // The slots are empty straight away, but the objects are expected to be gone only after a
    // frame.
    RunFrames(1);
    EXPECT_FALSE(topRef);
    EXPECT_FALSE(collarRef);
}

TEST_F(ModelHandlerTest, ATopWithoutAHeadLeavesTheNeckSolverIdleAndScalesTheBodysHead) {
    PutOn(1, "shirts");
    ASSERT_NE(Item(EquipPosition::UpperCloth), nullptr);
    EXPECT_FALSE(handler_->myNeckObject);
    EXPECT_FALSE(handler_->lookAtOuterNeck->headBone);
    EXPECT_EQ(BodyHead()->transform().localScale(), glm::vec3(0.9f));
    EXPECT_FALSE(handler_->upperBody->activeSelf());
    // The idle solver finds no "Head" of its own to turn, even with a target.
    GameObject* target = GameObject::Create("Target");
    // The target stands to the side of the character, not straight ahead, so a solver that did
    // have a bone would have something to turn it towards.
    target->transform().SetLocalPosition({1.0f, 1.4f, 2.0f});
    handler_->lookAtOuterNeck->SetTarget(target);
    handler_->lookAtOuterNeck->SetLookEnabled(true);
    const glm::quat before = BodyHead()->transform().localRotation();
    // Ten steps of a thirtieth make a third of a second, and the body's head must not have moved
    // by the smallest amount: the rotation is compared exactly.
    for (int i = 0; i < 10; ++i) handler_->lookAtOuterNeck->Solve(1.0f / 30.0f);
    EXPECT_FALSE(handler_->lookAtOuterNeck->headBone);
    EXPECT_EQ(BodyHead()->transform().localRotation(), before);
}

TEST_F(ModelHandlerTest, FindNeckTakesTheLastHeadFoundAndDoesNotSearchBelowOne) {
    GameObject* root = GameObject::Create("Top");
    GameObject* first = GameObject::Create("Head", GameObject::Create("A", root));
    GameObject::Create("Head", first);  // below a Head: not searched
    GameObject* last = GameObject::Create("Head", GameObject::Create("B", root));
    // A is created before B, so the search meets A's "Head" first and then replaces it with B's.
    // The order of the children therefore decides which neck is used when a top has more than one.
    handler_->CheckMyNeck(root);
    EXPECT_EQ(handler_->myNeckObject.get(), last);
}

TEST_F(ModelHandlerTest, TheBunnyHoodHidesTheHairAndGivesItBackInStep) {
    struct Case {
        int hat;
        bool hidesHair;
    };
    // Hat 8 hides the hair and hat 1 does not, so the same steps show that hiding follows the
    // hat's row and not the hat slot as such.
    for (const Case c : {Case{8, true}, Case{1, false}}) {
        SCOPED_TRACE(c.hat);
        PutOn(34, "hair");
        GameObject* hair = Item(EquipPosition::Hair);
        ASSERT_NE(hair, nullptr);
        PutOn(c.hat, "hat");
        ASSERT_NE(Item(EquipPosition::Hat), nullptr);
        EXPECT_EQ(hair->activeSelf(), !c.hidesHair);
        EXPECT_EQ(Item(EquipPosition::Hair), hair);  // hidden, not removed
        // Moves the hair off its bone on purpose; otherwise being placed again could not be told
        // from never having moved.
        hair->transform().SetLocalPosition({0.0f, 0.3f, 0.0f});
        TakeOff(c.hat, "hat");
        EXPECT_TRUE(hair->activeSelf());
        // Given back by the hat, the hair is placed on its bone again.
        if (c.hidesHair) {
            EXPECT_EQ(hair->transform().localPosition(), glm::vec3(0.0f));
        }
        // Clears the slot and lets the old hair go, so that the second hat starts from a freshly
        // attached one.
        TakeOff(34, "hair");
        RunFrames(1);
    }
}

TEST_F(ModelHandlerTest, HairAndHatsTurnTheWindOffAndMeetTheBodysColliders) {
    PutOn(34, "hair");
    auto* springs = Item(EquipPosition::Hair)->GetComponent<engine::SpringBoneManager>();
    ASSERT_NE(springs, nullptr);
    EXPECT_FALSE(springs->windEnabled());
    const auto& global = engine::SpringBoneManager::GlobalColliders();
    // The spring bones find the body through the global collider list, so each of the body's
    // colliders has to be in it, or hair would pass through that part.
    for (auto& collider : handler_->CollidersForPhysics)
        EXPECT_NE(std::find(global.begin(), global.end(), collider.get()), global.end());
    // Stepping the hair with the body's colliders stays finite.
    for (int i = 0; i < 30; ++i) engine::AnimationSystem::Step(1.0f / 30.0f);
    // After one second of steps, a NaN or infinity anywhere up the tail's chain would have reached
    // the position of its end.
    const glm::vec3 tail = Item(EquipPosition::Hair)->FindDeep("TailEnd")->transform().position();
    EXPECT_TRUE(std::isfinite(tail.x) && std::isfinite(tail.y) && std::isfinite(tail.z));
}

TEST_F(ModelHandlerTest, ASwingingSkirtGetsTheSameSetUpAndItsOwnCollidersWhileWorn) {
    PutOn(156, "skirts");
    GameObject* skirt = Item(EquipPosition::MiddleCloth);
    ASSERT_NE(skirt, nullptr);
    auto* springs = skirt->GetComponent<engine::SpringBoneManager>();
    ASSERT_NE(springs, nullptr);
    EXPECT_FALSE(springs->windEnabled());
    auto* own = skirt->FindDeep("Collider_Own")->GetComponent<engine::SpringBoneCollider>();
    ASSERT_NE(own, nullptr);
    // Reads the global list anew on each call, because putting the skirt on and taking it off
    // changes it between the checks.
    auto registered = [](const engine::SpringBoneCollider* c) {
        const auto& global = engine::SpringBoneManager::GlobalColliders();
        return std::find(global.begin(), global.end(), c) != global.end();
    };
    EXPECT_TRUE(registered(own));
    for (auto& collider : handler_->CollidersForPhysics) EXPECT_TRUE(registered(collider.get()));
    for (int i = 0; i < 30; ++i) engine::AnimationSystem::Step(1.0f / 30.0f);
    const glm::vec3 tail = skirt->FindDeep("TailEnd")->transform().position();
    EXPECT_TRUE(std::isfinite(tail.x) && std::isfinite(tail.y) && std::isfinite(tail.z));
    TakeOff(156, "skirts");
    RunFrames(1);
    const auto& global = engine::SpringBoneManager::GlobalColliders();
    // The equal count, together with the loop below, means that the list is back to the body's
    // colliders: the skirt's own has left and none of the body's went with it.
    EXPECT_EQ(global.size(), handler_->CollidersForPhysics.size());
    for (auto& collider : handler_->CollidersForPhysics) EXPECT_TRUE(registered(collider.get()));
}

TEST_F(ModelHandlerTest, SeatedPosesRiseByTheirOffsetAndThePresetsModelHeight) {
    handler_->ModelOffsetY_CameraMode = 0.3f;
    struct Case {
        int id;
        float height;
        bool seated;
    };
    // The preset's 0.3 is added to seated poses alone: pose 5 rises to 0.5 + 0.3 = 0.8 and pose 6
    // to 0.2 + 0.3 = 0.5, while standing poses stay at 0. Going from 5 to 6 shows that the heights
    // do not add up, and ending on pose 1 shows that the body comes down again.
    const Case cases[] = {{0, 0.0f, false}, {5, 0.5f + 0.3f, true}, {6, 0.2f + 0.3f, true}, {1, 0.0f, false}};
    // x and z are set away from 0 so that a pose writing more than the height would be noticed.
    handler_->baseBody->transform().SetLocalPosition({0.25f, 0.0f, -0.5f});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        PutOn(c.id, "animation");
        const ItemDB* row = StyleDB::GetItemDB(c.id, "animation");
        EXPECT_EQ(handler_->isSittingMotion, c.seated);
        EXPECT_NEAR(handler_->baseBody->transform().localPosition().y, c.height, 1e-6f);
        EXPECT_EQ(handler_->baseBody->transform().localPosition().x, 0.25f);
        EXPECT_EQ(handler_->baseBody->transform().localPosition().z, -0.5f);
        EXPECT_EQ(handler_->currentAnimName, row->prefab_name);
        // The row's prefab_name is also the name of the animator state, so a pose needs a state of
        // exactly that name in the shared controller.
        EXPECT_EQ(AnimatorOf(handler_->baseBody.get())->currentState(0), row->prefab_name);
    }
}

TEST_F(ModelHandlerTest, EveryPartPlaysTheBodysPoseFromTheStartAndStaysInStep) {
    PutOn(0, "animation");
    PutOn(14, "onepiece");
    PutOn(300, "socks");
    engine::GameObject* body = handler_->baseBody.get();
    // Twelve steps, 0.4 seconds, take the spine well away from its start angle. Parts still at the
    // start, or running from another time, would then differ from the body.
    for (int i = 0; i < 12; ++i) engine::AnimationSystem::Step(1.0f / 30.0f);
    const float advanced = SpineDegrees(body);
    EXPECT_GT(advanced, kPoseStartDegrees + 5.0f);
    EXPECT_NEAR(SpineDegrees(Item(EquipPosition::UpperCloth)), advanced, 1e-3f);

    // A part put on later restarts every part, the body too, at time 0.
    PutOn(404, "shoes");
    // Shoes 404 set Blend to 0.5, so at time 0 the spine lies halfway between the start angles of
    // the flat and the tip-toe clip: the flat start plus half their difference.
    const float heel = 0.5f * (kTiptoeStartDegrees - kPoseStartDegrees);
    for (GameObject* part : {body, Item(EquipPosition::UpperCloth), Item(EquipPosition::LowerCloth),
                             Item(EquipPosition::Shoe)}) {
        SCOPED_TRACE(part->name());
        ASSERT_NE(AnimatorOf(part), nullptr);
        EXPECT_EQ(AnimatorOf(part)->runtimeAnimatorController(), handler_->bodyController());
        EXPECT_EQ(AnimatorOf(part)->currentState(0), "Idle_Standard01");
        EXPECT_NEAR(SpineDegrees(part), kPoseStartDegrees + heel, 1e-3f);
    }
    // Running on after the restart shows that the parts keep step and did not merely begin at the
    // same angle.
    for (int i = 0; i < 7; ++i) engine::AnimationSystem::Step(1.0f / 30.0f);
    const float later = SpineDegrees(body);
    EXPECT_GT(later, kPoseStartDegrees + heel + 1.0f);
    for (GameObject* part :
         {Item(EquipPosition::UpperCloth), Item(EquipPosition::LowerCloth), Item(EquipPosition::Shoe)})
        EXPECT_NEAR(SpineDegrees(part), later, 1e-3f) << part->name();
}

TEST_F(ModelHandlerTest, BlendIsTheShoesFootAngleOnTheBodyAndEveryPart) {
    PutOn(0, "animation");
    PutOn(3, "shirts");
    PutOn(158, "skirts");
    // Gathers Blend from the body first and then from each worn item that has an animator; empty
    // slots and items without one add nothing.
    auto blends = [&] {
        std::vector<float> values = {AnimatorOf(handler_->baseBody.get())->GetFloat("Blend")};
        for (auto& item : handler_->currentItem)
            if (auto* animator = AnimatorOf(item.get())) values.push_back(animator->GetFloat("Blend"));
        return values;
    };
    struct Step {
        const char* what;
        int shoes;  // put on, or -1 to take the worn ones off
        float blend;
    };
    int worn = -1;
    // The loafers go on after a barefoot step, so 0.2 has to come from their own row and cannot be
    // a remainder of the heels' 0.5.
    for (const Step step :
         {Step{"heels", 404, 0.5f}, Step{"barefoot", -1, 0.0f}, Step{"loafers", 401, 0.2f}}) {
        SCOPED_TRACE(step.what);
        if (step.shoes >= 0) {
            PutOn(step.shoes, "shoes");
            worn = step.shoes;
        } else {
            TakeOff(worn, "shoes");
        }
        EXPECT_FLOAT_EQ(handler_->shoesAngle, step.blend);
        const auto values = blends();
        // Body, shirt and skirt give three values and worn shoes a fourth. Without this floor the
        // loop below would pass on too short a list.
        EXPECT_GE(values.size(), step.shoes >= 0 ? 4u : 3u);
        for (float value : values) EXPECT_FLOAT_EQ(value, step.blend);
    }
}

TEST_F(ModelHandlerTest, PoseShapesFollowTheClipsThePoseBlends) {
    PutOn(5, "onepiece");
    auto* renderer = Item(EquipPosition::UpperCloth)->GetComponentInChildren<engine::SkinnedMeshRenderer>();
    ASSERT_TRUE(renderer && renderer->blendShapeCount() == 4);
    // Shape 3 belongs to no pose, so its 40 is expected in each row below; a pose change that
    // cleared the whole mesh would show here.
    renderer->SetBlendShapeWeight(3, 40.0f);  // not a pose's: left alone
    struct Step {
        const char* what;
        int pose;   // animation row
        int shoes;  // put on, or -1 to take the worn ones off
        std::vector<float> weights;
    };
    int worn = -1;
    // The weights follow the clip shares. With heels at Blend 0.5 the seated clip gives 50 to
    // shape 0 and its tip-toe clip 50 to shape 1. Standing on heels, both halves drive shape 2, so
    // 50 + 50 makes 100.
    const Step steps[] = {
        {"seated, barefoot", 5, -1, {100, 0, 0, 40}},
        {"seated, heels half on tip-toe", 5, 404, {50, 50, 0, 40}},
        {"a pose without shapes", 1, 404, {0, 0, 0, 40}},
        // The tip-toe clip has no shape of its own: it takes its state's.
        {"standing on heels", 0, 404, {0, 0, 100, 40}},
        {"seated again, shoes off", 5, -1, {100, 0, 0, 40}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // worn holds the shoes now on, or -1. Heels go on once and stay through three steps;
        // exchange hands the old id to TakeOff and sets worn back to -1 in one go.
        if (step.shoes >= 0 && worn < 0) PutOn(worn = step.shoes, "shoes");
        if (step.shoes < 0 && worn >= 0) TakeOff(std::exchange(worn, -1), "shoes");
        PutOn(step.pose, "animation");
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(i), step.weights[std::size_t(i)]) << i;
    }
    // The baked cloth carries the seated shape (1 cm up in the item's space).
    renderer->UpdateBoneMatrices();
    std::vector<glm::vec3> lifted, plain;
    renderer->BakeMesh(lifted);
    // Both bakes use the same bone matrices, so clearing this weight is the one difference between
    // them, and the distance between the meshes is the shape itself.
    renderer->SetBlendShapeWeight(0, 0.0f);
    renderer->BakeMesh(plain);
    ASSERT_EQ(lifted.size(), plain.size());
    EXPECT_GT(lifted[0].y - plain[0].y, 0.005f);
    // When the length of the move equals its height, the shape goes straight up, with no sideways
    // part.
    EXPECT_NEAR(glm::length(lifted[0] - plain[0]), lifted[0].y - plain[0].y, 1e-5f);
}

TEST_F(ModelHandlerTest, ASkirtWithATextureNameBaresTheLowerBodyUntilItComesOff) {
    PutOn(300, "socks");
    engine::Material* body = ColorChanger::MainMaterial(handler_->lowerBody.get());
    // The socks' model carries a material for the bare skin of the lower body as well, so a change
    // of underwear texture must reach it along with the body's own material.
    engine::Material* socks = MaterialNamed(Item(EquipPosition::LowerCloth), "Mtl_BaseLowerBody");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(socks, nullptr);
    const auto dressed = handler_->baseLowerUnderwear;
    const auto bare = handler_->baseLowerUnderwearNaked;
    EXPECT_EQ(body->GetTexture("_Diffuse"), dressed);
    EXPECT_EQ(socks->GetTexture("_Diffuse"), dressed);

    // The text "null" in the row means no texture, so this skirt leaves the dressed texture in
    // place.
    PutOn(158, "skirts");  // tex_name "null"
    EXPECT_EQ(handler_->currentLowerUnderwear, dressed);
    EXPECT_EQ(body->GetTexture("_Diffuse"), dressed);
    TakeOff(158, "skirts");

    PutOn(156, "skirts");
    EXPECT_EQ(handler_->currentLowerUnderwear, bare);
    EXPECT_EQ(body->GetTexture("_Diffuse"), bare);
    EXPECT_EQ(socks->GetTexture("_Diffuse"), bare);
    // Taking the skirt off has to put the texture back on both materials, or the bare one would
    // show with the next outfit.
    TakeOff(156, "skirts");
    EXPECT_EQ(handler_->currentLowerUnderwear, dressed);
    EXPECT_EQ(body->GetTexture("_Diffuse"), dressed);
    EXPECT_EQ(socks->GetTexture("_Diffuse"), dressed);
}

TEST_F(ModelHandlerTest, SocksHideTheLowerBodyAndGiveItBack) {
    PutOn(300, "socks");
    // The socks' model brings its own lower body, so the base one is switched off while they are
    // worn, and both are never drawn in the same place.
    EXPECT_FALSE(handler_->lowerBody->activeSelf());
    TakeOff(300, "socks");
    EXPECT_TRUE(handler_->lowerBody->activeSelf());
}

TEST_F(ModelHandlerTest, DefaultHairResetsThePaletteToEntryZeroFirst) {
    // Starts from another entry, so that the 0 checked below has to be written by SetDefaultItem.
    look_.record.hairPaletteIndex = 3;
    handler_->SetDefaultItem(EquipPosition::Hair);
    EXPECT_EQ(look_.record.hairPaletteIndex, 0);
    EXPECT_TRUE(look_.IsEquipedPos(EquipPosition::Hair));
    EXPECT_EQ(look_.GetItemState(EquipPosition::Hair)->equipItemID, 34);
    engine::Material* hair = ColorChanger::MainMaterial(Item(EquipPosition::Hair));
    ASSERT_NE(hair, nullptr);
    // The colours are read from the catalogue's first entry and not written out here, so the test
    // holds when the palette changes, as long as its strings parse.
    const PaletteDB& entry = (*StyleDB::Pallets())[0];
    const engine::Color color = *ParseHtmlString(entry.hair_color);
    const engine::Color color2 = *ParseHtmlString(entry.hair_color2);
    EXPECT_EQ(hair->GetColor("_Color"), ToVec4(color));
    EXPECT_EQ(hair->GetColor("_Color2"), ToVec4(color2));
    EXPECT_EQ(hair->GetColor("_RimColor"), ToVec4(*ParseHtmlString(entry.hair_rimColor)));
    EXPECT_EQ(hair->GetColor("_SpecularColor"), ToVec4(*ParseHtmlString(entry.hair_specularColor)));
    const glm::vec4 outline = hair->GetColor("_ASEOutlineColor");
    // The outline is the second hair colour darkened to nine tenths: a red of 0.5 gives 0.45.
    // Alpha is left out of the darkening and is 1.
    EXPECT_NEAR(outline.r, color2.r * 0.9f, 1e-6f);
    EXPECT_NEAR(outline.b, color2.b * 0.9f, 1e-6f);
    EXPECT_EQ(outline.a, 1.0f);
}

TEST_F(ModelHandlerTest, DefaultsFillTheirSlotsOfTheRecordAndTheModel) {
    // Without a slot, the call goes through the defaults of the whole look and fills record and
    // model together.
    handler_->SetDefaultItem();
    struct Case {
        EquipPosition pos;
        const char* type;
        int id;
    };
    const Case worn[] = {
        {EquipPosition::Hair, "hair", 34},      {EquipPosition::MiddleCloth, "skirts", 158},
        {EquipPosition::Eyebrow, "eyebrow", 7}, {EquipPosition::Lips, "lips", 8},
        {EquipPosition::Facial, "facial", 0},   {EquipPosition::Animation, "animation", 0},
        {EquipPosition::Skin, "skin", 0},       {EquipPosition::CheekColor, "cheek_color", 20},
        {EquipPosition::Background, "bg", 4},   {EquipPosition::Eyeball, "eyeball", 0},
    };
    for (const auto& c : worn) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(look_.IsEquipedPos(c.pos));
        EXPECT_EQ(look_.GetItemState(c.pos)->equipItemType, c.type);
        EXPECT_EQ(look_.GetItemState(c.pos)->equipItemID, c.id);
    }
    EXPECT_FALSE(look_.IsEquipedPos(EquipPosition::LowerCloth));  // socks' default is a skirt
    EXPECT_FALSE(look_.IsEquipedPos(EquipPosition::Hat));
    EXPECT_NE(Item(EquipPosition::Hair), nullptr);
    EXPECT_NE(Item(EquipPosition::MiddleCloth), nullptr);
    EXPECT_NE(Item(EquipPosition::Background), nullptr);
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0) << testing::PrintToString(log_.Texts());
}

TEST_F(ModelHandlerTest, SlotsWithADefaultCannotBeEmptiedByPickingAgain) {
    struct Case {
        const char* type;
        bool hasDefault;
    };
    // Hair and background answer false although SetDefaultItem has an item for both: true means
    // that the slot may not be left empty, not that a default exists.
    const Case cases[] = {{"hat", false},        {"lips", true},      {"bg", false},    {"hair", false},
                          {"skin", true},        {"eyeball", true},   {"facial", true}, {"socks", false},
                          {"cheek_color", true}, {"neck_kara", false}};
    for (const auto& c : cases)
        EXPECT_EQ(ModelHandler::bHasDefaultItemCategory(c.type), c.hasDefault) << c.type;
}

TEST_F(ModelHandlerTest, AnExpressionSetsOneShapePerFaceMeshAndMinusOneLeavesAMeshNeutral) {
    // Reads every weight of a mesh, so a shape left over from an earlier expression fails the
    // comparison too.
    auto weights = [](GameObject* mesh) {
        std::vector<float> values;
        auto* renderer = mesh->GetComponent<engine::SkinnedMeshRenderer>();
        for (int i = 0; i < renderer->blendShapeCount(); ++i)
            values.push_back(renderer->GetBlendShapeWeight(i));
        return values;
    };
    const std::vector<float> zero(kFaceBlendShapes, 0.0f);
    PutOn(1, "facial");
    const ExpressionDB& smile = (*StyleDB::Expressions())[1];
    std::vector<float> eye = zero;
    // The row names one shape by its index and gives its weight beside it; the other shapes of the
    // mesh must be 0.
    eye[static_cast<std::size_t>(smile.eye)] = static_cast<float>(smile.eye_value);
    EXPECT_EQ(weights(handler_->eye.get()), eye);
    std::vector<float> mouth = zero;
    mouth[static_cast<std::size_t>(smile.mouth)] = static_cast<float>(smile.mouth_value);
    EXPECT_EQ(weights(handler_->baseHead.get()), mouth);

    // Follows the smile on purpose: the shapes it set have to be cleared, not just left alone.
    PutOn(0, "facial");  // every number -1
    for (GameObject* mesh :
         {handler_->eye.get(), handler_->eyeBrow.get(), handler_->eyeLid.get(), handler_->baseHead.get()})
        EXPECT_EQ(weights(mesh), zero) << mesh->name();
}

TEST_F(ModelHandlerTest, AnEyeballChoosesItsCellOfThePupilSheet) {
    PutOn(1, "eyeball");
    const EyeballDB& cell = (*StyleDB::Eyeballs())[1];
    engine::Material* pupil = ColorChanger::MainMaterial(handler_->basePupil.get());
    ASSERT_NE(pupil, nullptr);
    // A cell is chosen by tiling and offset on the one pupil texture, so changing the eyeball
    // needs no other picture.
    EXPECT_EQ(pupil->GetTextureScale("_Diffuse"), glm::vec2(cell.tiling_x, cell.tiling_y));
    EXPECT_EQ(pupil->GetTextureOffset("_Diffuse"), glm::vec2(cell.offset_x, cell.offset_y));
}

TEST_F(ModelHandlerTest, AnIdTheCatalogueLacksChangesNothingAndSaysSo) {
    PutOn(34, "hair");
    GameObject* hair = Item(EquipPosition::Hair);
    struct Case {
        const char* type;
        int id;
    };
    for (const Case c : {Case{"hair", 9999}, Case{"lips", 9999}, Case{"skin", 9999}, Case{"animation", 9999},
                         Case{"facial", 9999}, Case{"eyeball", 9999}}) {
        SCOPED_TRACE(c.type);
        // Cleared for each case, so that a line logged for an earlier type cannot satisfy the
        // check.
        log_.Clear();
        handler_->AttachItem(c.id, c.type);
        EXPECT_TRUE(log_.Has(fmt::format("Attach item failed with id :{} type : {}", c.id, c.type)))
            << testing::PrintToString(log_.Texts());
    }
    // The same object after six failed calls: an unknown id is turned down before the worn hair is
    // touched.
    EXPECT_EQ(Item(EquipPosition::Hair), hair);
    EXPECT_EQ(handler_->currentAnimName, "Run_Inplace_femaleStandard01");
}

TEST_F(ModelHandlerTest, AMissingModelLogsTwoLinesAndLeavesTheSlotEmpty) {
    PutOn(34, "hair");
    engine::Ref<GameObject> old(Item(EquipPosition::Hair));
    log_.Clear();
    // Row 14 is in the catalogue, so the old hair has already come off when the load fails. This
    // differs from an unknown id, which leaves the worn item in place.
    PutOn(14, "hair");  // Hair_Bob01: no model file
    const std::string path = ModelPath("hair", 14);
    // Compares the whole log, so the order counts and a third line would fail the test.
    EXPECT_EQ(log_.Texts(), (std::vector<std::string>{"Resource with path : " + path + "is null",
                                                      "Attach item failed with id :14 type : hair"}));
    EXPECT_EQ(Item(EquipPosition::Hair), nullptr);
    RunFrames(1);
    EXPECT_FALSE(old);  // not left on the character untracked
}

TEST_F(ModelHandlerTest, LinksThatLoopAreCutInBothDirections) {
    // The collar links back to the one-piece that links it.
    for (ItemDB& row : *StyleDB::attachItems)
        if (row.index == 3) {
            // Turns 14 to 3 into a ring, 14 to 3 to 14, which both attaching and removing walk
            // along.
            row.add_type_1 = "onepiece";
            row.add_index_1 = 14;
        }
    PutOn(14, "onepiece");
    EXPECT_NE(Item(EquipPosition::UpperCloth), nullptr);
    EXPECT_NE(Item(EquipPosition::NeckKara), nullptr);
    EXPECT_TRUE(log_.HasContaining("AttachItem : the links of"));
    // Removal follows the same links, so it needs its own cut; both slots must still end up empty.
    TakeOff(14, "onepiece");
    EXPECT_EQ(Item(EquipPosition::UpperCloth), nullptr);
    EXPECT_EQ(Item(EquipPosition::NeckKara), nullptr);
    EXPECT_TRUE(log_.HasContaining("RemoveItem : the links of"));
}

TEST_F(ModelHandlerTest, RemovingTheHairModelAloneLeavesTheRecord) {
    PutOn(34, "hair");
    // Works with -1 in place of the worn id: the type alone finds the slot. The record keeps 34,
    // so a caller that means to take the hair off for good has to change the record too.
    handler_->RemoveItem(-1, "hair");
    EXPECT_EQ(Item(EquipPosition::Hair), nullptr);
    EXPECT_EQ(look_.GetItemState(EquipPosition::Hair)->equipItemID, 34);
}

TEST_F(ModelHandlerTest, DestroyingTheCharacterTakesEveryWornItemOff) {
    PutOn(34, "hair");
    PutOn(14, "onepiece");
    // One picked item and one that came by a link, as both have to go with the character.
    engine::Ref<GameObject> hair(Item(EquipPosition::Hair)), collar(Item(EquipPosition::NeckKara));
    GameObject::Destroy(character_);
    RunFrames(1);
    EXPECT_FALSE(hair);
    EXPECT_FALSE(collar);
    // The record is the look, not the model: it stays.
    EXPECT_EQ(look_.GetItemState(EquipPosition::UpperCloth)->equipItemID, 14);
}

// ---- the model follows the record --------------------------------------------------------

TEST_F(ModelHandlerTest, ReconcileAttachesWhatIsMissingRemovesWhatIsExtraAndKeepsWhatMatches) {
    // These calls change the record alone; the model has nothing on until ReconcileLook compares
    // the two.
    look_.SetEquipItem(12, "hair");
    look_.SetEquipItem(14, "onepiece");
    handler_->ReconcileLook();
    ASSERT_NE(Item(EquipPosition::Hair), nullptr);
    ASSERT_NE(Item(EquipPosition::UpperCloth), nullptr);
    ASSERT_NE(Item(EquipPosition::NeckKara), nullptr) << "the one-piece's collar comes with it";
    engine::Ref<GameObject> hair(Item(EquipPosition::Hair)), top(Item(EquipPosition::UpperCloth));

    // The record changes behind the model: the hair stays the same object,
    // the one-piece and its collar come off, the hood goes on over the hair.
    look_.record = look_rules::RemoveEquipItem(look_.record, EquipPosition::UpperCloth);
    look_.SetEquipItem(8, "hat");
    handler_->ReconcileLook();
    RunFrames(1);
    // The same object, not an equal new one: an item that still matches the record is not loaded
    // again.
    EXPECT_EQ(Item(EquipPosition::Hair), hair.get());
    EXPECT_FALSE(top);
    EXPECT_EQ(Item(EquipPosition::UpperCloth), nullptr);
    EXPECT_EQ(Item(EquipPosition::NeckKara), nullptr);
    ASSERT_NE(Item(EquipPosition::Hat), nullptr);
    EXPECT_FALSE(hair->activeSelf()) << "hidden under the hood";

    // A second reconcile with nothing changed changes nothing.
    engine::Ref<GameObject> hat(Item(EquipPosition::Hat));
    // Run against an unchanged record, it must neither replace the hat nor bring the hidden hair
    // in anew.
    handler_->ReconcileLook();
    RunFrames(1);
    EXPECT_EQ(Item(EquipPosition::Hat), hat.get());
    EXPECT_EQ(Item(EquipPosition::Hair), hair.get());
    EXPECT_EQ(look_.record.GetItemState(EquipPosition::Hair)->equipItemID, 12);
}

}  // namespace
}  // namespace character_test
