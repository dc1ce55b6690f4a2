/*
 * Reads scene and prefab files into JSON, replaces include entries by the prefabs they name, and
 * builds objects from the result. ReadSceneFile does the reading, parsing and expanding; the
 * prefab loader stores its output in the asset, so Instantiate works from memory and reads no
 * includes again. Expansion stops at the first error, which is passed up as text to the caller.
 */
#include "engine/scene/prefab.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_reader.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

constexpr const char* kPrefabExtension = ".prefab.json";
// The settings an include entry may give in place of the prefab's own.
constexpr std::string_view kIncludeOverrides[] = {"name", "active", "position", "rotation", "scale"};

// Rewrites a description in place, depth first, with chain_ recording which includes enclose the
// current entry.
class IncludeExpander {
public:
    // `description` is an object entry at `depth` (a root is at 1).
    Status Expand(nlohmann::json& description, int depth) {
        // Tested before anything else, so it also bounds the recursion through children.
        if (depth > kMaxObjectDepth)
            return Error{fmt::format("has objects nested deeper than {}{}", kMaxObjectDepth, Where())};
        if (!description.is_object()) return Ok{};  // the reader reports it
        if (description.contains("prefab")) {
            auto included = Read(description);
            if (!included) return Error{included.error()};
            // Copied out first, because the next line replaces the JSON value that holds this
            // string.
            const std::string path = description["prefab"].get<std::string>();
            description = std::move(*included);
            // Pushed only after Read, which checks the path against the enclosing includes, and
            // popped on success and failure alike. Two siblings may therefore include the same
            // prefab without counting as a cycle.
            chain_.push_back(path);
            // The prefab's root may itself be an include: same depth.
            auto status = Expand(description, depth);
            chain_.pop_back();
            return status;
        }
        if (auto it = description.find("children"); it != description.end() && it->is_array()) {
            for (auto& child : *it) {
                auto status = Expand(child, depth + 1);
                if (!status) return status;
            }
        }
        return Ok{};
    }

private:
    // The prefab's description with the entry's own settings applied.
    Result<nlohmann::json> Read(const nlohmann::json& entry) {
        const auto& value = entry["prefab"];
        if (!value.is_string()) return Error{fmt::format("an include's \"prefab\" is not a path{}", Where())};
        const std::string path = value.get<std::string>();
        // A key outside the list, such as "children", is an error rather than being silently
        // dropped.
        for (auto& [key, setting] : entry.items()) {
            if (key == "prefab") continue;
            if (std::find(std::begin(kIncludeOverrides), std::end(kIncludeOverrides), key) ==
                std::end(kIncludeOverrides))
                return Error{
                    fmt::format("include of {} sets \"{}\", which an include cannot{}", path, key, Where())};
        }
        // If a scene includes A, A includes B and B includes A, chain_ holds A and B when A comes
        // up again, and the message reads "include cycle A -> B -> A".
        if (std::find(chain_.begin(), chain_.end(), path) != chain_.end()) {
            std::string cycle;
            for (auto& link : chain_) cycle += link + " -> ";
            return Error{fmt::format("include cycle {}{}", cycle, path)};
        }
        // Checked before Resolve, so a refused path is not looked up.
        if (!Resources::IsSafePath(path))
            return Error{fmt::format("include {} leaves the content root{}", path, Where())};
        auto file = Resources::Resolve(path, {kPrefabExtension});
        if (!file) return Error{fmt::format("included prefab {} not found{}", path, Where())};
        auto text = ReadFileText(*file);
        if (!text) return Error{fmt::format("included prefab {} cannot be read{}", path, Where())};
        auto included = ParseSceneJson(*text);
        if (!included) return Error{fmt::format("included prefab {} {}{}", path, included.error(), Where())};
        if (!included->is_object())
            return Error{fmt::format("included prefab {} is not a JSON object{}", path, Where())};
        // The entry's settings win over the prefab's; keys the entry does not give, and its
        // children, stay as the prefab has them.
        for (auto& [key, setting] : entry.items())
            if (key != "prefab") (*included)[key] = setting;
        return included;
    }

    // " (in B, in A)" for an error inside included files, innermost first;
    // a long chain shows its three innermost and its outermost file.
    std::string Where() const {
        if (chain_.empty()) return {};
        std::string where;
        std::size_t shown = 0;
        for (auto it = chain_.rbegin(); it != chain_.rend() && shown < 3; ++it, ++shown)
            where += fmt::format("{}in {}", where.empty() ? " (" : ", ", *it);
        // With A to E from outermost to innermost this gives " (in E, in D, in C, ..., in A)".
        // Four files fit without the dots, as nothing is skipped.
        if (chain_.size() > 4) where += ", ...";
        if (chain_.size() > 3) where += ", in " + chain_.front();
        return where + ")";
    }

    std::vector<std::string> chain_;  // the includes being expanded, outermost first
};

}  // namespace

Status ExpandPrefabIncludes(nlohmann::json& document, ObjectFile kind) {
    IncludeExpander expander;
    // An object file is itself the root entry, so it may be an include as a whole.
    if (kind == ObjectFile::Yes) return expander.Expand(document, 1);
    if (!document.is_object()) return Ok{};
    auto objects = document.find("objects");
    if (objects == document.end() || !objects->is_array()) return Ok{};  // the reader reports it
    for (auto& description : *objects) {
        // One expander serves all roots, since chain_ is empty again after each of them.
        auto status = expander.Expand(description, 1);
        if (!status) return status;
    }
    return Ok{};
}

Result<nlohmann::json> ReadSceneFile(const std::filesystem::path& file, ObjectFile kind) {
    auto text = ReadFileText(file);
    if (!text) return Error{"cannot be read"};
    auto document = ParseSceneJson(*text);
    if (!document) return document;
    auto status = ExpandPrefabIncludes(*document, kind);
    if (!status) return Error{status.error()};
    return document;
}

void Prefab::RegisterLoader() {
    Resources::RegisterLoader<Prefab>(
        {kPrefabExtension}, [](const std::filesystem::path& file) -> std::shared_ptr<Asset> {
            auto document = ReadSceneFile(file, ObjectFile::Yes);
            if (!document) {
                // Error texts are worded to follow the file name, as in "prefab X cannot be read".
                Log::Error(fmt::format("prefab {} {}", file.string(), document.error()));
                return nullptr;
            }
            // Expansion lets a document that is not an object through without an error, so it is
            // refused here.
            if (!document->is_object()) {
                Log::Error(fmt::format("prefab {} is not a JSON object", file.string()));
                return nullptr;
            }
            auto prefab = std::make_shared<Prefab>();
            prefab->description = std::move(*document);
            return prefab;
        });
}

GameObject* Prefab::Instantiate(GameObject* parent) const {
    SceneReader reader(path());
    auto object = reader.BuildObject(description);
    if (!object) return nullptr;
    GameObject* raw = object.get();
    // References are resolved before SetParent, because attaching an active object can run Awake
    // and OnEnable.
    reader.ResolveReferences({raw});
    object.release();  // adopted by `parent`, or by the active scene as a root
    // Keeps the local placement as described, relative to the new parent. With a null parent,
    // SetParent makes the detached object a root of the active scene.
    raw->SetParent(parent, KeepWorld::No);
    return raw;
}

}  // namespace engine
