#include "engine/render/render_assets.h"

#include "engine/render/sprite_atlas.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"

namespace engine {

void RegisterRenderAssetLoaders() {
    Resources::RegisterLoader<Texture>(
        {".png"},
        [](const std::filesystem::path& file) -> std::shared_ptr<Asset> { return Texture::Load(file); });
    // Text assets are ".json" too; Resources picks the loader by the type asked for.
    Resources::RegisterLoader<SpriteAtlas>(
        {".json"},
        [](const std::filesystem::path& file) -> std::shared_ptr<Asset> { return SpriteAtlas::Load(file); });
}

}  // namespace engine
