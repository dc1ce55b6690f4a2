/*
 * Finds, reads and caches assets by type and path. A load looks in the cache, copies the type's
 * registered loader, checks the path, tries the loader's extensions in order through Resolve, then
 * caches what the loader returns. One process-wide state holds the root, the loaders and the
 * cache, and its mutex guards the loader and cache tables. Files are sought under the root, so it
 * has to be set before the first load.
 */
#include "engine/resources/resources.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"

namespace engine {
namespace {

struct LoaderEntry {
    std::vector<std::string> extensions;
    Resources::Loader loader;
};

struct ResourceState {
    std::mutex mutex;
    std::filesystem::path root;
    std::map<std::type_index, LoaderEntry> loaders;
    // Keyed by type as well as path, so one path loaded as two asset types has two entries.
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> cache;
    bool textRegistered = false;
};

ResourceState& State() {
    static ResourceState state;
    return state;
}

// The caller must hold state.mutex, since this writes the loader table. The flag makes it register
// once, so a TextAsset loader registered later is not overwritten.
void EnsureTextLoader(ResourceState& state) {
    if (state.textRegistered) return;
    state.textRegistered = true;
    state.loaders[std::type_index(typeid(TextAsset))] =
        LoaderEntry{{".json", ".txt"}, [](const std::filesystem::path& file) -> std::shared_ptr<Asset> {
                        auto text = ReadFileText(file);
                        if (!text) return nullptr;
                        auto asset = std::make_shared<TextAsset>();
                        asset->text = std::move(*text);
                        return asset;
                    }};
}

}  // namespace

void Resources::SetContentRoot(const std::filesystem::path& root) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(root, ec);
    state.root = ec ? root : canonical;
    // Cached assets came from the old root, where the same path may name another file; callers
    // holding a shared_ptr keep theirs.
    state.cache.clear();
}

const std::filesystem::path& Resources::ContentRoot() {
    return State().root;
}

bool Resources::IsSafePath(std::string_view path) {
    if (path.empty()) return false;
    if (path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    if (path.find('\0') != std::string_view::npos) return false;
    if (path.size() >= 2 && path[1] == ':') return false;  // drive letters
    std::string_view rest = path;
    // Compares whole components: "a/../b" is refused at its second part, while "a..b" passes
    // because the dots are only part of a name.
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (part == "..") return false;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return true;
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view resourcePath,
                                                        std::initializer_list<std::string_view> extensions) {
    if (!IsSafePath(resourcePath)) {
        Log::Error(fmt::format("Resources: refused path \"{}\": it leaves the content root", resourcePath));
        return std::nullopt;
    }
    std::filesystem::path base = State().root / "Resources";
    for (auto extension : extensions) {
        // Appended rather than replaced, so a dotted name survives: "hairs.v2" with ".json"
        // becomes "hairs.v2.json".
        std::filesystem::path file = base / (std::string(resourcePath) + std::string(extension));
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        // A link inside the root may still point outside it.
        auto real = std::filesystem::weakly_canonical(file, ec);
        if (ec) continue;
        auto root = std::filesystem::weakly_canonical(base, ec);
        // The file is inside when every component of root matches and rootEnd reaches root.end().
        // With root "/g/Resources", a link resolving to "/g/Other/a.json" stops at "Resources" and
        // is refused.
        auto [rootEnd, realEnd] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
        // Compared by whole components: "<root>/ResourcesOther" is not inside "<root>/Resources".
        if (rootEnd != root.end()) {
            Log::Error(
                fmt::format("Resources: refused path \"{}\": it leaves the content root", resourcePath));
            return std::nullopt;
        }
        return file;
    }
    return std::nullopt;
}

void Resources::RegisterLoader(std::type_index type, std::vector<std::string> extensions, Loader loader) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    EnsureTextLoader(state);
    state.loaders[type] = LoaderEntry{std::move(extensions), std::move(loader)};
}

std::shared_ptr<Asset> Resources::LoadAny(std::type_index type, std::string_view resourcePath) {
    auto& state = State();
    LoaderEntry entry;
    {
        std::lock_guard lock(state.mutex);
        EnsureTextLoader(state);
        auto cached = state.cache.find({type, std::string(resourcePath)});
        if (cached != state.cache.end()) return cached->second;
        auto it = state.loaders.find(type);
        if (it == state.loaders.end()) {
            Log::Error(fmt::format("Resources: no loader for the asset type asked for \"{}\"", resourcePath));
            return nullptr;
        }
        // Copied so that the loader can run after the lock is released; the mutex is not
        // recursive, so a loader that loads another asset would otherwise deadlock.
        entry = it->second;
    }
    std::vector<std::string_view> extensions(entry.extensions.begin(), entry.extensions.end());
    std::optional<std::filesystem::path> file;
    // Resolve checks this too, but it is called per extension, so testing here logs a bad path
    // once instead of once for each.
    if (!IsSafePath(resourcePath)) {
        Log::Error(fmt::format("Resources: refused path \"{}\": it leaves the content root", resourcePath));
        return nullptr;
    }
    for (auto extension : extensions) {
        file = Resolve(resourcePath, {extension});
        if (file) break;
    }
    if (!file) return nullptr;
    auto asset = entry.loader(*file);
    // Failures are not cached, so a later call tries the file again.
    if (!asset) return nullptr;
    asset->path_ = std::string(resourcePath);
    std::lock_guard lock(state.mutex);
    state.cache[{type, std::string(resourcePath)}] = asset;
    return asset;
}

void Resources::Unload(std::string_view resourcePath) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Drops the entries of all asset types under this path; the spelling must match the one used
    // to load.
    std::erase_if(state.cache, [&](auto& entry) { return entry.first.second == resourcePath; });
}

void Resources::UnloadAll() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.cache.clear();
}

}  // namespace engine
