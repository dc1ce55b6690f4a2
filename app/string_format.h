// Composite formatting of localised strings: "{0}", "{1}", ... are replaced
// by the arguments; any other brace is kept as it stands, so a translated
// text can never make formatting fail.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

inline std::string FormatIndexed(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
            pattern[i + 1] <= '9') {
            std::size_t index = static_cast<std::size_t>(pattern[i + 1] - '0');
            if (index < args.size()) {
                out += *(args.begin() + index);
                i += 2;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}
