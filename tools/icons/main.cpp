// vornika-icons: renders the item icons from the items themselves and packs
// them into the icon atlases the item browser reads.
//
//   vornika-icons <content root> --rules FILE [--pending FILE] [--only TYPE]...
//                 [--cells DIR]
//
// It needs the built content root (catalogue, character, item models and
// textures) and an offscreen GL context: run it with SDL_VIDEODRIVER=offscreen
// on a machine without a display. --only draws the named types alone and
// writes no atlas; --cells writes every card as its own PNG too, and
// "_sheet.png" there: every card over the item button's light ground. --pending
// is the catalogue check's list of assets still to be made ("type name" a
// line): such an item gets no icon until its asset comes; any other item
// that cannot be drawn fails the run.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../assetgen/atlas_builder.h"
#include "catalogue/item_categories.h"
#include "character/item_folders.h"
#include "engine/media/png.h"
#include "icon_maker.h"
#include "studio.h"

namespace {

// The cards on the light lavender of an item button, ten a row.
engine::Image PreviewSheet(const std::vector<engine::Image>& cards) {
    if (cards.empty()) return {};
    const int cell = cards.front().width, columns = 10;
    const int rows = (int(cards.size()) + columns - 1) / columns;
    engine::Image sheet(columns * cell, rows * cell, 3);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const int x0 = int(i % columns) * cell, y0 = int(i / columns) * cell;
        const float ground = (i + i / columns) % 2 ? 236.0f : 222.0f;
        for (int y = 0; y < cell && y < cards[i].height; ++y)
            for (int x = 0; x < cell && x < cards[i].width; ++x) {
                const std::uint8_t* p = cards[i].Pixel(x, y);
                std::uint8_t* q = sheet.Pixel(x0 + x, y0 + y);
                const float a = p[3] / 255.0f;
                for (int c = 0; c < 3; ++c) q[c] = std::uint8_t(p[c] * a + ground * (1.0f - a));
            }
    }
    return sheet;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: vornika-icons <content root> --rules FILE [--pending FILE] [--only TYPE]... "
                 "[--cells DIR]\n");
    return 2;
}

// "type name" lines, '#' comments and blank lines skipped.
std::set<std::pair<std::string, std::string>> ReadPending(const std::filesystem::path& file) {
    std::set<std::pair<std::string, std::string>> rows;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string type, name;
        if (!(words >> type) || type.starts_with("#") || !(words >> name)) continue;
        rows.insert({type, name});
    }
    return rows;
}

// Whether the model or picture a pending row waits for has come: it is
// then drawn like any other item (and the catalogue check asks for the
// row to leave the pending list).
bool AssetIsThere(const std::filesystem::path& root, const icons::IconJob& job) {
    const auto folder = ItemFolder(job.type);
    if (!folder || job.asset.empty()) return false;
    const auto base = root / "Resources" / "Item" / std::string(*folder) / job.asset;
    std::error_code ec;
    for (const char* extension : {".glb", ".png"}) {
        auto file = base;
        file += extension;
        if (std::filesystem::exists(file, ec)) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::filesystem::path root = argv[1];
    std::filesystem::path rulesFile, cellsDir, pendingFile;
    std::set<std::string> only;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        if (arg == "--rules") {
            rulesFile = argv[++i];
        } else if (arg == "--only") {
            only.insert(argv[++i]);
        } else if (arg == "--pending") {
            pendingFile = argv[++i];
        } else if (arg == "--cells") {
            cellsDir = argv[++i];
        } else {
            return Usage();
        }
    }
    if (rulesFile.empty()) return Usage();
    auto rules = icons::LoadIconRules(rulesFile);
    if (!rules) {
        std::fprintf(stderr, "vornika-icons: %s\n", rules.error().c_str());
        return 1;
    }
    const auto pending = pendingFile.empty() ? decltype(ReadPending({})){} : ReadPending(pendingFile);
    const auto started = std::chrono::steady_clock::now();
    auto studio = studio::Studio::Create(root, studio::Camera::Studio);
    if (!studio) return 1;
    if (!cellsDir.empty()) std::filesystem::create_directories(cellsDir);

    assetgen::AtlasBuilder first, second;
    std::vector<engine::Image> previews;
    int drawn = 0, failed = 0, waiting = 0;
    for (const icons::IconJob& job : icons::CatalogueIcons()) {
        if (!only.empty() && !only.count(job.type)) continue;
        if (pending.count({job.type, job.asset}) && !AssetIsThere(root, job)) {
            std::printf("vornika-icons: %s waits for %s %s\n", job.iconName.c_str(), job.type.c_str(),
                        job.asset.c_str());
            ++waiting;
            continue;
        }
        engine::Image card = icons::MakeIcon(*studio, *rules, job);
        if (card.empty() && pending.count({job.type, job.asset})) {
            std::printf("vornika-icons: %s waits for %s %s\n", job.iconName.c_str(), job.type.c_str(),
                        job.asset.c_str());
            ++waiting;
            continue;
        }
        if (card.empty()) {
            std::fprintf(stderr, "vornika-icons: no icon for %s (%s %d)\n", job.iconName.c_str(),
                         job.type.c_str(), job.id);
            ++failed;
            continue;
        }
        if (!cellsDir.empty()) {
            (void)engine::SavePngFile(cellsDir / (job.iconName + ".png"), card);
            previews.push_back(card);
        }
        (UsesSecondIconAtlas(job.type) ? second : first).Add(job.iconName, std::move(card));
        ++drawn;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("vornika-icons: %d icons in %.1f s (%d wait for their asset)\n", drawn, seconds, waiting);
    if (!previews.empty()) (void)engine::SavePngFile(cellsDir / "_sheet.png", PreviewSheet(previews));
    if (failed > 0) {
        std::fprintf(stderr, "vornika-icons: %d icons could not be drawn\n", failed);
        return 1;
    }
    if (!only.empty()) return 0;
    // Up to 4096 px: 192 px cards for every item of the first atlas need more than 2048.
    const auto ui = root / "Resources" / "UI";
    std::filesystem::create_directories(ui);
    for (auto [builder, name] : {std::pair{&first, "icon_atlas"}, std::pair{&second, "icon_atlas2"}}) {
        auto status = builder->Write(ui / name, 4096);
        if (!status) {
            std::fprintf(stderr, "vornika-icons: %s\n", status.error().c_str());
            return 1;
        }
    }
    return 0;
}
