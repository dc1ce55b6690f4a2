// Registers the render asset loaders with Resources: Texture (".png") and
// SpriteAtlas (".json" with its ".png" beside it). Fonts are text's
// (RegisterTextAssetLoaders). Call once at start-up, before the first Load.
#pragma once

namespace engine {

void RegisterRenderAssetLoaders();

}  // namespace engine
