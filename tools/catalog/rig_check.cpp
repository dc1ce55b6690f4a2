#include "tools/catalog/rig_check.h"

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "catalogue/style_db.h"
#include "character/item_folders.h"
#include "engine/media/png.h"
#include "engine/render/mesh_renderer.h"
#include "engine/resources/gltf_model.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"

namespace {

constexpr const char* kCharacterModel = "Character/Girl 01";
constexpr const char* kCharacterPrefab = "Character/Girl 01.prefab";

// ---- pictures ---------------------------------------------------------------------------

// PNG colour types (the IHDR byte after the bit depth).
constexpr int kPngRgb = 2;
constexpr int kPngRgba = 6;

struct PngHeader {
    int width = 0, height = 0, colourType = -1;
};

std::optional<PngHeader> ReadPngHeader(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> head(33);
    if (!in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()))) return std::nullopt;
    auto size = engine::ReadPngSize(head);
    if (!size) return std::nullopt;
    return PngHeader{int(size->width), int(size->height), head[25]};
}

std::string ChannelsName(int colourType) {
    switch (colourType) {
        case kPngRgb:
            return "RGB";
        case kPngRgba:
            return "RGBA";
        case 0:
            return "grey";
        case 3:
            return "palette";
        case 4:
            return "grey with alpha";
        default:
            return fmt::format("colour type {}", colourType);
    }
}

// ---- skeletons --------------------------------------------------------------------------

// Bone name -> parent name, for the joints of every skinned mesh under `root`;
// a bone right under the model's root (named after the model) has the parent "".
std::map<std::string, std::string> SkeletonOf(const engine::GameObject& root) {
    std::map<std::string, std::string> bones;
    for (auto* skinned :
         root.GetComponentsInChildren<engine::SkinnedMeshRenderer>(engine::IncludeInactive::Yes))
        for (const auto& ref : skinned->bones)
            if (auto* bone = ref.get())
                bones.emplace(bone->name(), bone->parent() && bone->parent() != &root ? bone->parent()->name()
                                                                                      : std::string());
    return bones;
}

// The name of a bone's parent as SkeletonOf gives it.
std::string ParentName(const engine::GameObject& bone, const engine::GameObject& root) {
    return bone.parent() && bone.parent() != &root ? bone.parent()->name() : std::string();
}

// The object paths (from the model's root) that the prefab's components bind
// into the model: "./<model root>/a/b" and "<prefab>/<model root>/a/b" forms.
std::vector<std::string> PrefabBindings(const nlohmann::json& prefab, const std::string& modelRoot) {
    std::vector<std::string> paths;
    const std::string local = "./" + modelRoot + "/";
    const std::string rooted = prefab.value("name", "") + "/" + modelRoot + "/";
    auto take = [&](const nlohmann::json& value) {
        if (!value.is_string()) return;
        const std::string text = value.get<std::string>();
        for (const std::string& prefix : {local, rooted})
            if (text.rfind(prefix, 0) == 0) paths.push_back(text.substr(prefix.size()));
    };
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& object) {
        for (const auto& component : object.value("components", nlohmann::json::array()))
            for (const auto& [key, value] : component.items()) {
                if (value.is_array())
                    for (const auto& item : value) take(item);
                else
                    take(value);
            }
        for (const auto& child : object.value("children", nlohmann::json::array())) walk(child);
    };
    walk(prefab);
    return paths;
}

struct Table {
    const char* path;
    const std::optional<std::vector<ItemDB>>* rows;
};

}  // namespace

std::optional<PictureRule> PictureRuleFor(std::string_view type) {
    // The face layers are drawn in the face's front projection (one square
    // for the eye area, the face and the mouth); the brows and lashes in
    // their strips' own UVs, as long as the strips are (about 3.6 : 1 and
    // 2 : 1); the pupil sheet holds 4 x 4 eyeball cells; underwear is the
    // whole upper body's picture, the size of the body's own. Every one
    // carries coverage in alpha: the skin under it must show.
    static const std::map<std::string, PictureRule, std::less<>> rules = {
        {"eyeshadow", {1024, 1024, 4}}, {"cheek", {1024, 1024, 4}},     {"lips", {1024, 1024, 4}},
        {"tatoo", {1024, 1024, 4}},     {"eyebrow", {512, 128, 4}},     {"mascara", {512, 256, 4}},
        {"lens", {1024, 1024, 4}},      {"underwear", {1024, 1024, 4}},
    };
    auto found = rules.find(type);
    if (found == rules.end()) return std::nullopt;
    return found->second;
}

std::vector<CatalogProblem> CheckRigAndPictures() {
    std::vector<CatalogProblem> problems;
    auto problem = [&](std::string table, std::string what) {
        problems.push_back({std::move(table), std::move(what)});
    };

    // The character and what her prefab binds in her.
    std::shared_ptr<engine::ModelAsset> character;
    if (auto file = engine::Resources::Resolve(kCharacterModel, {".glb"})) {
        auto loaded = engine::ModelAsset::LoadFile(*file);
        if (loaded)
            character = loaded.value();
        else
            problem(kCharacterModel, fmt::format("does not load: {}", loaded.error()));
    } else {
        problem(kCharacterModel, "is missing");
    }
    std::map<std::string, std::string> skeleton;
    if (character) {
        const engine::GameObject& root = character->root();
        skeleton = SkeletonOf(root);
        if (skeleton.empty()) problem(kCharacterModel, "has no skinned body");
        if (auto file = engine::Resources::Resolve(kCharacterPrefab, {".json"})) {
            std::ifstream in(*file);
            const auto prefab = nlohmann::json::parse(in, nullptr, false);
            if (prefab.is_discarded())
                problem(kCharacterPrefab, "is not JSON");
            else
                for (const std::string& path : PrefabBindings(prefab, root.name()))
                    if (!root.Find(path))
                        problem(kCharacterModel,
                                fmt::format("has no \"{}\", which {} binds", path, kCharacterPrefab));
        } else {
            problem(kCharacterPrefab, "is missing");
        }
    }

    const Table tables[] = {{"DB/hairs", &StyleDB::hairs},           {"DB/cloths", &StyleDB::cloths},
                            {"DB/underwear", &StyleDB::underwear},   {"DB/makeup", &StyleDB::makeup},
                            {"DB/accesary", &StyleDB::accesary},     {"DB/background", &StyleDB::effects},
                            {"DB/attachitem", &StyleDB::attachItems}};
    std::set<std::string> seen;
    for (const auto& table : tables) {
        if (!table.rows->has_value()) continue;
        for (const ItemDB& row : **table.rows) {
            const auto folder = ItemFolder(row.type);
            if (!folder || (StyleDB::IsColorType(row.type) && !StyleDB::IsTextureType(row.type))) continue;
            const bool model = IsModelItemType(row.type);
            const std::string& name = model ? row.prefab_name : row.tex_name;
            const std::string resource = "Item/" + std::string(*folder) + name;
            if (name.empty() || !seen.insert(resource).second) continue;
            // A missing asset is the asset check's to report.
            const auto file = engine::Resources::Resolve(resource, {model ? ".glb" : ".png"});
            if (!file) continue;
            const std::string item = fmt::format("{} {}: {}", row.type, row.index, resource);

            if (!model) {
                const auto rule = PictureRuleFor(row.type);
                if (!rule) continue;
                const auto header = ReadPngHeader(*file);
                if (!header) continue;  // the asset check says it is not a picture
                if (header->width != rule->width || header->height != rule->height)
                    problem(table.path, fmt::format("{} is {}x{}, not {}x{}", item, header->width,
                                                    header->height, rule->width, rule->height));
                const int wanted = rule->channels == 4 ? kPngRgba : kPngRgb;
                if (header->colourType != wanted)
                    problem(table.path, fmt::format("{} is {}, not {}", item,
                                                    ChannelsName(header->colourType), ChannelsName(wanted)));
                continue;
            }

            if (skeleton.empty()) continue;
            auto asset = engine::ModelAsset::LoadFile(*file);
            if (!asset) continue;  // the asset check reports it
            const engine::GameObject& root = asset.value()->root();
            // A model that carries a skeleton copy rides on the shared
            // animator: every bone of hers by the same name under the same
            // parent. Bones of its own (a skirt's or a ribbon's springs) may
            // come on top.
            if (!root.FindDeep("Hips")) continue;
            std::vector<std::string> missing, moved;
            for (const auto& [bone, parent] : skeleton) {
                const engine::GameObject* copy = root.FindDeep(bone);
                if (!copy) {
                    missing.push_back(bone);
                } else if (ParentName(*copy, root) != parent) {
                    moved.push_back(bone);
                }
            }
            auto list = [](const std::vector<std::string>& names) {
                std::string out;
                for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
                return out;
            };
            if (!missing.empty())
                problem(table.path, fmt::format("{}: its skeleton copy lacks {}", item, list(missing)));
            if (!moved.empty())
                problem(table.path, fmt::format("{}: in its skeleton copy {} hang under another parent", item,
                                                list(moved)));
        }
    }
    return problems;
}
