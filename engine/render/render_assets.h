// Registers the render asset loaders with Resources: Texture (".png"),
// SpriteAtlas (".json" with its ".png" beside it), ModelAsset (".glb") and
// AnimatorController (".json"). Fonts are text's (RegisterTextAssetLoaders).
// Call once at start-up, before the first Load.
#pragma once

namespace engine {

void RegisterRenderAssetLoaders();

}  // namespace engine
