#include "catalogue/html_color.h"

#include <array>
#include <cstddef>

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<engine::Color> ParseHtmlString(std::string_view text) {
    if (text.empty() || text[0] != '#') return std::nullopt;
    std::string_view digits = text.substr(1);
    // Short forms carry one digit per channel ("#f80" is "#ff8800").
    const bool shortForm = digits.size() == 3 || digits.size() == 4;
    const bool longForm = digits.size() == 6 || digits.size() == 8;
    if (!shortForm && !longForm) return std::nullopt;

    const std::size_t width = shortForm ? 1 : 2;
    const std::size_t channels = digits.size() / width;
    std::array<int, 4> bytes = {0, 0, 0, 255};
    for (std::size_t channel = 0; channel < channels; ++channel) {
        int value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            int digit = HexDigit(digits[channel * width + i]);
            if (digit < 0) return std::nullopt;
            value = value * 16 + digit;
        }
        bytes[channel] = shortForm ? value * 17 : value;
    }
    return engine::Color(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
}
