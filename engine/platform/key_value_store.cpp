#include "engine/platform/key_value_store.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"

namespace engine {
namespace {

// A few keys of short strings; anything near this size is not our store.
constexpr std::size_t kMaxStoreBytes = std::size_t{16} << 20;

}  // namespace

KeyValueStore::KeyValueStore(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (std::filesystem::symlink_status(file_, ec).type() == std::filesystem::file_type::not_found) return;
    // The store holds account data: a file others could read (from an older
    // build, or copied in) is made the user's alone before anything else.
    if (auto restricted = RestrictToOwner(file_); !restricted)
        Log::Warning(fmt::format("settings store: {}", restricted.error()));
    else if (*restricted)
        Log::Info(fmt::format("settings store {} could be read by others; it is now the user's alone",
                              file_.string()));
    std::string problem;
    auto text = ReadFileText(file_, kMaxStoreBytes);
    if (!text) {
        problem = text.error();
    } else {
        auto document = nlohmann::json::parse(*text, nullptr, false);
        if (document.is_object()) {
            for (auto& [key, value] : document.items()) {
                if (value.is_string()) entries_[key] = value.get<std::string>();
            }
            return;
        }
        problem = "it is not a JSON object";
    }
    // The next Commit would replace what stands there: keep it aside first.
    auto kept = KeepAside(file_);
    Log::Warning(fmt::format("settings store {} cannot be read ({}); {}; starting empty", file_.string(),
                             problem,
                             kept ? fmt::format("kept as {}", kept->string())
                                  : fmt::format("it could not be kept: {}", kept.error())));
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
    std::string text;
    try {
        text = document.dump(2);
    } catch (const nlohmann::json::type_error&) {
        // JSON holds text only: a value of other bytes would stop every later
        // commit, so its broken bytes are written as U+FFFD instead.
        Log::Warning(
            fmt::format("settings store {}: a value is not UTF-8 text; its broken bytes are written as "
                        "U+FFFD",
                        file_.string()));
        text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    auto status = WriteFileAtomic(file_, text, FileAccess::OwnerOnly);
    if (!status) {
        Log::Error(fmt::format("settings store: {}", status.error()));
        return false;
    }
    return true;
}

}  // namespace engine
