// The UI atlas: panels, buttons, tabs, toggles, category tiles, pictogram
// buttons and marks, in one soft pastel style. Sizes are for the 1080-wide
// reference layout; stretchable sprites carry nine-slice borders.
#include <fmt/format.h>

#include <string>

#include "assetgen.h"
#include "atlas_builder.h"
#include "canvas.h"
#include "catalogue/item_categories.h"
#include "pictograms.h"

namespace assetgen {
namespace {

// The theme.
const Color kPink = Hex("#FF6FA8");
// Top colour of the vertical gradients on the primary pill, the selected tab and the selected
// category tile, with kPink at the bottom; change the two together to keep those sprites alike.
const Color kPinkLight = Hex("#FF9CC4");
const Color kLavender = Hex("#7B5CF0");
const Color kLavenderLight = Hex("#B9A8F7");
const Color kMint = Hex("#4CCFB8");
const Color kPanel = Hex("#FFFDFF");  // opaque: panels over text must not show it through
const Color kText = Hex("#3B2A4A");
const Color kLine = Hex("#E9E1FA");
const Color kRed = Hex("#F0506E");

// Maps y0..y1 onto 0..1 and holds the end colours outside that span, so margin rows never
// extrapolate. With y0 = 8 and y1 = 120, a point at y = 64 gives 56 / 112 = 0.5, an even mix. y0
// and y1 must differ, since their difference is the divisor. The values are captured by copy
// because the paint outlives this call.
Paint Vertical(Color top, Color bottom, float y0, float y1) {
    return [=](Vec2 p) { return Mix(top, bottom, std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

// A rounded rect sprite with optional shadow and outline; margin leaves room for the shadow.
engine::Image RoundedSprite(int w, int h, float radius, Paint fill, float margin, float shadow,
                            Color outline = Color::Clear(), float outlineWidth = 0) {
    // The shape is lifted by a quarter of the margin so that more of the spare room lies below,
    // where the shadow falls. For a 128 px tall sprite with margin 8, the centre is at y = 62 and
    // the half height is 56: the shape runs from 6 to 118, leaving 6 px above and 10 px below.
    Canvas c(w, h);
    const Vec2 centre{w / 2.0f, h / 2.0f - margin * 0.25f};
    const Vec2 half{w / 2.0f - margin, h / 2.0f - margin};
    auto shape = [=](Vec2 p) { return SdRoundedBox(p, centre, half, radius); };
    // The shadow goes down first so that the fill covers the part of it under the shape.
    if (shadow > 0) c.Shadow(shape, {0, margin * 0.35f}, margin * 0.9f, shadow);
    c.Fill(shape, fill);
    if (outlineWidth > 0) {
        // The band is negative only where the shape's distance lies between -outlineWidth and 0,
        // so the outline grows inwards and takes nothing from the margin. With width 5, a point
        // 2.5 px inside gives -2.5, while the edge itself and a point 5 px inside both give 0.
        c.Fill([=](Vec2 p) { return std::abs(shape(p) + outlineWidth * 0.5f) - outlineWidth * 0.5f; },
               outline);
    }
    return c.ToImage();
}

// Goes through RoundedSprite with equal sides, so circles get the same lifted centre, shadow and
// inward outline as the pills. For size 144 and margin 10 the shape is 124 px across.
engine::Image CircleSprite(int size, Paint fill, float margin, float shadow, Color outline = Color::Clear(),
                           float outlineWidth = 0) {
    return RoundedSprite(size, size, size / 2.0f, std::move(fill), margin, shadow, outline, outlineWidth);
}

engine::Image PictogramSprite(int size, std::string_view name, Color color, float scale = 0.72f) {
    Canvas c(size, size);
    // A name that FindPictogram doesn't know leaves the canvas undrawn and raises no error, so a
    // misspelt name shows up only as a blank sprite in the atlas.
    if (auto shape = FindPictogram(name))
        DrawPictogram(c, shape, {size / 2.0f, size / 2.0f}, size * scale, color);
    return c.ToImage();
}

void AddButtons(AtlasBuilder& atlas) {
    // Pills: 112 px tall at reference, 8 px margin for the shadow, ends stay round.
    atlas.Add("Btn_Primary", RoundedSprite(256, 128, 56, Vertical(kPinkLight, kPink, 8, 120), 8, 0.28f),
              {64, 64, 64, 64});
    atlas.Add("Btn_Secondary",
              RoundedSprite(
                  256, 128, 56, [](Vec2) { return Color::White(); }, 8, 0.2f, kLavender, 5),
              {64, 64, 64, 64});
    atlas.Add("Btn_Round", CircleSprite(
                               144, [](Vec2) { return Color::White(); }, 10, 0.25f));
    // The plate under a side button's caption: the caption stands over the
    // room, dark or light, so it gets its own near-opaque pill (a hint of the
    // room shows through) with the buttons' soft shadow. Ends stay round.
    atlas.Add("Plate_Caption",
              RoundedSprite(
                  120, 72, 28, [](Vec2) { return kPanel.WithAlpha(0.9f); }, 8, 0.22f),
              {36, 36, 36, 36});

    const char* icons[] = {"Settings", "Camera", "Save",   "Palette", "Reset", "Look",  "Items",
                           "Close",    "Back",   "Prev",   "Next",    "Share", "Photo", "Gif",
                           "Delete",   "Music",  "Effect", "Mail",    "Star",  "Logout"};
    for (const char* name : icons)
        atlas.Add(fmt::format("Btn_Icon_{}", name), PictogramSprite(96, name, kLavender));

    // Off marks: a red prohibition ring and slash laid over the music/effect buttons.
    for (const char* name : {"Mark_MusicOff", "Mark_EffectOff"}) {
        Canvas c(96, 96);
        const Vec2 m{48, 48};
        auto shape = [=](Vec2 p) {
            return Union(SdRing(p, m, 38, 8), SdSegment(p, m + Vec2{-27, -27}, m + Vec2{27, 27}, 8));
        };
        c.Fill([=](Vec2 p) { return shape(p) - 3; },
               Color::White());  // white halo keeps it readable on any icon
        c.Fill(shape, kRed);
        atlas.Add(name, c.ToImage());
    }
    {
        Canvas c(56, 56);
        c.Fill([](Vec2 p) { return SdCircle(p, {28, 28}, 26); }, Color::White());
        c.Fill([](Vec2 p) { return SdCircle(p, {28, 28}, 22); }, kMint);
        DrawPictogram(c, FindPictogram("Look"), {28, 28}, 30, Color::White());
        atlas.Add("Mark_LookAt", c.ToImage());
    }
}

void AddPanelsAndFrames(AtlasBuilder& atlas) {
    // Radius 40 at reference; 20 px of margin holds the soft shadow.
    atlas.Add("Panel_Round",
              RoundedSprite(
                  160, 160, 40, [](Vec2) { return kPanel; }, 20, 0.22f),
              {64, 64, 64, 64});
    {
        engine::Image dim(8, 8, 4);
        // Four bytes per pixel: the same colour as kText, with alpha 140 of 255, about 55 per
        // cent. The area is flat, so 8 px are enough and stretching cannot show.
        for (std::size_t i = 0; i < dim.pixels.size(); i += 4) {
            dim.pixels[i] = 0x3B, dim.pixels[i + 1] = 0x2A, dim.pixels[i + 2] = 0x4A, dim.pixels[i + 3] = 140;
        }
        atlas.Add("Panel_Dim", dim, {2, 2, 2, 2});
    }
    {
        engine::Image white(8, 8, 4);
        // Fills the alpha bytes too, which makes the sprite opaque as well as white.
        std::fill(white.pixels.begin(), white.pixels.end(), 255);
        atlas.Add("White", white, {2, 2, 2, 2});
    }
    {
        Canvas c(96, 96);
        // Only the shadow is drawn, with no shape over it. The box spans 32 to 64, so the 28 px
        // softness has 32 px of room on every side. The 40 px borders keep the fading part out of
        // the stretched 16 px middle.
        c.Shadow([](Vec2 p) { return SdRoundedBox(p, {48, 48}, {16, 16}, 8); }, {0, 0}, 28, 0.45f);
        atlas.Add("Shadow", c.ToImage(), {40, 40, 40, 40});
    }

    auto white = [](Vec2) { return Color::White(); };
    // Item frames are drawn over the item's icon card: outlines only.
    atlas.Add("Img_UI_Backboard01",
              RoundedSprite(
                  160, 160, 28, [](Vec2) { return Color::Clear(); }, 6, 0.0f, kLine, 3),
              {44, 44, 44, 44});
    // Same size, margin and radius as the first frame, with only the outline's colour and width
    // changed. As the outline grows inwards, the outer edge stays put when one frame replaces the
    // other.
    atlas.Add("Img_UI_Backboard02",
              RoundedSprite(
                  160, 160, 28, [](Vec2) { return Color::Clear(); }, 6, 0.0f, kPink, 10),
              {44, 44, 44, 44});

    // Save slots: portrait 210x300; the empty one shows a soft '+'.
    atlas.Add("Slot_Frame", RoundedSprite(226, 316, 26, white, 8, 0.16f, kLavenderLight, 5),
              {40, 40, 40, 40});
    {
        Canvas c(226, 316);
        // These numbers repeat what RoundedSprite works out for 226x316 with margin 8: centre 316
        // / 2 - 2 = 156, half size 105 by 150. Keep them in step with Slot_Frame, or the empty and
        // the framed slot will no longer line up.
        auto shape = [](Vec2 p) { return SdRoundedBox(p, {113, 156}, {105, 150}, 26); };
        c.Shadow(shape, {0, 3}, 7, 0.1f);
        c.Fill(shape, Hex("#F7F3FF"));
        c.Fill([&](Vec2 p) { return std::abs(shape(p) + 2.5f) - 2.5f; }, kLavenderLight);
        c.Fill([](Vec2 p) { return SdCircle(p, {113, 156}, 40); }, Color::White());
        c.Fill(
            [](Vec2 p) {
                // Both strokes are 40 px long and cross at (113, 156), the centre of the slot and
                // of the white disc behind them.
                return Union(SdSegment(p, {113, 136}, {113, 176}, 9), SdSegment(p, {93, 156}, {133, 156}, 9));
            },
            kLavenderLight);
        atlas.Add("Slot_Empty", c.ToImage());
    }

    // Title background: the pink to lavender wash, stretched over the screen.
    {
        Canvas c(64, 256);
        // A constant negative distance counts every pixel as inside, so the wash reaches the
        // canvas edges with no soft border. The colour depends on y alone, so a narrow strip
        // stretches sideways without change.
        c.Fill(
            [](Vec2) { return -1.0f; },
            [](Vec2 p) { return Mix(Hex("#FFB3D1"), Hex("#B9A8F7"), std::clamp(p.y / 256.0f, 0.0f, 1.0f)); });
        atlas.Add("Title_Background", c.ToImage());
    }
    // Title logo plate: a white pill with a pink-lavender rim.
    {
        Canvas c(560, 200);
        auto shape = [](Vec2 p) { return SdRoundedBox(p, {280, 96}, {260, 80}, 80); };
        c.Shadow(shape, {0, 6}, 16, 0.25f);
        // The plate runs from x = 20 to x = 540, and the mix follows it: x = 280 gives 260 / 520 =
        // 0.5.
        c.Fill(shape,
               [](Vec2 p) { return Mix(kPink, kLavender, std::clamp((p.x - 20) / 520.0f, 0.0f, 1.0f)); });
        // Adding 8 shrinks the shape by 8 px on all sides, and what stays uncovered of the
        // gradient is the rim.
        c.Fill([&](Vec2 p) { return shape(p) + 8; }, kPanel);
        for (Vec2 s : {Vec2{70, 40}, Vec2{500, 160}, Vec2{520, 50}}) {
            // Dividing by 16 brings the pixel offset into the pictogram's unit box; multiplying
            // the result by 16 turns the distance back into pixels, without which the star's edges
            // would be scaled wrongly. Each star's box is 32 px across.
            c.Fill([=](Vec2 p) { return FindPictogram("Star")((p - s) * (1 / 16.0f)) * 16; }, kPinkLight);
        }
        atlas.Add("Title_Logo", c.ToImage());
    }
}

void AddToggles(AtlasBuilder& atlas) {
    for (bool on : {true, false}) {
        Canvas c(136, 80);
        auto track = [](Vec2 p) { return SdRoundedBox(p, {68, 38}, {60, 30}, 30); };
        c.Shadow(track, {0, 2}, 6, 0.12f);
        c.Fill(track, on ? kPink : Hex("#E4DDF3"));
        // The knob rests on the centre of the track's round end: the track spans 8 to 128 with
        // radius 30, which gives 38 and 98. Its radius of 24 leaves an even 6 px of track around
        // it.
        const Vec2 knob{on ? 98.0f : 38.0f, 38};
        c.Shadow([=](Vec2 p) { return SdCircle(p, knob, 24); }, {0, 2}, 5, 0.25f);
        c.Fill([=](Vec2 p) { return SdCircle(p, knob, 24); }, Color::White());
        atlas.Add(on ? "Toggle_On" : "Toggle_Off", c.ToImage());
    }
    // Main category tabs: rounded top, flat bottom that meets the panel.
    for (bool on : {true, false}) {
        Canvas c(200, 96);
        // The box reaches from y = 4 to y = 124, past the 96 px canvas, and the intersection cuts
        // it at y = 94. The lower round corners fall beyond the cut, so the bottom is straight.
        auto shape = [](Vec2 p) { return Intersect(SdRoundedBox(p, {100, 64}, {92, 60}, 32), p.y - 94); };
        // The selected tab's shadow is shifted upwards, away from the edge that meets the panel.
        if (on) c.Shadow(shape, {0, -2}, 8, 0.15f);
        c.Fill(shape, on ? Vertical(kPinkLight, kPink, 4, 94) : Paint([](Vec2) { return Hex("#F3EEFF"); }));
        atlas.Add(on ? "Tab_On" : "Tab_Off", c.ToImage(), {40, 8, 40, 40});
    }
}

void AddCategoryTiles(AtlasBuilder& atlas) {
    // Takes its types from the same list that CheckCatalog walks when it looks up each category's
    // sprites in this atlas. A new sub-category needs a pictogram named after its type, and its
    // catalogue row must use the sprite names built here.
    for (const std::string& type : BrowserSubCategories()) {
        for (bool on : {true, false}) {
            Canvas c(128, 128);
            auto tile = [](Vec2 p) { return SdRoundedBox(p, {64, 62}, {56, 56}, 30); };
            c.Shadow(tile, {0, 3}, 7, on ? 0.3f : 0.14f);
            c.Fill(tile,
                   on ? Vertical(kPinkLight, kPink, 6, 118) : Paint([](Vec2) { return Color::White(); }));
            // The white tile gets a 4 px inward outline to set it off from a light panel; the
            // selected one has its gradient for that.
            if (!on) c.Fill([&](Vec2 p) { return std::abs(tile(p) + 2) - 2; }, kLine);
            DrawPictogram(c, FindPictogram(type), {64, 62}, 68, on ? Color::White() : kLavender);
            atlas.Add(fmt::format("Btn_Cat_{}_{}", type, on ? "On" : "Off"), c.ToImage());
        }
    }
}

void AddPlatformAndSwatches(AtlasBuilder& atlas) {
    const Vec2 m{64, 64};
    {  // A ring of four colours with an open bar: a generic "sign in" mark.
        Canvas c(128, 128);
        c.Fill([=](Vec2 p) { return SdCircle(p, m, 60); }, Color::White());
        const Color colours[] = {Hex("#EA4335"), Hex("#FBBC05"), Hex("#34A853"), Hex("#4285F4")};
        for (int i = 0; i < 4; ++i) {
            // Each arc covers 1.45 rad and starts where the last one ended, the fourth running
            // from 3.75 to 5.2. Together they cover 5.8 of the circle's 6.28 rad, which leaves a
            // gap of about 0.48 rad.
            const float from = -0.6f + i * 1.45f, to = from + 1.45f;
            c.Fill([=](Vec2 p) { return SdArc(p, m, 34, 14, from, to); }, colours[i]);
        }
        // The bar starts at the ring's centre, x = 64, and ends at x = 100, just past the ring's
        // radius of 34. It shares the last arc's colour.
        c.Fill([=](Vec2 p) { return SdRoundedBox(p, m + Vec2{18, 0}, {18, 7}, 2); }, colours[3]);
        atlas.Add("Icon_Google", c.ToImage());
    }
    {  // A blue rounded square with a bold f-like stroke.
        Canvas c(128, 128);
        c.Fill([=](Vec2 p) { return SdRoundedBox(p, m, {58, 58}, 22); }, Hex("#3B6FD8"));
        c.Fill(
            [=](Vec2 p) {
                // The arc starts at angle pi, its leftmost point: 86 - 20 = 66, at y = 46. That is
                // also the top of the upright stroke below, so the two join without a step.
                float d = SdArc(p, m + Vec2{22, -18}, 20, 14, 3.14159f, 4.9f);
                d = Union(d, SdSegment(p, m + Vec2{2, -18}, m + Vec2{2, 46}, 14));
                return Union(d, SdSegment(p, m + Vec2{-16, 8}, m + Vec2{26, 8}, 12));
            },
            Color::White());
        atlas.Add("Icon_Facebook", c.ToImage());
    }
    {  // Four overlapping bubbles in soft colours.
        Canvas c(128, 128);
        c.Fill([=](Vec2 p) { return SdCircle(p, m, 60); }, Color::White());
        const struct {
            Vec2 at;
            float r;
            const char* colour;
        } bubbles[] = {{{48, 46}, 24, "#FF6FA8"},
                       {{82, 50}, 20, "#FFC24B"},
                       {{50, 82}, 20, "#4CCFB8"},
                       {{82, 82}, 24, "#7B5CF0"}};
        // Later bubbles lie over earlier ones, and the alpha of 0.85 lets the overlaps show
        // through.
        for (const auto& b : bubbles)
            c.Fill([=](Vec2 p) { return SdCircle(p, b.at, b.r); }, Hex(b.colour).WithAlpha(0.85f));
        atlas.Add("Icon_GameCenter", c.ToImage());
    }
    {
        Canvas c(96, 96);
        c.Fill([](Vec2 p) { return SdCircle(p, {48, 48}, 40); }, Color::White());
        atlas.Add("Colour_Swatch", c.ToImage());
    }
    {
        Canvas c(112, 112);
        c.Fill([](Vec2 p) { return SdRing(p, {56, 56}, 50, 7); }, kLavender);
        // Lies 6 px further in than the lavender ring, as a light inner edge.
        c.Fill([](Vec2 p) { return SdRing(p, {56, 56}, 44, 3); }, Color::White());
        atlas.Add("Swatch_Ring", c.ToImage());
    }
    (void)kText;
}

}  // namespace

// Every Add must come before Write, which puts the collected sprites out in one go and whose
// status is the only one returned. CheckCatalog loads the result as UI/ui_atlas.
engine::Status GenerateUiAtlas(const std::filesystem::path& resources) {
    AtlasBuilder atlas;
    AddButtons(atlas);
    AddPanelsAndFrames(atlas);
    AddToggles(atlas);
    AddCategoryTiles(atlas);
    AddPlatformAndSwatches(atlas);
    return atlas.Write(resources / "UI" / "ui_atlas");
}

}  // namespace assetgen
