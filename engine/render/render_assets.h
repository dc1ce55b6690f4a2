// Registers the render and text asset loaders with Resources:
// Texture (".png"), SpriteAtlas (".json" with its ".png" beside it) and
// Font (".ttf", ".otf"), ModelAsset (".glb") and AnimatorController
// (".json"). Call once at start-up, before the first Load.
#pragma once

namespace engine {

void RegisterRenderAssetLoaders();

}  // namespace engine
