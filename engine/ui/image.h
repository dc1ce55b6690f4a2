// Image: draws a sprite of an atlas (by name), or a texture given at run time
// (preview pictures), tinted by its colour. Sliced images stretch by the
// sprite's nine-slice border. A sprite that is missing is logged once by name
// and the image draws nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/graphic.h"

namespace engine {
class SpriteAtlas;
class Texture;
struct Sprite;
}  // namespace engine

namespace engine::ui {

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced };

    std::string atlasPath = "UI/ui_atlas";
    Type type = Type::Simple;
    bool preserveAspect = false;
    // Scale of the nine-slice borders (1 = the sprite's own pixels).
    float borderScale = 1.0f;

    const std::string& spriteName() const { return spriteName_; }
    void SetSprite(std::string spriteName);
    void SetSprite(std::string atlasPath, std::string spriteName);
    // A whole texture instead of a sprite (nullptr: back to the sprite).
    void SetTexture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // The sprite to draw, or nullptr (no name, or a missing one).
    const Sprite* sprite() const;
    // Another sprite of the same atlas (sprite states), or nullptr.
    const Sprite* SpriteNamed(std::string_view name) const;
    // Sizes the rect to the sprite's pixel size.
    void SetNativeSize();

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }

private:
    std::string spriteName_;
    std::shared_ptr<Texture> texture_;
    mutable std::shared_ptr<SpriteAtlas> atlas_;
    mutable std::string atlasLoadedFrom_;
    mutable bool reportedMissing_ = false;
};

}  // namespace engine::ui
