/*
 * Runs one animation step over the lists of active components, pass by pass. The order matters:
 * LookAtSolver takes the rotation the animators left on the head as its base, and the bone
 * matrices come last so that they include the pose and the offset laid on it.
 */
#include "engine/animation/animation_system.h"

#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/look_at.h"
#include "engine/animation/spring_bone.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

void AnimationSystem::Step(float deltaTime) {
    // Snapshots: a step never adds or removes components, but stays safe if one does.
    std::vector<Animator*> animators = Animator::ActiveAnimators();
    for (Animator* animator : animators) animator->Update(deltaTime);
    std::vector<SpringBoneManager*> springs = SpringBoneManager::ActiveManagers();
    for (SpringBoneManager* manager : springs) manager->Step(deltaTime);
    std::vector<LookAtSolver*> solvers = LookAtSolver::ActiveSolvers();
    for (LookAtSolver* solver : solvers) solver->Solve(deltaTime);
    for (MeshRenderer* renderer : MeshRenderer::ActiveRenderers()) {
        if (auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(renderer)) skinned->UpdateBoneMatrices();
    }
}

}  // namespace engine
