// IconRules: how each kind of item is pictured on its icon card, read from
// icon_rules.json beside the tool (the file documents every key). The
// framing lives in that file so it can be tuned without touching code.
#pragma once

#include <array>
#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/result.h"

namespace icons {

enum class Subject { Item, Face, Body, Room };

struct IconRule {
    Subject subject = Subject::Item;
    bool alone = true;
    float yaw = 0.0f, pitch = 0.0f;
    glm::vec4 region{0, 0, 1, 1};
    float padding = 0.05f;
    std::vector<std::pair<std::string, int>> wear;
    std::vector<std::string> off;  // types whose slot is emptied first
    int pose = 0;
    std::optional<glm::vec3> swatch;      // centre x, y and radius, 0..1 of the card
    std::optional<glm::vec3> silhouette;  // RGB 0..1
    float corner = 0.0f;
    // A soft contour round the ink: RGB 0..1 and its width in card pixels
    // (0: none), so pale items hold up on a pale button.
    glm::vec3 edgeColor{0.3f, 0.22f, 0.34f};
    float edge = 0.0f;
    int settle = 2;
    // Item: frame only the points on one side of her (her left +1, right -1;
    // 0 both), for a pair of which one reads better alone (earrings).
    int side = 0;
    // Subject::Room
    glm::vec3 eye{0, 5, 12}, target{0, 4.5f, 0};
    float fieldOfView = 50.0f;
};

struct IconRules {
    int cell = 192;
    int supersample = 2;
    IconRule fallback;
    std::map<std::string, IconRule> types;

    const IconRule& For(const std::string& type) const {
        auto it = types.find(type);
        return it == types.end() ? fallback : it->second;
    }
};

// The rules of a JSON document; an error names the key that is wrong.
engine::Result<IconRules> ParseIconRules(const std::string& json);
engine::Result<IconRules> LoadIconRules(const std::filesystem::path& file);

}  // namespace icons
