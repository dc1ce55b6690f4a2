// The generators of assetgen, one per kind of output.
#pragma once

#include <filesystem>

#include "engine/core/result.h"

namespace assetgen {

// "UI/ui_atlas.png" + ".json" under `resources`.
engine::Status GenerateUiAtlas(const std::filesystem::path& resources);
// "Sound/bgm.wav", "Sound/select.wav", "Sound/getitem.wav".
engine::Status GenerateSounds(const std::filesystem::path& resources);

}  // namespace assetgen
