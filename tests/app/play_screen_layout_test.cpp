// The play screen's controls over the room, measured in the frames the app
// draws at both portrait sizes: nothing of the interface runs down the
// frame's edges, the right-hand buttons keep off her face in the makeup
// close-up, and their captions stand on a backing that reads in dark and
// light rooms and in every language.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "app_fixture.h"
#include "character/model_handler.h"
#include "engine/media/image.h"
#include "engine/render/rect.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace {

constexpr const char* kCanvas = "Vornika/InGame Canvas/";

// The controls down the right side of the play screen and along its top right.
const char* const kRightHandButtons[] = {"Preset Button",   "Look Button",  "Palette Button", "Reset Button",
                                         "SaveLoad Button", "Photo Button", "Close Items",    "Open Items"};
const char* const kLeftHandButtons[] = {"System Button"};
const char* const kCaptionedButtons[] = {"Palette Button", "Reset Button", "SaveLoad Button", "Photo Button"};

enum BackgroundId { Studio = 0, NightCity = 7, Stage = 9 };

struct Size {
    int width, height;
};

std::string SizeName(const ::testing::TestParamInfo<Size>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// Skin, its shade and its lit side (nearly white, still a little warm); the
// clear colour behind her without a room is cool (blue above red).
bool IsSkin(const std::uint8_t* p) {
    return p[0] >= 150 && p[0] >= p[2] + 4 && p[0] >= p[1];
}

// Relative luminance of an sRGB pixel.
double Luminance(const std::uint8_t* p) {
    auto linear = [](std::uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
}

double Contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

engine::RectF Grown(const engine::RectF& r, float by) {
    return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

bool Overlap(const engine::RectF& a, const engine::RectF& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

class PlayScreenLayout : public AppFixture, public ::testing::WithParamInterface<Size> {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        windowSize_ = {GetParam().width, GetParam().height};
    }
    void BootInto(const std::string& language) {
        ASSERT_NO_FATAL_FAILURE(Boot(language, NeedsDrawing::Yes));
        ASSERT_NO_FATAL_FAILURE(ToPlay());
        handler_ = Context()->modelHandler.get();
        ASSERT_NE(handler_, nullptr) << "the built character is missing";
    }
    float Scale() const { return GetParam().width / 1080.0f; }

    engine::GameObject* Control(const std::string& name) const {
        return engine::World::Get().Find(kCanvas + name);
    }
    // Where a control and everything it shows (icon, caption, marks) stand, in window pixels.
    std::optional<engine::RectF> FootprintOf(const engine::GameObject& object) const {
        auto rect = engine::ui::UiSystem::Get().ScreenRectOf(object);
        if (!rect) return std::nullopt;
        for (auto& child : object.children()) {
            if (auto inner = FootprintOf(*child)) {
                const float x0 = std::min(rect->x, inner->x), y0 = std::min(rect->y, inner->y);
                const float x1 = std::max(rect->right(), inner->right());
                const float y1 = std::max(rect->bottom(), inner->bottom());
                rect = engine::RectF{x0, y0, x1 - x0, y1 - y0};
            }
        }
        return rect;
    }
    void ShowBackground(int id) {
        handler_->AttachItem(id, "bg");
        RunFrames(2);  // the room it replaces goes at the end of a frame
    }
    // A frame of the scene alone: no interface, and without the room when asked.
    std::optional<engine::Image> FrameWithoutUi(bool withRoom) {
        if (!withRoom && handler_->background_loc) handler_->background_loc->SetActive(false);
        Context()->HideUICamera();
        auto frame = app_->RunFrameAndCapture();
        Context()->ShowUICamera();
        if (!withRoom && handler_->background_loc) handler_->background_loc->SetActive(true);
        return frame;
    }

    ModelHandler* handler_ = nullptr;
};

// Down both edges, above the item panel and away from the controls (their
// rects and soft shadows), the interface adds nothing to the room: there the
// frame with the interface equals the frame without it.
TEST_P(PlayScreenLayout, TheFrameEdgesShowTheRoomUntouched) {
    ASSERT_NO_FATAL_FAILURE(BootInto("en"));
    std::vector<engine::RectF> controls;
    std::vector<const char*> names(std::begin(kRightHandButtons), std::end(kRightHandButtons));
    names.insert(names.end(), std::begin(kLeftHandButtons), std::end(kLeftHandButtons));
    for (const char* name : names) {
        engine::GameObject* control = Control(name);
        ASSERT_NE(control, nullptr) << name;
        if (auto footprint = FootprintOf(*control)) controls.push_back(Grown(*footprint, 12 * Scale()));
    }
    auto panel = engine::ui::UiSystem::Get().ScreenRectOf(*Context()->inGameSubPanel);
    ASSERT_TRUE(panel);
    for (int room : {Studio, NightCity}) {
        SCOPED_TRACE("room " + std::to_string(room));
        ShowBackground(room);
        auto bare = FrameWithoutUi(true);
        auto drawn = app_->RunFrameAndCapture();
        ASSERT_TRUE(bare && drawn);
        const int w = drawn->width, band = int(std::ceil(24 * Scale()));
        const int bottom = int(panel->y) - 2;
        for (int side = 0; side < 2; ++side) {
            std::string columns;
            for (int i = 0; i < band; ++i) {
                const int x = side == 0 ? i : w - 1 - i;
                int rows = 0, changed = 0;
                for (int y = 0; y < bottom; ++y) {
                    if (std::any_of(controls.begin(), controls.end(),
                                    [&](const engine::RectF& r) { return r.Contains(x + 0.5f, y + 0.5f); }))
                        continue;
                    ++rows;
                    const std::uint8_t* a = bare->Pixel(x, y);
                    const std::uint8_t* b = drawn->Pixel(x, y);
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(int(a[c]) - int(b[c])) > 10) {
                            ++changed;
                            break;
                        }
                }
                if (changed > rows / 50) columns += fmt::format(" {} ({} of {} px)", x, changed, rows);
            }
            EXPECT_EQ(columns, "") << (side == 0 ? "left" : "right")
                                   << " edge: columns the interface draws over";
        }
    }
}

// In the makeup close-up (the makeup tab frames it with the item panel shown;
// the preset button reaches it with the panel hidden, nearer) her face, the
// skin from the crown down to where the chin narrows to the neck, stays clear
// of every right-hand control and a margin around it.
TEST_P(PlayScreenLayout, TheRightHandButtonsKeepOffHerFaceInTheCloseUp) {
    ASSERT_NO_FATAL_FAILURE(BootInto("en"));
    for (bool panelShown : {true, false}) {
        SCOPED_TRACE(panelShown ? "item panel shown" : "item panel hidden");
        if (panelShown) {
            Context()->HandleMainCategory("makeup");
        } else {
            Context()->HandleMainCategory("cloths");
            Message("ItemListToggle");
            while (Context()->currentCameraIndex != 1) Message("CameraModeChange");
        }
        RunFrames(2);
        auto frame = FrameWithoutUi(false);
        ASSERT_TRUE(frame);
        // The skin's width row by row; the face ends below its widest row where
        // the width falls under 60% of it (the chin into the neck).
        std::vector<int> left(frame->height, -1), right(frame->height, -1);
        int widest = -1, widestRow = -1;
        for (int y = 0; y < frame->height; ++y) {
            for (int x = 0; x < frame->width; ++x)
                if (IsSkin(frame->Pixel(x, y))) {
                    if (left[y] < 0) left[y] = x;
                    right[y] = x;
                }
            const int span = left[y] >= 0 ? right[y] - left[y] : 0;
            if (span < frame->width / 8 && widestRow < 0) {
                left[y] = right[y] = -1;  // specks above her crown
                continue;
            }
            if (span > widest) {
                widest = span;
                widestRow = y;
            }
            if (y > widestRow && span < widest * 0.6) break;
        }
        ASSERT_GT(widest, frame->width / 3) << "her face is not in the close-up";
        float x0 = float(frame->width), x1 = 0, y0 = -1, y1 = 0;
        for (int y = 0; y < frame->height; ++y) {
            if (left[y] < 0) continue;
            if (y0 < 0) y0 = float(y);
            y1 = float(y);
            x0 = std::min(x0, float(left[y]));
            x1 = std::max(x1, float(right[y]));
        }
        const engine::RectF face{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
        for (const char* name : kRightHandButtons) {
            engine::GameObject* control = Control(name);
            ASSERT_NE(control, nullptr) << name;
            auto footprint = FootprintOf(*control);
            if (!footprint) continue;  // not shown in this framing
            EXPECT_FALSE(Overlap(Grown(*footprint, 16 * Scale()), face))
                << name << " at x " << footprint->x << ".." << footprint->right() << ", y " << footprint->y
                << ".." << footprint->bottom() << " meets her face at x " << face.x << ".." << face.right()
                << ", y " << face.y << ".." << face.bottom();
        }
    }
}

// Each caption's letters against what stands right behind them (the same
// frame with the captions' text switched off): at least 4.5 : 1 in a dark
// and a light room, in every language.
TEST_P(PlayScreenLayout, CaptionsReadOnTheirBackingInDarkAndLightRooms) {
    for (const char* language : {"ko", "en", "ja"}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(BootInto(language));
        std::vector<engine::ui::Text*> captions;
        for (const char* name : kCaptionedButtons) {
            engine::GameObject* control = Control(name);
            ASSERT_NE(control, nullptr) << name;
            auto* text = control->GetComponentInChildren<engine::ui::Text>();
            ASSERT_NE(text, nullptr) << name;
            ASSERT_FALSE(text->text().empty()) << name;
            captions.push_back(text);
        }
        for (int room : {NightCity, Stage, Studio}) {
            SCOPED_TRACE("room " + std::to_string(room));
            ShowBackground(room);
            for (auto* text : captions) text->SetEnabled(false);
            auto backing = app_->RunFrameAndCapture();
            for (auto* text : captions) text->SetEnabled(true);
            auto lettered = app_->RunFrameAndCapture();
            ASSERT_TRUE(backing && lettered);
            for (auto* text : captions) {
                const std::string& name = text->gameObject().parent()->name();
                auto rect = engine::ui::UiSystem::Get().ScreenRectOf(text->gameObject());
                ASSERT_TRUE(rect) << name;
                // The letters are where the text changed the frame; their cores
                // (the quarter that changed most) give the letter's own colour.
                struct Sample {
                    double letter, behind, change;
                };
                std::vector<Sample> samples;
                const int xa = std::max(0, int(rect->x)), xb = std::min(lettered->width, int(rect->right()));
                const int ya = std::max(0, int(rect->y)),
                          yb = std::min(lettered->height, int(rect->bottom()));
                for (int y = ya; y < yb; ++y)
                    for (int x = xa; x < xb; ++x) {
                        const double l = Luminance(lettered->Pixel(x, y)),
                                     b = Luminance(backing->Pixel(x, y));
                        if (std::abs(l - b) > 0.01 || Contrast(l, b) > 1.05)
                            samples.push_back({l, b, Contrast(l, b)});
                    }
                ASSERT_GT(samples.size(), 20u) << name << ": no letters drawn";
                std::sort(samples.begin(), samples.end(),
                          [](const Sample& a, const Sample& b) { return a.change > b.change; });
                samples.resize(std::max<std::size_t>(1, samples.size() / 4));
                const Sample& typical = samples[samples.size() / 2];
                EXPECT_GE(typical.change, 4.5) << name << " \"" << text->text() << "\": letters at luminance "
                                               << typical.letter << " on " << typical.behind;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothSizes, PlayScreenLayout, ::testing::Values(Size{540, 960}, Size{1080, 1920}),
                         SizeName);

}  // namespace
