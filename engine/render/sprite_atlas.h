// SpriteAtlas: named sprites in one texture, read from "<name>.json" and the
// "<name>.png" beside it.
//
// JSON: {"sprites": {"Name": {"x":..,"y":..,"w":..,"h":..,"border":[l,b,r,t]}}}
// with pixel rects measured from the top-left of the PNG. "border" is optional.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/result.h"
#include "engine/render/sprite.h"
#include "engine/resources/resources.h"

namespace engine {

class SpriteAtlas : public Asset {
public:
    // Builds an atlas from its description and texture; sprites outside the
    // texture are refused with an error.
    static Result<std::shared_ptr<SpriteAtlas>> FromJson(std::string_view json,
                                                         std::shared_ptr<Texture> texture);
    // Reads "<stem>.json" and "<stem>.png"; logs and answers nullptr on failure.
    static std::shared_ptr<SpriteAtlas> Load(const std::filesystem::path& jsonFile);

    // nullptr when the atlas has no sprite of that name.
    const Sprite* GetSprite(std::string_view name) const;
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    std::size_t size() const { return sprites_.size(); }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::shared_ptr<Texture> texture_;
    std::unordered_map<std::string, Sprite, NameHash, std::equal_to<>> sprites_;
};

}  // namespace engine
