/*
 * Holds the symbols as distance functions and paints them at a requested size. FindPictogram looks
 * a name up in Table and returns its function or null; DrawPictogram scales that function from its
 * unit space to pixels and hands it to Canvas::Fill. The functions work in a square of about -1 to
 * 1 on both axes, y growing downward, and build up a distance with Union, Subtract and Intersect.
 * A cut affects what has been gathered so far, so parts joined after it stay whole, and the order
 * of steps matters.
 */
#include "pictograms.h"

#include <cmath>
#include <numbers>
#include <string>
#include <unordered_map>

namespace assetgen {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// In unit space: drawn at size 80, where one unit is 40 px, this stroke is 6.4 px wide.
constexpr float kStroke = 0.16f;
// With y down, 0 degrees points right, 90 down, 180 left, and 270 or -90 up; the arcs below rely
// on this.
constexpr float Deg(float d) {
    return d * kPi / 180.0f;
}

// Turns the sample point, not the shape: rotating p by -a has the effect of turning the shape by
// a.
Vec2 Rotate(Vec2 p, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}
float Line(Vec2 p, Vec2 a, Vec2 b, float t = kStroke) {
    return SdSegment(p, a, b, t);
}
// Turns a filled shape into a band centred on its edge, so the result reaches t / 2 beyond the
// original shape.
float Outline(float d, float t = kStroke) {
    return std::abs(d) - t * 0.5f;
}

// ---- buttons ---------------------------------------------------------------
float Gear(Vec2 p) {
    float d = SdCircle(p, {}, 0.58f);
    const float angle = std::atan2(p.y, p.x);
    const float sector = 2 * kPi / 8;
    // Snaps to the nearest of eight tooth directions, so one box serves for all teeth. A point at
    // 50 degrees snaps to 45 and is turned back to 5, next to the tooth on the +x axis.
    const float a = std::round(angle / sector) * sector;
    d = Union(d, SdRoundedBox(Rotate(p, -a), {0.72f, 0}, {0.2f, 0.16f}, 0.06f));
    // The hole comes last so that it goes through the finished wheel.
    return Subtract(d, SdCircle(p, {}, 0.24f));
}
float Camera(Vec2 p) {
    float body = Union(SdRoundedBox(p, {0, 0.12f}, {0.86f, 0.58f}, 0.2f),
                       SdRoundedBox(p, {0, -0.5f}, {0.32f, 0.18f}, 0.08f));
    // The inner disc is joined after the cut, which leaves a clear ring between radius 0.22 and
    // 0.38 as the lens rim.
    return Union(Subtract(body, SdCircle(p, {0, 0.12f}, 0.38f)), SdCircle(p, {0, 0.12f}, 0.22f));
}
// A bookmark ribbon: the triangle's base lies below the box edge at 0.82, so the notch is open at
// the bottom and peaks at 0.38.
float Save(Vec2 p) {
    return Subtract(SdRoundedBox(p, {0, 0}, {0.55f, 0.82f}, 0.12f),
                    SdPolygon(p, {{-0.7f, 0.95f}, {0.7f, 0.95f}, {0, 0.38f}}));
}
float Palette(Vec2 p) {
    float d = SdCircle(p, {0, 0}, 0.85f);
    d = Subtract(d, SdCircle(p, {0.38f, 0.42f}, 0.24f));
    const Vec2 dots[] = {{-0.42f, -0.2f}, {-0.05f, -0.5f}, {0.4f, -0.3f}, {-0.38f, 0.28f}};
    // The paint wells are holes, so the background shows through them.
    for (Vec2 c : dots) d = Subtract(d, SdCircle(p, c, 0.14f));
    return d;
}
float Reset(Vec2 p) {
    // Sweeps 290 degrees and leaves the gap at the upper right. The arrowhead sits over the -40
    // degree end, near (0.47, -0.35).
    float d = SdArc(p, {0, 0.05f}, 0.62f, 0.18f, Deg(-40), Deg(250));
    return Union(d, SdPolygon(p, {{0.28f, -0.72f}, {0.72f, -0.3f}, {0.18f, -0.18f}}));
}
float Eye(Vec2 p) {
    // Two circles shifted up and down overlap in a lens shape, 1.08 - 0.72 = 0.36 high from the
    // middle and about 0.8 wide to each side.
    const float almond = Intersect(SdCircle(p, {0, 0.72f}, 1.08f), SdCircle(p, {0, -0.72f}, 1.08f));
    return Union(Outline(almond, 0.14f), SdCircle(p, {}, 0.3f));
}
float Hanger(Vec2 p) {
    // From 180 to 90 the arc goes the long way, over the top and round the right, and ends at (0,
    // -0.36), where the stem begins.
    float d = SdArc(p, {0, -0.56f}, 0.2f, 0.13f, Deg(180), Deg(90));
    d = Union(d, Line(p, {0, -0.36f}, {0, -0.22f}, 0.13f));
    d = Union(d, Line(p, {0, -0.22f}, {-0.85f, 0.45f}, 0.13f));
    d = Union(d, Line(p, {0, -0.22f}, {0.85f, 0.45f}, 0.13f));
    return Union(d, Line(p, {-0.85f, 0.45f}, {0.85f, 0.45f}, 0.13f));
}
float Close(Vec2 p) {
    return Union(Line(p, {-0.55f, -0.55f}, {0.55f, 0.55f}, 0.2f),
                 Line(p, {0.55f, -0.55f}, {-0.55f, 0.55f}, 0.2f));
}
float Back(Vec2 p) {
    float d = Line(p, {-0.6f, 0}, {0.65f, 0}, 0.18f);
    d = Union(d, Line(p, {-0.6f, 0}, {-0.15f, -0.45f}, 0.18f));
    return Union(d, Line(p, {-0.6f, 0}, {-0.15f, 0.45f}, 0.18f));
}
float Prev(Vec2 p) {
    return Union(Line(p, {0.22f, -0.55f}, {-0.3f, 0}, 0.2f), Line(p, {-0.3f, 0}, {0.22f, 0.55f}, 0.2f));
}
// Mirroring the sample mirrors the drawing and keeps distances exact, so both arrows follow edits
// to Prev.
float Next(Vec2 p) {
    return Prev({-p.x, p.y});
}
float Share(Vec2 p) {
    float d = Union(SdCircle(p, {0.5f, -0.55f}, 0.2f), SdCircle(p, {-0.5f, 0}, 0.2f));
    d = Union(d, SdCircle(p, {0.5f, 0.55f}, 0.2f));
    d = Union(d, Line(p, {-0.5f, 0}, {0.5f, -0.55f}, 0.12f));
    return Union(d, Line(p, {-0.5f, 0}, {0.5f, 0.55f}, 0.12f));
}
// The ring's inner edge is at 0.69, which leaves a clear band around the 0.5 disc.
float Shutter(Vec2 p) {
    return Union(SdRing(p, {}, 0.76f, 0.14f), SdCircle(p, {}, 0.5f));
}
float Film(Vec2 p) {
    float d = Subtract(SdRoundedBox(p, {}, {0.88f, 0.64f}, 0.12f), SdRoundedBox(p, {}, {0.52f, 0.3f}, 0.06f));
    // Holes at y -0.48 and 0.48 fall in the strips between the window edge at 0.3 and the outer
    // edge at 0.64.
    for (float x : {-0.66f, -0.22f, 0.22f, 0.66f}) {
        d = Subtract(d, SdRoundedBox(p, {x, -0.48f}, {0.09f, 0.07f}, 0.02f));
        d = Subtract(d, SdRoundedBox(p, {x, 0.48f}, {0.09f, 0.07f}, 0.02f));
    }
    // The play triangle is joined after the window is cut out; before that, the cut would remove
    // it.
    return Union(d, SdPolygon(p, {{-0.14f, -0.18f}, {0.2f, 0}, {-0.14f, 0.18f}}));
}
float Trash(Vec2 p) {
    float d = Line(p, {-0.68f, -0.55f}, {0.68f, -0.55f}, 0.14f);
    // The lower side of this handle outline runs into the lid line, so the two read as one piece.
    d = Union(d, Outline(SdRoundedBox(p, {0, -0.68f}, {0.2f, 0.12f}, 0.05f), 0.1f));
    // The slits are cut from the body alone, before it meets the lid and handle.
    float body = Subtract(SdRoundedBox(p, {0, 0.22f}, {0.5f, 0.6f}, 0.12f),
                          Line(p, {-0.18f, -0.05f}, {-0.18f, 0.5f}, 0.1f));
    body = Subtract(body, Line(p, {0.18f, -0.05f}, {0.18f, 0.5f}, 0.1f));
    return Union(d, body);
}
float Note(Vec2 p) {
    float d = SdCircle(p, {-0.3f, 0.5f}, 0.28f);
    // The stem overlaps the right side of the head, whose edge is at -0.02, so no gap can show.
    d = Union(d, Line(p, {-0.06f, 0.5f}, {-0.06f, -0.72f}, 0.14f));
    return Union(d, Line(p, {-0.06f, -0.72f}, {0.48f, -0.42f}, 0.2f));
}
float Speaker(Vec2 p) {
    float d = Union(SdRoundedBox(p, {-0.52f, 0}, {0.18f, 0.24f}, 0.04f),
                    SdPolygon(p, {{-0.45f, -0.2f}, {0.1f, -0.62f}, {0.1f, 0.62f}, {-0.45f, 0.2f}}));
    // Both waves share a centre and pass through 0 degrees, so they open to the right; only the
    // radius differs.
    d = Union(d, SdArc(p, {0.12f, 0}, 0.36f, 0.13f, Deg(-45), Deg(45)));
    return Union(d, SdArc(p, {0.12f, 0}, 0.66f, 0.13f, Deg(-45), Deg(45)));
}
float Mail(Vec2 p) {
    float d = Outline(SdRoundedBox(p, {}, {0.86f, 0.6f}, 0.12f), 0.14f);
    // The flap lines start near the frame's upper corners and meet at (0, 0.1), in front of an
    // open envelope.
    d = Union(d, Line(p, {-0.78f, -0.5f}, {0, 0.1f}, 0.14f));
    return Union(d, Line(p, {0, 0.1f}, {0.78f, -0.5f}, 0.14f));
}
float Star(Vec2 p) {
    Vec2 v[10];
    for (int i = 0; i < 10; ++i) {
        // Even corners are tips and odd ones are notches. Starting at -90 degrees puts the first
        // tip at the top.
        const float r = i % 2 == 0 ? 0.9f : 0.4f;
        const float a = Deg(-90 + 36.0f * float(i));
        // The lowest tips reach only 0.73 below the centre against 0.9 above it, so the star is
        // moved down to look centred.
        v[i] = {r * std::cos(a), r * std::sin(a) + 0.06f};
    }
    // SdPolygon takes an initializer list, hence the corners one by one. Subtracting 0.04 grows
    // the shape by that much and rounds its outward corners.
    return SdPolygon(p, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]}) - 0.04f;
}
float Logout(Vec2 p) {
    // Three strokes form a door frame open to the right; the arrow starts inside it at -0.15 and
    // leaves through the opening.
    float d = Line(p, {0.1f, -0.75f}, {-0.62f, -0.75f}, 0.14f);
    d = Union(d, Line(p, {-0.62f, -0.75f}, {-0.62f, 0.75f}, 0.14f));
    d = Union(d, Line(p, {-0.62f, 0.75f}, {0.1f, 0.75f}, 0.14f));
    d = Union(d, Line(p, {-0.15f, 0}, {0.75f, 0}, 0.16f));
    d = Union(d, Line(p, {0.75f, 0}, {0.42f, -0.32f}, 0.16f));
    return Union(d, Line(p, {0.75f, 0}, {0.42f, 0.32f}, 0.16f));
}

// ---- item types ------------------------------------------------------------
float Hair(Vec2 p) {
    float outer = Union(SdCircle(p, {0, -0.15f}, 0.75f), SdRoundedBox(p, {0, 0.32f}, {0.75f, 0.55f}, 0.3f));
    // The face reaches below the hair's lower edge at 0.87, so the cut opens at the bottom and
    // leaves a strand on each side.
    float face = Union(SdCircle(p, {0, 0.22f}, 0.46f), SdRoundedBox(p, {0, 0.75f}, {0.3f, 0.4f}, 0.1f));
    return Subtract(outer, face);
}
float Underwear(Vec2 p) {
    return SdPolygon(
               p,
               {{-0.8f, -0.38f}, {0.8f, -0.38f}, {0.7f, 0.0f}, {0.2f, 0.5f}, {-0.2f, 0.5f}, {-0.7f, 0.0f}}) -
           0.06f;
}
float Shirt(Vec2 p) {
    float d = SdPolygon(p, {{-0.32f, -0.7f},
                            {-0.88f, -0.38f},
                            {-0.66f, 0.02f},
                            {-0.46f, -0.1f},
                            {-0.46f, 0.74f},
                            {0.46f, 0.74f},
                            {0.46f, -0.1f},
                            {0.66f, 0.02f},
                            {0.88f, -0.38f},
                            {0.32f, -0.7f}}) -
              0.05f;
    // The neckline is cut after the rounding, so it keeps its exact radius. The circle's centre is
    // at the top edge, which gives a half-round scoop down to -0.54.
    return Subtract(d, SdCircle(p, {0, -0.74f}, 0.2f));
}
float Skirt(Vec2 p) {
    float d = SdPolygon(p, {{-0.42f, -0.42f}, {0.42f, -0.42f}, {0.8f, 0.64f}, {-0.8f, 0.64f}}) - 0.05f;
    // The seam is cut from the skirt before the waistband joins, so the band stays solid.
    return Union(Subtract(d, Line(p, {-0.5f, -0.3f}, {0.5f, -0.3f}, 0.06f)),
                 SdRoundedBox(p, {0, -0.58f}, {0.44f, 0.1f}, 0.05f));
}
float Onepiece(Vec2 p) {
    return SdPolygon(p, {{-0.3f, -0.78f},
                         {-0.14f, -0.78f},
                         {0, -0.6f},
                         {0.14f, -0.78f},
                         {0.3f, -0.78f},
                         {0.34f, -0.1f},
                         {0.82f, 0.76f},
                         {-0.82f, 0.76f},
                         {-0.34f, -0.1f}}) -
           0.04f;
}
float Socks(Vec2 p) {
    float d = SdPolygon(p, {{-0.28f, -0.78f},
                            {0.2f, -0.78f},
                            {0.2f, 0.22f},
                            {0.66f, 0.36f},
                            {0.62f, 0.76f},
                            {-0.28f, 0.76f}}) -
              0.06f;
    // The cut is longer than the leg is wide, so it separates the cuff completely.
    return Subtract(d, Line(p, {-0.4f, -0.52f}, {0.35f, -0.52f}, 0.07f));
}
float Shoes(Vec2 p) {
    float d = SdPolygon(p, {{-0.85f, 0.22f},
                            {-0.6f, -0.48f},
                            {-0.36f, -0.48f},
                            {0.18f, 0.16f},
                            {0.86f, 0.32f},
                            {0.86f, 0.58f},
                            {-0.7f, 0.58f}}) -
              0.04f;
    // The heel starts on the sole line at y 0.58, which ties it to the shoe.
    return Union(d, Line(p, {-0.72f, 0.58f}, {-0.78f, 0.82f}, 0.14f));
}
float Drop(Vec2 p) {
    // The triangle's base corners are 0.53 from the circle's centre, just inside its 0.55 radius,
    // so the sides flow into the round part without a step.
    return Union(SdCircle(p, {0, 0.25f}, 0.55f),
                 SdPolygon(p, {{0, -0.86f}, {-0.48f, 0.02f}, {0.48f, 0.02f}}));
}
float Eyebrow(Vec2 p) {
    // The centre is far below the stroke: the arc covers 84 degrees around the top, so it is a
    // shallow curve peaking at y -0.25.
    return SdArc(p, {0, 0.7f}, 0.95f, 0.22f, Deg(228), Deg(312));
}
float Mascara(Vec2 p) {
    float d = Line(p, {-0.7f, 0.7f}, {0.1f, -0.1f}, 0.2f);
    d = Union(d, Line(p, {0.2f, -0.2f}, {0.62f, -0.62f}, 0.34f));
    // The bristle gaps are centred on the wand's line at (t, -t) and run at right angles to it.
    // They are about 0.5 long, more than the 0.34 width of the head, so they cut right across.
    for (float t : {0.3f, 0.45f, 0.6f})
        d = Subtract(d, Line(p, {t - 0.18f, -t - 0.18f}, {t + 0.18f, -t + 0.18f}, 0.05f));
    return d;
}
float Compact(Vec2 p) {
    return Union(SdRing(p, {}, 0.78f, 0.14f), SdCircle(p, {}, 0.5f));
}
float Quad(Vec2 p) {
    float d = SdCircle(p, {-0.4f, -0.4f}, 0.32f);
    d = Union(d, SdCircle(p, {0.4f, -0.4f}, 0.32f));
    d = Union(d, SdCircle(p, {-0.4f, 0.4f}, 0.32f));
    return Union(d, SdCircle(p, {0.4f, 0.4f}, 0.32f));
}
float Cheek(Vec2 p) {
    float d = SdRing(p, {}, 0.8f, 0.13f);
    d = Union(d, SdCircle(p, {-0.4f, 0.22f}, 0.17f));
    d = Union(d, SdCircle(p, {0.4f, 0.22f}, 0.17f));
    d = Union(d, SdCircle(p, {-0.28f, -0.2f}, 0.08f));
    return Union(d, SdCircle(p, {0.28f, -0.2f}, 0.08f));
}
float Brush(Vec2 p) {
    float d = Line(p, {0, 0.82f}, {0, 0.05f}, 0.2f);
    // The tapered collar's upper corners fall inside the bristle circle and its lower end covers
    // the handle's tip.
    return Union(d, Union(SdCircle(p, {0, -0.4f}, 0.36f),
                          SdPolygon(p, {{-0.3f, -0.22f}, {0.3f, -0.22f}, {0.12f, 0.1f}, {-0.12f, 0.1f}})));
}
float Lens(Vec2 p) {
    // The highlight is cut from the inner disc only, so the ring remains complete.
    return Union(SdRing(p, {}, 0.78f, 0.12f),
                 Subtract(SdCircle(p, {}, 0.45f), SdCircle(p, {0.16f, -0.16f}, 0.11f)));
}
float Lips(Vec2 p) {
    float d = Union(SdCircle(p, {-0.3f, -0.06f}, 0.34f), SdCircle(p, {0.3f, -0.06f}, 0.34f));
    d = Union(d, SdRoundedBox(p, {0, 0.12f}, {0.78f, 0.28f}, 0.28f));
    // The line between the lips ends at 0.62, short of the corners at 0.78, so upper and lower lip
    // stay joined at the sides.
    return Subtract(d, Line(p, {-0.62f, 0.06f}, {0.62f, 0.06f}, 0.07f));
}
float Heart(Vec2 p) {
    float d = Union(SdCircle(p, {-0.33f, -0.22f}, 0.4f), SdCircle(p, {0.33f, -0.22f}, 0.4f));
    // The upper corners meet the lobes' edges: they lie 0.403 from the circle centres, whose
    // radius is 0.4.
    return Union(d, SdPolygon(p, {{-0.7f, -0.06f}, {0.7f, -0.06f}, {0, 0.78f}}));
}
float Hat(Vec2 p) {
    float d = Union(SdRoundedBox(p, {0, 0.46f}, {0.92f, 0.13f}, 0.13f),
                    SdRoundedBox(p, {0, -0.04f}, {0.5f, 0.46f}, 0.32f));
    // The band runs past the crown's half width of 0.5, so it splits the crown; the part below it
    // stays attached to the brim.
    return Subtract(d, Line(p, {-0.6f, 0.18f}, {0.6f, 0.18f}, 0.08f));
}
float Glasses(Vec2 p) {
    float d = Union(SdRing(p, {-0.46f, 0.05f}, 0.32f, 0.13f), SdRing(p, {0.46f, 0.05f}, 0.32f, 0.13f));
    // The bridge passes through 270 degrees, so it arches upward between the two rims.
    d = Union(d, SdArc(p, {0, 0.12f}, 0.16f, 0.1f, Deg(200), Deg(340)));
    d = Union(d, Line(p, {-0.78f, 0}, {-0.92f, -0.2f}, 0.1f));
    return Union(d, Line(p, {0.78f, 0}, {0.92f, -0.2f}, 0.1f));
}
float Earring(Vec2 p) {
    // The hook takes the long way round from 180 to 90 degrees and ends at (0, -0.38), where the
    // wire starts.
    float d = SdArc(p, {0, -0.58f}, 0.2f, 0.11f, Deg(180), Deg(90));
    d = Union(d, Line(p, {0, -0.38f}, {0, 0.04f}, 0.1f));
    return Union(d, Subtract(SdCircle(p, {0, 0.42f}, 0.34f), SdCircle(p, {0, 0.42f}, 0.14f)));
}
float Necklace(Vec2 p) {
    // Through 90 degrees the chain hangs down. Its lowest point is -0.5 + 0.76 = 0.26, where the
    // bead sits and the pendant begins.
    float d = SdArc(p, {0, -0.5f}, 0.76f, 0.11f, Deg(15), Deg(165));
    return Union(d, Union(SdPolygon(p, {{0, 0.22f}, {0.22f, 0.5f}, {0, 0.8f}, {-0.22f, 0.5f}}),
                          SdCircle(p, {0, 0.26f}, 0.1f)));
}
float BraceletLeft(Vec2 p) {
    return Union(SdRing(p, {0.1f, 0}, 0.58f, 0.17f), SdCircle(p, {-0.5f, 0}, 0.22f));
}
// Reuses the left drawing mirrored, so the bead moves to the right and the two stay a matching
// pair.
float BraceletRight(Vec2 p) {
    return BraceletLeft({-p.x, p.y});
}
float Smile(Vec2 p) {
    float d = SdRing(p, {}, 0.8f, 0.13f);
    d = Union(d, SdCircle(p, {-0.3f, -0.2f}, 0.1f));
    d = Union(d, SdCircle(p, {0.3f, -0.2f}, 0.1f));
    // From 25 to 155 degrees the arc runs through the bottom, which makes the mouth curve upward
    // at its ends.
    return Union(d, SdArc(p, {0, 0.02f}, 0.42f, 0.12f, Deg(25), Deg(155)));
}
float Eyeball(Vec2 p) {
    return Union(SdRing(p, {}, 0.8f, 0.12f),
                 Subtract(SdCircle(p, {}, 0.5f), SdCircle(p, {0.18f, -0.18f}, 0.13f)));
}
float Figure(Vec2 p) {
    float d = SdCircle(p, {0, -0.62f}, 0.22f);
    // The limbs use the default stroke and share end points at the shoulder and hip, where the
    // round caps close the joints.
    d = Union(d, Line(p, {0, -0.3f}, {0, 0.25f}));
    d = Union(d, Line(p, {-0.56f, -0.36f}, {0, -0.14f}));
    d = Union(d, Line(p, {0, -0.14f}, {0.56f, -0.52f}));
    d = Union(d, Line(p, {0, 0.25f}, {-0.4f, 0.8f}));
    return Union(d, Line(p, {0, 0.25f}, {0.4f, 0.8f}));
}
float Picture(Vec2 p) {
    float d = Outline(SdRoundedBox(p, {}, {0.86f, 0.66f}, 0.12f), 0.13f);
    // The hills are one polygon with two peaks; its base at 0.48 stays clear of the frame's inner
    // edge near 0.6.
    d = Union(
        d, SdPolygon(p, {{-0.66f, 0.48f}, {-0.18f, -0.18f}, {0.12f, 0.22f}, {0.3f, 0.02f}, {0.66f, 0.48f}}));
    return Union(d, SdCircle(p, {0.4f, -0.28f}, 0.14f));
}

const std::unordered_map<std::string_view, UnitSdf>& Table() {
    // Built on the first call and kept for the program's lifetime. The keys are views, which is
    // sound because they point at string literals; a key made at run time would need storage that
    // outlives the table. Names are case sensitive, and two may share one drawing, as the necklace
    // entries do.
    static const std::unordered_map<std::string_view, UnitSdf> table = {
        {"Settings", Gear},
        {"Camera", Camera},
        {"Save", Save},
        {"Palette", Palette},
        {"Reset", Reset},
        {"Look", Eye},
        {"Items", Hanger},
        {"Close", Close},
        {"Back", Back},
        {"Prev", Prev},
        {"Next", Next},
        {"Share", Share},
        {"Photo", Shutter},
        {"Gif", Film},
        {"Delete", Trash},
        {"Music", Note},
        {"Effect", Speaker},
        {"Mail", Mail},
        {"Star", Star},
        {"Logout", Logout},
        {"hair", Hair},
        {"underwear", Underwear},
        {"shirts", Shirt},
        {"skirts", Skirt},
        {"onepiece", Onepiece},
        {"socks", Socks},
        {"shoes", Shoes},
        {"skin", Drop},
        {"eyebrow", Eyebrow},
        {"mascara", Mascara},
        {"eyeshadow", Compact},
        {"eyeshadow_color", Quad},
        {"cheek", Cheek},
        {"cheek_color", Brush},
        {"lens", Lens},
        {"lips", Lips},
        {"tatoo", Heart},
        {"hat", Hat},
        {"glasses", Glasses},
        {"earring", Earring},
        {"necklace", Necklace},
        {"left_bracelet", BraceletLeft},
        {"right_bracelet", BraceletRight},
        {"facial", Smile},
        {"eyeball", Eyeball},
        {"animation", Figure},
        {"bg", Picture},
        {"neck_kara", Necklace},
    };
    return table;
}

}  // namespace

// Returns null for an unknown name, so callers choose their own fallback before drawing.
UnitSdf FindPictogram(std::string_view name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : it->second;
}

// The shape must not be null and size must be above zero, since half of it is a divisor.
void DrawPictogram(Canvas& canvas, UnitSdf shape, Vec2 centre, float size, Color color) {
    const float half = size * 0.5f;
    // Multiplying by half turns the result back into pixels, which Fill needs for its one-pixel
    // edge. At size 80, a point 20 px right of the centre is sampled at 0.5, and a distance of
    // -0.1 there becomes -4 px. Unscaled, edges would blur over many pixels.
    canvas.Fill([=](Vec2 p) { return shape((p - centre) * (1.0f / half)) * half; }, color);
}

}  // namespace assetgen
