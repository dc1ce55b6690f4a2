// Spring bones: a hair chain settles under gravity at any frame rate and
// under jittery frame times, keeps its bone lengths, stays out of global
// colliders, moves with wind only while wind is on, and recovers from
// non-finite input instead of spreading it.
#include "engine/animation/spring_bone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/animation_system.h"
#include "engine/animation/spring_bone_collider.h"
#include "engine/engine_fixture.h"
#include "engine/scene/game_object.h"

namespace {

using namespace engine;

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class SpringBones : public EngineTest {
protected:
    // "Hair" holds a chain of three 0.1 m bones sticking out along +x, with
    // a tip; gravity has to bend it down against its stiffness.
    void SetUp() override {
        EngineTest::SetUp();
        head_ = GameObject::Create("Head");
        head_->transform().SetPosition({0, 1.5f, 0});
        GameObject* hair = GameObject::Create("Hair", head_);
        GameObject* parent = hair;
        for (const char* name : {"HairBone1", "HairBone2", "HairBone3", "HairTip"}) {
            GameObject* bone = GameObject::Create(name, parent);
            bone->transform().SetLocalPosition(parent == hair ? glm::vec3(0) : glm::vec3(0.1f, 0, 0));
            bones_.push_back(bone);
            parent = bone;
        }
        manager_ = hair->AddComponent<SpringBoneManager>();
        SpringBoneChain chain;
        chain.root = "HairBone1";
        chain.stiffness = 0.5f;
        chain.drag = 0.4f;
        chain.gravity = 0.25f;
        chain.radius = 0.01f;
        manager_->chains.push_back(chain);
        manager_->SetWindEnabled(false);
    }
    glm::vec3 Tip() const { return bones_.back()->transform().position(); }
    void ExpectLengthsHeld() const {
        for (std::size_t i = 1; i < bones_.size(); ++i)
            EXPECT_NEAR(
                glm::distance(bones_[i]->transform().position(), bones_[i - 1]->transform().position()), 0.1f,
                1e-4f);
    }
    // Runs frames of `dt` (a list, cycled) and answers the tip's last move.
    float Run(const std::vector<float>& dts, int frames) {
        glm::vec3 last = Tip();
        float moved = 0.0f;
        for (int i = 0; i < frames; ++i) {
            AnimationSystem::Step(dts[std::size_t(i) % dts.size()]);
            EXPECT_TRUE(Finite(Tip())) << "frame " << i;
            moved = glm::distance(Tip(), last);
            last = Tip();
        }
        return moved;
    }

    GameObject* head_ = nullptr;
    std::vector<GameObject*> bones_;
    SpringBoneManager* manager_ = nullptr;
};

TEST_F(SpringBones, TheChainSettlesTheSameAt30FpsAt60FpsAndUnderJitter) {
    const float moved30 = Run({1 / 30.0f}, 300);
    EXPECT_LT(moved30, 1e-4f);  // settled
    const glm::vec3 settled30 = Tip();
    EXPECT_LT(settled30.y, 1.5f - 0.02f);  // gravity bent it down
    EXPECT_GT(settled30.x, 0.15f);         // stiffness held it up
    ExpectLengthsHeld();
    EXPECT_EQ(manager_->jointCount(), 3);

    manager_->ResetToRest();
    EXPECT_NEAR(glm::distance(Tip(), glm::vec3(0.3f, 1.5f, 0)), 0.0f, 1e-5f);
    Run({1 / 60.0f}, 600);
    EXPECT_NEAR(glm::distance(Tip(), settled30), 0.0f, 1e-3f);

    // Frame times all over the place, with stalls, zero, negative and
    // non-finite ones among them.
    manager_->ResetToRest();
    const std::vector<float> jitter{0.021f, 0.048f, 1 / 30.0f, 0.0f,     0.012f, 0.25f,
                                    -0.1f,  0.037f, NAN,       INFINITY, 0.002f, 0.066f};
    Run(jitter, 600);
    Run({1 / 30.0f}, 60);
    EXPECT_NEAR(glm::distance(Tip(), settled30), 0.0f, 1e-3f);
    ExpectLengthsHeld();
}

TEST_F(SpringBones, ShakingTheHeadSwingsTheChainWithoutBreakingIt) {
    Run({1 / 30.0f}, 120);
    float farthest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        // Violent: half a metre back and forth several times a second, and a teleport.
        const float t = float(i) / 30.0f;
        head_->transform().SetPosition({0.5f * std::sin(t * 20.0f), 1.5f, 0});
        if (i == 150) head_->transform().SetPosition({40, 1.5f, 0});
        AnimationSystem::Step(1 / 30.0f);
        ASSERT_TRUE(Finite(Tip())) << "frame " << i;
        farthest = std::max(farthest, glm::distance(Tip(), head_->transform().position()));
    }
    EXPECT_LE(farthest, 0.3f + 1e-3f);
    ExpectLengthsHeld();
}

TEST_F(SpringBones, GlobalCollidersKeepTheChainOut) {
    GameObject* body = GameObject::Create("Chest");
    body->transform().SetPosition({0.16f, 1.38f, 0});  // where the middle joint hangs
    auto* collider = body->AddComponent<SpringBoneCollider>();
    collider->radius = 0.06f;

    // Not registered: the chain hangs through it.
    Run({1 / 30.0f}, 200);
    EXPECT_LT(glm::distance(bones_[2]->transform().position(), collider->WorldCenter()), 0.03f);

    SpringBoneManager::AddGlobalCollider(collider);
    Run({1 / 30.0f}, 200);
    for (std::size_t i = 1; i < bones_.size(); ++i)
        EXPECT_GE(glm::distance(bones_[i]->transform().position(), collider->WorldCenter()),
                  0.06f + 0.01f - 1e-3f);
    ExpectLengthsHeld();

    GameObject::Destroy(body);
    RunFrames(1);  // deleted at the end of the frame: unregistered with it
    EXPECT_TRUE(SpringBoneManager::GlobalColliders().empty());
}

TEST_F(SpringBones, WindMovesTheChainOnlyWhileItIsOn) {
    Run({1 / 30.0f}, 300);
    manager_->SetWindEnabled(true);
    manager_->windStrength = 0.3f;
    float swing = 0.0f;
    for (int i = 0; i < 120; ++i) swing = std::max(swing, Run({1 / 30.0f}, 1));
    EXPECT_GT(swing, 1e-4f);
    manager_->SetWindEnabled(false);
    EXPECT_LT(Run({1 / 30.0f}, 300), 1e-4f);
}

TEST_F(SpringBones, NonFiniteInputResetsTheChainInsteadOfSpreading) {
    Run({1 / 30.0f}, 60);
    GameObject* body = GameObject::Create("Broken Collider");
    auto* collider = body->AddComponent<SpringBoneCollider>();
    collider->offset = glm::vec3(NAN);
    SpringBoneManager::AddGlobalCollider(collider);
    Run({1 / 30.0f}, 10);
    SpringBoneManager::RemoveGlobalCollider(collider);

    head_->transform().SetPosition(glm::vec3(NAN));
    AnimationSystem::Step(1 / 30.0f);
    head_->transform().SetPosition({0, 1.5f, 0});
    Run({1 / 30.0f}, 3);
    for (auto* bone : bones_) {
        const glm::quat q = bone->transform().localRotation();
        EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    }
    EXPECT_LT(Run({1 / 30.0f}, 300), 1e-4f);
    ExpectLengthsHeld();
}

TEST_F(SpringBones, AModelScaledUpHangsTheSameShapeScaledUp) {
    // The room counts a metre as several units: the files' models come scaled.
    Run({1 / 30.0f}, 300);
    const glm::vec3 small = Tip() - head_->transform().position();
    head_->transform().SetLocalScale(glm::vec3(5.65f));
    manager_->ResetToRest();
    Run({1 / 30.0f}, 300);
    EXPECT_LT(glm::distance(Tip() - head_->transform().position(), 5.65f * small), 1e-3f * 5.65f);

    // A collider scaled with the model, where the middle joint hangs, keeps
    // the chain out by its scaled radius plus the chain's scaled radius.
    GameObject* chest = GameObject::Create("Chest");
    chest->transform().SetPosition(head_->transform().position() + 5.65f * glm::vec3(0.16f, -0.12f, 0));
    chest->transform().SetLocalScale(glm::vec3(5.65f));
    auto* collider = chest->AddComponent<SpringBoneCollider>();
    collider->radius = 0.06f;
    SpringBoneManager::AddGlobalCollider(collider);
    Run({1 / 30.0f}, 300);
    for (std::size_t i = 1; i < bones_.size(); ++i)
        EXPECT_GE(glm::distance(bones_[i]->transform().position(), collider->WorldCenter()),
                  5.65f * (0.06f + 0.01f) - 1e-3f);
}

}  // namespace
