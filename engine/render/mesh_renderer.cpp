/*
 * Keeps the list of enabled mesh renderers and works out, for each, where its mesh stands and
 * which vertices and bone matrices it is drawn with. Blend shapes are applied on the CPU first and
 * the bones act on the result: PrepareVertices uploads the shaped vertices, UploadBoneTexture the
 * matrices, and BakeMesh does both steps on the CPU. UpdateBoneMatrices has to run after the bones
 * are posed, because the upload and the bake read the matrices it stored.
 */
#include "engine/render/mesh_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <limits>

#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/scene/game_object.h"

namespace engine {
namespace {

// Raw pointers without ownership: OnDisable and the destructor both remove them, so a renderer
// destroyed while enabled leaves no dangling entry.
std::vector<MeshRenderer*>& Registry() {
    static std::vector<MeshRenderer*> renderers;
    return renderers;
}

}  // namespace

// ---------------------------------------------------------------------------
// MeshRenderer

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other), mesh(other.mesh), occlusion(other.occlusion) {
    CopyMaterialsFrom(other);
}

MeshRenderer::~MeshRenderer() {
    std::erase(Registry(), this);
}

void MeshRenderer::CopyMaterialsFrom(const MeshRenderer& other) {
    materials.clear();
    for (auto& m : other.materials) materials.push_back(m ? std::make_shared<Material>(*m) : nullptr);
}

const std::vector<MeshRenderer*>& MeshRenderer::ActiveRenderers() {
    return Registry();
}

glm::mat4 MeshRenderer::ModelMatrix() const {
    return transform().WorldMatrix();
}

glm::vec3 MeshRenderer::WorldCenter() const {
    if (!mesh) return transform().position();
    glm::vec3 local = 0.5f * (mesh->boundsMin + mesh->boundsMax);
    return glm::vec3(ModelMatrix() * glm::vec4(local, 1.0f));
}

void MeshRenderer::WorldBounds(glm::vec3& boundsMin, glm::vec3& boundsMax) const {
    // The qualified call bypasses the skinned override, which answers identity and would leave the
    // box in mesh space.
    const glm::mat4 model = MeshRenderer::ModelMatrix();
    const glm::vec3 lo = mesh ? mesh->boundsMin : glm::vec3(0.0f),
                    hi = mesh ? mesh->boundsMax : glm::vec3(0.0f);
    boundsMin = glm::vec3(std::numeric_limits<float>::max());
    boundsMax = -boundsMin;
    // Each bit of the corner number picks the low or high end of one axis: corner 5 (binary 101)
    // is hi.x, lo.y, hi.z. All eight are needed because a rotation can make any of them the
    // extreme. The box starts inverted, so the first corner sets both ends.
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 local{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
        const glm::vec3 world = glm::vec3(model * glm::vec4(local, 1.0f));
        boundsMin = glm::min(boundsMin, world);
        boundsMax = glm::max(boundsMax, world);
    }
}

void MeshRenderer::OnEnable() {
    auto& registry = Registry();
    if (std::find(registry.begin(), registry.end(), this) == registry.end()) registry.push_back(this);
}

void MeshRenderer::OnDisable() {
    std::erase(Registry(), this);
}

std::unique_ptr<Component> MeshRenderer::Clone() const {
    return std::make_unique<MeshRenderer>(*this);
}

// ---------------------------------------------------------------------------
// SkinnedMeshRenderer

SkinnedMeshRenderer::SkinnedMeshRenderer(const SkinnedMeshRenderer& other)
    : MeshRenderer(other), bones(other.bones), rootBone(other.rootBone), weights_(other.weights_) {}

SkinnedMeshRenderer::~SkinnedMeshRenderer() {
    ownBuffers_.Release();
    // A texture name holds only in the context generation that made it; in a later one the same
    // number may be another texture.
    if (boneTexture_ && boneTextureGeneration_ == Texture::ContextGeneration() &&
        SDL_GL_GetCurrentContext()) {
        GLuint t = boneTexture_;
        glDeleteTextures(1, &t);
    }
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float value) {
    if (index < 0 || index >= blendShapeCount()) return;
    if (weights_.size() < std::size_t(blendShapeCount()))
        weights_.resize(std::size_t(blendShapeCount()), 0.0f);
    // NaN never equals itself, so it would pass the unchanged test below on each call and then
    // spread into the positions.
    if (!(value == value)) value = 0.0f;  // NaN
    if (weights_[std::size_t(index)] == value) return;
    weights_[std::size_t(index)] = value;
    verticesDirty_ = true;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    if (index < 0 || std::size_t(index) >= weights_.size()) return 0.0f;
    return weights_[std::size_t(index)];
}

bool SkinnedMeshRenderer::AnyBlendShapeActive() const {
    return std::any_of(weights_.begin(), weights_.end(), [](float w) { return w != 0.0f; });
}

void SkinnedMeshRenderer::ApplyBlendShapes(std::vector<glm::vec3>& positions,
                                           std::vector<glm::vec3>& normals) const {
    positions = mesh->positions;
    normals = mesh->normals;
    bool normalsMoved = false;
    for (std::size_t s = 0; s < weights_.size() && s < mesh->blendShapes.size(); ++s) {
        // Weights are percentages and not clamped: 50 adds half of each delta, 150 one and a half
        // times.
        const float w = weights_[s] / 100.0f;
        if (w == 0.0f) continue;
        const BlendShape& shape = mesh->blendShapes[s];
        for (std::size_t i = 0; i < shape.deltaPositions.size(); ++i)
            positions[i] += w * shape.deltaPositions[i];
        for (std::size_t i = 0; i < shape.deltaNormals.size(); ++i) normals[i] += w * shape.deltaNormals[i];
        normalsMoved = normalsMoved || !shape.deltaNormals.empty();
    }
    if (normalsMoved) {
        for (auto& n : normals) {
            float len = glm::length(n);
            // Added deltas change a normal's length; one that cancels out to almost nothing has no
            // direction left and becomes straight up.
            n = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
        }
    }
}

void SkinnedMeshRenderer::UpdateBoneMatrices() {
    if (!isSkinned()) return;
    const std::size_t count = std::min(bones.size(), mesh->bindPoses.size());
    boneMatrices_.resize(mesh->bindPoses.size(), glm::mat4(1.0f));
    for (std::size_t i = 0; i < count; ++i) {
        GameObject* bone = bones[i].get();
        boneMatrices_[i] = bone ? bone->transform().WorldMatrix() * mesh->bindPoses[i] : glm::mat4(1.0f);
    }
}

glm::mat4 SkinnedMeshRenderer::ModelMatrix() const {
    // Skinned vertices are placed by their bones alone (bind poses take them
    // from mesh space to each bone's space).
    return isSkinned() ? glm::mat4(1.0f) : MeshRenderer::ModelMatrix();
}

glm::vec3 SkinnedMeshRenderer::WorldCenter() const {
    if (!isSkinned() || !mesh) return MeshRenderer::WorldCenter();
    // The bind-pose centre, carried by the root bone (or the first bone).
    const glm::vec3 local = 0.5f * (mesh->boundsMin + mesh->boundsMax);
    GameObject* root = rootBone.get() ? rootBone.get() : bones.front().get();
    // The root's world matrix must be paired with its own bind pose, found by index. A root that
    // is not in the bone list has none, so its bare position stands in for the centre.
    for (std::size_t i = 0; i < bones.size() && i < mesh->bindPoses.size(); ++i) {
        if (bones[i].get() != root) continue;
        return glm::vec3(root->transform().WorldMatrix() * mesh->bindPoses[i] * glm::vec4(local, 1.0f));
    }
    return root ? root->transform().position() : MeshRenderer::WorldCenter();
}

void SkinnedMeshRenderer::BakeMesh(std::vector<glm::vec3>& positions, std::vector<glm::vec3>* normals) const {
    positions.clear();
    if (normals) normals->clear();
    if (!mesh) return;
    std::vector<glm::vec3> morphedNormals;
    ApplyBlendShapes(positions, morphedNormals);
    const bool skinned = isSkinned() && boneMatrices_.size() == mesh->bindPoses.size();
    const glm::mat4 model = MeshRenderer::ModelMatrix();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        glm::mat4 m = model;
        if (skinned) {
            const glm::u16vec4 j = mesh->joints[i];
            const glm::vec4 w = mesh->weights[i];
            m = glm::mat4(0.0f);
            for (int k = 0; k < 4; ++k) {
                // The same four-bone blend as in the vertex shader: weights 0.75 and 0.25 give
                // 0.75 of one matrix plus 0.25 of the other. A joint index past the stored
                // matrices is skipped.
                if (w[k] == 0.0f || j[k] >= boneMatrices_.size()) continue;
                m += w[k] * boneMatrices_[j[k]];
            }
        }
        positions[i] = glm::vec3(m * glm::vec4(positions[i], 1.0f));
        morphedNormals[i] = glm::normalize(glm::vec3(m * glm::vec4(morphedNormals[i], 0.0f)));
    }
    if (normals) *normals = std::move(morphedNormals);
}

MeshBuffers* SkinnedMeshRenderer::PrepareVertices() {
    if (!mesh || !AnyBlendShapeActive()) {
        verticesDirty_ = true;  // the copy is stale once the shared buffer is used
        return nullptr;
    }
    if (verticesDirty_ || ownBuffers_.generation != Texture::ContextGeneration() || !ownBuffers_.vao) {
        std::vector<glm::vec3> positions, normals;
        ApplyBlendShapes(positions, normals);
        mesh->UploadPositions(ownBuffers_, positions, normals);
        verticesDirty_ = false;
    }
    return &ownBuffers_;
}

unsigned SkinnedMeshRenderer::UploadBoneTexture() {
    if (!isSkinned()) return 0;
    // Only a changed joint count causes a recompute here; matrices of the right size go up as they
    // are, even if bones have moved since.
    if (boneMatrices_.size() != mesh->bindPoses.size()) UpdateBoneMatrices();
    // A matrix takes four RGBA texels, one per column, so bone 3 starts at texel 12 and 50 bones
    // make a row of 200.
    const int width = int(boneMatrices_.size()) * 4;
    if (boneTextureGeneration_ != Texture::ContextGeneration()) boneTexture_ = 0;
    if (!boneTexture_) {
        GLuint t = 0;
        glGenTextures(1, &t);
        boneTexture_ = t;
        boneTextureGeneration_ = Texture::ContextGeneration();
        boneTextureWidth_ = 0;
    }
    glBindTexture(GL_TEXTURE_2D, boneTexture_);
    if (boneTextureWidth_ != width) {
        // GL's default minifying filter expects mipmaps; with the single level uploaded here the
        // texture would be incomplete and texelFetch undefined.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, 1, 0, GL_RGBA, GL_FLOAT, boneMatrices_.data());
        boneTextureWidth_ = width;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, 1, GL_RGBA, GL_FLOAT, boneMatrices_.data());
    }
    return boneTexture_;
}

std::unique_ptr<Component> SkinnedMeshRenderer::Clone() const {
    // The copy constructor passes on bones and weights but not the bone matrices, vertex buffers
    // or texture, so the clone builds its own GL objects.
    return std::make_unique<SkinnedMeshRenderer>(*this);
}

void SkinnedMeshRenderer::RemapReferences(const ObjectMap& map) {
    // Until this runs, a clone still holds the source's bone references and would follow its pose.
    for (auto& bone : bones) bone = map.Map(bone);
    rootBone = map.Map(rootBone);
}

}  // namespace engine
