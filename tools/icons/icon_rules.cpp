/*
 * Turns the JSON text that says how item types are pictured into an IconRules value, checking it
 * on the way. LoadIconRules reads the file and hands its text to ParseIconRules, which takes the
 * card settings, then the default rule, then the rule of each type. ParseRule serves both kinds of
 * rule: it lays the keys of a JSON object over the rule it is given, so a type states just what
 * differs from the default. The first bad value ends the reading with an error.
 */
#include "icon_rules.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/platform/file_util.h"

namespace icons {
namespace {

using nlohmann::json;

engine::Result<Subject> ParseSubject(const std::string& name) {
    if (name == "item") return Subject::Item;
    if (name == "face") return Subject::Face;
    if (name == "body") return Subject::Body;
    if (name == "room") return Subject::Room;
    return engine::Error{fmt::format("unknown subject \"{}\" (item, face, body or room)", name)};
}

// The length must be exactly N, so a missing or surplus number is an error and not a zero or a
// dropped value. Whole numbers and fractions are both taken.
template <int N>
engine::Result<glm::vec<N, float>> Vector(const json& value, const char* key) {
    if (!value.is_array() || value.size() != N)
        return engine::Error{fmt::format("{} takes {} numbers", key, N)};
    glm::vec<N, float> v{};
    for (int i = 0; i < N; ++i) {
        if (!value[i].is_number()) return engine::Error{fmt::format("{} takes {} numbers", key, N)};
        v[i] = value[i].get<float>();
    }
    return v;
}

// `base` with the keys of `row` laid over it.
engine::Result<IconRule> ParseRule(const json& row, IconRule rule) {
    // `rule` came in by value, so the default rule stays as it was for the next type.
    if (!row.is_object()) return engine::Error{"a rule is an object"};
    for (auto it = row.begin(); it != row.end(); ++it) {
        const std::string& key = it.key();
        const json& value = it.value();
        // Leaves `out` untouched when the value is not a number; the failure is returned after the
        // chain of keys.
        auto number = [&](float& out) -> engine::Status {
            if (!value.is_number()) return engine::Error{fmt::format("{} takes a number", key)};
            out = value.get<float>();
            return engine::Ok{};
        };
        engine::Status status = engine::Ok{};
        if (key == "subject") {
            if (!value.is_string()) return engine::Error{"subject takes a string"};
            auto subject = ParseSubject(value.get<std::string>());
            if (!subject) return engine::Error{subject.error()};
            rule.subject = *subject;
        } else if (key == "alone") {
            if (!value.is_boolean()) return engine::Error{"alone takes true or false"};
            rule.alone = value.get<bool>();
        } else if (key == "yaw") {
            status = number(rule.yaw);
        } else if (key == "pitch") {
            status = number(rule.pitch);
        } else if (key == "padding") {
            status = number(rule.padding);
            // The range is tested once the value is known to be a number. Padding is taken off
            // both sides, so 0.45 would leave a tenth of the card for the item and 0.5 nothing.
            if (status && (rule.padding < 0.0f || rule.padding >= 0.45f))
                return engine::Error{"padding lies in 0..0.45"};
        } else if (key == "corner") {
            status = number(rule.corner);
        } else if (key == "settle" || key == "pose") {
            if (!value.is_number_integer() || value.get<int>() < 0)
                return engine::Error{fmt::format("{} takes a whole number, 0 or more", key)};
            (key == "settle" ? rule.settle : rule.pose) = value.get<int>();
        } else if (key == "edge") {
            auto edge = Vector<4>(value, "edge");
            if (!edge) return engine::Error{"edge takes R, G, B (0..255) and a width in pixels"};
            if ((*edge).w < 0.0f || (*edge).w > 8.0f) return engine::Error{"edge width lies in 0..8 pixels"};
            // The colour is kept in 0..1 while the width stays in pixels: [255, 51, 0, 2] gives
            // the colour (1, 0.2, 0) and an edge of 2.
            rule.edgeColor = glm::vec3(*edge) / 255.0f;
            rule.edge = (*edge).w;
        } else if (key == "side") {
            if (!value.is_number_integer() || value.get<int>() < -1 || value.get<int>() > 1)
                return engine::Error{"side takes -1 (her right), 0 (both) or 1 (her left)"};
            rule.side = value.get<int>();
        } else if (key == "region") {
            auto region = Vector<4>(value, "region");
            if (!region) return engine::Error{region.error()};
            const glm::vec4 r = *region;
            // Studio::RenderFramed counts y upward, so [0, 0.5, 1, 1] is the upper half. The
            // strict comparisons keep out a region without width or height.
            if (r.x < 0 || r.y < 0 || r.z > 1 || r.w > 1 || r.x >= r.z || r.y >= r.w)
                return engine::Error{"region is x0, y0, x1, y1 with 0 <= x0 < x1 <= 1 and 0 <= y0 < y1 <= 1"};
            rule.region = r;
        } else if (key == "swatch") {
            auto swatch = Vector<3>(value, "swatch");
            if (!swatch) return engine::Error{swatch.error()};
            rule.swatch = *swatch;
        } else if (key == "silhouette") {
            auto colour = Vector<3>(value, "silhouette");
            if (!colour) return engine::Error{colour.error()};
            rule.silhouette = *colour / 255.0f;
        } else if (key == "wear") {
            if (!value.is_array()) return engine::Error{"wear takes [type, id] pairs"};
            // A list replaces the one from the default and does not add to it, so an empty list
            // clears it. `off` works the same way.
            rule.wear.clear();
            for (const json& pair : value) {
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                    !pair[1].is_number_integer())
                    return engine::Error{"wear takes [type, id] pairs"};
                rule.wear.emplace_back(pair[0].get<std::string>(), pair[1].get<int>());
            }
        } else if (key == "off") {
            if (!value.is_array()) return engine::Error{"off takes a list of types"};
            rule.off.clear();
            for (const json& type : value) {
                if (!type.is_string()) return engine::Error{"off takes a list of types"};
                rule.off.push_back(type.get<std::string>());
            }
        } else if (key == "camera") {
            // Eye and target come as a pair, so a new eye is not combined with a target left from
            // the default. Without fov the starting rule's value stays.
            if (!value.is_object() || !value.contains("eye") || !value.contains("target"))
                return engine::Error{"camera takes eye, target and fov"};
            auto eye = Vector<3>(value["eye"], "camera eye");
            auto target = Vector<3>(value["target"], "camera target");
            if (!eye) return engine::Error{eye.error()};
            if (!target) return engine::Error{target.error()};
            rule.eye = *eye;
            rule.target = *target;
            if (value.contains("fov")) {
                if (!value["fov"].is_number()) return engine::Error{"camera fov takes a number"};
                rule.fieldOfView = value["fov"].get<float>();
            }
        } else if (!key.starts_with("_")) {
            // Keys that begin with an underscore are skipped and can hold notes; any other unknown
            // key is an error, so a misspelt one does not pass silently.
            return engine::Error{fmt::format("unknown key \"{}\"", key)};
        }
        if (!status) return engine::Error{status.error()};
    }
    return rule;
}

}  // namespace

engine::Result<IconRules> ParseIconRules(const std::string& text) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which is not
    // an object either, so the next line catches both cases.
    const json doc = json::parse(text, nullptr, false);
    if (!doc.is_object()) return engine::Error{"the rules are not a JSON object"};
    IconRules rules;
    // `doc` is const, and operator[] on a const object must not be given an absent key, hence the
    // contains test first.
    if (doc.contains("cell")) {
        if (!doc["cell"].is_number_integer() || doc["cell"].get<int>() < 16 || doc["cell"].get<int>() > 512)
            return engine::Error{"cell takes a whole number of pixels, 16 to 512"};
        rules.cell = doc["cell"].get<int>();
    }
    if (doc.contains("supersample")) {
        if (!doc["supersample"].is_number_integer() || doc["supersample"].get<int>() < 1 ||
            doc["supersample"].get<int>() > 4)
            return engine::Error{"supersample takes 1 to 4"};
        rules.supersample = doc["supersample"].get<int>();
    }
    // Read before the types wherever it stands in the document, because they start from a copy of
    // it.
    if (doc.contains("default")) {
        auto fallback = ParseRule(doc["default"], IconRule{});
        if (!fallback) return engine::Error{fmt::format("default: {}", fallback.error())};
        rules.fallback = *fallback;
    }
    if (doc.contains("types")) {
        if (!doc["types"].is_object()) return engine::Error{"types is an object of rules by type"};
        for (auto it = doc["types"].begin(); it != doc["types"].end(); ++it) {
            // With a default padding of 0.1, a type that sets just yaw to 30 ends with yaw 30 and
            // padding 0.1.
            auto rule = ParseRule(it.value(), rules.fallback);
            if (!rule) return engine::Error{fmt::format("{}: {}", it.key(), rule.error())};
            rules.types[it.key()] = *rule;
        }
    }
    return rules;
}

// The prefixes add up on the way out, so a mistake in a type reads like "icon_rules.json: hat:
// padding lies in 0..0.45".
engine::Result<IconRules> LoadIconRules(const std::filesystem::path& file) {
    auto text = engine::ReadFileText(file);
    if (!text) return engine::Error{fmt::format("{} cannot be read", file.string())};
    auto rules = ParseIconRules(*text);
    if (!rules) return engine::Error{fmt::format("{}: {}", file.string(), rules.error())};
    return rules;
}

}  // namespace icons
