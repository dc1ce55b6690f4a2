// KeyValueStore: string settings by key, kept in one file in the data
// directory ("prefs.json"), replaced atomically on every Commit. The file
// holds account data, so only the user who runs the app may read it (0600).
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace engine {

class KeyValueStore {
public:
    KeyValueStore() = default;
    // Reads `file` when it exists, first taking others' access off it. One
    // that cannot be read or does not parse is kept aside (KeepAside:
    // "prefs.json.bad", ...), logged once, and the store starts empty.
    explicit KeyValueStore(std::filesystem::path file);

    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    // Writes the entries to the file (nothing when the store has no file);
    // false, logged, when the file cannot be written.
    bool Commit();

private:
    std::filesystem::path file_;
    std::map<std::string, std::string> entries_;
};

}  // namespace engine
