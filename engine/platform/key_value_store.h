// KeyValueStore: string settings by key, kept in one file in the data
// directory ("prefs.json"), replaced atomically on every Commit.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace engine {

class KeyValueStore {
public:
    KeyValueStore() = default;
    // Reads `file` when it exists; a file that does not parse is logged and
    // treated as empty.
    explicit KeyValueStore(std::filesystem::path file);

    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    // Writes the entries to the file (nothing when the store has no file).
    bool Commit();

private:
    std::filesystem::path file_;
    std::map<std::string, std::string> entries_;
};

}  // namespace engine
