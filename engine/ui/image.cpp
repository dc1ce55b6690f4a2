/*
 * Resolves sprite names through an atlas that is loaded on first lookup rather than when a name is
 * set. The setters and Deserialize change names only; sprite() and SpriteNamed() then load the
 * atlas when atlasLoadedFrom_ differs from atlasPath, and share the result. Only sprite() logs
 * what it cannot find.
 */
#include "engine/ui/image.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/texture.h"
#include "engine/scene/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

void Image::SetSprite(std::string spriteName) {
    // A different name re-arms the missing report; setting the same name again keeps it quiet.
    if (spriteName != spriteName_) reportedMissing_ = false;
    spriteName_ = std::move(spriteName);
}

void Image::SetSprite(std::string atlas, std::string spriteName) {
    if (atlas != atlasPath) {
        atlasPath = std::move(atlas);
        atlas_.reset();
    }
    SetSprite(std::move(spriteName));
}

void Image::SetTexture(std::shared_ptr<Texture> texture) {
    texture_ = std::move(texture);
}

const Sprite* Image::sprite() const {
    if (spriteName_.empty()) return nullptr;
    if (atlasLoadedFrom_ != atlasPath) {
        // Recorded before the load, so an atlas that fails to load is not tried again on every
        // call.
        atlasLoadedFrom_ = atlasPath;
        atlas_ = Resources::Load<SpriteAtlas>(atlasPath);
        if (!atlas_ && !reportedMissing_) {
            reportedMissing_ = true;
            Log::Error(fmt::format("sprite atlas {} is missing (sprite {} on {})", atlasPath, spriteName_,
                                   gameObject().Path()));
        }
    }
    if (!atlas_) return nullptr;
    const Sprite* found = atlas_->GetSprite(spriteName_);
    if (!found && !reportedMissing_) {
        reportedMissing_ = true;
        Log::Error(
            fmt::format("sprite {} is missing from {} ({})", spriteName_, atlasPath, gameObject().Path()));
    }
    return found;
}

const Sprite* Image::SpriteNamed(std::string_view name) const {
    if (name.empty()) return nullptr;
    if (atlasLoadedFrom_ != atlasPath) {
        atlasLoadedFrom_ = atlasPath;
        atlas_ = Resources::Load<SpriteAtlas>(atlasPath);
    }
    return atlas_ ? atlas_->GetSprite(name) : nullptr;
}

void Image::SetNativeSize() {
    auto* rect = gameObject().GetComponent<RectTransform>();
    if (!rect) return;
    if (const Sprite* s = sprite()) {
        rect->sizeDelta = {s->width, s->height};
        // Collapsing the anchors makes sizeDelta the whole size; on stretched anchors the parent's
        // span would be added to it.
        rect->anchorMax = rect->anchorMin;
    }
}

void Image::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    Graphic::Deserialize(data, reader);
    atlasPath = data.value("atlas", atlasPath);
    spriteName_ = data.value("sprite", spriteName_);
    std::string typeName = data.value("imageType", std::string(type == Type::Sliced ? "sliced" : "simple"));
    // Any name other than "sliced" means Simple; a missing key keeps the present type.
    type = typeName == "sliced" ? Type::Sliced : Type::Simple;
    preserveAspect = data.value("preserveAspect", preserveAspect);
    borderScale = data.value("borderScale", borderScale);
}

}  // namespace engine::ui
