// Sections:
//   [extras]     tinygltf values as JSON
//   [accessors]  typed reads with bounds checks, sparse accessors
//   [reader]     nodes, meshes, materials, skins, clips -> a template tree
//   [asset]      ModelAsset and its Resources loader
#include "engine/resources/gltf_model.h"

#include <fmt/format.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/animation/animator.h"
#include "engine/animation/spring_bone.h"
#include "engine/animation/spring_bone_collider.h"
#include "engine/core/log.h"
#include "engine/media/png.h"
#include "engine/platform/file_util.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/game_object.h"

namespace engine {

// ---------------------------------------------------------------------------
// [extras]
namespace {

// Copies a tinygltf value tree into JSON, going down through arrays and objects, so that extras
// can be read with one JSON interface. IsInt is asked before IsNumber because tinygltf counts an
// integer as a number too; the other way round, 3 would arrive as 3.0. Null and binary values end
// as JSON null, which the callers' is_object checks turn away.
nlohmann::json ToJson(const tinygltf::Value& value) {
    if (value.IsBool()) return value.Get<bool>();
    if (value.IsInt()) return value.GetNumberAsInt();
    if (value.IsNumber()) return value.GetNumberAsDouble();
    if (value.IsString()) return value.Get<std::string>();
    if (value.IsArray()) {
        nlohmann::json array = nlohmann::json::array();
        for (std::size_t i = 0; i < value.ArrayLen(); ++i) array.push_back(ToJson(value.Get(int(i))));
        return array;
    }
    if (value.IsObject()) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& key : value.Keys()) object[key] = ToJson(value.Get(key));
        return object;
    }
    return nullptr;
}

// Mirror x: glTF's right-handed space into the engine's left-handed one.
glm::vec3 MirrorVec(glm::vec3 v) {
    return {-v.x, v.y, v.z};
}
// Mirroring x keeps a turn about the x axis and reverses turns about y and z, which comes out as
// negated y and z parts. A turn of 90 degrees about y, with w 0.707 and y 0.707, gets y -0.707 and
// goes the other way.
glm::quat MirrorQuat(const glm::quat& q) {
    return glm::quat(q.w, q.x, -q.y, -q.z);
}
// Applies the mirror s on both sides. As s is its own inverse, the product of two matrices
// mirrored this way equals their mirrored product, so node transforms and bind poses can be
// converted one by one and still fit together. A translation of (2, 3, 4) becomes (-2, 3, 4).
glm::mat4 MirrorMat(const glm::mat4& m) {
    const glm::mat4 s = glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0),
                                  glm::vec4(0, 0, 0, 1));
    return s * m * s;
}

// glTF gives base colour factors in linear light; this clamps to 0 to 1 and applies the sRGB
// curve. The straight piece serves values near black, where 0.002 becomes about 0.026; above it
// the power curve takes 0.5 to about 0.735. Alpha is not a colour and must not go through here.
float LinearToSrgb(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// ---------------------------------------------------------------------------
// [accessors]

// More elements than any model of ours holds: a count from a damaged file.
constexpr std::size_t kMaxElements = std::size_t(1) << 24;

// Reads typed numbers out of the file's raw buffers. Floats, Indices and View answer a failure
// with false or nullptr and put the reason in error, which GltfReader copies into its own
// messages. Floats and Indices look up the accessor, View proves that the bytes exist, and
// Component and Index then decode them without further checks.
struct AccessorReader {
    const tinygltf::Model& model;
    std::string error;

    // Pointer to element 0 and its stride, bounds-checked; nullptr on error.
    const std::uint8_t* View(int viewIndex, std::size_t offset, std::size_t stride, std::size_t elementSize,
                             std::size_t count) {
        if (viewIndex < 0 || std::size_t(viewIndex) >= model.bufferViews.size()) {
            error = "accessor names a missing buffer view";
            return nullptr;
        }
        const auto& view = model.bufferViews[std::size_t(viewIndex)];
        if (view.buffer < 0 || std::size_t(view.buffer) >= model.buffers.size()) {
            error = "buffer view names a missing buffer";
            return nullptr;
        }
        const auto& data = model.buffers[std::size_t(view.buffer)].data;
        if (count == 0) return data.data();
        // Every size here comes from the file: compare without overflowing.
        if (view.byteLength > data.size() || view.byteOffset > data.size() - view.byteLength) {
            error = "buffer view reaches past the end of its buffer";
            return nullptr;
        }
        // The last element needs only its own size, not a full stride: 10 elements of 12 bytes at
        // stride 16 need 16 * 9 + 12 = 156 bytes. The limits on count and stride are tested first,
        // so the product stays within 2^36 and cannot overflow a 64-bit size.
        if (count > kMaxElements || stride > 4096 || elementSize > stride || offset > view.byteLength ||
            stride * (count - 1) + elementSize > view.byteLength - offset) {
            error = "accessor reads past the end of its buffer view";
            return nullptr;
        }
        return data.data() + view.byteOffset + offset;
    }

    // Turns one stored component into a float. Normalized integers map onto 0 to 1 or -1 to 1: the
    // unsigned byte 255 gives 1, and the signed byte -128 would give about -1.008 and is held at
    // -1. Wider kinds go through memcpy because p may be an unaligned address. An unknown type
    // gives 0.
    static float Component(const std::uint8_t* p, int type, bool normalized) {
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return normalized ? p[0] / 255.0f : float(p[0]);
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const float v = float(std::int8_t(p[0]));
                return normalized ? std::max(v / 127.0f, -1.0f) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                return normalized ? v / 65535.0f : float(v);
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t v;
                std::memcpy(&v, p, 2);
                return normalized ? std::max(v / 32767.0f, -1.0f) : float(v);
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t v;
                std::memcpy(&v, p, 4);
                return float(v);
            }
            default:
                return 0.0f;
        }
    }

    // Unlike Component this stays in integers, so an index above 2^24 arrives exact, where a float
    // would round it.
    static std::uint32_t Index(const std::uint8_t* p, int type) {
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return p[0];
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                return v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t v;
                std::memcpy(&v, p, 4);
                return v;
            }
            default:
                return 0;
        }
    }

    // Reads `components` floats per element (the accessor must have that many).
    bool Floats(int accessorIndex, int components, std::vector<float>& out) {
        if (accessorIndex < 0 || std::size_t(accessorIndex) >= model.accessors.size()) {
            error = "missing accessor";
            return false;
        }
        const auto& acc = model.accessors[std::size_t(accessorIndex)];
        // Compared before anything is read, so callers can step through out three or four floats
        // at a time without asking again.
        if (tinygltf::GetNumComponentsInType(std::uint32_t(acc.type)) != components) {
            error = fmt::format("accessor {} has {} components, {} expected", accessorIndex,
                                tinygltf::GetNumComponentsInType(std::uint32_t(acc.type)), components);
            return false;
        }
        const int size = tinygltf::GetComponentSizeInBytes(std::uint32_t(acc.componentType));
        if (size <= 0) {
            error = "accessor of an unknown component type";
            return false;
        }
        // Tested before the assign below, so a damaged count cannot ask for a huge allocation.
        // View has the same limit, but it runs only after out has been sized, and not at all for
        // an accessor without a buffer view.
        if (acc.count > kMaxElements) {
            error = fmt::format("accessor {} has {} elements, more than a model may hold", accessorIndex,
                                acc.count);
            return false;
        }
        // Zeros are glTF's content for an accessor without a buffer view; a sparse part can then
        // fill in single elements. The old content of out is dropped, so callers can reuse one
        // vector.
        out.assign(acc.count * std::size_t(components), 0.0f);
        if (acc.bufferView >= 0) {
            if (std::size_t(acc.bufferView) >= model.bufferViews.size()) {
                error = "accessor names a missing buffer view";
                return false;
            }
            const auto& view = model.bufferViews[std::size_t(acc.bufferView)];
            const int stride = acc.ByteStride(view);
            if (stride <= 0) {
                error = "accessor with a bad stride";
                return false;
            }
            const std::uint8_t* p = View(acc.bufferView, acc.byteOffset, std::size_t(stride),
                                         std::size_t(size * components), acc.count);
            if (!p) return false;
            for (std::size_t i = 0; i < acc.count; ++i)
                for (int c = 0; c < components; ++c)
                    out[i * std::size_t(components) + std::size_t(c)] =
                        Component(p + i * std::size_t(stride) + std::size_t(c * size), acc.componentType,
                                  acc.normalized);
        }
        // A sparse accessor replaces single elements of what was read above: with the indices 3
        // and 7, the first stored value overwrites element 3 and the second overwrites element 7.
        // Indices and values are two packed arrays of n entries, so each View call gets the same
        // number for stride and element size.
        if (acc.sparse.isSparse && acc.sparse.count > 0) {
            const std::size_t n = std::size_t(acc.sparse.count);
            const int indexSize =
                tinygltf::GetComponentSizeInBytes(std::uint32_t(acc.sparse.indices.componentType));
            if (indexSize <= 0) {
                error = "sparse accessor with bad indices";
                return false;
            }
            const std::uint8_t* ip =
                View(acc.sparse.indices.bufferView, std::size_t(acc.sparse.indices.byteOffset),
                     std::size_t(indexSize), std::size_t(indexSize), n);
            const std::size_t elem = std::size_t(size * components);
            const std::uint8_t* vp = ip ? View(acc.sparse.values.bufferView,
                                               std::size_t(acc.sparse.values.byteOffset), elem, elem, n)
                                        : nullptr;
            if (!ip || !vp) return false;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t target =
                    Index(ip + i * std::size_t(indexSize), acc.sparse.indices.componentType);
                // The index comes from the file and decides where out is written, so it is tested
                // before the write.
                if (target >= acc.count) {
                    error = "sparse accessor index out of range";
                    return false;
                }
                for (int c = 0; c < components; ++c)
                    out[target * std::size_t(components) + std::size_t(c)] =
                        Component(vp + i * elem + std::size_t(c * size), acc.componentType, acc.normalized);
            }
        }
        return true;
    }

    bool Indices(int accessorIndex, std::vector<std::uint32_t>& out) {
        if (accessorIndex < 0 || std::size_t(accessorIndex) >= model.accessors.size()) {
            error = "missing index accessor";
            return false;
        }
        const auto& acc = model.accessors[std::size_t(accessorIndex)];
        const int size = tinygltf::GetComponentSizeInBytes(std::uint32_t(acc.componentType));
        if (acc.type != TINYGLTF_TYPE_SCALAR || size <= 0 || acc.bufferView < 0 ||
            acc.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
            error = "index accessor is not unsigned scalars";
            return false;
        }
        if (std::size_t(acc.bufferView) >= model.bufferViews.size()) {
            error = "index accessor names a missing buffer view";
            return false;
        }
        const auto& view = model.bufferViews[std::size_t(acc.bufferView)];
        const int stride = acc.ByteStride(view);
        // View takes an unsigned stride, in which -1 would turn into a huge number, so a bad
        // stride is stopped here.
        const std::uint8_t* p = stride > 0 ? View(acc.bufferView, acc.byteOffset, std::size_t(stride),
                                                  std::size_t(size), acc.count)
                                           : nullptr;
        if (!p) {
            if (error.empty()) error = "index accessor with a bad stride";
            return false;
        }
        out.resize(acc.count);
        for (std::size_t i = 0; i < acc.count; ++i)
            out[i] = Index(p + i * std::size_t(stride), acc.componentType);
        return true;
    }
};

// The size a baseline or progressive JPEG declares in its frame header,
// found by walking the markers; {0, 0} when the bytes are no JPEG we can read.
glm::ivec2 JpegSize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xff || bytes[1] != 0xd8) return {0, 0};
    std::size_t at = 2;
    // Each round stands on a marker: ff, its code, then a length of two bytes that counts itself
    // but not the marker. A segment of length 16 therefore ends 18 bytes after its start. Each
    // branch either returns or moves forward, so the walk ends on damaged data too.
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xff) return {0, 0};
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
            at += 2;  // no length
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) return {0, 0};  // the picture starts before any frame header
        const std::size_t length = std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        // A length below 2 could not even hold itself. The second test makes the whole segment
        // readable, which the frame header below relies on.
        if (length < 2 || at + 2 + length > bytes.size()) return {0, 0};
        // Start of frame: every 0xc_ marker but the Huffman (c4), arithmetic (cc) and JPG (c8) tables.
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            // Seven bytes cover the length itself, one byte of precision, then height and width
            // with two bytes each, high byte first: 02 58 is 600. The file has height before
            // width, the reverse of the answer.
            if (length < 7) return {0, 0};
            const int height = bytes[at + 5] << 8 | bytes[at + 6];
            const int width = bytes[at + 7] << 8 | bytes[at + 8];
            return {width, height};
        }
        at += 2 + length;
    }
    return {0, 0};
}

// Larger than any texture of ours; a header asking for more is damage.
constexpr int kMaxTextureSide = 16384;

// glTF carries PNG and JPEG pictures. PNG goes through the engine's own PNG
// reader, JPEG through the stb_image reader that tinygltf comes with; both
// give 8-bit RGBA.
bool LoadImageCallback(tinygltf::Image* image, const int index, std::string*, std::string* warn, int, int,
                       const unsigned char* bytes, int size, void*) {
    const std::span<const std::uint8_t> data(bytes, std::size_t(std::max(size, 0)));
    // Answers true, since false would make tinygltf fail the whole file. The zero size is the mark
    // ImageTexture looks for: it makes no texture from such an image, and the material goes
    // without that picture.
    auto leaveOut = [&](const std::string& why) {
        // A texture we cannot read is left out; the model still loads.
        if (warn) *warn += fmt::format("image {} is left out: {}\n", index, why);
        image->width = image->height = 0;
        image->image.clear();
        return true;
    };
    static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The bytes decide which reader is used. The MIME type that the file names appears only in the
    // last message.
    if (data.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, data.begin())) {
        auto decoded = DecodePng(data, 4);
        if (!decoded) return leaveOut(fmt::format("not a PNG we can read: {}", decoded.error()));
        image->width = decoded->width;
        image->height = decoded->height;
        image->component = 4;
        image->bits = 8;
        image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
        image->image = std::move(decoded->pixels);
        return true;
    }
    if (data.size() >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
        // The sides are read first, so a picture with absurd ones is turned away before the
        // decoder allocates memory for it. A side of 16384 passes and 16385 does not.
        const glm::ivec2 side = JpegSize(data);
        if (side.x <= 0 || side.y <= 0) return leaveOut("a JPEG without a readable frame header");
        if (side.x > kMaxTextureSide || side.y > kMaxTextureSide)
            return leaveOut(fmt::format("a {}x{} JPEG is larger than a texture may be", side.x, side.y));
        std::string why;
        // No options: the reader's default expands every picture to RGBA.
        if (!tinygltf::LoadImageData(image, index, &why, warn, 0, 0, bytes, size, nullptr) ||
            image->component != 4 || image->bits != 8 ||
            image->image.size() != std::size_t(image->width) * std::size_t(image->height) * 4)
            return leaveOut("not a JPEG we can read" + (why.empty() ? std::string() : ": " + why));
        return true;
    }
    return leaveOut(fmt::format("neither PNG nor JPEG ({})",
                                image->mimeType.empty() ? "no type named" : image->mimeType));
}

// What glTF tells a reader to refuse before it reads anything: another
// major version of the format, an extension the file cannot be read
// without, and indices naming things the file does not hold.
Status CheckAsset(const tinygltf::Model& model) {
    const std::string& version = model.asset.version;
    // Only the part before the first dot counts: "2.0" and "2.1" pass, while "20.0" gives "20" and
    // is refused. Without a dot, find answers npos and the whole text is compared.
    if (version.substr(0, version.find('.')) != "2")
        return Error{fmt::format("glTF version \"{}\" is not 2.x", version)};
    if (!model.asset.minVersion.empty() && model.asset.minVersion != "2.0")
        return Error{fmt::format("it needs glTF {} or later; 2.0 is read", model.asset.minVersion)};
    // None is supported: the content is plain glTF 2.0.
    if (!model.extensionsRequired.empty()) {
        std::string names;
        for (const auto& extension : model.extensionsRequired)
            names += (names.empty() ? "" : ", ") + extension;
        return Error{fmt::format("it requires extensions that are not supported: {}", names)};
    }

    // -1 is tinygltf's "none".
    auto inRange = [](int index, std::size_t size) { return index >= 0 && std::size_t(index) < size; };
    auto bad = [](const std::string& what, int index, std::size_t size, const char* things) {
        return Error{fmt::format("{} names {} {}; the file has {}", what, things, index, size)};
    };
    // GltfReader later uses many of these numbers without testing them, for instance the material
    // in UvSetName and the sampler in ReadClip. A test dropped here would become a read out of
    // bounds there.
    const std::size_t nodes = model.nodes.size();
    if (model.defaultScene != -1 && !inRange(model.defaultScene, model.scenes.size()))
        return bad("the default scene", model.defaultScene, model.scenes.size(), "scene");
    // The nodes that some other node names as a child, used to tell roots from children. Child
    // numbers are not tested for range here; GltfReader::Read does that when it links the tree.
    std::set<int> children;
    for (const auto& node : model.nodes) children.insert(node.children.begin(), node.children.end());
    for (std::size_t s = 0; s < model.scenes.size(); ++s) {
        std::set<int> seen;
        for (int n : model.scenes[s].nodes) {
            if (!inRange(n, nodes)) return bad(fmt::format("scene {}", s), n, nodes, "node");
            // Read moves each root out of owned_ once. A second mention would find an empty
            // pointer there, and so would a child listed as a root, which its parent has already
            // taken over.
            if (!seen.insert(n).second) return Error{fmt::format("scene {} names node {} twice", s, n)};
            if (children.contains(n))
                return Error{fmt::format("scene {} names node {}, another node's child, as a root", s, n)};
        }
    }
    for (std::size_t i = 0; i < nodes; ++i) {
        const auto& node = model.nodes[i];
        const std::string what = fmt::format("node {} (\"{}\")", i, node.name);
        if (node.mesh != -1 && !inRange(node.mesh, model.meshes.size()))
            return bad(what, node.mesh, model.meshes.size(), "mesh");
        if (node.skin != -1 && !inRange(node.skin, model.skins.size()))
            return bad(what, node.skin, model.skins.size(), "skin");
    }
    for (std::size_t i = 0; i < model.skins.size(); ++i) {
        const auto& skin = model.skins[i];
        if (skin.skeleton != -1 && !inRange(skin.skeleton, nodes))
            return bad(fmt::format("skin {}", i), skin.skeleton, nodes, "skeleton node");
        // A joint has no "none" value, so -1 is refused here, unlike in the optional fields around
        // it.
        for (int joint : skin.joints)
            if (!inRange(joint, nodes)) return bad(fmt::format("skin {}", i), joint, nodes, "joint node");
    }
    for (std::size_t m = 0; m < model.meshes.size(); ++m)
        for (std::size_t p = 0; p < model.meshes[m].primitives.size(); ++p) {
            const int material = model.meshes[m].primitives[p].material;
            if (material != -1 && !inRange(material, model.materials.size()))
                return bad(fmt::format("mesh {} primitive {}", m, p), material, model.materials.size(),
                           "material");
        }
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        const int texture = model.materials[i].pbrMetallicRoughness.baseColorTexture.index;
        if (texture != -1 && !inRange(texture, model.textures.size()))
            return bad(fmt::format("material {}", i), texture, model.textures.size(), "texture");
    }
    for (std::size_t i = 0; i < model.textures.size(); ++i) {
        const auto& texture = model.textures[i];
        if (texture.source != -1 && !inRange(texture.source, model.images.size()))
            return bad(fmt::format("texture {}", i), texture.source, model.images.size(), "image");
        if (texture.sampler != -1 && !inRange(texture.sampler, model.samplers.size()))
            return bad(fmt::format("texture {}", i), texture.sampler, model.samplers.size(), "sampler");
    }
    // A channel's sampler number counts within its own animation, not over the whole file. A
    // target_node of -1 passes, and ReadClip skips that channel.
    for (std::size_t a = 0; a < model.animations.size(); ++a) {
        const auto& animation = model.animations[a];
        for (const auto& channel : animation.channels) {
            const std::string what = fmt::format("animation {} (\"{}\")", a, animation.name);
            if (!inRange(channel.sampler, animation.samplers.size()))
                return bad(what, channel.sampler, animation.samplers.size(), "sampler");
            if (channel.target_node != -1 && !inRange(channel.target_node, nodes))
                return bad(what, channel.target_node, nodes, "node");
        }
    }
    return Ok{};
}

}  // namespace

// ---------------------------------------------------------------------------
// [reader]

class GltfReader {
public:
    // Keeps references to both, so the model and the asset must outlive the reader. Use a reader
    // for one Read only, which empties owned_ and appends to the asset's lists.
    GltfReader(const tinygltf::Model& model, ModelAsset& asset)
        : model_(model), asset_(asset), read_{model, {}} {}

    // Builds the template tree in a fixed order: objects, parent links, root, materials,
    // renderers, clips and last the animator. CheckAsset must have accepted the model before.
    // After an error the asset may be half filled, and the caller has to drop it, as LoadBytes
    // does.
    Status Read(const std::string& name) {
        const std::size_t nodeCount = model_.nodes.size();
        // objects_ keeps a plain pointer for each node number through the whole read, while owned_
        // loses its entries as the tree takes them over. Bones and clip targets are looked up in
        // objects_ after that has happened.
        objects_.assign(nodeCount, nullptr);
        owned_.resize(nodeCount);
        for (std::size_t i = 0; i < nodeCount; ++i) {
            const auto& node = model_.nodes[i];
            // ReadClip uses an object's name as the target of a channel, so an unnamed node gets
            // one from its number: node 5 becomes "Node 5".
            owned_[i] =
                std::make_unique<GameObject>(node.name.empty() ? fmt::format("Node {}", i) : node.name);
            objects_[i] = owned_[i].get();
            PlaceNode(node, *objects_[i]);
        }
        // Parent links, refusing a node with two parents or a cycle.
        std::vector<int> parentOf(nodeCount, -1);
        for (std::size_t i = 0; i < nodeCount; ++i) {
            for (int child : model_.nodes[i].children) {
                // parentOf is filled while it is tested, so a child listed twice, by one node or
                // by two, is caught on its second mention. From here on a node has at most one
                // parent, and the walk below follows a single line upwards.
                if (child < 0 || std::size_t(child) >= nodeCount || parentOf[std::size_t(child)] >= 0 ||
                    std::size_t(child) == i)
                    return Error{fmt::format("node {} has a bad child {}", i, child)};
                parentOf[std::size_t(child)] = int(i);
            }
        }
        for (std::size_t i = 0; i < nodeCount; ++i) {
            std::set<int> seen;
            // Climbs from node i to its root and fails when a node turns up twice: if 0 and 1 are
            // each other's parent, the walk goes 0, 1, 0. This has to come before SetParent,
            // because objects owning each other in a ring would have no root that frees them.
            for (int p = int(i); p >= 0; p = parentOf[std::size_t(p)])
                if (!seen.insert(p).second) return Error{"the node tree has a cycle"};
        }
        // Children in file order.
        for (std::size_t i = 0; i < nodeCount; ++i) {
            for (int child : model_.nodes[i].children) {
                // After SetParent the parent object owns the child, so the unique_ptr lets go
                // without deleting it. glTF node transforms are relative to the parent, so the
                // local values from PlaceNode must stay as they are, hence KeepWorld::No.
                owned_[std::size_t(child)]->SetParent(objects_[i], KeepWorld::No);
                (void)owned_[std::size_t(child)].release();
            }
        }

        std::vector<int> roots;
        // Without a default scene the first one is used. A file with no scenes takes the nodes
        // without a parent as its roots.
        const int sceneIndex = model_.defaultScene >= 0 ? model_.defaultScene : 0;
        if (std::size_t(sceneIndex) < model_.scenes.size()) {
            // Checked (CheckAsset): each node once, in range, and a root.
            roots = model_.scenes[std::size_t(sceneIndex)].nodes;
        } else {
            for (std::size_t i = 0; i < nodeCount; ++i)
                if (parentOf[i] < 0) roots.push_back(int(i));
        }
        // A single root node becomes the model's root itself. With several, or none, an extra
        // object with the model's name stands above them, so root_ is set either way. Nodes
        // outside the chosen scene stay in owned_ and are freed with the reader.
        if (roots.size() == 1) {
            asset_.root_ = std::move(owned_[std::size_t(roots[0])]);
        } else {
            asset_.root_ = std::make_unique<GameObject>(name);
            for (int r : roots) {
                owned_[std::size_t(r)]->SetParent(asset_.root_.get(), KeepWorld::No);
                (void)owned_[std::size_t(r)].release();
            }
        }

        // Materials come first because AddRenderer copies them from materials_, by the same number
        // as in the file. A node's extras come after its renderer, because "occlusion" looks for
        // one on the object.
        for (std::size_t i = 0; i < model_.materials.size(); ++i) materials_.push_back(ReadMaterial(int(i)));
        for (std::size_t i = 0; i < nodeCount; ++i) {
            const auto& node = model_.nodes[i];
            if (node.mesh >= 0) {
                if (auto status = AddRenderer(node, *objects_[i]); !status) return status;
            }
            AddExtrasComponents(node, *objects_[i]);
        }
        for (std::size_t i = 0; i < model_.animations.size(); ++i) ReadClip(int(i));
        // Has to follow ReadClip, which fills clips_. A model with a skin but no clips still gets
        // an Animator, with an empty list.
        if (!model_.skins.empty() || !asset_.clips_.empty()) {
            auto* animator = asset_.root_->AddComponent<Animator>();
            animator->clips = asset_.clips_;
        }
        return Ok{};
    }

private:
    void PlaceNode(const tinygltf::Node& node, GameObject& object) {
        Transform& t = object.transform();
        // A glTF node holds either a matrix or separate parts. A part that it leaves out keeps the
        // transform's starting value.
        if (node.matrix.size() == 16) {
            glm::mat4 m(1.0f);
            // glTF stores a matrix column by column, as glm does, so number 12 of the file lands
            // in m[3][0], the x of the translation.
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) m[c][r] = float(node.matrix[std::size_t(c * 4 + r)]);
            m = MirrorMat(m);
            t.SetLocalPosition(glm::vec3(m[3]));
            // The length of each axis column is the scale along that axis, and dividing by it
            // leaves the rotation: the column (0, 2, 0) gives scale 2 and direction (0, 1, 0). A
            // column of zeros gets scale 1, which keeps the division below from making NaN.
            glm::vec3 s{glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                        glm::length(glm::vec3(m[2]))};
            for (int c = 0; c < 3; ++c)
                if (s[c] == 0.0f) s[c] = 1.0f;
            t.SetLocalScale(s);
            t.SetLocalRotation(glm::normalize(glm::quat_cast(
                glm::mat3(glm::vec3(m[0]) / s.x, glm::vec3(m[1]) / s.y, glm::vec3(m[2]) / s.z))));
            return;
        }
        if (node.translation.size() == 3)
            t.SetLocalPosition(MirrorVec(
                {float(node.translation[0]), float(node.translation[1]), float(node.translation[2])}));
        if (node.rotation.size() == 4) {
            // glTF writes x, y, z, w, while this glm constructor takes w first, hence number 3 in
            // front. A quaternion close to zero cannot be normalized and leaves the rotation as it
            // was.
            glm::quat q(float(node.rotation[3]), float(node.rotation[0]), float(node.rotation[1]),
                        float(node.rotation[2]));
            if (glm::dot(q, q) > 1e-12f) t.SetLocalRotation(glm::normalize(MirrorQuat(q)));
        }
        // Scale needs no mirroring, since flipping x before and after leaves a scale along the
        // axes unchanged.
        if (node.scale.size() == 3)
            t.SetLocalScale({float(node.scale[0]), float(node.scale[1]), float(node.scale[2])});
    }

    static TextureWrap Wrap(int mode) {
        if (mode == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE) return TextureWrap::Clamp;
        if (mode == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT) return TextureWrap::MirroredRepeat;
        return TextureWrap::Repeat;
    }

    // Makes the Texture for a glTF texture, once per image: textures_ is keyed by the image's
    // number, so two glTF textures of one image share the object and the wrap it was made with.
    // Answers nullptr for index -1 and for an image that LoadImageCallback left out.
    std::shared_ptr<Texture> ImageTexture(int textureIndex) {
        if (textureIndex < 0 || std::size_t(textureIndex) >= model_.textures.size()) return nullptr;
        const int source = model_.textures[std::size_t(textureIndex)].source;
        if (source < 0 || std::size_t(source) >= model_.images.size()) return nullptr;
        if (auto it = textures_.find(source); it != textures_.end()) return it->second;
        const auto& image = model_.images[std::size_t(source)];
        std::shared_ptr<Texture> texture;
        if (image.width > 0 && image.height > 0 && image.component == 4 &&
            image.image.size() == std::size_t(image.width) * std::size_t(image.height) * 4) {
            Image pixels(image.width, image.height, 4);
            // Copied rather than moved, because the model is const here. The Texture keeps these
            // pixels until its first use on the render thread, so loading needs no GL context.
            pixels.pixels = image.image;
            texture = Texture::FromImage(std::move(pixels));
            // The file's sampler says how the picture tiles (repeat when it
            // names none).
            const int sampler = model_.textures[std::size_t(textureIndex)].sampler;
            if (sampler >= 0 && std::size_t(sampler) < model_.samplers.size())
                texture->SetWrap(Wrap(model_.samplers[std::size_t(sampler)].wrapS),
                                 Wrap(model_.samplers[std::size_t(sampler)].wrapT));
            else
                texture->SetWrap(TextureWrap::Repeat, TextureWrap::Repeat);
        }
        // A null is stored too, so an unusable image is not tried again.
        textures_[source] = texture;
        return texture;
    }

    // Maps a glTF material onto the engine's toon shaders. The glTF fields are applied first and
    // the extras after them, so an extras key such as "_Color" replaces the value taken from the
    // base colour.
    std::shared_ptr<Material> ReadMaterial(int index) {
        const auto& source = model_.materials[std::size_t(index)];
        const nlohmann::json extras = ToJson(source.extras);
        // BLEND picks the shader with alpha. OPAQUE and MASK share "toon", and MASK differs only
        // by the "_Cutoff" set below. A "shader" string in the extras overrides either choice.
        std::string shader = source.alphaMode == "BLEND" ? "toon_alpha" : "toon";
        if (extras.is_object() && extras.contains("shader") && extras["shader"].is_string())
            shader = extras["shader"].get<std::string>();
        auto material = std::make_shared<Material>(
            source.name.empty() ? fmt::format("Material {}", index) : source.name, shader);

        const auto& factor = source.pbrMetallicRoughness.baseColorFactor;
        if (factor.size() == 4)
            material->SetColor("_Color", {LinearToSrgb(float(factor[0])), LinearToSrgb(float(factor[1])),
                                          LinearToSrgb(float(factor[2])), float(factor[3])});
        if (auto texture = ImageTexture(source.pbrMetallicRoughness.baseColorTexture.index))
            material->SetTexture("_Diffuse", texture);
        if (source.doubleSided) material->SetFloat("_DoubleSided", 1.0f);
        if (source.alphaMode == "MASK") material->SetFloat("_Cutoff", float(source.alphaCutoff));

        if (!extras.is_object()) return material;
        for (auto& [key, value] : extras.items()) {
            if (key.empty() || key[0] != '_') continue;
            // "<texture>_ST": [scale x, scale y, offset x, offset y] of that texture (a sheet's cell).
            if (key.size() > 3 && key.ends_with("_ST") && value.is_array() && value.size() == 4 &&
                std::all_of(value.begin(), value.end(),
                            [](const nlohmann::json& v) { return v.is_number(); })) {
                // "_Diffuse_ST" with [0.5, 0.5, 0, 0.5] sets scale (0.5, 0.5) and offset (0, 0.5)
                // on "_Diffuse". This case must stay ahead of the colour case, which would take
                // the same four numbers for a colour.
                const std::string texture = key.substr(0, key.size() - 3);
                material->SetTextureScale(texture, {value[0].get<float>(), value[1].get<float>()});
                material->SetTextureOffset(texture, {value[2].get<float>(), value[3].get<float>()});
                continue;
            }
            if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
                // Three numbers leave alpha at 1. These colours are used as written, without the
                // LinearToSrgb step that the glTF factor gets.
                glm::vec4 c(1.0f);
                bool numbers = true;
                for (std::size_t i = 0; i < value.size(); ++i) {
                    if (!value[i].is_number())
                        numbers = false;
                    else
                        c[int(i)] = value[i].get<float>();
                }
                if (numbers)
                    material->SetColor(key, c);
                else
                    Log::Warning(fmt::format("material \"{}\": {} is not a colour", material->name(), key));
            } else if (value.is_number()) {
                material->SetFloat(key, value.get<float>());
            } else if (value.is_string()) {
                const std::string path = value.get<std::string>();
                if (path.empty()) continue;
                // A string names a texture to load through Resources, not a picture inside the
                // glTF file.
                auto texture = Resources::Load<Texture>(path);
                if (!texture)
                    Log::Warning(fmt::format("material \"{}\": texture {} \"{}\" not found", material->name(),
                                             key, path));
                material->SetTexture(key, texture);
            }
        }
        return material;
    }

    // The name of the UV set a primitive's vertices carry: "TEXCOORD_<n>" for
    // the texCoord of its material's base colour texture (the one picture a
    // glTF material gives the shaders), "TEXCOORD_0" without one. A set the
    // primitive lacks falls back to the first, with a warning.
    static std::string UvSetName(const tinygltf::Model& model, const std::string& meshName, std::size_t p,
                                 const tinygltf::Primitive& prim) {
        if (prim.material < 0) return "TEXCOORD_0";
        const auto& info = model.materials[std::size_t(prim.material)].pbrMetallicRoughness.baseColorTexture;
        if (info.index < 0 || info.texCoord <= 0) return "TEXCOORD_0";
        std::string name = fmt::format("TEXCOORD_{}", info.texCoord);
        if (prim.attributes.contains(name)) return name;
        Log::Warning(
            fmt::format("mesh \"{}\" primitive {}: its material's texture reads {}, which it lacks; "
                        "TEXCOORD_0 is used",
                        meshName, p, name));
        return "TEXCOORD_0";
    }
    std::string UvSetName(const std::string& meshName, std::size_t p, const tinygltf::Primitive& prim) const {
        return UvSetName(model_, meshName, p, prim);
    }

    // Merges the primitives of one glTF mesh into a single Mesh, with one SubMesh for each that is
    // kept. The vertex arrays run side by side and must be equally long or empty, which the
    // padding after each primitive ensures. The skin is part of the cache key because bind poses
    // are stored in the mesh. On failure error holds the reason, nullptr comes back and nothing is
    // cached.
    std::shared_ptr<Mesh> ReadMesh(int meshIndex, int skinIndex, std::string& error) {
        const auto key = std::make_pair(meshIndex, skinIndex);
        if (auto it = meshes_.find(key); it != meshes_.end()) return it->second;
        const auto& source = model_.meshes[std::size_t(meshIndex)];
        auto mesh = std::make_shared<Mesh>();
        mesh->name = source.name;

        std::vector<std::string> targetNames;
        const nlohmann::json extras = ToJson(source.extras);
        // An entry that is not a string is stored blank, which keeps names and targets in step.
        // Blank and missing names become "shape0", "shape1" and so on by position.
        if (extras.is_object() && extras.contains("targetNames") && extras["targetNames"].is_array())
            for (auto& n : extras["targetNames"])
                targetNames.push_back(n.is_string() ? n.get<std::string>() : "");
        std::size_t targetCount = 0;
        // Primitives may differ in their number of targets, so the largest count sizes the list.
        // ReadWeightChannel counts in the same way, and the two must agree because its channels
        // refer to these shape numbers.
        for (auto& prim : source.primitives) targetCount = std::max(targetCount, prim.targets.size());
        mesh->blendShapes.resize(targetCount);
        for (std::size_t t = 0; t < targetCount; ++t)
            mesh->blendShapes[t].name = t < targetNames.size() && !targetNames[t].empty()
                                            ? targetNames[t]
                                            : fmt::format("shape{}", t);
        bool anyJoints = false;
        std::vector<float> data;
        for (std::size_t p = 0; p < source.primitives.size(); ++p) {
            const auto& prim = source.primitives[p];
            // -1 is tinygltf's mark for no mode, which glTF reads as triangles. AddRenderer skips
            // primitives by the same test, so that materials and submeshes stay paired by
            // position.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
                Log::Warning(
                    fmt::format("mesh \"{}\": primitive {} is not triangles, left out", source.name, p));
                continue;
            }
            auto attr = [&](const char* name) {
                auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            // The number of vertices gathered so far. A primitive's indices start from 0 in the
            // file, so with base 100 its index 5 is stored as 105.
            const std::uint32_t base = std::uint32_t(mesh->positions.size());
            if (attr("POSITION") < 0 || !read_.Floats(attr("POSITION"), 3, data)) {
                error = fmt::format("mesh \"{}\" primitive {}: positions: {}", source.name, p,
                                    read_.error.empty() ? "missing" : read_.error);
                return nullptr;
            }
            // n has to be taken now, because data is also the scratch buffer for the attributes
            // read next. Those attributes must have the same count.
            const std::size_t n = data.size() / 3;
            for (std::size_t i = 0; i < n; ++i)
                mesh->positions.push_back(MirrorVec({data[i * 3], data[i * 3 + 1], data[i * 3 + 2]}));
            // Reads a vec3 attribute into out, starting at position at. It serves normals and
            // blend shape deltas, and both are mirrored like the positions: a mirrored position
            // plus a mirrored delta is the mirrored sum. A negative accessor counts as success and
            // leaves out alone.
            auto readVec3 = [&](int accessor, std::vector<glm::vec3>& out, std::size_t at) -> bool {
                if (accessor < 0) return true;
                if (!read_.Floats(accessor, 3, data) || data.size() != n * 3) {
                    error = fmt::format("mesh \"{}\" primitive {}: {}", source.name, p,
                                        read_.error.empty() ? "attribute count differs" : read_.error);
                    return false;
                }
                out.resize(at + n, glm::vec3(0.0f));
                for (std::size_t i = 0; i < n; ++i)
                    out[at + i] = MirrorVec({data[i * 3], data[i * 3 + 1], data[i * 3 + 2]});
                return true;
            };
            if (attr("NORMAL") >= 0) {
                // When earlier primitives had no normals, their vertices get an upward one first,
                // so that this primitive's normals begin at base.
                if (mesh->normals.size() < base) mesh->normals.resize(base, glm::vec3(0, 1, 0));
                if (!readVec3(attr("NORMAL"), mesh->normals, base)) return nullptr;
            }
            // The one UV stream the shaders read carries, for this
            // primitive's vertices, the set its material's picture samples.
            const std::string uvSet = UvSetName(source.name, p, prim);
            if (attr(uvSet.c_str()) >= 0) {
                if (!read_.Floats(attr(uvSet.c_str()), 2, data) || data.size() != n * 2) {
                    error = fmt::format("mesh \"{}\" primitive {}: uvs: {}", source.name, p, read_.error);
                    return nullptr;
                }
                // Fills the gap left by earlier primitives, as for normals. The v coordinate is
                // flipped, so 0.25 in the file is stored as 0.75.
                mesh->uvs.resize(base, glm::vec2(0.0f));
                for (std::size_t i = 0; i < n; ++i)
                    mesh->uvs.push_back({data[i * 2], 1.0f - data[i * 2 + 1]});
            }
            if (attr("JOINTS_0") >= 0 && attr("WEIGHTS_0") >= 0) {
                std::vector<float> weights;
                // Joint numbers pass through floats here, which is exact for 16-bit values.
                if (!read_.Floats(attr("JOINTS_0"), 4, data) ||
                    !read_.Floats(attr("WEIGHTS_0"), 4, weights) || data.size() != n * 4 ||
                    weights.size() != n * 4) {
                    error = fmt::format("mesh \"{}\" primitive {}: skin weights: {}", source.name, p,
                                        read_.error);
                    return nullptr;
                }
                // Vertices of primitives without skin data are bound fully to joint 0, so their
                // weights still add up to 1.
                mesh->joints.resize(base, glm::u16vec4(0));
                mesh->weights.resize(base, glm::vec4(1, 0, 0, 0));
                for (std::size_t i = 0; i < n; ++i) {
                    mesh->joints.push_back(
                        glm::u16vec4(std::uint16_t(data[i * 4]), std::uint16_t(data[i * 4 + 1]),
                                     std::uint16_t(data[i * 4 + 2]), std::uint16_t(data[i * 4 + 3])));
                    mesh->weights.push_back(
                        {weights[i * 4], weights[i * 4 + 1], weights[i * 4 + 2], weights[i * 4 + 3]});
                }
                anyJoints = true;
            }
            for (std::size_t t = 0; t < prim.targets.size(); ++t) {
                // Targets of different primitives are matched by position: target 2 of each one
                // feeds blendShapes[2]. Vertices of a primitive that lacks the target get a delta
                // of zero.
                auto& shape = mesh->blendShapes[t];
                auto pos = prim.targets[t].find("POSITION");
                auto nrm = prim.targets[t].find("NORMAL");
                if (pos != prim.targets[t].end()) {
                    shape.deltaPositions.resize(base, glm::vec3(0.0f));
                    if (!readVec3(pos->second, shape.deltaPositions, base)) return nullptr;
                }
                if (nrm != prim.targets[t].end()) {
                    shape.deltaNormals.resize(base, glm::vec3(0.0f));
                    if (!readVec3(nrm->second, shape.deltaNormals, base)) return nullptr;
                }
            }
            // Attributes this primitive lacks but others have: pad.
            const std::size_t total = mesh->positions.size();
            // After this block each array that is not empty has exactly total entries. When a
            // primitive of 50 vertices without uvs follows one of 100 with them, it gets 50 zero
            // uvs here.
            if (!mesh->normals.empty()) mesh->normals.resize(total, glm::vec3(0, 1, 0));
            if (!mesh->uvs.empty()) mesh->uvs.resize(total, glm::vec2(0.0f));
            if (!mesh->joints.empty()) {
                mesh->joints.resize(total, glm::u16vec4(0));
                mesh->weights.resize(total, glm::vec4(1, 0, 0, 0));
            }
            for (auto& shape : mesh->blendShapes) {
                if (!shape.deltaPositions.empty()) shape.deltaPositions.resize(total, glm::vec3(0.0f));
                if (!shape.deltaNormals.empty()) shape.deltaNormals.resize(total, glm::vec3(0.0f));
            }

            SubMesh sub;
            sub.firstIndex = std::uint32_t(mesh->indices.size());
            if (prim.indices >= 0) {
                std::vector<std::uint32_t> indices;
                if (!read_.Indices(prim.indices, indices)) {
                    error = fmt::format("mesh \"{}\" primitive {}: indices: {}", source.name, p, read_.error);
                    return nullptr;
                }
                for (auto i : indices) {
                    // Compared with this primitive's own count before base is added; afterwards a
                    // bad index could land unnoticed on a vertex of another primitive.
                    if (i >= n) {
                        error = fmt::format("mesh \"{}\" primitive {}: index {} past {} vertices",
                                            source.name, p, i, n);
                        return nullptr;
                    }
                    mesh->indices.push_back(base + i);
                }
            } else {
                // Without indices the vertices are used in order, three to a triangle.
                for (std::uint32_t i = 0; i < n; ++i) mesh->indices.push_back(base + i);
            }
            // With 6 indices already stored and 36 added by this primitive, firstIndex is 6 and
            // indexCount is 36.
            sub.indexCount = std::uint32_t(mesh->indices.size()) - sub.firstIndex;
            mesh->subMeshes.push_back(sub);
        }
        // Shapes some primitives lack: padded above; a shape no primitive has stays empty.
        for (auto& shape : mesh->blendShapes) {
            if (!shape.deltaPositions.empty())
                shape.deltaPositions.resize(mesh->positions.size(), glm::vec3(0.0f));
            if (!shape.deltaNormals.empty())
                shape.deltaNormals.resize(mesh->positions.size(), glm::vec3(0.0f));
        }

        // Skin data is kept only when the node has a skin and the mesh has weights. With just one
        // of the two, the joints and weights are cleared below and the mesh is drawn unskinned.
        if (skinIndex >= 0 && anyJoints) {
            const auto& skin = model_.skins[std::size_t(skinIndex)];
            // Identity is glTF's default for a skin without inverse bind matrices.
            mesh->bindPoses.assign(skin.joints.size(), glm::mat4(1.0f));
            if (skin.inverseBindMatrices >= 0) {
                if (!read_.Floats(skin.inverseBindMatrices, 16, data) ||
                    data.size() < skin.joints.size() * 16) {
                    error = fmt::format("skin {}: inverse bind matrices: {}", skinIndex, read_.error);
                    return nullptr;
                }
                for (std::size_t j = 0; j < skin.joints.size(); ++j) {
                    glm::mat4 m;
                    for (int c = 0; c < 4; ++c)
                        for (int r = 0; r < 4; ++r) m[c][r] = data[j * 16 + std::size_t(c * 4 + r)];
                    // Bind poses get the same mirroring as the node transforms, so that a joint's
                    // transform times its bind pose still fits the mirrored vertices.
                    mesh->bindPoses[j] = MirrorMat(m);
                }
            }
            // All four slots are tested, also those with weight 0, so code that reads the mesh
            // later can use any of them to index the bind poses. A skin with no joints fails here
            // as well.
            for (auto& j : mesh->joints)
                for (int k = 0; k < 4; ++k)
                    if (j[k] >= skin.joints.size()) {
                        error = fmt::format("mesh \"{}\": joint index {} past the skin's {} joints",
                                            source.name, j[k], skin.joints.size());
                        return nullptr;
                    }
        } else {
            mesh->joints.clear();
            mesh->weights.clear();
        }
        // Runs last, once the arrays have their final length. Only a finished mesh goes into the
        // cache and the asset's list.
        mesh->Finish();
        meshes_[key] = mesh;
        asset_.meshes_.push_back(mesh);
        return mesh;
    }

    // Gives the node's object a renderer for its mesh. Meshes with skin weights or blend shapes
    // get a SkinnedMeshRenderer and the rest the plain one; the materials are then filled in the
    // same way for both.
    Status AddRenderer(const tinygltf::Node& node, GameObject& object) {
        if (std::size_t(node.mesh) >= model_.meshes.size())
            return Error{fmt::format("node \"{}\" names a missing mesh", node.name)};
        const int skin = node.skin >= 0 && std::size_t(node.skin) < model_.skins.size() ? node.skin : -1;
        std::string error;
        auto mesh = ReadMesh(node.mesh, skin, error);
        if (!mesh) return Error{error};
        MeshRenderer* renderer = nullptr;
        if (mesh->isSkinned() || mesh->blendShapeCount() > 0) {
            auto* skinned = object.AddComponent<SkinnedMeshRenderer>();
            if (mesh->isSkinned()) {
                const auto& joints = model_.skins[std::size_t(skin)].joints;
                // Bones keep the order of the skin's joint list, because the joint numbers stored
                // in the vertices count in that list.
                for (int j : joints) {
                    if (j < 0 || std::size_t(j) >= objects_.size())
                        return Error{"a skin names a missing joint"};
                    skinned->bones.emplace_back(objects_[std::size_t(j)]);
                }
                const int root = model_.skins[std::size_t(skin)].skeleton;
                skinned->rootBone = root >= 0 && std::size_t(root) < objects_.size()
                                        ? objects_[std::size_t(root)]
                                        : objects_[std::size_t(joints[0])];
            }
            skinned->mesh = mesh;
            const auto& defaults = model_.meshes[std::size_t(node.mesh)].weights;
            // glTF weights run from 0 to 1 and the engine's from 0 to 100, so a default of 0.25 is
            // set as 25.
            for (std::size_t i = 0; i < defaults.size(); ++i)
                skinned->SetBlendShapeWeight(int(i), float(defaults[i]) * 100.0f);
            renderer = skinned;
        } else {
            renderer = object.AddComponent<MeshRenderer>();
            renderer->mesh = mesh;
        }
        // One material for each SubMesh, in the same order. The renderer gets its own copy of the
        // Material, so changing a property on it does not alter other renderers made from the same
        // glTF material.
        for (auto& prim : model_.meshes[std::size_t(node.mesh)].primitives) {
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
            std::shared_ptr<Material> material;
            if (prim.material >= 0 && std::size_t(prim.material) < materials_.size())
                material = std::make_shared<Material>(*materials_[std::size_t(prim.material)]);
            else
                material = std::make_shared<Material>("Default", "toon");
            renderer->materials.push_back(material);
        }
        return Ok{};
    }

    // Reads the engine's own additions from a node's extras: "occlusion", "collider" and
    // "springBones". They are optional and independent of each other, and a number that is missing
    // keeps the component's own default.
    void AddExtrasComponents(const tinygltf::Node& node, GameObject& object) {
        const nlohmann::json extras = ToJson(node.extras);
        if (!extras.is_object()) return;
        if (auto it = extras.find("occlusion"); it != extras.end()) {
            auto* renderer = object.GetComponent<MeshRenderer>();
            // "cutAway" is the only value known here, and it needs the renderer that AddRenderer
            // has already added if the node has a mesh.
            if (renderer && *it == "cutAway") {
                renderer->occlusion = MeshRenderer::Occlusion::CutAway;
            } else {
                Log::Warning(fmt::format("node \"{}\": occlusion {} is not \"cutAway\" on a mesh; it stays",
                                         node.name, it->dump()));
            }
        }
        if (auto it = extras.find("collider"); it != extras.end() && it->is_object()) {
            auto* collider = object.AddComponent<SpringBoneCollider>();
            // A negative radius becomes 0. The offset is a position in the node's space, so it is
            // mirrored like the vertices.
            collider->radius = std::max(0.0f, it->value("radius", collider->radius));
            if (auto offset = it->find("offset");
                offset != it->end() && offset->is_array() && offset->size() == 3)
                collider->offset = MirrorVec(
                    {(*offset)[0].get<float>(), (*offset)[1].get<float>(), (*offset)[2].get<float>()});
        }
        if (auto it = extras.find("springBones"); it != extras.end() && it->is_array()) {
            auto* manager = object.AddComponent<SpringBoneManager>();
            for (auto& chainJson : *it) {
                if (!chainJson.is_object() || !chainJson.contains("root") || !chainJson["root"].is_string()) {
                    Log::Warning(fmt::format("node \"{}\": a spring-bone chain without a root is left out",
                                             node.name));
                    continue;
                }
                SpringBoneChain chain;
                // The root is stored by name and not compared with the nodes of the file, so a
                // misspelt one gives no message here.
                chain.root = chainJson["root"].get<std::string>();
                chain.stiffness = chainJson.value("stiffness", chain.stiffness);
                chain.drag = chainJson.value("drag", chain.drag);
                chain.gravity = chainJson.value("gravity", chain.gravity);
                chain.radius = chainJson.value("radius", chain.radius);
                manager->chains.push_back(chain);
            }
        }
    }

    // Turns one glTF animation into an AnimationClip. A channel that cannot be used is left out
    // with a warning and the rest of the clip still loads, unlike a bad mesh, which fails the
    // whole model. times and values are reused from channel to channel, so each channel copies
    // what it keeps.
    void ReadClip(int index) {
        const auto& source = model_.animations[std::size_t(index)];
        auto clip = std::make_shared<AnimationClip>();
        clip->name = source.name.empty() ? fmt::format("Animation {}", index) : source.name;
        std::vector<float> times, values;
        for (const auto& channel : source.channels) {
            // Indices were checked (CheckAsset); a channel without a node
            // targets what an extension names.
            if (channel.target_node < 0) continue;
            if (channel.target_path == "weights") {
                ReadWeightChannel(*clip, channel, source.samplers[std::size_t(channel.sampler)]);
                continue;
            }
            AnimationChannel out;
            if (channel.target_path == "translation")
                out.path = ChannelPath::Translation;
            else if (channel.target_path == "rotation")
                out.path = ChannelPath::Rotation;
            else if (channel.target_path == "scale")
                out.path = ChannelPath::Scale;
            else {
                Log::Warning(fmt::format("clip \"{}\": a channel of the unknown path \"{}\" is left out",
                                         clip->name, channel.target_path));
                continue;
            }
            const auto& sampler = source.samplers[std::size_t(channel.sampler)];
            const int components = out.path == ChannelPath::Rotation ? 4 : 3;
            if (!read_.Floats(sampler.input, 1, times) || !read_.Floats(sampler.output, components, values)) {
                Log::Warning(
                    fmt::format("clip \"{}\": a channel is unreadable: {}", clip->name, read_.error));
                continue;
            }
            const bool cubic = sampler.interpolation == "CUBICSPLINE";
            // glTF's three kinds of interpolation become two: CUBICSPLINE is played as linear
            // between its key values.
            out.interpolation = sampler.interpolation == "STEP" ? Interpolation::Step : Interpolation::Linear;
            const std::size_t keys = times.size();
            // CUBICSPLINE stores an in-tangent, a value and an out-tangent for each key. Ten
            // rotation keys take 10 * 4 = 40 floats, or 120 as a spline.
            if (values.size() != keys * std::size_t(components) * (cubic ? 3 : 1)) {
                Log::Warning(
                    fmt::format("clip \"{}\": a channel's keys and values differ in count", clip->name));
                continue;
            }
            out.target = objects_[std::size_t(channel.target_node)]->name();
            out.times = times;
            out.values.resize(keys);
            for (std::size_t k = 0; k < keys; ++k) {
                // Of a spline's three entries only the middle one, the value, is used: key 2 of a
                // rotation starts at (2 * 3 + 1) * 4 = 28. Without a spline it starts at 2 * 4 =
                // 8.
                const float* v = &values[(cubic ? k * 3 + 1 : k) * std::size_t(components)];
                if (out.path == ChannelPath::Rotation) {
                    // The file's order is x, y, z, w and glm takes w first; the stored vec4 goes
                    // back to x, y, z, w.
                    glm::quat q = MirrorQuat(glm::quat(v[3], v[0], v[1], v[2]));
                    if (glm::dot(q, q) > 1e-12f) q = glm::normalize(q);
                    out.values[k] = {q.x, q.y, q.z, q.w};
                } else if (out.path == ChannelPath::Translation) {
                    out.values[k] = glm::vec4(MirrorVec({v[0], v[1], v[2]}), 0.0f);
                } else {
                    out.values[k] = {v[0], v[1], v[2], 0.0f};
                }
            }
            clip->channels.push_back(std::move(out));
        }
        if (int dropped = clip->Finish(); dropped > 0)
            Log::Warning(fmt::format("clip \"{}\": {} malformed channels left out", clip->name, dropped));
        asset_.clips_.push_back(clip);
    }

    // A "weights" channel keys every morph target of the node's mesh at once
    // (glTF weights 0-1); it becomes one channel per blend shape, in the
    // engine's 0-100.
    void ReadWeightChannel(AnimationClip& clip, const tinygltf::AnimationChannel& channel,
                           const tinygltf::AnimationSampler& sampler) {
        const auto& node = model_.nodes[std::size_t(channel.target_node)];
        std::size_t shapes = 0;
        // The channel itself does not say how many shapes it keys, so the count comes from the
        // mesh, taken over its primitives as in ReadMesh.
        if (node.mesh >= 0)
            for (const auto& prim : model_.meshes[std::size_t(node.mesh)].primitives)
                shapes = std::max(shapes, prim.targets.size());
        if (shapes == 0) {
            Log::Warning(
                fmt::format("clip \"{}\": a weights channel targets node \"{}\", which has no "
                            "blend shapes; left out",
                            clip.name, node.name));
            return;
        }
        std::vector<float> times, values;
        if (!read_.Floats(sampler.input, 1, times) || !read_.Floats(sampler.output, 1, values)) {
            Log::Warning(
                fmt::format("clip \"{}\": a weights channel is unreadable: {}", clip.name, read_.error));
            return;
        }
        const bool cubic = sampler.interpolation == "CUBICSPLINE";
        const std::size_t keys = times.size();
        // Five keys of 3 shapes need 15 values, or 45 as a spline.
        if (values.size() != keys * shapes * (cubic ? 3 : 1)) {
            Log::Warning(
                fmt::format("clip \"{}\": a weights channel holds {} values for {} keys of {} shapes",
                            clip.name, values.size(), keys, shapes));
            return;
        }
        for (std::size_t shape = 0; shape < shapes; ++shape) {
            AnimationChannel out;
            out.target = objects_[std::size_t(channel.target_node)]->name();
            out.path = ChannelPath::BlendShapeWeight;
            out.blendShape = int(shape);
            out.interpolation = sampler.interpolation == "STEP" ? Interpolation::Step : Interpolation::Linear;
            out.times = times;
            out.values.resize(keys);
            // Values are stored key by key, with the shapes side by side. Of 3 shapes, key 2 of
            // shape 1 is at 2 * 3 + 1 = 7, or at (2 * 3 + 1) * 3 + 1 = 22 in a spline.
            for (std::size_t k = 0; k < keys; ++k)
                out.values[k].x = values[(cubic ? k * 3 + 1 : k) * shapes + shape] * 100.0f;
            clip.channels.push_back(std::move(out));
        }
    }

    const tinygltf::Model& model_;
    ModelAsset& asset_;
    AccessorReader read_;
    std::vector<GameObject*> objects_;
    // By node number: the objects not yet handed to a parent or to the asset, null once they are.
    std::vector<std::unique_ptr<GameObject>> owned_;
    std::vector<std::shared_ptr<Material>> materials_;
    std::map<int, std::shared_ptr<Texture>> textures_;
    // By mesh and skin number, with -1 for no skin.
    std::map<std::pair<int, int>, std::shared_ptr<Mesh>> meshes_;
};

// ---------------------------------------------------------------------------
// [asset]

ModelAsset::~ModelAsset() = default;

// Builds an asset from a glTF binary in memory: header tests, tinygltf's parse, CheckAsset, then
// GltfReader. The order matters, as the reader relies on the indices that CheckAsset has passed.
// name appears in messages and on the extra root object. The tinygltf model goes away at the end,
// so the asset holds its own copies of what it needs.
Result<std::shared_ptr<ModelAsset>> ModelAsset::LoadBytes(std::span<const std::uint8_t> bytes,
                                                          const std::string& name) {
    tinygltf::TinyGLTF gltf;
    gltf.SetImageLoader(&LoadImageCallback, nullptr);
    // A binary carries its buffers and images inside; a URI naming a file
    // beside it (or anywhere else) is never followed.
    gltf.SetFsCallbacks(tinygltf::FsCallbacks{
        [](const std::string&, void*) { return false; }, [](const std::string& path, void*) { return path; },
        [](std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
            if (err) *err += fmt::format("external file \"{}\" is not read\n", path);
            return false;
        },
        [](std::string* err, const std::string&, const std::vector<unsigned char>&, void*) { return false; },
        nullptr});
    tinygltf::Model model;
    std::string err, warn;
    // The header alone takes 12 bytes, and this test makes the version bytes below readable. The
    // upper limit keeps the size well inside the unsigned int that the parser takes.
    if (bytes.size() < 12 || bytes.size() > 0x7fffffff)
        return Error{fmt::format("\"{}\" is not a glTF binary ({} bytes)", name, bytes.size())};
    // The container's version: only version 2 is laid out as read here.
    const std::uint32_t container = std::uint32_t(bytes[4]) | std::uint32_t(bytes[5]) << 8 |
                                    std::uint32_t(bytes[6]) << 16 | std::uint32_t(bytes[7]) << 24;
    // The version is stored low byte first: 02 00 00 00 gives 2. Bytes that do not start with
    // "glTF" pass this test and are left to the parser, which refuses them with its own message.
    if (std::memcmp(bytes.data(), "glTF", 4) == 0 && container != 2)
        return Error{
            fmt::format("\"{}\" is a glTF binary of version {}; only version 2 is read", name, container)};
    const bool ok = gltf.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), unsigned(bytes.size()), "");
    // Logged before the result is looked at, so pictures that were left out are reported even when
    // the load then fails.
    if (!warn.empty()) Log::Warning(fmt::format("glTF \"{}\": {}", name, warn));
    if (!ok)
        return Error{fmt::format("\"{}\" is not a readable glTF binary: {}", name,
                                 err.empty() ? "the parser gave no reason" : err)};
    if (auto status = CheckAsset(model); !status)
        return Error{fmt::format("glTF \"{}\" is refused: {}", name, status.error())};
    auto asset = std::make_shared<ModelAsset>();
    GltfReader reader(model, *asset);
    if (auto status = reader.Read(name); !status)
        return Error{fmt::format("glTF \"{}\": {}", name, status.error())};
    return asset;
}

Result<std::shared_ptr<ModelAsset>> ModelAsset::LoadFile(const std::filesystem::path& file) {
    auto bytes = ReadFileBytes(file);
    if (!bytes) return Error{fmt::format("cannot read {}", file.string())};
    // The name is the file name without its extension, so "hero.glb" is loaded as "hero".
    return LoadBytes(*bytes, file.stem().string());
}

// Hands out a copy of the template tree. root_ itself stays with the asset, so one asset can serve
// many instances.
GameObject* ModelAsset::Instantiate(GameObject* parent) const {
    return GameObject::Instantiate(*root_, parent);
}

// When several clips share a name, the first one is found. The caller does not own the clip and
// must not keep the pointer longer than the asset.
const AnimationClip* ModelAsset::FindClip(const std::string& clipName) const {
    for (auto& clip : clips_)
        if (clip->name == clipName) return clip.get();
    return nullptr;
}

// Makes Resources load ".glb" files through LoadFile. The loader can only answer a pointer, so the
// error text is logged here and nullptr goes back. Call this before asking Resources for a model.
void RegisterModelAssetLoader() {
    Resources::RegisterLoader<ModelAsset>(
        {".glb"}, [](const std::filesystem::path& file) -> std::shared_ptr<Asset> {
            auto model = ModelAsset::LoadFile(file);
            if (!model) {
                Log::Error(fmt::format("Model not loaded: {}", model.error()));
                return nullptr;
            }
            return *model;
        });
}

}  // namespace engine
