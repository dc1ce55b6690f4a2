/*
 * Turns a JSON table of pixel rectangles into named sprites that share one texture. Load finds the
 * PNG beside the JSON, reads both and hands them to FromJson, which checks each entry and fills
 * the map that GetSprite searches. One bad entry refuses the whole atlas, so a caller gets either
 * a complete atlas or none. FromTexture stands apart and wraps a whole texture as a single sprite.
 */
#include "engine/render/sprite_atlas.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"

namespace engine {

// A null texture gives a sprite of size 0 by 0. The size is read before the last step moves the
// pointer away.
Sprite Sprite::FromTexture(std::shared_ptr<Texture> texture, std::string name) {
    Sprite sprite;
    sprite.name = std::move(name);
    sprite.width = float(texture ? texture->width() : 0);
    sprite.height = float(texture ? texture->height() : 0);
    sprite.texture = std::move(texture);
    return sprite;
}

Result<std::shared_ptr<SpriteAtlas>> SpriteAtlas::FromJson(std::string_view json,
                                                           std::shared_ptr<Texture> texture) {
    // The uv division below needs a width and height that are not zero.
    if (!texture || texture->width() <= 0 || texture->height() <= 0)
        return Error{"sprite atlas has no texture"};
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return Error{"sprite atlas JSON does not parse"};
    if (!doc.is_object() || !doc.contains("sprites") || !doc["sprites"].is_object()) {
        return Error{"sprite atlas JSON has no \"sprites\" object"};
    }

    auto atlas = std::make_shared<SpriteAtlas>();
    atlas->texture_ = texture;
    const float tw = float(texture->width()), th = float(texture->height());
    for (const auto& item : doc["sprites"].items()) {
        // Plain references rather than a structured binding: clang before 16 cannot capture a
        // binding in a lambda.
        const std::string& name = item.key();
        const nlohmann::json& entry = item.value();
        // Answers nullopt for an entry that is not an object, so the check below refuses it and
        // the "border" lookup is reached only for objects.
        auto number = [&](const char* key) -> std::optional<float> {
            if (!entry.is_object() || !entry.contains(key) || !entry[key].is_number()) return std::nullopt;
            return entry[key].get<float>();
        };
        auto x = number("x"), y = number("y"), w = number("w"), h = number("h");
        if (!x || !y || !w || !h)
            return Error{fmt::format("sprite \"{}\" needs numbers x, y, w and h", name)};
        // Touching the edge is allowed: in a texture 256 wide, x 192 with w 64 ends at 256 and
        // passes, while w 65 is refused.
        if (*x < 0 || *y < 0 || *w <= 0 || *h <= 0 || *x + *w > tw || *y + *h > th) {
            return Error{fmt::format("sprite \"{}\" lies outside the {}x{} texture", name, tw, th)};
        }
        Sprite sprite;
        sprite.name = name;
        sprite.texture = texture;
        // The pixel rect as fractions of the texture: x 64 and w 32 in a width of 256 give 0.25
        // and 0.125.
        sprite.uv = {*x / tw, *y / th, *w / tw, *h / th};
        sprite.width = *w;
        sprite.height = *h;
        if (entry.contains("border")) {
            const auto& b = entry["border"];
            if (!b.is_array() || b.size() != 4 || !b[0].is_number() || !b[1].is_number() ||
                !b[2].is_number() || !b[3].is_number()) {
                return Error{fmt::format("sprite \"{}\" border must be [left, bottom, right, top]", name)};
            }
            sprite.border = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
        }
        atlas->sprites_.emplace(name, std::move(sprite));
    }
    return atlas;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Load(const std::filesystem::path& jsonFile) {
    std::filesystem::path pngFile = jsonFile;
    pngFile.replace_extension(".png");
    std::error_code ec;
    if (!std::filesystem::exists(pngFile, ec)) {
        Log::Error(fmt::format("Sprite atlas {} has no texture {}", jsonFile.string(), pngFile.string()));
        return nullptr;
    }
    auto text = ReadFileText(jsonFile);
    if (!text) {
        Log::Error(fmt::format("Sprite atlas {} cannot be read", jsonFile.string()));
        return nullptr;
    }
    auto texture = Texture::Load(pngFile);
    // Texture::Load has already logged the reason.
    if (!texture) return nullptr;
    auto atlas = FromJson(*text, std::move(texture));
    if (!atlas) {
        Log::Error(fmt::format("Sprite atlas {}: {}", jsonFile.string(), atlas.error()));
        return nullptr;
    }
    return std::move(*atlas);
}

const Sprite* SpriteAtlas::GetSprite(std::string_view name) const {
    // NameHash is transparent, so the search needs no temporary std::string. The pointer belongs
    // to the atlas and must not outlive it.
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : &it->second;
}

}  // namespace engine
