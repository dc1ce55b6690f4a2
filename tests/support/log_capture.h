// LogCapture: the log lines written while it lives, for tests to ask about.
// Worker threads log too, so every access takes a lock.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace test_support {

struct LogLine {
    engine::LogLevel level;
    std::string text;
};

class LogCapture {
public:
    using Filter = std::function<bool(engine::LogLevel, std::string_view)>;

    // Keeps every line, or those `keep` accepts.
    explicit LogCapture(Filter keep = {}) : keep_(std::move(keep)) {
        id_ = engine::Log::AddListener([this](engine::LogLevel level, std::string_view text) {
            if (keep_ && !keep_(level, text)) return;
            std::lock_guard lock(mutex_);
            lines_.push_back({level, std::string(text)});
        });
    }
    ~LogCapture() { engine::Log::RemoveListener(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Keeps only error lines.
    static Filter ErrorsOnly() {
        return [](engine::LogLevel level, std::string_view) { return level == engine::LogLevel::Error; };
    }

    std::vector<LogLine> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // The texts of the kept lines, in order.
    std::vector<std::string> Texts() const {
        return Collect([](const LogLine&) { return true; });
    }
    std::vector<std::string> Texts(engine::LogLevel level) const {
        return Collect([&](const LogLine& line) { return line.level == level; });
    }
    // The lines that start with `prefix`, without it.
    std::vector<std::string> TextsAfter(std::string_view prefix) const {
        auto texts = Collect([&](const LogLine& line) { return line.text.starts_with(prefix); });
        for (auto& text : texts) text.erase(0, prefix.size());
        return texts;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

    // A line that is exactly `text`, at any level or at `level`.
    bool Has(std::string_view text) const { return Count(text) > 0; }
    bool Has(engine::LogLevel level, std::string_view text) const {
        return Matching([&](const LogLine& line) { return line.level == level && line.text == text; }) > 0;
    }
    // A line that contains `fragment`, at any level or at `level`.
    bool HasContaining(std::string_view fragment) const { return CountContaining(fragment) > 0; }
    bool HasContaining(engine::LogLevel level, std::string_view fragment) const {
        return CountContaining(level, fragment) > 0;
    }
    // How many lines are exactly `text`.
    int Count(std::string_view text) const {
        return Matching([&](const LogLine& line) { return line.text == text; });
    }
    // How many lines contain `fragment` (every line for ""), at any level or at `level`.
    int CountContaining(std::string_view fragment) const {
        return Matching([&](const LogLine& line) { return line.text.find(fragment) != std::string::npos; });
    }
    int CountContaining(engine::LogLevel level, std::string_view fragment) const {
        return Matching([&](const LogLine& line) {
            return line.level == level && line.text.find(fragment) != std::string::npos;
        });
    }
    int Count(engine::LogLevel level) const { return CountContaining(level, ""); }

private:
    template <typename Predicate>
    int Matching(Predicate predicate) const {
        std::lock_guard lock(mutex_);
        return int(std::count_if(lines_.begin(), lines_.end(), predicate));
    }
    template <typename Predicate>
    std::vector<std::string> Collect(Predicate predicate) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> texts;
        for (const auto& line : lines_)
            if (predicate(line)) texts.push_back(line.text);
        return texts;
    }

    Filter keep_;
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    int id_ = 0;
};

}  // namespace test_support
