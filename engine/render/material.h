// Material: a name, a shader name and named properties: colours, floats and
// textures, each texture with its own scale and offset (uv * scale + offset,
// UV origin bottom-left). Properties are plain data; the mesh pass hands
// each one to the shader uniform of the same name (a texture's scale and
// offset go to "<name>_ST"), so setting a property the shader does not read
// is harmless.
//
// Shaders of the toon family: "toon", "toon_hair", "toon_face", "toon_eye",
// "toon_alpha", "unlit". An unknown name draws as "toon".
#pragma once

#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Texture;

struct TextureProperty {
    std::shared_ptr<Texture> texture;
    glm::vec2 scale{1.0f};
    glm::vec2 offset{0.0f};
};

class Material {
public:
    explicit Material(std::string name = "Material", std::string shader = "toon")
        : name_(std::move(name)), shader_(std::move(shader)) {}

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& shader() const { return shader_; }
    void SetShader(std::string shader) { shader_ = std::move(shader); }

    void SetColor(std::string_view name, const glm::vec4& color);
    // The colour, or white when the material has none of that name.
    glm::vec4 GetColor(std::string_view name) const;
    bool HasColor(std::string_view name) const;

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    bool HasFloat(std::string_view name) const;

    // nullptr clears the texture (the shader then samples its default);
    // scale and offset are kept.
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    void SetTextureScale(std::string_view name, const glm::vec2& scale);
    void SetTextureOffset(std::string_view name, const glm::vec2& offset);
    glm::vec2 GetTextureScale(std::string_view name) const;
    glm::vec2 GetTextureOffset(std::string_view name) const;

    // Render order of transparent shaders: alpha materials draw after opaque
    // ones, sorted back to front.
    bool IsTransparent() const { return shader_ == "toon_alpha"; }

    const std::map<std::string, glm::vec4, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, TextureProperty, std::less<>>& textures() const { return textures_; }

    // A counter bumped by every change, so users can cache what they derive.
    unsigned version() const { return version_; }

private:
    std::string name_;
    std::string shader_;
    std::map<std::string, glm::vec4, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, TextureProperty, std::less<>> textures_;
    unsigned version_ = 0;
};

}  // namespace engine
