// ModelAsset: a glTF 2.0 binary (".glb") loaded into an object tree that can
// be instantiated: every node is a GameObject (bones too, so items can be
// parented under them), meshes get a MeshRenderer or, when skinned or with
// blend shapes, a SkinnedMeshRenderer whose materials come from the glTF
// materials (name, extras.shader and the extras' properties), the root gets
// an Animator holding the file's clips when there are skins or clips, nodes
// with extras.collider get a SpringBoneCollider and nodes with
// extras.springBones a SpringBoneManager. Clips key translation, rotation,
// scale and morph-target weights (as blend-shape weights, 0-100).
//
// Pictures may be PNG or JPEG (one that cannot be read is left out with a
// warning). The shaders read one UV stream: each primitive's vertices carry
// the set that its material's base colour texture names (texCoord), so
// TEXCOORD_1 and beyond are read where a texture samples them.
//
// Refused with the reason, before anything is read: another major glTF or
// GLB container version, any extensionsRequired (none is supported), and
// indices naming scenes, nodes, meshes, skins, materials, textures, images,
// samplers or clip samplers that the file does not hold.
//
// glTF is right-handed; the engine's world is left-handed (+z forward, like
// the camera). The loader mirrors x on the way in (positions, normals,
// placements, bind poses, clips), so a model facing +z in the file faces +z
// here, and flips v so that the UV origin is bottom-left.
//
// Each Instantiate makes a full copy (its own bones, its own materials).
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/core/result.h"
#include "engine/resources/resources.h"

namespace engine {

class GameObject;
class Mesh;
class Material;

class ModelAsset : public Asset {
public:
    ~ModelAsset() override;

    static Result<std::shared_ptr<ModelAsset>> LoadFile(const std::filesystem::path& file);
    // `name` names the root when the file's scene has several root nodes.
    static Result<std::shared_ptr<ModelAsset>> LoadBytes(std::span<const std::uint8_t> bytes,
                                                         const std::string& name);

    // A copy of the model's tree under `parent` (or a root of the active scene).
    GameObject* Instantiate(GameObject* parent = nullptr) const;

    // The template tree (not in any scene, never updated).
    const GameObject& root() const { return *root_; }
    const std::vector<std::shared_ptr<const AnimationClip>>& clips() const { return clips_; }
    const AnimationClip* FindClip(const std::string& clipName) const;
    const std::vector<std::shared_ptr<Mesh>>& meshes() const { return meshes_; }

private:
    friend class GltfReader;
    std::unique_ptr<GameObject> root_;
    std::vector<std::shared_ptr<const AnimationClip>> clips_;
    std::vector<std::shared_ptr<Mesh>> meshes_;
};

// Registers Resources::Load<ModelAsset>(path) for ".glb" files.
void RegisterModelAssetLoader();

}  // namespace engine
