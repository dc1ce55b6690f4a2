/*
 * Stores a material's properties in three maps keyed by name: colours, floats and textures. The
 * setters here create or overwrite an entry and raise version_, even when the value is unchanged,
 * while the getters insert nothing and answer a default for an unknown name.
 */
#include "engine/render/material.h"

namespace engine {

void Material::SetColor(std::string_view name, const glm::vec4& color) {
    // The maps compare with std::less<>, so a string_view is looked up directly and a std::string
    // is built only for a new entry.
    auto it = colors_.find(name);
    if (it == colors_.end()) {
        colors_.emplace(std::string(name), color);
    } else {
        it->second = color;
    }
    ++version_;
}

glm::vec4 Material::GetColor(std::string_view name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? glm::vec4(1.0f) : it->second;
}

bool Material::HasColor(std::string_view name) const {
    return colors_.find(name) != colors_.end();
}

void Material::SetFloat(std::string_view name, float value) {
    auto it = floats_.find(name);
    if (it == floats_.end()) {
        floats_.emplace(std::string(name), value);
    } else {
        it->second = value;
    }
    ++version_;
}

float Material::GetFloat(std::string_view name, float fallback) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? fallback : it->second;
}

bool Material::HasFloat(std::string_view name) const {
    return floats_.find(name) != floats_.end();
}

namespace {
// Finds the entry or makes a default one, so texture, scale and offset can be set in any order
// without resetting each other.
TextureProperty& Slot(std::map<std::string, TextureProperty, std::less<>>& textures, std::string_view name) {
    auto it = textures.find(name);
    if (it == textures.end()) it = textures.emplace(std::string(name), TextureProperty{}).first;
    return it->second;
}
}  // namespace

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    // A null texture leaves the entry in place, so textures() still lists the name.
    Slot(textures_, name).texture = std::move(texture);
    ++version_;
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.texture;
}

void Material::SetTextureScale(std::string_view name, const glm::vec2& scale) {
    Slot(textures_, name).scale = scale;
    ++version_;
}

void Material::SetTextureOffset(std::string_view name, const glm::vec2& offset) {
    Slot(textures_, name).offset = offset;
    ++version_;
}

// Defaults of scale 1 and offset 0 leave the UVs unchanged.
glm::vec2 Material::GetTextureScale(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? glm::vec2(1.0f) : it->second.scale;
}

glm::vec2 Material::GetTextureOffset(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? glm::vec2(0.0f) : it->second.offset;
}

}  // namespace engine
