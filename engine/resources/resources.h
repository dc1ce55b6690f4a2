// Resources: assets by path under the content root, without extension
// ("DB/hairs" -> <root>/Resources/DB/hairs.json).
//
// A path that is absolute, holds "..", a backslash or otherwise leaves the
// root is refused with a logged error; a missing asset answers nullptr.
// Assets are cached by path and shared; Unload drops the cache entry.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace engine {

// Base of every loadable asset type.
class Asset {
public:
    virtual ~Asset() = default;
    const std::string& path() const { return path_; }

private:
    friend class Resources;
    std::string path_;
};

// A text asset (".json", ".txt").
class TextAsset : public Asset {
public:
    std::string text;
};

class Resources {
public:
    // The content root; resource paths are relative to <root>/Resources.
    static void SetContentRoot(const std::filesystem::path& root);
    static const std::filesystem::path& ContentRoot();

    // Checks a resource path from data: answers the file path under
    // <root>/Resources for the first existing extension, nullopt (logged when
    // the path is unsafe) otherwise.
    static std::optional<std::filesystem::path> Resolve(std::string_view resourcePath,
                                                        std::initializer_list<std::string_view> extensions);
    static bool IsSafePath(std::string_view resourcePath);

    template <typename T>
    static std::shared_ptr<T> Load(std::string_view resourcePath) {
        auto asset = LoadAny(std::type_index(typeid(T)), resourcePath);
        return std::dynamic_pointer_cast<T>(asset);
    }
    static std::shared_ptr<TextAsset> LoadText(std::string_view resourcePath) {
        return Load<TextAsset>(resourcePath);
    }
    static void Unload(std::string_view resourcePath);
    static void UnloadAll();

    // Asset types register how they are read: file extensions tried in order
    // and a loader from the resolved file. The engine registers text, texture,
    // sprite atlas, font and audio clip loaders.
    using Loader = std::function<std::shared_ptr<Asset>(const std::filesystem::path& file)>;
    static void RegisterLoader(std::type_index type, std::vector<std::string> extensions, Loader loader);
    template <typename T>
    static void RegisterLoader(std::vector<std::string> extensions, Loader loader) {
        RegisterLoader(std::type_index(typeid(T)), std::move(extensions), std::move(loader));
    }

private:
    static std::shared_ptr<Asset> LoadAny(std::type_index type, std::string_view resourcePath);
};

}  // namespace engine
