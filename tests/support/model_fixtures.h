// Model fixtures: the small glTF binaries the engine's 3D tests load, made in
// code with GltfBuilder. All coordinates are glTF's (right-handed, y up).
//
//   StripGlb        a 2 m vertical strip skinned to "Bone1" (0-1 m) and
//                   "Bone2" (1-2 m, with a leaf "Tip" at its end), and clips
//                   "Bend" (Bone2 turns 0 -> 90 degrees about +z over 1 s),
//                   "Pose" (Bone2 straight) and "Pose@tiptoe" (Bone2 at 90)
//   SphereGlb       a UV sphere of radius 1 with one material
//   MorphQuadGlb    a 1 x 1 quad with blend shapes "Smile" (top edge +0.5 y)
//                   and "Wide" (right edge +0.5 x), named in extras.targetNames
#pragma once

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "support/gltf_builder.h"

namespace test_support {

// Each generator fills parallel vertex arrays and a triangle index list, hands them to a
// GltfBuilder as a mesh, hangs that mesh on a node and returns the bytes of Glb(). A vertex is
// known by its place in the arrays, so they must grow together, and the indices are worked out
// from row and column. The strip adds a skin and rotation clips whose keys come from AboutZ; the
// quad adds morph targets. The functions share no state: a builder lives for one call, and Glb()
// comes last because it has to see the finished model.
inline glm::quat AboutZ(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}

struct StripOptions {
    // Needs at least 2, because the row height divides by rows - 1. An odd count puts a row right
    // on the joint: with 9, row 4 lies at 2 * 4 / 8 = 1. With 8, the nearest rows lie at about
    // 0.86 and 1.14 and no vertex gets mixed weights.
    int rows = 9;       // vertex rows from y = 0 to y = 2
    bool clips = true;  // false: a part with the skeleton and no clips of its own
    bool tube = false;  // a closed tube of radius 0.12 (16 sides, capped) instead of the flat strip
    nlohmann::json material = {{"shader", "unlit"}, {"_Color", {1.0, 0.0, 0.0, 1.0}}, {"_DoubleSided", 1.0}};
};

inline std::vector<std::uint8_t> StripGlb(const StripOptions& options = {}) {
    GltfBuilder b;
    const int root = b.Node("Strip");
    const int bone1 = b.Node("Bone1", root);
    const int bone2 = b.Node("Bone2", bone1, {0, 1, 0});
    b.Node("Tip", bone2, {0, 1, 0});
    const int meshNode = b.Node("StripMesh", root);

    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::u16vec4> joints;
    std::vector<glm::vec4> weights;
    std::vector<std::uint32_t> indices;
    // Grows the five vertex arrays in step and answers the new vertex's index, which the caps
    // need; the rows rely on call order instead.
    auto vertex = [&](glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        // These number the skin's joint list {bone1, bone2}, not the model's nodes. The last two
        // slots are unused and carry weight 0.
        joints.push_back({0, 1, 0, 0});
        // The 0.001 margin keeps rounding from pushing the joint row to one side: y = 0.75 gives
        // weights {1, 0}, y = 1 gives {0.5, 0.5} and y = 1.25 gives {0, 1}.
        const float w2 = p.y < 0.999f ? 0.0f : (p.y > 1.001f ? 1.0f : 0.5f);
        weights.push_back({1 - w2, w2, 0, 0});
        return std::uint32_t(positions.size() - 1);
    };
    const int sides = options.tube ? 16 : 1;
    // The tube has 17 vertices a row for 16 sides: the first and last share a position but have u
    // = 0 and u = 1, so the texture does not run backwards across the seam.
    const std::uint32_t ring = options.tube ? std::uint32_t(sides + 1) : 2;
    for (int r = 0; r < options.rows; ++r) {
        const float y = 2.0f * float(r) / float(options.rows - 1);
        if (!options.tube) {
            for (float x : {-0.1f, 0.1f}) vertex({x, y, 0}, {0, 0, 1}, {x > 0 ? 1.0f : 0.0f, y / 2});
        } else {
            for (int s = 0; s <= sides; ++s) {
                const float a = 2 * 3.14159265f * float(s) / float(sides);
                const glm::vec3 n{std::sin(a), 0, std::cos(a)};
                vertex(glm::vec3(0, y, 0) + 0.12f * n, n, {float(s) / float(sides), y / 2});
            }
        }
        if (r == 0) continue;
        const std::uint32_t a0 = std::uint32_t(r - 1) * ring;
        for (std::uint32_t s = 0; s + 1 < ring; ++s) {
            // For the flat strip's first quad, a, b, c, d are 0, 1, 2, 3, giving triangles 0 1 3
            // and 0 3 2, counter-clockwise seen from +z. On the tube the same order faces
            // outwards.
            const std::uint32_t a = a0 + s, b = a + 1, c = a + ring, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    }
    if (options.tube) {  // caps
        // The caps need vertices of their own, since their normals point along y while the wall's
        // point sideways. They come after all the rows, so the row arithmetic above still holds: 9
        // rows give 153 wall vertices, then 18 for each cap.
        for (int end = 0; end < 2; ++end) {
            const float y = end == 0 ? 0.0f : 2.0f;
            const glm::vec3 n(0, end == 0 ? -1.0f : 1.0f, 0);
            const std::uint32_t centre = vertex({0, y, 0}, n, {0.5f, 0.5f});
            std::vector<std::uint32_t> rim;
            for (int s = 0; s <= sides; ++s) {
                const float a = 2 * 3.14159265f * float(s) / float(sides);
                rim.push_back(vertex({0.12f * std::sin(a), y, 0.12f * std::cos(a)}, n, {0.5f, 0.5f}));
            }
            for (int s = 0; s < sides; ++s) {
                // The rim runs from +z towards +x, which is counter-clockwise seen from above, so
                // the bottom cap swaps two corners to face down.
                if (end == 0) {
                    indices.insert(indices.end(), {centre, rim[std::size_t(s) + 1], rim[std::size_t(s)]});
                } else {
                    indices.insert(indices.end(), {centre, rim[std::size_t(s)], rim[std::size_t(s) + 1]});
                }
            }
        }
    }
    const int material = b.Material("Mtl_Strip", options.material);
    const int mesh = b.Mesh("StripMesh", {GltfBuilder::Triangles({{"POSITION", b.Vec3(positions)},
                                                                  {"NORMAL", b.Vec3(normals)},
                                                                  {"TEXCOORD_0", b.Vec2(uvs)},
                                                                  {"JOINTS_0", b.Joints(joints)},
                                                                  {"WEIGHTS_0", b.Vec4(weights)}},
                                                                 b.Indices(indices), material)});
    b.model.nodes[std::size_t(meshNode)].mesh = mesh;
    // The matrices undo each bone's rest position, in joint order: Bone1 rests at the origin,
    // Bone2 at y = 1. At the end of "Bend" the point (0, 2, 0) becomes (0, 1, 0) in Bone2's space,
    // turns to (-1, 0, 0) and lands at (-1, 1, 0).
    b.model.nodes[std::size_t(meshNode)].skin =
        b.Skin({bone1, bone2}, {glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), glm::vec3(0, -1, 0))});

    if (!options.clips) return b.Glb();
    const std::vector<float> times{0.0f, 0.5f, 1.0f};
    b.Animation("Bend", {{bone2, "rotation", times, {AboutZ(0), AboutZ(45), AboutZ(90)}, {}}});
    b.Animation("Pose", {{bone2, "rotation", times, {AboutZ(0), AboutZ(0), AboutZ(0)}, {}}});
    b.Animation("Pose@tiptoe", {{bone2, "rotation", times, {AboutZ(90), AboutZ(90), AboutZ(90)}, {}}});
    return b.Glb();
}

inline std::vector<std::uint8_t> SphereGlb(const nlohmann::json& material, int rings = 48,
                                           int segments = 96) {
    GltfBuilder b;
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;
    const float pi = 3.14159265f;
    // Both loops run one past the count, so the last column repeats the first with u = 1. With the
    // defaults that is 49 * 97 = 4753 vertices. Zero rings or segments would divide by zero.
    for (int r = 0; r <= rings; ++r) {
        const float v = float(r) / float(rings);
        const float theta = v * pi;  // from the top
        for (int s = 0; s <= segments; ++s) {
            const float u = float(s) / float(segments);
            const float phi = u * 2 * pi;
            const glm::vec3 n{std::sin(theta) * std::sin(phi), std::cos(theta),
                              std::sin(theta) * std::cos(phi)};
            positions.push_back(n);
            normals.push_back(n);
            uvs.push_back({u, v});
        }
    }
    const std::uint32_t row = std::uint32_t(segments + 1);
    for (std::uint32_t r = 0; r < std::uint32_t(rings); ++r)
        for (std::uint32_t s = 0; s < std::uint32_t(segments); ++s) {
            // c is the vertex straight below a: with 96 segments, r = 1 and s = 2 give a = 99 and
            // c = 196. At the poles a whole row shares one point, so one triangle of each quad
            // there has no area.
            const std::uint32_t a = r * row + s, c = a + row;
            // Counter-clockwise seen from outside.
            indices.insert(indices.end(), {a, c, a + 1, a + 1, c, c + 1});
        }
    const int mat = b.Material("Mtl_Sphere", material);
    const int mesh = b.Mesh(
        "SphereMesh",
        {GltfBuilder::Triangles(
            {{"POSITION", b.Vec3(positions)}, {"NORMAL", b.Vec3(normals)}, {"TEXCOORD_0", b.Vec2(uvs)}},
            b.Indices(indices), mat)});
    b.model.nodes.push_back({});
    b.model.nodes.back().name = "Sphere";
    b.model.nodes.back().mesh = mesh;
    // The 0 is the index of the node pushed just above, which holds only while it is the model's
    // first node.
    b.model.scenes[0].nodes.push_back(0);
    return b.Glb();
}

inline std::vector<std::uint8_t> MorphQuadGlb(const nlohmann::json& material = {
                                                  {"shader", "unlit"}, {"_Color", {0.0, 1.0, 0.0, 1.0}}}) {
    GltfBuilder b;
    // Corners: 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left.
    const std::vector<glm::vec3> positions{
        {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    const std::vector<glm::vec3> normals(4, glm::vec3(0, 0, 1));
    const std::vector<glm::vec2> uvs{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Morph targets hold offsets from the base corners, not positions, so they add up: with both
    // shapes at full weight, corner 2 moves from (0.5, 0.5) to (1, 1).
    const std::vector<glm::vec3> smile{{0, 0, 0}, {0, 0, 0}, {0, 0.5f, 0}, {0, 0.5f, 0}};
    const std::vector<glm::vec3> wide{{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}};
    auto primitive = GltfBuilder::Triangles(
        {{"POSITION", b.Vec3(positions)}, {"NORMAL", b.Vec3(normals)}, {"TEXCOORD_0", b.Vec2(uvs)}},
        b.Indices({0, 1, 2, 0, 2, 3}), b.Material("Mtl_Face01_Quad", material));
    // The order here must match targetNames below, since names and targets are paired by index.
    primitive.targets = {{{"POSITION", b.Vec3(smile)}}, {{"POSITION", b.Vec3(wide)}}};
    const int mesh = b.Mesh("QuadMesh", {primitive}, {{"targetNames", {"Smile", "Wide"}}});
    const int node = b.Node("Quad");
    b.model.nodes[std::size_t(node)].mesh = mesh;
    return b.Glb();
}

}  // namespace test_support
