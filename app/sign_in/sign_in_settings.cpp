/*
 * Builds the sign-in settings from a JSON file and a list of KEY=VALUE overrides. Load turns each
 * file entry into the same KEY=VALUE text an override has, so both go through Set, which checks a
 * value before storing it. A refused entry is logged and the rest still apply. Overrides come
 * after the file and so win over it.
 */
#include "app/sign_in/sign_in_settings.h"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/sign_in/endpoint_url.h"
#include "engine/core/log.h"
#include "engine/platform/file_util.h"

namespace {

// Maps a key to the member that holds it, or nullptr for an unknown key. The pointer leads into
// `provider`, so Set writes straight into the settings.
std::string* Field(SignInProviderSettings& provider, std::string_view key) {
    if (key == "client_id") return &provider.clientId;
    if (key == "client_secret") return &provider.clientSecret;
    if (key == "authorization_endpoint") return &provider.authorizationEndpoint;
    if (key == "token_endpoint") return &provider.tokenEndpoint;
    if (key == "issuer") return &provider.issuer;
    if (key == "graph_endpoint") return &provider.graphEndpoint;
    if (key == "scopes") return &provider.scopes;
    return nullptr;
}

// The keys Load looks for in each provider's object. A key added to Field must be added here as
// well, or it works as an override but is passed over in the file.
constexpr std::string_view kKeys[] = {"client_id",      "client_secret", "authorization_endpoint",
                                      "token_endpoint", "issuer",        "graph_endpoint",
                                      "scopes"};

}  // namespace

// The client secret and the scopes may be empty; Google needs an issuer where Facebook needs the
// Graph endpoint.
bool SignInSettings::GoogleConfigured() const {
    return !google.clientId.empty() && !google.authorizationEndpoint.empty() &&
           !google.tokenEndpoint.empty() && !google.issuer.empty();
}

bool SignInSettings::FacebookConfigured() const {
    return !facebook.clientId.empty() && !facebook.authorizationEndpoint.empty() &&
           !facebook.tokenEndpoint.empty() && !facebook.graphEndpoint.empty();
}

// Applies one assignment, or returns an error and leaves the settings as they were, since each
// check comes before the write. An empty value is taken for a provider's key and clears it.
engine::Status SignInSettings::Set(std::string_view assignment) {
    // Only the first '=' splits, so a value may hold more of them: "google.client_id=a=b" stores
    // "a=b". A leading '=' would leave no key and is refused.
    std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return engine::Error{fmt::format("\"{}\" is not KEY=VALUE", assignment)};
    std::string_view key = assignment.substr(0, equals);
    std::string_view value = assignment.substr(equals + 1);
    if (key == "timeout_seconds") {
        int seconds = 0;
        // from_chars stops at the first character that is no digit, so the end is compared too:
        // "90" gives 90 seconds, while "60s" stops at the 's' and is refused. An overflow shows in
        // ec, and an empty value is an error as well.
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (ec != std::errc() || end != value.data() + value.size() || seconds < 10 || seconds > 3600)
            return engine::Error{"timeout_seconds is a whole number from 10 to 3600"};
        timeout = std::chrono::seconds(seconds);
        return engine::Ok{};
    }
    // "google.client_id" has its dot at 6: the part before it picks the provider, "client_id" the
    // field. Without a dot, or with another prefix, provider stays null and the key is reported as
    // unknown.
    std::size_t dot = key.find('.');
    SignInProviderSettings* provider = nullptr;
    if (dot != std::string_view::npos && key.substr(0, dot) == "google") provider = &google;
    if (dot != std::string_view::npos && key.substr(0, dot) == "facebook") provider = &facebook;
    const std::string_view name = dot == std::string_view::npos ? key : key.substr(dot + 1);
    std::string* field = provider ? Field(*provider, name) : nullptr;
    if (!field)
        return engine::Error{fmt::format(
            "unknown sign-in setting \"{}\" (google.KEY, facebook.KEY or timeout_seconds; KEY is one of "
            "client_id, client_secret, authorization_endpoint, token_endpoint, issuer, graph_endpoint, "
            "scopes)",
            key)};
    // The endpoints receive the code, the verifier and the client secret:
    // one that would send them in clear, or to a host other than it seems
    // to name, is refused here rather than at the first sign-in.
    if (name.ends_with("_endpoint") && !value.empty()) {
        // Parse runs with its default schemes, so https passes, and http only on a loopback host.
        // The parse itself is dropped; just the text is stored.
        if (auto endpoint = EndpointUrl::Parse(value); !endpoint)
            return engine::Error{fmt::format("{} is refused: {}", key, endpoint.error())};
    }
    *field = std::string(value);
    return engine::Ok{};
}

SignInSettings SignInSettings::Load(const std::filesystem::path& dataDirectory,
                                    const std::vector<std::string>& overrides) {
    SignInSettings settings;
    std::filesystem::path file = dataDirectory / FileName;
    std::error_code ec;
    if (!dataDirectory.empty() && std::filesystem::exists(file, ec)) {
        // It may hold a client secret: the user's alone, whatever it was made with.
        if (auto restricted = engine::RestrictToOwner(file); !restricted)
            engine::Log::Warning(fmt::format("sign-in settings: {}", restricted.error()));
        else if (*restricted)
            engine::Log::Info(
                fmt::format("{} could be read by others; it is now the user's alone", file.string()));
        // A file that cannot be opened leaves the text empty, which then fails the object check
        // below.
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, broken JSON gives a discarded value, which is not an object
        // either.
        nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
        if (!json.is_object()) {
            engine::Log::Error(
                fmt::format("{} is not a JSON object; sign-in stays unconfigured", file.string()));
        } else {
            for (const char* name : {"google", "facebook"}) {
                const auto member = json.find(name);
                if (member == json.end()) continue;
                if (!member->is_object()) {
                    engine::Log::Error(
                        fmt::format("{}: \"{}\" is not an object; ignored", file.string(), name));
                    continue;
                }
                for (std::string_view key : kKeys) {
                    auto value = member->find(std::string(key));
                    if (value == member->end()) continue;
                    if (!value->is_string()) {
                        engine::Log::Error(
                            fmt::format("{}: {}.{} is not a string; ignored", file.string(), name, key));
                        continue;
                    }
                    // Joining the parts into one text loses nothing, since neither name nor key
                    // holds an '='.
                    auto status = settings.Set(fmt::format("{}.{}={}", name, key, value->get<std::string>()));
                    if (!status)
                        engine::Log::Error(fmt::format("{}: {}; ignored", file.string(), status.error()));
                }
            }
            if (auto timeout = json.find("timeout_seconds"); timeout != json.end()) {
                // The number goes through Set as text, so the range check there covers the file
                // too: 5 is refused, and 90.5 already fails here as no integer.
                auto status = timeout->is_number_integer()
                                  ? settings.Set(fmt::format("timeout_seconds={}", timeout->get<long long>()))
                                  : engine::Status(engine::Error{"timeout_seconds is not a whole number"});
                if (!status)
                    engine::Log::Error(fmt::format("{}: {}; ignored", file.string(), status.error()));
            }
        }
    }
    // When a key is given twice, the later assignment wins; a refused one leaves the earlier value
    // in place.
    for (const std::string& assignment : overrides) {
        if (auto status = settings.Set(assignment); !status) engine::Log::Error(status.error());
    }
    return settings;
}

// One object for the whole process, made with default values on the first call. Load does not fill
// it: its result must be assigned here to be seen by other callers.
SignInSettings& SignInSettings::Current() {
    static SignInSettings settings;
    return settings;
}
