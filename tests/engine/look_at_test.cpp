// Look-at solvers: a head bone turns toward its target within its limits,
// eases back when switched off or left without a target, works on top of an
// animated pose without winding up, and two solvers on two heads work at once.
#include "engine/animation/look_at.h"

#include <gtest/gtest.h>

#include "engine/animation/animation_system.h"
#include "engine/engine_fixture.h"
#include "engine/scene/game_object.h"

namespace {

using namespace engine;

float AngleBetween(glm::vec3 a, glm::vec3 b) {
    return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

class LookAt : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        girl_ = GameObject::Create("Girl");  // faces +z
        GameObject* neck = GameObject::Create("Neck", girl_);
        neck->transform().SetLocalPosition({0, 1.4f, 0});
        head_ = GameObject::Create("Head", neck);
        head_->transform().SetLocalPosition({0, 0.1f, 0});
        solver_ = girl_->AddComponent<LookAtSolver>();
        solver_->headBone = head_;
        target_ = GameObject::Create("Camera Target");
    }
    void Frames(int n, float dt = 1 / 30.0f) {
        for (int i = 0; i < n; ++i) AnimationSystem::Step(dt);
    }
    // Where the head looks, against the direction to the target, in degrees.
    float MissedBy() const {
        return AngleBetween(head_->transform().forward(),
                            target_->transform().position() - head_->transform().position());
    }

    GameObject* girl_ = nullptr;
    GameObject* head_ = nullptr;
    GameObject* target_ = nullptr;
    LookAtSolver* solver_ = nullptr;
};

TEST_F(LookAt, TheHeadTurnsTowardTheTargetWithinItsLimits) {
    target_->transform().SetPosition({1.0f, 1.5f, 1.0f});  // 45 degrees to the side
    solver_->SetTarget(target_);
    Frames(1);
    EXPECT_GT(solver_->weight(), 0.0f);
    EXPECT_LT(solver_->weight(), 1.0f);  // eased in, not snapped
    Frames(30);
    EXPECT_FLOAT_EQ(solver_->weight(), 1.0f);
    EXPECT_LT(MissedBy(), 0.5f);

    struct Case {
        const char* where;
        glm::vec3 position;
        float turn;  // from straight ahead, degrees
    };
    for (const Case& c : {Case{"behind to the side", {1.0f, 1.5f, -0.3f}, 60.0f},
                          Case{"far above", {0.0f, 4.0f, 1.0f}, 35.0f}}) {
        SCOPED_TRACE(c.where);
        target_->transform().SetPosition(c.position);
        Frames(5);
        EXPECT_NEAR(AngleBetween(head_->transform().forward(), girl_->transform().forward()), c.turn, 0.5f);
    }
}

TEST_F(LookAt, SwitchedOffOrWithoutATargetTheHeadEasesBack) {
    target_->transform().SetPosition({1.0f, 1.5f, 1.0f});
    solver_->SetTarget(target_);
    Frames(30);
    ASSERT_LT(MissedBy(), 0.5f);

    solver_->SetLookEnabled(false);
    Frames(2);
    EXPECT_GT(AngleBetween(head_->transform().forward(), girl_->transform().forward()), 1.0f);  // on its way
    Frames(30);
    EXPECT_EQ(head_->transform().localRotation(), glm::quat(1, 0, 0, 0));

    solver_->SetLookEnabled(true);
    Frames(30);
    EXPECT_LT(MissedBy(), 0.5f);
    GameObject::Destroy(target_);
    RunFrames(1);  // the target is gone at the end of the frame
    Frames(30);
    EXPECT_EQ(head_->transform().localRotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(LookAt, TheTurnGoesOnTopOfTheAnimatedPoseWithoutWindingUp) {
    target_->transform().SetPosition({1.0f, 1.5f, 1.0f});
    solver_->SetTarget(target_);
    const glm::quat nod = glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0));
    glm::quat first{1, 0, 0, 0};
    for (int i = 0; i < 60; ++i) {
        head_->transform().SetLocalRotation(nod);  // what an animator writes each frame
        Frames(1);
        if (i == 40) first = head_->transform().localRotation();
    }
    EXPECT_EQ(head_->transform().localRotation(), first);
    EXPECT_GT(AngleBetween(head_->transform().forward(), girl_->transform().forward()), 40.0f);

    // With nothing rewriting the bone, the offset is not applied twice either.
    Frames(10);
    EXPECT_EQ(head_->transform().localRotation(), first);
}

TEST_F(LookAt, TwoSolversTurnTwoHeadsAtOnce) {
    // The outer neck: a garment's own copy of the head bone, with its own solver.
    GameObject* top = GameObject::Create("Top", girl_);
    GameObject* outerHead = GameObject::Create("Head", top);
    outerHead->transform().SetLocalPosition({0, 1.5f, 0});
    auto* outer = girl_->AddComponent<LookAtSolver>();
    outer->headBone = outerHead;

    target_->transform().SetPosition({-1.0f, 1.5f, 1.0f});
    solver_->SetTarget(target_);
    outer->SetTarget(target_);
    Frames(30);
    EXPECT_LT(MissedBy(), 0.5f);
    EXPECT_LT(AngleBetween(outerHead->transform().forward(),
                           target_->transform().position() - outerHead->transform().position()),
              0.5f);

    outer->SetTarget(nullptr);
    Frames(30);
    EXPECT_EQ(outerHead->transform().localRotation(), glm::quat(1, 0, 0, 0));
    EXPECT_LT(MissedBy(), 0.5f);
}

TEST_F(LookAt, ANewHeadBoneGetsItsOwnAxesAndTheOldOneItsPoseBack) {
    // The outer neck: each top brings its own "Head", rolled however its file has it.
    GameObject* top = GameObject::Create("Top", girl_);
    GameObject* rolled = GameObject::Create("Head", top);
    rolled->transform().SetLocalPosition({0, 1.5f, 0});
    const glm::quat roll = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    rolled->transform().SetLocalRotation(roll);

    target_->transform().SetPosition({1.0f, 1.5f, 1.0f});
    solver_->SetTarget(target_);
    Frames(30);
    ASSERT_LT(MissedBy(), 0.5f);

    solver_->headBone = rolled;
    Frames(3);
    EXPECT_EQ(head_->transform().localRotation(), glm::quat(1, 0, 0, 0));  // handed back
    // The rolled bone's own forward (its +z) turns to the target, as the
    // first head's did: the axes came from the solver's object again.
    const glm::vec3 facing = rolled->transform().rotation() * glm::inverse(roll) * glm::vec3(0, 0, 1);
    EXPECT_LT(AngleBetween(facing, target_->transform().position() - rolled->transform().position()), 0.5f);
}

}  // namespace
