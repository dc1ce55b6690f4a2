#include "turntable.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "camera/camera_control.h"
#include "catalogue/style_db.h"
#include "character/model_handler.h"
#include "contact_sheet.h"
#include "engine/media/png.h"
#include "frame_caption.h"
#include "studio.h"

namespace lookbook {
namespace {

// The presets' rows in the catalogue.
constexpr int kWholeBody = 0, kMakeUp = 1, kUpperBody = 2, kThreeQuarterLow = 3;

bool Holds(std::string_view text, std::string_view part) {
    if (part.empty()) return true;
    auto lower = [](std::string_view s) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    return lower(text).find(lower(part)) != std::string::npos;
}

// The orbit's pitch as a drag leaves it: positive raises the camera over her.
std::string Pitch(float value) {
    return fmt::format("pitch {:+.0f} {}", value, value > 0.0f ? "above" : "below");
}

// Eight yaws round her, a view of `preset` each.
std::vector<Turntable::View> AllRound(int preset, float pitch, std::string_view what) {
    std::vector<Turntable::View> views;
    for (int step = 0; step < 8; ++step) {
        const float yaw = 45.0f * float(step);
        std::string label = fmt::format("{}  yaw {}", what, int(yaw));
        if (pitch != 0.0f) label += fmt::format(" {}", Pitch(pitch));
        views.push_back({preset, yaw, pitch, std::move(label)});
    }
    return views;
}

// The rows of one type, in the browser's order (a list may hold several types).
std::vector<const ItemDB*> ItemsOf(const std::string& type) {
    std::vector<const ItemDB*> items;
    if (const auto* rows = StyleDB::GetItemDBList(type))
        for (const ItemDB& row : *rows)
            if (row.type == type) items.push_back(&row);
    return items;
}

// What a catalogue row shows as: its model's name, or its icon's without the prefix.
std::string NameOf(const ItemDB& row) {
    return row.prefab_name.empty() ? row.icon_name : row.prefab_name;
}

std::string ExpressionName(const ExpressionDB& row) {
    constexpr std::string_view prefix = "icon_facial_";
    std::string name = row.icon_name;
    if (name.rfind(prefix, 0) == 0) name = name.substr(prefix.size());
    return name.empty() ? fmt::format("expression {}", row.index) : name;
}

Turntable::Row DressedIn(const std::string& label, int id, const std::string& type,
                         std::vector<Turntable::View> views) {
    Turntable::Row row;
    row.label = label;
    row.dress = [id, type](studio::Studio& studio) { studio.Dress(id, type); };
    row.views = std::move(views);
    return row;
}

std::vector<Turntable::Sheet> HairSheets(std::string_view only) {
    std::vector<Turntable::Sheet> sheets;
    for (const ItemDB* hair : ItemsOf("hair")) {
        const std::string name = NameOf(*hair);
        if (!Holds(name, only)) continue;
        sheets.push_back({fmt::format("hair-{}", name),
                          {DressedIn(name, hair->index, "hair", AllRound(kUpperBody, 0.0f, name))}});
    }
    return sheets;
}

// The room a seated look is seen in: the park is open all round, where the
// studio's floor edge hides her legs from behind and the rooms' walls do.
constexpr std::string_view kSeatedRoom = "BG_Park01";
constexpr float kSeatedZoom = 8.0f;  // within the pinch's reach (CameraControl::zoomMin..zoomMax)

std::vector<Turntable::Sheet> SeatedSheets(std::string_view only) {
    int room = -1;
    for (const ItemDB* bg : ItemsOf("bg"))
        if (bg->prefab_name == kSeatedRoom) room = bg->index;
    std::vector<const ItemDB*> poses;
    for (const ItemDB* pose : ItemsOf("animation"))
        if (pose->prefab_name.rfind("Sit", 0) == 0) poses.push_back(pose);
    std::vector<Turntable::Sheet> sheets;
    for (const char* type : {"skirts", "onepiece"})
        for (const ItemDB* garment : ItemsOf(type)) {
            const std::string name = NameOf(*garment);
            if (!Holds(name, only)) continue;
            Turntable::Sheet sheet{fmt::format("seated-{}", name), {}};
            for (const ItemDB* pose : poses) {
                const std::string what = fmt::format("{} {}", pose->prefab_name, name);
                // Seated she fills a third of the whole-body frame: the cloth
                // is seen pinched in, as near as a player brings her.
                std::vector<Turntable::View> views{{kWholeBody, 0.0f, 0.0f, what + "  whole body"}};
                for (float yaw : {0.0f, 45.0f, 90.0f, 180.0f})
                    views.push_back(
                        {kWholeBody, yaw, 0.0f, fmt::format("{}  yaw {} near", what, int(yaw)), kSeatedZoom});
                views.push_back({kWholeBody, 0.0f, CameraControl::RotateDownLimit,
                                 fmt::format("{}  {} near", what, Pitch(CameraControl::RotateDownLimit)),
                                 kSeatedZoom});
                views.push_back({kThreeQuarterLow, 0.0f, 0.0f, what + "  3/4 low"});
                Turntable::Row row;
                row.label = what;
                row.dress = [id = garment->index, type = std::string(type), poseId = pose->index,
                             room](studio::Studio& studio) {
                    if (room >= 0) studio.Dress(room, "bg");
                    studio.Dress(id, type);
                    studio.Dress(poseId, "animation");
                };
                row.views = std::move(views);
                sheet.rows.push_back(std::move(row));
            }
            if (!sheet.rows.empty()) sheets.push_back(std::move(sheet));
        }
    return sheets;
}

// Standing she is seen whole, then from the waist up all round (her hands at
// a wide skirt), and at the upper-body preset from behind and in front (a
// top's back, sleeves on raised arms), in every standing pose.
constexpr float kStandingZoom = 14.0f;

std::vector<Turntable::Sheet> StandingSheets(std::string_view only) {
    int room = -1;
    for (const ItemDB* bg : ItemsOf("bg"))
        if (bg->prefab_name == kSeatedRoom) room = bg->index;
    std::vector<const ItemDB*> poses;
    for (const ItemDB* pose : ItemsOf("animation"))
        if (pose->prefab_name.rfind("Sit", 0) != 0) poses.push_back(pose);
    std::vector<Turntable::Sheet> sheets;
    for (const char* type : {"shirts", "skirts", "onepiece"})
        for (const ItemDB* garment : ItemsOf(type)) {
            const std::string name = NameOf(*garment);
            if (!Holds(name, only)) continue;
            Turntable::Sheet sheet{fmt::format("standing-{}", name), {}};
            for (const ItemDB* pose : poses) {
                const std::string what = fmt::format("{} {}", pose->prefab_name, name);
                std::vector<Turntable::View> views{{kWholeBody, 0.0f, 0.0f, what + "  whole body"}};
                // Drawn back from the upper-body preset: her hands and the
                // skirt's widest round in the frame.
                for (float yaw : {0.0f, 30.0f, 90.0f, 180.0f})
                    views.push_back({kUpperBody, yaw, 0.0f, fmt::format("{}  yaw {} hands", what, int(yaw)),
                                     kStandingZoom});
                views.push_back({kUpperBody, 180.0f, 0.0f, what + "  upper body yaw 180"});
                views.push_back({kUpperBody, 0.0f, 0.0f, what + "  upper body"});
                Turntable::Row row;
                row.label = what;
                row.dress = [id = garment->index, type = std::string(type), poseId = pose->index,
                             room](studio::Studio& studio) {
                    if (room >= 0) studio.Dress(room, "bg");
                    studio.Dress(id, type);
                    studio.Dress(poseId, "animation");
                };
                row.views = std::move(views);
                sheet.rows.push_back(std::move(row));
            }
            if (!sheet.rows.empty()) sheets.push_back(std::move(sheet));
        }
    return sheets;
}

std::vector<Turntable::Sheet> RoomSheets(std::string_view only) {
    std::vector<Turntable::Sheet> sheets;
    for (const ItemDB* room : ItemsOf("bg")) {
        const std::string name = NameOf(*room);
        if (!Holds(name, only)) continue;
        Turntable::Sheet sheet{fmt::format("room-{}", name), {}};
        for (float pitch : {0.0f, CameraControl::RotateUpLimit, CameraControl::RotateDownLimit}) {
            Turntable::Row row = DressedIn(name, room->index, "bg", AllRound(kWholeBody, pitch, name));
            // A room piece that fades as the camera comes round is given the
            // time to, as a player orbiting would give it.
            row.viewFrames = 10;
            sheet.rows.push_back(std::move(row));
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

// Catalogue rows the face sheet dresses her in: a hairstyle whose fringe
// comes down to the lashes, round glasses, drop earrings.
constexpr int kBluntFringe = 68, kGlasses = 11, kEarrings = 24;

std::vector<Turntable::Sheet> FaceSheets(std::string_view only) {
    // The close-up is the makeup tab's: the item panel is shown under her face.
    constexpr auto kPanel = CameraControl::MenuSet::Shown;
    // Whole frames: a lash corner or a lid's curve is a few pixels of the close-up.
    Turntable::Sheet sheet{"faces", {}, 1};
    if (const auto* rows = StyleDB::Expressions())
        for (const ExpressionDB& expression : *rows) {
            const std::string name = ExpressionName(expression);
            if (!Holds(name, only)) continue;
            sheet.rows.push_back(
                DressedIn(name, expression.index, "facial",
                          {{kMakeUp, 0.0f, 0.0f, name + "  close-up", -1.0f, kPanel},
                           {kMakeUp, -35.0f, 0.0f, name + "  close-up yaw -35", -1.0f, kPanel},
                           {kMakeUp, 35.0f, 0.0f, name + "  close-up yaw 35", -1.0f, kPanel},
                           {kUpperBody, 0.0f, 0.0f, name + "  upper body"}}));
        }
    // The head itself: bald (its shape, the ears), under a blunt fringe (the
    // brows over it), with glasses and earrings (where they meet the ears).
    auto head = [&](const std::string& name, std::function<void(studio::Studio&)> dress) {
        if (!Holds(name, only)) return;
        Turntable::Row row;
        row.label = name;
        row.dress = std::move(dress);
        row.views = {{kMakeUp, 0.0f, 0.0f, name + "  close-up", -1.0f, kPanel},
                     {kMakeUp, -35.0f, 0.0f, name + "  close-up yaw -35", -1.0f, kPanel},
                     {kMakeUp, 90.0f, 0.0f, name + "  close-up yaw 90", -1.0f, kPanel},
                     {kUpperBody, 0.0f, 0.0f, name + "  upper body"}};
        sheet.rows.push_back(std::move(row));
    };
    head("bald", [](studio::Studio& studio) { studio.Undress("hair"); });
    head("fringe", [](studio::Studio& studio) { studio.Dress(kBluntFringe, "hair"); });
    head("glasses", [](studio::Studio& studio) {
        studio.Undress("hair");
        studio.Dress(kGlasses, "glasses");
    });
    head("earrings", [](studio::Studio& studio) {
        studio.Undress("hair");
        studio.Dress(kEarrings, "earring");
    });
    if (sheet.rows.empty()) return {};
    return {std::move(sheet)};
}

}  // namespace

std::optional<TurntableKind> ParseTurntableKind(std::string_view name) {
    for (TurntableKind kind : {TurntableKind::Hair, TurntableKind::Seated, TurntableKind::Standing,
                               TurntableKind::Rooms, TurntableKind::Faces})
        if (name == NameOf(kind)) return kind;
    return std::nullopt;
}

std::string_view NameOf(TurntableKind kind) {
    switch (kind) {
        case TurntableKind::Hair:
            return "hair";
        case TurntableKind::Seated:
            return "seated";
        case TurntableKind::Standing:
            return "standing";
        case TurntableKind::Rooms:
            return "rooms";
        case TurntableKind::Faces:
            return "faces";
    }
    return "";
}

std::vector<Turntable::Sheet> Turntable::SheetsOf(TurntableKind kind, std::string_view only) {
    switch (kind) {
        case TurntableKind::Hair:
            return HairSheets(only);
        case TurntableKind::Seated:
            return SeatedSheets(only);
        case TurntableKind::Standing:
            return StandingSheets(only);
        case TurntableKind::Rooms:
            return RoomSheets(only);
        case TurntableKind::Faces:
            return FaceSheets(only);
    }
    return {};
}

engine::Image Turntable::Render(const Sheet& sheet) {
    ModelHandler& handler = studio_.handler();
    CameraControl* control = handler.cameraControl();
    std::size_t columns = 1;
    for (const Row& row : sheet.rows) columns = std::max(columns, row.views.size());
    std::optional<ContactSheet> cells;
    for (const Row& row : sheet.rows) {
        studio_.ResetLook();
        if (row.dress) row.dress(studio_);
        int preset = -1;
        bool menuHidden = false;
        std::size_t column = 0;
        for (const View& view : row.views) {
            // A preset also sets her height: the springs settle again after it moves her.
            const bool hidden = view.menu == CameraControl::MenuSet::Hidden;
            const bool moved = view.preset != preset || hidden != menuHidden;
            handler.isHideMainMenu = hidden;
            handler.SetCameraPreset(view.preset);
            if (control) {
                control->UserRotateX_Accum = view.yaw;
                control->UserRotateY_Accum = view.pitch;
                control->UserZoom_Accum = view.zoom;
                handler.SetCameraPreset(view.preset, false);
            }
            if (moved) studio_.Settle(row.settleFrames);
            if (row.viewFrames > 0) studio_.Settle(row.viewFrames);
            preset = view.preset;
            menuHidden = hidden;
            caption_.SetText(view.label);
            auto frame = studio_.CaptureRoom();
            if (!frame || frame->empty()) return {};
            if (!cells)
                cells.emplace(frame->width / sheet.divisor, frame->height / sheet.divisor, int(columns));
            cells->Add(*frame);
            ++column;
        }
        // A short row leaves its cells blank, so every row starts a line of the sheet.
        for (; column < columns && cells; ++column) cells->AddBlank();
    }
    if (!cells) return {};
    return cells->Compose();
}

engine::Result<std::vector<Turntable::Written>> Turntable::Make(TurntableKind kind,
                                                                const std::filesystem::path& out,
                                                                std::string_view only) {
    std::vector<Written> written;
    const auto sheets = SheetsOf(kind, only);
    if (sheets.empty())
        return engine::Error{fmt::format("no {} turntable matches \"{}\"", NameOf(kind), only)};
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) return engine::Error{fmt::format("{}: {}", out.string(), ec.message())};
    for (const Sheet& sheet : sheets) {
        const engine::Image picture = Render(sheet);
        if (picture.empty()) return engine::Error{fmt::format("{}: the room gave no frame", sheet.name)};
        const auto file = out / (sheet.name + ".png");
        if (auto saved = engine::SavePngFile(file, picture); !saved)
            return engine::Error{fmt::format("{}: {}", file.string(), saved.error())};
        int cells = 0;
        for (const Row& row : sheet.rows) cells += int(row.views.size());
        written.push_back({file, cells});
    }
    return written;
}

}  // namespace lookbook
