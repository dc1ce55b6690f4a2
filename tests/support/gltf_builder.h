// GltfBuilder: small glTF 2.0 binaries made in code, for the engine's model,
// animation and rendering tests and the benchmarks. Everything is written in
// glTF's own terms (right-handed, y up, counter-clockwise front faces); the
// loader under test does the conversion.
#pragma once

#include <tiny_gltf.h>

#include <cstdint>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

// Builds a tinygltf model in memory and writes it out as GLB bytes. Vertex, index, key-frame and
// matrix data, and encoded pictures, are appended to a single buffer; views cut it into ranges and
// accessors give the ranges a type. Methods that add a piece return its index, and later calls
// refer to earlier pieces by these indices, so accessors come before the primitives that use them
// and a parent node before its child. ToGltfValue carries JSON extras over recursively, with null
// becoming an empty value.
inline tinygltf::Value ToGltfValue(const nlohmann::json& json) {
    if (json.is_boolean()) return tinygltf::Value(json.get<bool>());
    // Tested before is_number, which is true for integers as well; the other way round a 1 in the
    // extras would become the double 1.0.
    if (json.is_number_integer()) return tinygltf::Value(json.get<int>());
    if (json.is_number()) return tinygltf::Value(json.get<double>());
    if (json.is_string()) return tinygltf::Value(json.get<std::string>());
    if (json.is_array()) {
        tinygltf::Value::Array array;
        for (const auto& item : json) array.push_back(ToGltfValue(item));
        return tinygltf::Value(std::move(array));
    }
    if (json.is_object()) {
        tinygltf::Value::Object object;
        for (const auto& [key, value] : json.items()) object[key] = ToGltfValue(value);
        return tinygltf::Value(std::move(object));
    }
    return {};
}

class GltfBuilder {
public:
    // View appends to buffer 0 and Node adds roots to scene 0, so both have to exist before the
    // first call.
    GltfBuilder() {
        model.asset.version = "2.0";
        model.buffers.emplace_back();
        model.scenes.emplace_back();
        model.defaultScene = 0;
    }

    tinygltf::Model model;

    // Accessors over fresh buffer views of the one buffer.
    int Floats(const float* data, std::size_t count, int type) {
        // count is in elements, not floats: four VEC3 positions take 4 * 3 * 4 = 48 bytes.
        const int components = tinygltf::GetNumComponentsInType(std::uint32_t(type));
        const int accessor = Add(data, count * std::size_t(components) * sizeof(float),
                                 TINYGLTF_COMPONENT_TYPE_FLOAT, type, count);
        if (type == TINYGLTF_TYPE_VEC3) {  // POSITION needs bounds; harmless elsewhere
            auto& acc = model.accessors[std::size_t(accessor)];
            // The bounds start inside out so that the first element replaces both. For (0,1,0) and
            // (2,-1,0) they end as (0,-1,0) and (2,1,0).
            acc.minValues.assign(3, 1e30);
            acc.maxValues.assign(3, -1e30);
            for (std::size_t i = 0; i < count; ++i)
                for (int c = 0; c < 3; ++c) {
                    acc.minValues[std::size_t(c)] =
                        std::min(acc.minValues[std::size_t(c)], double(data[i * 3 + std::size_t(c)]));
                    acc.maxValues[std::size_t(c)] =
                        std::max(acc.maxValues[std::size_t(c)], double(data[i * 3 + std::size_t(c)]));
                }
        }
        return accessor;
    }
    // Reads the vectors as one run of packed floats. The list must not be empty, because the
    // address of its first element is taken.
    int Vec3(const std::vector<glm::vec3>& v) { return Floats(&v[0].x, v.size(), TINYGLTF_TYPE_VEC3); }
    int Vec2(const std::vector<glm::vec2>& v) { return Floats(&v[0].x, v.size(), TINYGLTF_TYPE_VEC2); }
    int Vec4(const std::vector<glm::vec4>& v) { return Floats(&v[0].x, v.size(), TINYGLTF_TYPE_VEC4); }
    int Scalars(const std::vector<float>& v) { return Floats(v.data(), v.size(), TINYGLTF_TYPE_SCALAR); }
    // glm and glTF both store matrices column by column, so no transpose is needed.
    int Mat4(const std::vector<glm::mat4>& m) { return Floats(&m[0][0][0], m.size(), TINYGLTF_TYPE_MAT4); }
    // Rotations as glTF writes them: x, y, z, w.
    int Quats(const std::vector<glm::quat>& q) {
        std::vector<glm::vec4> xyzw;
        // Copied by member name, since the order of a glm quaternion in memory depends on how glm
        // is configured.
        for (const auto& r : q) xyzw.push_back({r.x, r.y, r.z, r.w});
        return Vec4(xyzw);
    }
    // Values index the skin's joint list, not the model's nodes.
    int Joints(const std::vector<glm::u16vec4>& j) {
        return Add(&j[0].x, j.size() * sizeof(glm::u16vec4), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                   TINYGLTF_TYPE_VEC4, j.size());
    }
    int Indices(const std::vector<std::uint32_t>& i) {
        return Add(i.data(), i.size() * sizeof(std::uint32_t), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                   TINYGLTF_TYPE_SCALAR, i.size());
    }

    // A node under `parent` (-1: a root of the scene).
    int Node(const std::string& name, int parent = -1, glm::vec3 translation = glm::vec3(0.0f),
             glm::quat rotation = glm::quat(1, 0, 0, 0)) {
        tinygltf::Node node;
        node.name = name;
        // Zero translation and identity rotation are left out; a reader takes the same values as
        // defaults.
        if (translation != glm::vec3(0.0f)) node.translation = {translation.x, translation.y, translation.z};
        if (rotation != glm::quat(1, 0, 0, 0))
            node.rotation = {rotation.x, rotation.y, rotation.z, rotation.w};
        const int index = int(model.nodes.size());
        model.nodes.push_back(node);
        if (parent < 0) {
            model.scenes[0].nodes.push_back(index);
        } else {
            // The parent's index is used unchecked, so the parent must have been added already.
            model.nodes[std::size_t(parent)].children.push_back(index);
        }
        return index;
    }

    int Material(const std::string& name, const nlohmann::json& extras = nlohmann::json::object()) {
        tinygltf::Material material;
        material.name = name;
        material.extras = ToGltfValue(extras);
        model.materials.push_back(material);
        return int(model.materials.size()) - 1;
    }

    // One triangle primitive; `attributes` maps names ("POSITION", ...) to accessors.
    static tinygltf::Primitive Triangles(std::map<std::string, int> attributes, int indices, int material) {
        tinygltf::Primitive primitive;
        primitive.attributes = std::move(attributes);
        primitive.indices = indices;
        primitive.material = material;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        return primitive;
    }
    int Mesh(const std::string& name, std::vector<tinygltf::Primitive> primitives,
             const nlohmann::json& extras = nullptr) {
        tinygltf::Mesh mesh;
        mesh.name = name;
        mesh.primitives = std::move(primitives);
        if (!extras.is_null()) mesh.extras = ToGltfValue(extras);
        model.meshes.push_back(mesh);
        return int(model.meshes.size()) - 1;
    }

    // inverseBind needs one matrix for each joint, in the same order; skeleton -1 leaves the
    // optional root node unset.
    int Skin(const std::vector<int>& joints, const std::vector<glm::mat4>& inverseBind, int skeleton = -1) {
        tinygltf::Skin skin;
        skin.joints = joints;
        skin.inverseBindMatrices = Mat4(inverseBind);
        skin.skeleton = skeleton;
        model.skins.push_back(skin);
        return int(model.skins.size()) - 1;
    }

    // A clip of channels: (node, path, times, values as vec4 or xyz, or the
    // weights of every morph target at each key), linear unless told.
    struct Channel {
        int node;
        std::string path;  // "translation", "rotation", "scale", "weights"
        std::vector<float> times;
        std::vector<glm::quat> rotations;     // for "rotation"
        std::vector<glm::vec3> translations;  // for "translation" and "scale"
        std::vector<float> weights = {};      // for "weights": key by key, target by target
        std::string interpolation = "LINEAR";
    };
    int Animation(const std::string& name, const std::vector<Channel>& channels) {
        tinygltf::Animation animation;
        animation.name = name;
        for (const auto& c : channels) {
            tinygltf::AnimationSampler sampler;
            sampler.input = Scalars(c.times);
            sampler.output = c.path == "rotation"  ? Quats(c.rotations)
                             : c.path == "weights" ? Scalars(c.weights)
                                                   : Vec3(c.translations);
            sampler.interpolation = c.interpolation;
            animation.samplers.push_back(sampler);
            tinygltf::AnimationChannel channel;
            channel.sampler = int(animation.samplers.size()) - 1;
            channel.target_node = c.node;
            channel.target_path = c.path;
            animation.channels.push_back(channel);
        }
        model.animations.push_back(animation);
        return int(model.animations.size()) - 1;
    }

    // A picture carried in the file (encoded bytes, e.g. a PNG): its image index.
    int Picture(const std::vector<std::uint8_t>& encoded, const std::string& mimeType = "image/png") {
        tinygltf::Image image;
        image.bufferView = View(encoded.data(), encoded.size());
        image.mimeType = mimeType;
        model.images.push_back(image);
        return int(model.images.size()) - 1;
    }

    // Encoded JPEG bytes of 8-bit RGB or RGBA pixels (rows from the top),
    // made by the writer tinygltf comes with, at its fixed quality of 100.
    static std::vector<std::uint8_t> Jpeg(int width, int height, int channels,
                                          const std::vector<std::uint8_t>& pixels) {
        tinygltf::Image image;
        image.width = width;
        image.height = height;
        image.component = channels;
        image.bits = 8;
        image.pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
        image.image = pixels;
        std::vector<std::uint8_t> bytes;
        tinygltf::FsCallbacks capture{};
        capture.WriteWholeFile = [](std::string*, const std::string&,
                                    const std::vector<unsigned char>& contents, void* out) {
            *static_cast<std::vector<std::uint8_t>*>(out) = contents;
            return true;
        };
        capture.user_data = &bytes;
        const std::string folder, name = "picture.jpg";
        std::string uri;
        tinygltf::WriteImageData(&folder, &name, &image, false, &uri, &capture);
        return bytes;
    }

    // A model read back from GLB bytes, to be changed and written again.
    static tinygltf::Model Parse(const std::vector<std::uint8_t>& glb) {
        tinygltf::TinyGLTF reader;
        tinygltf::Model m;
        std::string err, warn;
        reader.LoadBinaryFromMemory(&m, &err, &warn, glb.data(), unsigned(glb.size()));
        return m;
    }

    std::vector<std::uint8_t> Glb() const {
        tinygltf::TinyGLTF writer;
        std::ostringstream out;
        // The change below is made to a copy, so the builder stays as it was and can be added to
        // and written again.
        tinygltf::Model written = model;
        if (!written.buffers.empty() && written.buffers[0].data.empty() && written.buffers[0].uri.empty())
            written.buffers.erase(written.buffers.begin());  // a GLB may not carry an empty BIN chunk
        writer.WriteGltfSceneToStream(&written, out, false, true);
        const std::string bytes = out.str();
        return {bytes.begin(), bytes.end()};
    }

private:
    // The bytes appended to the buffer (4-byte aligned): their view's index.
    int View(const void* data, std::size_t bytes) {
        // Padding comes before the offset is taken: after 6 bytes, two zeros are added and the
        // view starts at 8. The zeros belong to no view, since byteLength counts the data alone.
        auto& buffer = model.buffers[0].data;
        while (buffer.size() % 4) buffer.push_back(0);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = buffer.size();
        view.byteLength = bytes;
        const auto* p = static_cast<const std::uint8_t*>(data);
        buffer.insert(buffer.end(), p, p + bytes);
        model.bufferViews.push_back(view);
        return int(model.bufferViews.size()) - 1;
    }

    int Add(const void* data, std::size_t bytes, int componentType, int type, std::size_t count) {
        tinygltf::Accessor accessor;
        accessor.bufferView = View(data, bytes);
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = count;
        model.accessors.push_back(accessor);
        return int(model.accessors.size()) - 1;
    }
};

}  // namespace test_support
