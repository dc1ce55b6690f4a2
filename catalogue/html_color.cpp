#include "catalogue/html_color.h"

#include <string>

std::optional<engine::Color> ParseHtmlString(std::string_view text) {
    // Short forms carry one digit per channel ("#f80" is "#ff8800"); the
    // engine's parser reads the long forms and checks every digit.
    if (text.size() == 4 || text.size() == 5) {
        if (text[0] != '#') return std::nullopt;
        std::string longForm = "#";
        for (char digit : text.substr(1)) longForm.append(2, digit);
        return engine::Color::FromHtml(longForm);
    }
    return engine::Color::FromHtml(text);
}
