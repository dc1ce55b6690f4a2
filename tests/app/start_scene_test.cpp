// The start scene is written as canvas and panel prefabs; loaded, it is the
// same object tree as the single file it was split from (kept beside this
// test as data/start_single_file.json).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/platform/file_util.h"
#include "engine/resources/resources.h"
#include "engine/scene/prefab.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The first place where two descriptions differ, as a path of names and keys.
std::string FirstDifference(const json& a, const json& b, const std::string& at) {
    if (a.type() != b.type()) return at + ": types differ";
    if (a.is_object()) {
        for (auto& [key, value] : a.items()) {
            if (!b.contains(key)) return at + "/" + key + ": only in the split scene";
            std::string where =
                at + "/" +
                (a.contains("name") && a["name"].is_string() ? a["name"].get<std::string>() + "." + key
                                                             : key);
            if (auto diff = FirstDifference(value, b[key], where); !diff.empty()) return diff;
        }
        for (auto& [key, value] : b.items())
            if (!a.contains(key)) return at + "/" + key + ": only in the single file";
        return {};
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return at + ": lengths differ";
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto diff = FirstDifference(a[i], b[i], at + "[" + std::to_string(i) + "]"); !diff.empty())
                return diff;
        return {};
    }
    return a == b ? std::string() : at + ": " + a.dump() + " vs " + b.dump();
}

TEST(StartScene, SplitIntoPrefabsLoadsTheTreeOfTheSingleFile) {
    const fs::path source = fs::path(VORNIKA_EXAMPLES_DIR).parent_path();
    const fs::path previousRoot = engine::Resources::ContentRoot();
    engine::Resources::SetContentRoot(source / "content");
    auto split =
        engine::ReadSceneFile(source / "content/Resources/scenes/Start.json", engine::ObjectFile::No);
    engine::Resources::SetContentRoot(previousRoot);
    ASSERT_TRUE(split) << split.error();

    auto text = engine::ReadFileText(fs::path(__FILE__).parent_path() / "data/start_single_file.json");
    ASSERT_TRUE(text);
    const json single = json::parse(*text);
    EXPECT_EQ(FirstDifference(*split, single, ""), "");

    // The scene itself is only the root and its includes.
    auto scene = engine::ReadFileText(source / "content/Resources/scenes/Start.json");
    ASSERT_TRUE(scene);
    const json top = json::parse(*scene);
    for (auto& child : top["objects"][0]["children"]) EXPECT_TRUE(child.contains("prefab")) << child.dump();
}

}  // namespace
