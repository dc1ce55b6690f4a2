#include "engine/platform/key_value_store.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"

namespace engine {

KeyValueStore::KeyValueStore(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    auto text = ReadFileText(file_);
    auto document = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!document.is_object()) {
        Log::Warning(fmt::format("settings store {} cannot be read; starting empty", file_.string()));
        return;
    }
    for (auto& [key, value] : document.items()) {
        if (value.is_string()) entries_[key] = value.get<std::string>();
    }
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? defaultValue : it->second;
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
    entries_[key] = value;
}

bool KeyValueStore::HasKey(const std::string& key) const {
    return entries_.contains(key);
}

void KeyValueStore::DeleteKey(const std::string& key) {
    entries_.erase(key);
}

bool KeyValueStore::Commit() {
    if (file_.empty()) return true;
    nlohmann::json document = nlohmann::json::object();
    for (auto& [key, value] : entries_) document[key] = value;
    auto status = WriteFileAtomic(file_, document.dump(2));
    if (!status) {
        Log::Error(fmt::format("settings store: {}", status.error()));
        return false;
    }
    return true;
}

}  // namespace engine
