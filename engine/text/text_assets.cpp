/*
 * Hooks Font::Load up to the .ttf and .otf extensions, widening its result to an Asset pointer.
 */
#include "engine/text/text_assets.h"

#include "engine/resources/resources.h"
#include "engine/text/font.h"

namespace engine {

void RegisterTextAssetLoaders() {
    Resources::RegisterLoader<Font>(
        {".ttf", ".otf"},
        [](const std::filesystem::path& file) -> std::shared_ptr<Asset> { return Font::Load(file); });
}

}  // namespace engine
