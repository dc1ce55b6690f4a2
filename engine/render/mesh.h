// Mesh: vertex data of one glTF mesh, its primitives as submeshes (one
// material each, in primitive order), its blend shapes (morph targets: deltas
// of positions and normals) and, when skinned, four bone influences a vertex
// and the bind poses.
//
// Front faces: the engine's world is left-handed, so a triangle (a, b, c)
// faces the side of (c - a) x (b - a) (what a right-handed file winds
// counter-clockwise, mirrored in by the loader).
//
// The CPU copy is kept: blend shapes are applied on the CPU into the
// renderer's own position buffer, and tests and bounds read it. GL buffers
// are made on first draw (render thread, context current) and made again
// after a new context.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct BlendShape {
    std::string name;
    std::vector<glm::vec3> deltaPositions;  // empty or one per vertex
    std::vector<glm::vec3> deltaNormals;    // empty or one per vertex
};

struct SubMesh {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

// GL names of one vertex stream set: the mesh's own, or a renderer's copy
// with its own positions and normals (blend shapes applied).
struct MeshBuffers {
    unsigned vao = 0;
    unsigned positionNormal = 0;
    unsigned generation = 0;  // Texture::ContextGeneration() the names belong to
    void Release();
};

class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;  // one per vertex (made flat when absent)
    std::vector<glm::vec2> uvs;      // empty or one per vertex; origin bottom-left
    std::vector<glm::u16vec4> joints;
    std::vector<glm::vec4> weights;  // sum 1 where skinned
    std::vector<std::uint32_t> indices;
    std::vector<SubMesh> subMeshes;
    std::vector<BlendShape> blendShapes;
    std::vector<glm::mat4> bindPoses;  // inverse bind matrices, one per bone

    int vertexCount() const { return int(positions.size()); }
    bool isSkinned() const { return !joints.empty() && !weights.empty() && !bindPoses.empty(); }
    int blendShapeCount() const { return int(blendShapes.size()); }
    // Index by name, -1 when absent.
    int GetBlendShapeIndex(const std::string& shapeName) const;

    // Fills missing normals (face normals averaged) and UVs, fixes weights
    // that do not sum to one. The loader calls it once.
    void Finish();
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};

    // Binds the VAO for drawing with `positionNormal` from `own` when given
    // (a renderer's blend-shaped copy), uploading what is missing.
    void BindForDraw(MeshBuffers* own) const;
    // Uploads positions and normals into a renderer's buffer set.
    void UploadPositions(MeshBuffers& own, const std::vector<glm::vec3>& positions,
                         const std::vector<glm::vec3>& normals) const;
    unsigned indexBuffer() const { return ebo_; }

private:
    void EnsureUploaded() const;
    void SetUpVertexArray(MeshBuffers& buffers) const;

    mutable MeshBuffers shared_;
    mutable unsigned attributes_ = 0;  // uv, joints, weights
    mutable unsigned ebo_ = 0;
};

}  // namespace engine
