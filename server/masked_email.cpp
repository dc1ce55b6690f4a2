#include "server/masked_email.h"

#include <fmt/format.h>

std::string MaskedEmail(std::string_view email) {
    if (email.empty()) return "(none)";
    const std::size_t at = email.find('@');
    // Not an address (a profile id stands in for it): its length says enough.
    if (at == std::string_view::npos)
        return fmt::format("{}*** ({} characters)", email.substr(0, 1), email.size());
    return fmt::format("{}***{}", email.substr(0, 1), email.substr(at));
}
