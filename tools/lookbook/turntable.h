// Turntable: contact sheets of her seen all the way round, for people to
// look at while they mend hair, cloth, rooms and faces. Every frame is the
// room's own camera with the app's presets and the orbit a drag leaves on
// them, drawn by the engine (its toon look, the rooms as they fade), in the
// studio the item icons use. A sheet's rows are looks, its columns views.
//
//   Hair    one sheet per hairstyle: the upper-body preset at 8 yaws
//   Seated  one sheet per skirt and one-piece: a row per seated pose, the
//           whole-body preset, then pinched in on her lap from the front,
//           45, 90 and 180 degrees and the orbit's lowest pitch, then the
//           low three-quarter preset; in the park (no wall in the way)
//   Standing one sheet per top, skirt and one-piece: a row per standing
//           pose, the whole-body preset, then the upper-body preset drawn
//           back at 0, 30, 90 and 180 degrees (her hands and the skirt),
//           then the upper-body preset from behind and from the front; in
//           the park
//   Rooms   one sheet per room: the whole-body preset at 8 yaws, a row at
//           the orbit's level and one at each of its pitch limits
//   Faces   one sheet: a row per expression, the makeup close-up as the
//           makeup tab frames it (above the item panel) from the front and
//           from either side, and the upper-body preset; then her head bald,
//           under a blunt fringe, with glasses and with earrings (the side
//           view in place of yaw 35)
//
// Each look is put on and settled, then held still while the camera goes
// round, so every column shows the same pose. The item panel is never drawn.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camera/camera_control.h"
#include "engine/core/result.h"
#include "engine/media/image.h"

namespace studio {
class Studio;
}

namespace lookbook {

class FrameCaption;

enum class TurntableKind { Hair, Seated, Standing, Rooms, Faces };

// "hair", "seated", "standing", "rooms", "faces"; nothing for any other name.
std::optional<TurntableKind> ParseTurntableKind(std::string_view name);
std::string_view NameOf(TurntableKind kind);

class Turntable {
public:
    // One camera position: a preset of the catalogue, the user's orbit on it.
    struct View {
        int preset = 0;
        float yaw = 0.0f;    // degrees, as a drag adds them
        float pitch = 0.0f;  // degrees, within the orbit's limits
        std::string label;
        float zoom = -1.0f;  // the pinch's distance to the pivot; -1: the preset's own
        // The preset's set: with the item panel shown (the frame above it is
        // hers), or hidden (the whole frame is).
        CameraControl::MenuSet menu = CameraControl::MenuSet::Hidden;
    };
    // One row: what she wears (put on over her default look) and from where.
    struct Row {
        std::string label;
        std::function<void(studio::Studio&)> dress;
        std::vector<View> views;
        int settleFrames = 12;  // the pose and the springs come to rest
        int viewFrames = 0;     // run at each view, for what eases as the camera moves
    };
    struct Sheet {
        std::string name;  // the file, without ".png"
        std::vector<Row> rows;
        int divisor = 2;  // a cell is the frame scaled down by this each way
    };
    struct Written {
        std::filesystem::path file;
        int cells = 0;
    };

    Turntable(studio::Studio& studio, FrameCaption& caption) : studio_(studio), caption_(caption) {}

    // The sheets of a kind on the content loaded; `only` keeps the rows whose
    // label holds it (any case), empty keeps all.
    static std::vector<Sheet> SheetsOf(TurntableKind kind, std::string_view only = {});

    // Renders one sheet: cells of the frame's size over the divisor, one row of the sheet
    // per row, every row's views in order. Empty when the room gave no frame.
    engine::Image Render(const Sheet& sheet);
    // Renders the sheets of `kind` and writes DIR/<name>.png for each; the
    // error of the first sheet that could not be drawn or written stops it.
    engine::Result<std::vector<Written>> Make(TurntableKind kind, const std::filesystem::path& out,
                                              std::string_view only = {});

private:
    studio::Studio& studio_;
    FrameCaption& caption_;
};

}  // namespace lookbook
