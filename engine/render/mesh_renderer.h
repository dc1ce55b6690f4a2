// MeshRenderer and SkinnedMeshRenderer: components that draw a Mesh with a
// list of materials, one per submesh in primitive order (a renderer with
// fewer materials than submeshes draws the rest with its last one).
//
// Each renderer owns its materials: an instantiated copy gets copies, so
// recolouring one character never recolours another.
//
// SkinnedMeshRenderer adds bones (objects whose world matrices, times the
// mesh's bind poses, skin the vertices on the GPU) and blend-shape weights
// by index on a 0-100 scale. A mesh with blend shapes but no skin (the head
// meshes, rigid under the head bone) uses it too, without bones.
//
// The mesh pass finds renderers through ActiveRenderers(): those whose
// object is active and who are enabled.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {

class Material;
class GameObject;

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer& other);
    ~MeshRenderer() override;

    std::shared_ptr<Mesh> mesh;
    // One per submesh, in primitive order.
    std::vector<std::shared_ptr<Material>> materials;
    // The first material, or nullptr.
    Material* material() const { return materials.empty() ? nullptr : materials.front().get(); }

    // A renderer that may stand between the camera and what an
    // OcclusionFocus keeps in view (a room's wall or counter) is cut away
    // for the frames it would; glTF node extras {"occlusion": "cutAway"}.
    enum class Occlusion { Stays, CutAway };
    Occlusion occlusion = Occlusion::Stays;
    // The mesh bounds carried by its object into the world (a skinned mesh
    // as if unskinned: its bind pose at the object).
    void WorldBounds(glm::vec3& boundsMin, glm::vec3& boundsMax) const;

    // Active and enabled renderers, in the order they were enabled.
    static const std::vector<MeshRenderer*>& ActiveRenderers();

    // Where the mesh's vertices are placed when not skinned.
    virtual glm::mat4 ModelMatrix() const;
    // World-space centre of the mesh bounds (render queue sorting); a
    // skinned mesh goes where its bones take it (the bounds' centre as
    // the root bone carries it).
    virtual glm::vec3 WorldCenter() const;

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override;

protected:
    void CopyMaterialsFrom(const MeshRenderer& other);
};

class SkinnedMeshRenderer : public MeshRenderer {
public:
    SkinnedMeshRenderer() = default;
    SkinnedMeshRenderer(const SkinnedMeshRenderer& other);
    ~SkinnedMeshRenderer() override;

    // One per bind pose of the mesh, in joint order.
    std::vector<Ref<GameObject>> bones;
    Ref<GameObject> rootBone;

    bool isSkinned() const { return mesh && mesh->isSkinned() && !bones.empty(); }

    // Blend shape weights by index, 0-100. An index out of range is ignored
    // (read as 0).
    void SetBlendShapeWeight(int index, float value);
    float GetBlendShapeWeight(int index) const;
    int blendShapeCount() const { return mesh ? mesh->blendShapeCount() : 0; }

    // Skinning matrices (bone world matrix x bind pose) from the bones' world
    // placement now. The animation step calls it after the pose is final.
    void UpdateBoneMatrices();
    const std::vector<glm::mat4>& boneMatrices() const { return boneMatrices_; }

    // The mesh as drawn now, on the CPU: blend shapes applied, then skinned
    // with the current bone matrices (or placed by ModelMatrix when not
    // skinned). World-space positions and normals.
    void BakeMesh(std::vector<glm::vec3>& positions, std::vector<glm::vec3>* normals = nullptr) const;

    glm::mat4 ModelMatrix() const override;
    glm::vec3 WorldCenter() const override;

    // Render-thread side: makes the blend-shaped vertex copy current and
    // answers the buffers to draw from (nullptr: the mesh's own).
    MeshBuffers* PrepareVertices();
    // Uploads the bone matrices into a float texture; answers its GL name.
    unsigned UploadBoneTexture();

    std::unique_ptr<Component> Clone() const override;
    void RemapReferences(const ObjectMap& map) override;

private:
    bool AnyBlendShapeActive() const;
    void ApplyBlendShapes(std::vector<glm::vec3>& positions, std::vector<glm::vec3>& normals) const;

    std::vector<float> weights_;
    std::vector<glm::mat4> boneMatrices_;
    bool verticesDirty_ = true;
    MeshBuffers ownBuffers_;
    unsigned boneTexture_ = 0;
    unsigned boneTextureGeneration_ = 0;
    int boneTextureWidth_ = 0;
};

}  // namespace engine
