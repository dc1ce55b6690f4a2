/*
 * Repairs a mesh's CPU arrays and mirrors them into GL buffers on demand. Finish must run before
 * the first upload, because the upload code relies on the array lengths agreeing. BindForDraw then
 * creates the shared buffers through EnsureUploaded, UploadPositions and SetUpVertexArray. A
 * renderer's own MeshBuffers hold just positions and normals; their VAO points at the mesh's UV,
 * skinning and index buffers. GL names carry the context generation they were made in, and names
 * from an older one are forgotten, not deleted.
 */
#include "engine/render/mesh.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

#include "engine/render/texture.h"

namespace engine {
namespace {

// Attribute locations shared with the mesh shaders.
constexpr GLuint kPosition = 0, kNormal = 1, kUv = 2, kJoints = 3, kWeights = 4;

// GL names mean something only in their own context. After a new one is made, the same number may
// belong to another object, which a delete would destroy.
bool ContextAlive(unsigned generation) {
    return generation == Texture::ContextGeneration() && SDL_GL_GetCurrentContext();
}

}  // namespace

// MeshBuffers has no destructor, so its owner has to call this. The names are zeroed even when
// nothing could be deleted, which makes a second call harmless.
void MeshBuffers::Release() {
    if (vao && ContextAlive(generation)) {
        GLuint v = vao, b = positionNormal;
        glDeleteVertexArrays(1, &v);
        if (b) glDeleteBuffers(1, &b);
    }
    vao = 0;
    positionNormal = 0;
}

Mesh::~Mesh() {
    // Runs before Release, which zeroes the vao this test depends on.
    if (shared_.vao && ContextAlive(shared_.generation)) {
        GLuint buffers[2] = {attributes_, ebo_};
        glDeleteBuffers(2, buffers);
    }
    shared_.Release();
}

int Mesh::GetBlendShapeIndex(const std::string& shapeName) const {
    for (std::size_t i = 0; i < blendShapes.size(); ++i)
        if (blendShapes[i].name == shapeName) return int(i);
    return -1;
}

void Mesh::Finish() {
    const std::size_t n = positions.size();
    if (normals.size() != n) {
        normals.assign(n, glm::vec3(0.0f));
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            const auto a = indices[i], b = indices[i + 1], c = indices[i + 2];
            // Triangles with an index out of range add nothing, and the loop bound ignores an
            // incomplete last triangle.
            if (a >= n || b >= n || c >= n) continue;
            // (c - a) x (b - a): the loader mirrored x, so a face that winds
            // counter-clockwise in the file winds the other way here.
            glm::vec3 face = glm::cross(positions[c] - positions[a], positions[b] - positions[a]);
            // The cross product is left unnormalized: its length is twice the triangle's area, so
            // larger faces weigh more in a shared vertex's normal.
            normals[a] += face;
            normals[b] += face;
            normals[c] += face;
        }
        for (auto& normal : normals) {
            float len = glm::length(normal);
            // Vertices that no usable triangle touches, or whose faces cancel out, point up
            // instead of dividing by zero.
            normal = len > 1e-12f ? normal / len : glm::vec3(0, 1, 0);
        }
    }
    if (uvs.size() != n) uvs.assign(n, glm::vec2(0.0f));
    // Skinning needs both arrays at full length; if either is off, both go and the mesh counts as
    // unskinned.
    if (joints.size() != n || weights.size() != n) {
        joints.clear();
        weights.clear();
    }
    for (auto& w : weights) {
        // Negative weights are cut first, then the rest scaled to sum 1: (1, 1, 2, 0) becomes
        // (0.25, 0.25, 0.5, 0). With nothing left, the first joint takes it all.
        w = glm::max(w, glm::vec4(0.0f));
        float sum = w.x + w.y + w.z + w.w;
        w = sum > 1e-6f ? w / sum : glm::vec4(1, 0, 0, 0);
    }
    for (auto& shape : blendShapes) {
        // Only the deltas go; the shape itself stays, so blend shape indices do not shift.
        if (shape.deltaPositions.size() != n) shape.deltaPositions.clear();
        if (shape.deltaNormals.size() != n) shape.deltaNormals.clear();
    }
    if (subMeshes.empty() && !indices.empty()) subMeshes.push_back({0, std::uint32_t(indices.size())});
    if (n > 0) {
        // Starting from a real vertex keeps the origin out of the bounds unless the mesh reaches
        // it.
        boundsMin = boundsMax = positions[0];
        for (auto& p : positions) {
            boundsMin = glm::min(boundsMin, p);
            boundsMax = glm::max(boundsMax, p);
        }
    }
}

void Mesh::EnsureUploaded() const {
    if (shared_.vao && shared_.generation == Texture::ContextGeneration()) return;
    shared_ = MeshBuffers{};
    shared_.generation = Texture::ContextGeneration();

    // uv, joints and weights in one buffer, one block each.
    const std::size_t n = positions.size();
    // Block sizes double as offsets: 100 skinned vertices take 800 bytes of UVs and 800 of joints,
    // so weights start at 1600. SetUpVertexArray computes the same offsets and must change
    // together with this.
    const std::size_t uvBytes = n * sizeof(glm::vec2);
    const std::size_t jointBytes = joints.size() * sizeof(glm::u16vec4);
    const std::size_t weightBytes = weights.size() * sizeof(glm::vec4);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    attributes_ = buffers[0];
    ebo_ = buffers[1];
    glBindBuffer(GL_ARRAY_BUFFER, attributes_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uvBytes + jointBytes + weightBytes + 16), nullptr,
                 GL_STATIC_DRAW);
    if (uvBytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(uvBytes), uvs.data());
    if (jointBytes)
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(uvBytes), GLsizeiptr(jointBytes), joints.data());
    if (weightBytes)
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(uvBytes + jointBytes), GLsizeiptr(weightBytes),
                        weights.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    GLint previousVao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    // The index buffer binding belongs to the bound VAO, so without this the bind below would
    // replace the index buffer of whichever VAO was current.
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(GLuint(previousVao));
    UploadPositions(shared_, positions, normals);
}

void Mesh::UploadPositions(MeshBuffers& own, const std::vector<glm::vec3>& pos,
                           const std::vector<glm::vec3>& nrm) const {
    // A renderer's VAO refers to attributes_ and ebo_, so these must exist first. The shared set
    // is excluded because EnsureUploaded itself calls this method, which would recurse.
    if (&own != &shared_) EnsureUploaded();
    if (own.generation != Texture::ContextGeneration()) own = MeshBuffers{};
    own.generation = Texture::ContextGeneration();
    const bool fresh = own.positionNormal == 0;
    if (fresh) {
        GLuint b = 0;
        glGenBuffers(1, &b);
        own.positionNormal = b;
    }
    const std::size_t n = pos.size();
    std::vector<float> interleaved(n * 6);
    for (std::size_t i = 0; i < n; ++i) {
        float* v = &interleaved[i * 6];
        v[0] = pos[i].x, v[1] = pos[i].y, v[2] = pos[i].z;
        v[3] = nrm[i].x, v[4] = nrm[i].y, v[5] = nrm[i].z;
    }
    glBindBuffer(GL_ARRAY_BUFFER, own.positionNormal);
    if (fresh) {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(),
                     &own == &shared_ ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    } else {
        // Rewrites the storage made by the first upload without resizing it, so the vertex count
        // must stay the same for a given buffer set.
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(interleaved.size() * sizeof(float)),
                        interleaved.data());
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The VAO records buffer names and layout, not contents, so later uploads can keep it.
    if (!own.vao) SetUpVertexArray(own);
}

void Mesh::SetUpVertexArray(MeshBuffers& buffers) const {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    buffers.vao = vao;
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.positionNormal);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(kNormal);
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    const std::size_t n = positions.size();
    const std::size_t uvBytes = n * sizeof(glm::vec2);
    const std::size_t jointBytes = joints.size() * sizeof(glm::u16vec4);
    glBindBuffer(GL_ARRAY_BUFFER, attributes_);
    glEnableVertexAttribArray(kUv);
    glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    if (!joints.empty()) {
        glEnableVertexAttribArray(kJoints);
        glVertexAttribIPointer(kJoints, 4, GL_UNSIGNED_SHORT, 0, reinterpret_cast<const void*>(uvBytes));
        glEnableVertexAttribArray(kWeights);
        glVertexAttribPointer(kWeights, 4, GL_FLOAT, GL_FALSE, 0,
                              reinterpret_cast<const void*>(uvBytes + jointBytes));
    } else {
        glDisableVertexAttribArray(kJoints);
        glDisableVertexAttribArray(kWeights);
        // With the arrays off, a vertex reads these constants: joint 0 at full weight.
        glVertexAttribI4ui(kJoints, 0, 0, 0, 0);
        glVertexAttrib4f(kWeights, 1, 0, 0, 0);
    }
    // Bound while the VAO is current so that the VAO remembers it for indexed draws.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Mesh::BindForDraw(MeshBuffers* own) const {
    EnsureUploaded();
    // A set that was never filled, or is left from an old context, falls back to the shared
    // buffers, so the mesh draws without its blend shapes. The VAO stays bound for the caller.
    if (own && own->vao && own->generation == Texture::ContextGeneration()) {
        glBindVertexArray(own->vao);
    } else {
        glBindVertexArray(shared_.vao);
    }
}

}  // namespace engine
