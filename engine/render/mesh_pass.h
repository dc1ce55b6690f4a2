// MeshPass: draws the 3D scene for one camera. It walks the active mesh
// renderers, builds a render queue and submits it:
//   1. opaque submeshes, grouped by program; hair (materials with
//      _HairLayer > 0.5) after everything else
//   2. inverted-hull outlines of opaque materials with _OutlineWidth > 0
//   3. contact shadows (soft discs on the ground)
//   4. transparent submeshes ("toon_alpha"), back to front, no depth writes
// Transparent materials with _OverHair > 0.5 (the brows) show through hair, as drawn
// faces do: before the hair is drawn their visible pixels (depth-tested
// against everything but hair) are marked in the stencil buffer, and in
// step 4 they draw over whatever covers those pixels, hair included. A
// target without a stencil buffer draws them as ordinary surfaces.
// Renderers marked to be cut away are left out while they stand between the
// camera and an OcclusionFocus.
// Lighting is a key light, a fill light and an ambient term (SceneLighting),
// from the scene's Light components where it has them.
// The pass draws into whatever framebuffer is bound (the camera's target,
// multisampled by its owner) and leaves depth test, culling and blending off.
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/render/mesh_shaders.h"
#include "engine/render/scene_pass.h"

namespace engine {

class Material;
class MeshRenderer;

struct SceneLighting {
    glm::vec3 keyDirection{-0.35f, 0.75f, 0.55f};  // towards the light
    glm::vec3 keyColor{1.0f, 0.98f, 0.96f};
    glm::vec3 fillDirection{0.6f, 0.1f, 0.5f};
    glm::vec3 fillColor{0.10f, 0.10f, 0.14f};
    glm::vec3 ambient{0.08f, 0.07f, 0.10f};
};

class MeshPass : public ScenePass {
public:
    MeshPass();
    ~MeshPass() override;

    void Draw(const CameraView& view) override;

    // The lighting used where the scene has no Light of a kind.
    SceneLighting lighting;
    // This frame's lighting: `lighting` with the scene's Lights over it.
    SceneLighting LightingNow() const;

    struct Stats {
        int opaque = 0, outlines = 0, shadows = 0, transparent = 0;
        int cutAway = 0;  // renderers left out because they hid an OcclusionFocus
        int drawCalls() const { return opaque + outlines + shadows + transparent; }
    };
    const Stats& stats() const { return stats_; }

    // The GL program that draws `shaderName` (tests read uniforms back).
    unsigned ProgramFor(std::string_view shaderName, bool skinned,
                        MeshShaderPass pass = MeshShaderPass::Surface);

private:
    struct Item {
        MeshRenderer* renderer = nullptr;
        const Material* material = nullptr;
        const MeshProgram* program = nullptr;
        int subMesh = 0;
        float distance = 0.0f;
        bool skinned = false;
        bool overHair = false;
    };
    void BindMaterial(const MeshProgram& program, const Material& material);
    void BindCommon(const MeshProgram& program, const CameraView& view, const SceneLighting& light);
    void DrawItem(const Item& item, const CameraView& view, unsigned boneTexture);
    void DrawShadows(const CameraView& view);
    // Marks in the stencil buffer where the over-hair items are seen; false
    // when the bound framebuffer has no stencil to mark.
    bool MarkOverHair(const CameraView& view, const std::function<unsigned(const Item&)>& boneTextureOf);
    unsigned DefaultTexture(bool white);

    MeshShaders shaders_;
    Stats stats_;
    std::vector<Item> opaque_, hair_, overHair_, outlines_, transparent_;
    unsigned whiteTexture_ = 0, clearTexture_ = 0, defaultsGeneration_ = 0;
    std::unique_ptr<Shader> shadowShader_;
    unsigned shadowVao_ = 0, shadowVbo_ = 0;
    unsigned contextGeneration_ = 0;
};

}  // namespace engine
