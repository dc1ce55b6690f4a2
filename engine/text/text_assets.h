// Registers the text asset loaders with Resources: Font (".ttf", ".otf").
// Call once at start-up, before the first Load.
#pragma once

namespace engine {

void RegisterTextAssetLoaders();

}  // namespace engine
