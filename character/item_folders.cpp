#include "character/item_folders.h"

#include <initializer_list>

namespace {

struct Folder {
    std::string_view folder;
    std::initializer_list<std::string_view> types;
};

// NOTE: "eyeshadowColor", not the type string "eyeshadow_color": a colour item has no asset.
// "cheek" is a picture like the rest of the makeup and lives with it.
const Folder kFolders[] = {
    {"Hair/", {"hair"}},
    {"Cloths/", {"cloths", "shirts", "skirts", "onepiece", "socks", "shoes"}},
    {"Underwear/", {"underwear"}},
    {"Accesary/", {"hat", "glasses", "earring", "necklace", "left_bracelet", "right_bracelet"}},
    {"AttachItem/", {"neck_kara"}},
    {"Makeup/",
     {"skin", "eyebrow", "mascara", "eyeshadow", "eyeshadowColor", "cheek", "lens", "lips", "tatoo", "ear"}},
    {"Background/", {"bg"}},
};

}  // namespace

std::optional<std::string_view> ItemFolder(std::string_view itemType) {
    for (const auto& entry : kFolders)
        for (std::string_view candidate : entry.types)
            if (itemType == candidate) return entry.folder;
    return std::nullopt;
}

bool IsModelItemType(std::string_view itemType) {
    const auto folder = ItemFolder(itemType);
    return folder && *folder != "Underwear/" && *folder != "Makeup/";
}
