// vornika-lookbook: contact sheets of the wardrobe, for people to look at.
// One sheet per browser sub-category: every item of it worn on her, seen
// from the front and from three-quarter with the app's camera presets (the
// makeup close-up for the face items), every expression, every pose and
// every background with her in it. With --turntable it makes the turntable
// sheets instead (turntable.h): her all the way round, by hairstyle, seated
// or standing garment, room or expression. The build does not run it.
//
//   SDL_VIDEODRIVER=offscreen vornika-lookbook [--content ROOT] [--out DIR]
//                                              [--only SUBCATEGORY]...
//   SDL_VIDEODRIVER=offscreen vornika-lookbook --turntable hair|seated|standing|rooms|faces|all
//                                              [--content ROOT] [--out DIR] [--only NAME]
//
// Writes DIR/<sub-category>.png (default DIR: ./lookbook) and prints each
// sheet's path with the order of its items; a turntable writes
// DIR/<kind>-<name>.png, and --only keeps the looks whose name holds NAME.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "camera/camera_control.h"
#include "catalogue/item_categories.h"
#include "catalogue/style_db.h"
#include "character/model_handler.h"
#include "contact_sheet.h"
#include "engine/media/png.h"
#include "frame_caption.h"
#include "studio.h"
#include "turntable.h"

namespace {

constexpr int kFrameWidth = 540, kFrameHeight = 960;  // the app's window, halved on the sheet
constexpr int kPairsPerRow = 4;

struct Entry {
    int id;
    std::string type;
    std::string icon;
};

std::vector<Entry> EntriesOf(const std::string& sub) {
    std::vector<Entry> entries;
    if (sub == "facial") {
        if (auto* rows = StyleDB::Expressions())
            for (auto& row : *rows) entries.push_back({row.index, "facial", row.icon_name});
    } else if (sub == "eyeball") {
        if (auto* rows = StyleDB::Eyeballs())
            for (auto& row : *rows) entries.push_back({row.index, "eyeball", row.icon_name});
    } else if (auto* rows = StyleDB::GetItemDBList(sub)) {
        for (auto& row : *rows)
            if (row.type == sub) entries.push_back({row.index, row.type, row.icon_name});
    }
    return entries;
}

// The makeup category's types and the face's own: seen in the makeup close-up.
bool IsFaceType(const std::string& type) {
    static const std::set<std::string> face = {
        "skin",        "eyebrow", "mascara", "eyeshadow", "eyeshadow_color", "cheek",
        "cheek_color", "lens",    "lips",    "tatoo",     "facial",          "eyeball"};
    return face.count(type) > 0;
}

// Presets by what the sub-category shows: the front view, and the
// three-quarter one (a preset of its own, or the front one orbited).
struct Views {
    int front;
    int threeQuarter;
    float orbit;  // degrees of orbit added to the three-quarter preset
};
Views ViewsOf(const std::string& type) {
    constexpr int kWhole = 0, kMakeup = 1, kUpper = 2, kThreeQuarter = 3;
    if (IsFaceType(type)) return {kMakeup, kMakeup, 35.0f};
    static const std::set<std::string> upper = {"hair",     "hat",           "glasses",        "earring",
                                                "necklace", "left_bracelet", "right_bracelet", "shirts"};
    if (upper.count(type)) return {kUpper, kUpper, type == "left_bracelet" ? -40.0f : 40.0f};
    return {kWhole, kThreeQuarter, 0.0f};
}

}  // namespace

namespace {

constexpr const char* kUsage =
    "usage: vornika-lookbook [--content ROOT] [--out DIR] [--only SUBCATEGORY]...\n"
    "       vornika-lookbook --turntable hair|seated|standing|rooms|faces|all [--content ROOT] [--out DIR] "
    "[--only "
    "NAME]\n";

int MakeTurntables(studio::Studio& studio, const std::vector<lookbook::TurntableKind>& kinds,
                   const std::filesystem::path& out, const std::string& only) {
    lookbook::FrameCaption caption(lookbook::FrameCaption::Backing::Light);
    lookbook::Turntable turntable(studio, caption);
    for (lookbook::TurntableKind kind : kinds) {
        const auto start = std::chrono::steady_clock::now();
        auto written = turntable.Make(kind, out, only);
        if (!written) {
            std::fprintf(stderr, "vornika-lookbook: %s\n", written.error().c_str());
            return 1;
        }
        int cells = 0;
        for (const auto& sheet : *written) {
            std::printf("%s: %d views\n", sheet.file.string().c_str(), sheet.cells);
            cells += sheet.cells;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("vornika-lookbook: %s turntable, %zu sheets, %d views in %.0f s\n",
                    std::string(lookbook::NameOf(kind)).c_str(), written->size(), cells, took.count());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path root = VORNIKA_CONTENT_ROOT, out = "lookbook";
    std::set<std::string> only;
    std::vector<lookbook::TurntableKind> turntables;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
        if (arg == "--content") {
            root = argv[++i];
        } else if (arg == "--out") {
            out = argv[++i];
        } else if (arg == "--only") {
            only.insert(argv[++i]);
        } else if (arg == "--turntable") {
            const std::string name = argv[++i];
            if (name == "all") {
                turntables = {lookbook::TurntableKind::Hair, lookbook::TurntableKind::Seated,
                              lookbook::TurntableKind::Standing, lookbook::TurntableKind::Rooms,
                              lookbook::TurntableKind::Faces};
            } else if (auto kind = lookbook::ParseTurntableKind(name)) {
                turntables.push_back(*kind);
            } else {
                std::fprintf(stderr, "vornika-lookbook: no turntable \"%s\"\n%s", name.c_str(), kUsage);
                return 2;
            }
        } else {
            std::fprintf(stderr, "vornika-lookbook: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (!turntables.empty() && only.size() > 1) {
        std::fprintf(stderr, "vornika-lookbook: a turntable takes one --only\n");
        return 2;
    }
    auto studio = studio::Studio::Create(root, studio::Camera::Room, {kFrameWidth, kFrameHeight});
    if (!studio) return 1;
    if (!turntables.empty())
        return MakeTurntables(*studio, turntables, out, only.empty() ? "" : *only.begin());
    std::filesystem::create_directories(out);
    ModelHandler& handler = studio->handler();
    CameraControl* control = handler.cameraControl();

    // A caption over the top of every frame: what she wears.
    lookbook::FrameCaption caption(lookbook::FrameCaption::Backing::None);

    int sheets = 0;
    for (const std::string& sub : BrowserSubCategories()) {
        if (!only.empty() && !only.count(sub)) continue;
        const auto entries = EntriesOf(sub);
        if (entries.empty()) continue;
        lookbook::ContactSheet sheet(kFrameWidth / 2, kFrameHeight / 2, 2 * kPairsPerRow);
        std::string legend;
        for (const Entry& entry : entries) {
            studio->ResetLook();
            const bool face = IsFaceType(sub);
            if (face) studio->Dress(34, "hair");  // the makeup close-up's hair, clear of the face
            if (sub == "eyeshadow_color") studio->Dress(12, "eyeshadow");
            if (sub == "cheek_color") studio->Dress(20, "cheek");
            studio->Dress(entry.id, entry.type);
            caption.SetText(fmt::format("{} {}  {}", entry.type, entry.id, entry.icon));
            handler.isHideMainMenu = true;  // set 2: the whole frame is hers
            // Front, then three-quarter.
            const Views views = ViewsOf(sub);
            handler.SetCameraPreset(views.front);
            studio->Settle(12);
            if (auto frame = studio->CaptureRoom()) sheet.Add(*frame);
            handler.SetCameraPreset(views.threeQuarter);
            if (control && views.orbit != 0.0f) {
                // The user's orbit on top of the preset, as a drag leaves it.
                control->UserRotateX_Accum = views.orbit;
                handler.SetCameraPreset(views.threeQuarter, false);
            }
            studio->Settle(1);
            if (auto frame = studio->CaptureRoom()) sheet.Add(*frame);
            legend += fmt::format(" {}", entry.id);
        }
        const auto file = out / (sub + ".png");
        auto saved = engine::SavePngFile(file, sheet.Compose());
        if (!saved) {
            std::fprintf(stderr, "vornika-lookbook: %s: %s\n", file.string().c_str(), saved.error().c_str());
            return 1;
        }
        std::printf("%s: %zu items (front, three-quarter):%s\n", file.string().c_str(), entries.size(),
                    legend.c_str());
        ++sheets;
    }
    std::printf("vornika-lookbook: %d sheets in %s\n", sheets, out.string().c_str());
    return 0;
}
