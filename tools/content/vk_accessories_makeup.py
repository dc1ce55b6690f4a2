"""Makeup pictures, painted with numpy in the layouts of the character's face
meshes (vk_face): how each kind is used decides what it holds.

- eyeshadow ("_MakeupTex" of the eye area, tinted by _makeupColor), cheek
  ("_CheekTex" of eye area, face and mouth, tinted by _CheekColor) and lips
  ("_MakeupTex" of the mouth, tinted by _makeupColor): face-sized layers in
  the face's front projection, light grey to white where the tint shows, the
  coverage in alpha; a lighter spot (glitter, gloss) is whiter or thinner.
- tattoo ("_TatooTex" of the same three): face-sized, in its own colours.
- eyebrow ("_Diffuse" of the brows, tinted by the brow palette colour): one
  brow, inner end at u=0, in the brow strip's own UVs.
- mascara ("_Diffuse" of the lid and lash strips, untinted): upper band
  v 0.5..1 from the lid line out, lower band v 0.45..0.05, u from the inner
  corner out to the wing.
- lens ("_Diffuse" of the pupils): a whole 4 x 4 sheet of eyeball cells, since
  the eyeball rows choose a cell of whatever sheet is on; a lens keeps every
  cell's design and gives them its colour.

Sections: [layout] [eyeshadow] [cheek] [lips] [tattoo] [eyebrow] [mascara] [lens] [table]"""
import math

import numpy as np

import vk_accessories_common as C

FACE_SIZE = 1024


# ---------------------------------------------------------------- [layout]
def _face():
    try:
        import vk_face as F

        return F
    except ImportError:
        return None


def layout():
    F = _face()
    L = {"UV_HALF": 0.12, "UV_Z0": 1.40, "EYE_X": 0.041, "EYE_Z": 1.392, "EYE_W": 0.052, "MOUTH_Z": 1.317,
         "BROW_Z": 1.437}
    if F is not None:
        for k in L:
            L[k] = float(getattr(F, k, L[k]))
    return L


def smoothstep(e0, e1, x):
    t = np.clip((np.asarray(x, dtype=np.float64) - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def face_xz(size=FACE_SIZE):
    """World (x, z) of every pixel of a face-sized picture (row 0 at the top)."""
    L = layout()
    v, u = np.meshgrid((np.arange(size)[::-1] + 0.5) / size, (np.arange(size) + 0.5) / size, indexing="ij")
    return (u - 0.5) * 2 * L["UV_HALF"], L["UV_Z0"] + (v - 0.5) * 2 * L["UV_HALF"]


def eye_local(x, z, side):
    """Eye-local coordinates (ex outwards from the inner corner side, ez up)."""
    L = layout()
    return (x - side * L["EYE_X"]) * side, z - L["EYE_Z"]


def lid_curves(n=48):
    """Upper and lower lid (ex, ez) samples, inner to outer corner."""
    F = _face()
    if F is not None and hasattr(F, "eye_curves"):
        ex, up, lo = F.eye_curves(None, n)
        return np.asarray(ex), np.asarray(up), np.asarray(lo)
    s = np.linspace(-1, 1, n + 1)
    ex = s * 0.026
    return ex, 0.0215 * np.power(1 - s * s, 0.55), -0.0145 * np.power(1 - s * s, 0.9)


def both_eyes(fn, x, z):
    out = None
    for side in (1, -1):
        ex, ez = eye_local(x, z, side)
        r = fn(ex, ez)
        out = r if out is None else np.maximum(out, r)
    return out


def layer(alpha, shade=None):
    """A tint layer: grey level `shade` (default white) with coverage `alpha`."""
    img = np.ones(alpha.shape + (4,))
    if shade is not None:
        img[..., :3] = np.clip(shade, 0, 1)[..., None]
    img[..., 3] = np.clip(alpha, 0, 1)
    return img


def ellipse(x, z, cx, cz, rx, rz, soft=0.3):
    d = np.sqrt(((x - cx) / rx) ** 2 + ((z - cz) / rz) ** 2)
    return smoothstep(1.0, 1.0 - soft, d)


def sparkle_field(x, z, mask, count, seed, r=0.0007):
    """Small round sparkles inside `mask` (a boolean or 0..1 array)."""
    rng = np.random.default_rng(seed)
    out = np.zeros_like(x)
    ys, xs = np.nonzero(mask > 0.3)
    if len(xs) == 0:
        return out
    pick = rng.choice(len(xs), size=min(count, len(xs)), replace=False)
    for i in pick:
        cx, cz = x[ys[i], xs[i]], z[ys[i], xs[i]]
        out = np.maximum(out, ellipse(x, z, cx, cz, r, r, 0.6))
    return out


# ---------------------------------------------------------------- [eyeshadow]
def eye_bound_level(ex, ez):
    """The eye area's edge as vk_face draws it: 1 on the boundary, 0 at its
    centre (eye-local coordinates)."""
    F = _face()
    cx, cy = getattr(F, "EYE_BOUND_CENTRE", (0.002, 0.003))
    ri, ro, rb, ra = getattr(F, "EYE_BOUND", (0.031, 0.041, 0.029, 0.040))
    rx = np.where(ex > cx, ro, ri)
    ry = np.where(ez > cy, ra, rb)
    return ((ex - cx) / rx) ** 2 + ((ez - cy) / ry) ** 2


def _upper_dist(ex, ez):
    """Distance above the upper lid (negative below it) and across-eye position."""
    lx, up, lo = lid_curves()
    above = ez - np.interp(ex, lx, up)
    below = np.interp(ex, lx, lo) - ez
    inside = np.clip((ex - lx[0]) / (lx[-1] - lx[0]), -0.4, 1.4)
    return above, below, inside


def eyeshadow(kind, size=FACE_SIZE):
    x, z = face_xz(size)

    def fn(ex, ez):
        above, below, t = _upper_dist(ex, ez)
        span = smoothstep(-0.35, 0.05, t) * smoothstep(1.35, 1.0, t)
        # The eye area mesh ends on its boundary round the eye (vk_face
        # EYE_BOUND): fade out well inside it, or the shadow ends on a hard rim.
        patch = smoothstep(0.78, 0.5, eye_bound_level(ex, ez))
        lid = smoothstep(-0.0015, 0.0015, above) * np.exp(-(np.maximum(above, 0) / 0.012) ** 1.5) * span * patch
        if kind == "Soft01":
            return lid * 0.55
        if kind == "Gradient01":
            return lid * (0.2 + 0.75 * smoothstep(0.1, 0.95, t)) * 1.1
        if kind == "Smoky01":
            ring = np.exp(-(np.maximum(above, 0) / 0.014) ** 1.2) * smoothstep(-0.002, 0.0, above)
            under = np.exp(-np.maximum(below, 0) / 0.005) * smoothstep(-0.001, 0.001, below) * 0.75
            return np.maximum(ring, under) * span * patch * 0.85
        if kind == "Wing01":
            wing_t = np.clip((t - 0.85) / 0.5, 0, 1)
            wing = smoothstep(0.0045, 0.0015, np.abs(ez - (np.interp(ex, *lid_curves()[:2]) + wing_t * 0.006)
                                                      ) + wing_t * 0.002) * (t > 0.8) * (t < 1.35)
            return np.maximum(lid * 0.5, wing * 0.9)
        if kind == "Inner01":
            return lid * smoothstep(0.55, 0.05, t) * 0.75
        if kind == "Lower01":
            return np.exp(-np.maximum(below, 0) / 0.0035) * smoothstep(-0.001, 0.0015, below) * span * 0.75
        if kind == "Cut01":
            # The crease ends over the corners (the lid curve is clamped past
            # them, so an unbounded crease runs on as a straight line).
            crease = np.exp(-((above - 0.0075) / 0.0018) ** 2) * smoothstep(-0.08, 0.12, t) * smoothstep(1.12, 0.92, t)
            return np.maximum(crease * 0.9, lid * 0.25 * (above < 0.0075))
        if kind == "Double01":
            inner = lid * smoothstep(0.6, 0.2, t) * 0.45
            outer = lid * smoothstep(0.4, 0.9, t) * 0.85 * np.exp(-np.maximum(above, 0) / 0.012)
            return np.maximum(inner, outer)
        if kind == "Glitter01":
            return lid * 0.5
        return lid * 0.5

    # The tint reads at a glance in the close-up without going opaque.
    alpha = np.clip(both_eyes(fn, x, z) * 1.3, 0, 0.92)
    shade = np.full_like(alpha, 0.86)
    if kind == "Glitter01":
        sp = sparkle_field(x, z, alpha, 90, 11)
        shade = np.maximum(shade, sp)
        alpha = np.maximum(alpha, sp * 0.95)
    if kind == "Double01":
        shade = np.where(x * 0 + both_eyes(lambda ex, ez: smoothstep(0.45, 0.7, _upper_dist(ex, ez)[2]), x, z) > 0.5,
                         0.7, 1.0)
    return layer(alpha, shade)


# ---------------------------------------------------------------- [cheek]
def cheek(kind, size=FACE_SIZE):
    x, z = face_xz(size)
    L = layout()
    cz = L["EYE_Z"] - 0.038
    cx = L["EYE_X"] + 0.012

    def per_side(fn):
        return np.maximum(fn(x - cx, z - cz), fn(-x - cx, z - cz))

    shade = None
    if kind == "Soft01":
        a = per_side(lambda dx, dz: np.exp(-((dx / 0.02) ** 2 + (dz / 0.012) ** 2)) * 0.55)
    elif kind == "Round01":
        a = per_side(lambda dx, dz: ellipse(dx, dz, 0, 0, 0.013, 0.012, 0.7) * 0.8)
    elif kind == "Oval01":
        a = per_side(lambda dx, dz: np.exp(-(((dx * 0.8 + dz * 0.6) / 0.022) ** 2 + ((dz * 0.8 - dx * 0.6) / 0.009) ** 2)) * 0.75)
    elif kind == "Freckle01":
        base = per_side(lambda dx, dz: np.exp(-((dx / 0.022) ** 2 + (dz / 0.012) ** 2)) * 0.3)
        nose = np.exp(-((x / 0.016) ** 2 + ((z - cz - 0.004) / 0.008) ** 2))
        dots = sparkle_field(x, z, np.maximum(base * 3, nose), 46, 5, 0.0011) * 0.9
        a = np.maximum(base, dots)
        shade = np.where(dots > base, 0.55, 1.0)
    elif kind == "Nose01":
        a = np.exp(-((x / 0.05) ** 2 + ((z - cz - 0.004) / 0.01) ** 2)) * 0.7
    elif kind == "Sun01":
        # Across the nose and up along the cheekbones (higher at the sides).
        band = np.exp(-(((z - cz - 0.002) - 3.0 * x * x) / 0.009) ** 2) * smoothstep(0.075, 0.055, np.abs(x))
        a = band * 0.75
    elif kind == "Heart01":
        def heart(dx, dz):
            px, pz = dx / 0.0055, (dz - 0.002) / 0.0055
            f = (px * px + pz * pz - 1) ** 3 - px * px * pz ** 3
            return smoothstep(0.04, -0.04, f)

        a = np.maximum(per_side(lambda dx, dz: np.exp(-((dx / 0.02) ** 2 + (dz / 0.012) ** 2)) * 0.35),
                       per_side(heart) * 0.95)
    elif kind == "Line01":
        def lines(dx, dz):
            out = np.zeros_like(dx)
            for k in range(3):
                ox = -0.008 + 0.008 * k
                d = np.abs((dx - ox) * 0.95 + dz * 0.45)
                out = np.maximum(out, smoothstep(0.0009, 0.0003, d) * (np.abs(dz) < 0.0055))
            return np.maximum(out, np.exp(-((dx / 0.02) ** 2 + (dz / 0.011) ** 2)) * 0.45)

        a = per_side(lines)
        shade = np.where(per_side(lambda dx, dz: smoothstep(0.0009, 0.0003, np.min(
            [np.abs((dx - (-0.008 + 0.008 * k)) * 0.95 + dz * 0.45) for k in range(3)], axis=0)) * (np.abs(dz) < 0.0055))
            > 0.5, 0.7, 1.0)
    elif kind == "Sticker01":
        def stars(dx, dz):
            out = np.zeros_like(dx)
            for ox, oz, r in ((0.004, 0.0, 0.0045), (-0.008, 0.007, 0.0025), (0.012, 0.008, 0.002)):
                ang = np.arctan2(dz - oz, dx - ox)
                rr = np.hypot(dx - ox, dz - oz)
                lim = r * (0.55 + 0.45 * np.cos(5 * (ang - math.pi / 2)))
                out = np.maximum(out, smoothstep(lim + 0.0003, lim - 0.0003, rr))
            return out

        a = np.maximum(per_side(stars), per_side(lambda dx, dz: np.exp(-((dx / 0.02) ** 2 + (dz / 0.012) ** 2)) * 0.3))
    else:
        a = per_side(lambda dx, dz: np.exp(-((dx / 0.02) ** 2 + (dz / 0.012) ** 2)) * 0.7)
    return layer(a, shade)


# ---------------------------------------------------------------- [lips]
def _mouth_line():
    F = _face()
    L = layout()
    if F is not None and hasattr(F, "mouth_curves"):
        ex, up, _ = F.mouth_curves(None, 40)
        return np.asarray(ex), np.asarray(up) + L["MOUTH_Z"]
    s = np.linspace(-1, 1, 41)
    return s * 0.0125, L["MOUTH_Z"] - 0.0016 * (1 - s * s)


def lips(kind, size=FACE_SIZE):
    x, z = face_xz(size)
    lx, lz = _mouth_line()
    half = float(np.max(np.abs(lx))) * 1.08
    line = np.interp(x, lx, lz)
    t = np.clip(np.abs(x) / half, 0, 1.2)
    upper_h = 0.0033 * (1 - t ** 2.2) * (1 - 0.25 * np.exp(-(x / 0.0025) ** 2))
    lower_h = 0.0046 * (1 - t ** 2.0)
    if kind == "Pout01":
        lower_h *= 1.25
        upper_h *= 1.1
    if kind == "Overline01":
        upper_h, lower_h = upper_h * 1.2 + 0.0004, lower_h * 1.15 + 0.0004
    dz = z - line
    up = smoothstep(upper_h + 0.0004, upper_h - 0.0003, dz) * (dz >= 0)
    lo = smoothstep(lower_h + 0.0004, lower_h - 0.0003, -dz) * (dz < 0)
    shape = np.maximum(up, lo) * (t < 1.0) * smoothstep(1.0, 0.85, t)
    shade = np.full_like(shape, 0.95)
    if kind == "Natural01":
        a = shape * 0.55
    elif kind == "Gloss01":
        hl = ellipse(x, z, 0.003, line - lower_h * 0.45, 0.0035, 0.0009, 0.7)
        a = shape * (0.75 - 0.45 * hl)
        shade = np.maximum(shade, hl)
    elif kind == "Tint01":
        a = shape * (0.35 + 0.55 * np.exp(-(x / 0.006) ** 2))
    elif kind == "Matte01":
        a = shape * 0.95
        shade = np.full_like(shape, 0.88)
    elif kind == "Gradient01":
        a = shape * np.exp(-(x / 0.0075) ** 2) * 0.95
    elif kind == "Heart01":
        px, pz = x / 0.0085, (z - line + 0.001) / 0.0075
        f = (px * px + pz * pz - 1) ** 3 - px * px * pz ** 3
        a = smoothstep(0.05, -0.05, f) * 0.9
    elif kind == "Cherry01":
        a = np.maximum(shape * 0.25, ellipse(x, z, 0, line - 0.0004, 0.0075, 0.0048, 0.6) * 0.95)
    else:
        a = shape * 0.85
    return layer(a, shade)


# ---------------------------------------------------------------- [tattoo]
def _paint(img, rgb, alpha):
    a = np.clip(alpha, 0, 1)[..., None]
    out_a = a + img[..., 3:4] * (1 - a)
    img[..., :3] = (np.asarray(rgb)[None, None, :3] * a + img[..., :3] * img[..., 3:4] * (1 - a)) / np.maximum(out_a, 1e-6)
    img[..., 3:4] = out_a
    return img


def _star(x, z, cx, cz, r, inner=0.5, points=5, rot=0.0):
    ang = np.arctan2(z - cz, x - cx) - rot
    rr = np.hypot(x - cx, z - cz)
    k = (ang - math.pi / 2) * points / (2 * math.pi)
    f = np.abs(k - np.round(k)) * 2
    lim = r * (inner + (1 - inner) * (1 - f))
    return smoothstep(lim + 0.0003, lim - 0.0003, rr)


def _heart(x, z, cx, cz, r):
    px, pz = (x - cx) / r, (z - cz) / r
    f = (px * px + pz * pz - 1) ** 3 - px * px * pz ** 3
    return smoothstep(0.05, -0.05, f)


def tatoo(kind, size=FACE_SIZE):
    x, z = face_xz(size)
    L = layout()
    img = np.zeros((size, size, 4))
    img[..., :3] = 1.0
    ex, ez = L["EYE_X"] + 0.018, L["EYE_Z"] - 0.03  # under her left eye, towards the cheek
    # Designed at 1 and drawn a third larger about their place: at the
    # makeup close-up's distance the smaller ones read as specks.
    k = 1.35
    x = ex + (x - ex) / k
    z = ez + (z - ez) / k
    if kind == "None01":
        return img
    if kind == "Star01":
        _paint(img, C.srgb("#7A4A1E")[:3], _star(x, z, ex, ez, 0.0058, 0.45))
        _paint(img, C.srgb("#FFD24A")[:3], _star(x, z, ex, ez, 0.0048, 0.45))
    elif kind == "Heart01":
        _paint(img, C.srgb("#B8294F")[:3], _heart(x, z, ex, ez, 0.0052))
        _paint(img, C.srgb("#F45C86")[:3], _heart(x, z, ex, ez + 0.0004, 0.0042))
    elif kind == "Mole01":
        _paint(img, C.srgb("#4A2E26")[:3], ellipse(x, z, L["EYE_X"] + 0.012, L["EYE_Z"] - 0.028, 0.0013, 0.0013, 0.5))
    elif kind == "Tear01":
        cx, cz = L["EYE_X"] + 0.006, L["EYE_Z"] - 0.024
        d = np.hypot((x - cx) / 0.0022, np.where(z > cz, (z - cz) / 0.0055, (z - cz) / 0.0022))
        _paint(img, C.srgb("#3E7FC0")[:3], smoothstep(1.05, 0.9, d))
        _paint(img, C.srgb("#9FD4F5")[:3], smoothstep(0.75, 0.6, d) * (x < cx + 0.0006))
    elif kind == "Flower01":
        for k in range(5):
            a = 2 * math.pi * k / 5 + 0.3
            _paint(img, C.srgb("#F28AB2")[:3], ellipse(x, z, ex + math.cos(a) * 0.0036, ez + math.sin(a) * 0.0036,
                                                         0.0028, 0.0028, 0.4))
        _paint(img, C.srgb("#FFD24A")[:3], ellipse(x, z, ex, ez, 0.0017, 0.0017, 0.4))
    elif kind == "Butterfly01":
        for s in (1, -1):
            _paint(img, C.srgb("#7B4FD0")[:3], ellipse(x, z, ex + s * 0.0034, ez + 0.0018, 0.0033, 0.0028, 0.3))
            _paint(img, C.srgb("#B69AF0")[:3], ellipse(x, z, ex + s * 0.0028, ez - 0.0022, 0.0024, 0.0019, 0.3))
        _paint(img, C.srgb("#2E2140")[:3], ellipse(x, z, ex, ez, 0.0006, 0.0035, 0.4))
    elif kind == "Moon01":
        a = ellipse(x, z, ex, ez, 0.005, 0.005, 0.2) * (1 - ellipse(x, z, ex + 0.0022, ez + 0.0012, 0.0042, 0.0042, 0.2))
        _paint(img, C.srgb("#F2C14E")[:3], a)
    elif kind == "Sparkle01":
        for cx, cz, r in ((ex, ez + 0.004, 0.0045), (ex + 0.007, ez - 0.004, 0.0028), (ex - 0.005, ez - 0.006, 0.002)):
            _paint(img, C.srgb("#5FA8D8")[:3], _star(x, z, cx, cz, r * 1.2, 0.22, 4))
            _paint(img, C.srgb("#FFFFFF")[:3], _star(x, z, cx, cz, r, 0.18, 4))
            _paint(img, C.srgb("#9FE3F5")[:3], _star(x, z, cx, cz, r * 0.55, 0.3, 4))
    return img


# ---------------------------------------------------------------- [eyebrow]
BROWS = {
    # thickness at the inner end, arch height, taper, tail drop, tip shape
    "Natural01": (0.62, 0.10, 0.7, 0.05, 1.0),
    "Straight01": (0.6, 0.0, 0.55, 0.0, 1.0),
    "Arch01": (0.58, 0.22, 0.75, 0.12, 1.0),
    "Thin01": (0.34, 0.1, 0.6, 0.06, 1.0),
    "Thick01": (0.9, 0.06, 0.45, 0.04, 0.9),
    "Round01": (0.6, 0.16, 0.35, -0.04, 0.7),
    "Short01": (0.7, 0.05, 0.6, 0.0, 0.62),
    "Angled01": (0.6, 0.2, 0.8, 0.16, 1.0),
    "Soft01": (0.62, 0.1, 0.6, 0.04, 1.0),
}


def eyebrow(kind, w=512, h=128):
    thick, arch, taper, drop, length = BROWS[kind]
    v, u = np.meshgrid((np.arange(h)[::-1] + 0.5) / h, (np.arange(w) + 0.5) / w, indexing="ij")
    s = u / length
    if kind == "Angled01":
        centre = 0.5 + arch * np.minimum(s / 0.65, (1 - s) / 0.35 * 1.0) - drop * np.clip(s - 0.65, 0, 1)
    else:
        centre = 0.5 + arch * np.sin(np.pi * np.clip(s, 0, 1)) - drop * s ** 2
    half = thick * 0.5 * (1 - taper * np.clip(s, 0, 1) ** 1.5) + 0.03
    # Rounded ends: the brow narrows to its inner end and to its tip rather
    # than being cut off square by an alpha ramp.
    inner_cap = np.sqrt(np.clip((u - 0.015) / 0.09, 0, 1))
    outer_cap = np.sqrt(np.clip((1.0 - s) / 0.14, 0, 1))
    half = half * np.maximum(np.minimum(inner_cap, outer_cap), 1e-3)
    d = np.abs(v - centre) / half
    soft = 0.55 if kind == "Soft01" else 0.25
    alpha = smoothstep(1.0, 1.0 - soft, d) * (s < 1.0)
    # Hair strokes: fine lines leaning out along the brow.
    strokes = 0.82 + 0.18 * np.sin(u * 260 + v * 36) ** 2
    alpha = alpha * np.where(d > 0.6, strokes, 1.0)
    img = np.ones((h, w, 4))
    img[..., :3] = (0.86 + 0.14 * strokes)[..., None]
    img[..., 3] = np.clip(alpha, 0, 1)
    return img


# ---------------------------------------------------------------- [mascara]
LASHES = {
    # count, length, curl, lower lashes, line weight, spread
    "Natural01": (22, 0.7, 0.35, False, 1.0, 0.0),
    "Long01": (26, 1.0, 0.4, False, 1.0, 0.0),
    "Curl01": (28, 0.85, 0.9, False, 1.0, 0.0),
    "Volume01": (40, 0.9, 0.45, True, 1.3, 0.0),
    "Lower01": (22, 0.7, 0.35, True, 1.0, 0.0),
    "Doll01": (32, 0.95, 0.6, True, 1.2, 0.0),
    "Wing01": (24, 0.8, 0.35, False, 1.6, 0.0),
    "Spiky01": (14, 1.0, 0.3, True, 1.0, 1.0),
    "Sparse01": (11, 0.7, 0.3, False, 0.8, 0.0),
}


def mascara(kind, w=512, h=256):
    count, length, curl, lower, weight, spiky = LASHES[kind]
    v, u = np.meshgrid((np.arange(h)[::-1] + 0.5) / h, (np.arange(w) + 0.5) / w, indexing="ij")
    img = np.zeros((h, w, 4))
    img[..., :3] = C.srgb("#1B1216")[:3]
    t = (v - 0.5) * 2  # 0 at the lid line, 1 at the band's outer edge
    top = v >= 0.5
    # The lash line: a bold band along the lid, widest towards the outer corner.
    reach = (0.38 + 0.2 * u) * weight
    line = smoothstep(reach + 0.06, reach - 0.04, t) * top * smoothstep(0.0, 0.05, u)
    strands = np.zeros_like(u)
    rng = np.random.default_rng(len(kind))
    for k in range(count):
        s = (k + 0.5) / count
        base = 0.04 + 0.9 * s
        ln = length * (0.45 + 0.55 * math.sin(math.pi * min(1.0, s * 1.1))) * (1 + rng.uniform(-0.1, 0.1))
        if spiky:
            ln *= 1.0 if k % 2 == 0 else 0.55
        tt = np.clip((t - 0.3) / ln, 0, 1)
        lean = (0.03 + 0.06 * s) * (1 + curl)
        cu = base + lean * tt ** (1.0 + curl)
        # Wide enough to survive the lid strip's minification in the close-up.
        wdt = (0.015 if not spiky else 0.02) * (1 - tt) + 0.004
        strands = np.maximum(strands, smoothstep(wdt, wdt * 0.3, np.abs(u - cu)) * (t > 0.28) * (tt < 1))
    alpha = np.maximum(line, strands * top)
    if kind == "Wing01":
        wing = smoothstep(0.05, 0.0, np.abs(t - 0.25 - (u - 0.8) * 1.2)) * (u > 0.8) * top
        alpha = np.maximum(alpha, wing)
    bottom = (v < 0.5) & (v > 0.0)
    tl = (0.45 - v) / 0.4
    low = smoothstep(0.3, 0.08, tl) * bottom * 0.85
    if lower:
        n = 12 if kind != "Spiky01" else 6
        for k in range(n):
            cu = 0.3 + 0.6 * k / (n - 1)
            ln = 0.8 if kind != "Spiky01" else 1.0
            low = np.maximum(low, smoothstep(0.011, 0.004, np.abs(u - cu - 0.04 * tl)) * (tl < ln) * (tl > 0) * bottom)
    img[..., 3] = np.clip(np.maximum(alpha, low), 0, 1)
    return img


# ---------------------------------------------------------------- [lens]
def _cell(n, base_hex, design):
    """One eyeball cell: the white, an iris in the lens colour (design k of
    16: pupil shape, rings, streaks, highlights), white corners."""
    v, u = np.meshgrid((np.arange(n)[::-1] + 0.5) / n, (np.arange(n) + 0.5) / n, indexing="ij")
    x, y = (u - 0.5) * 2, (v - 0.5) * 2
    img = np.ones((n, n, 4))
    img[..., :3] = (0.98, 0.98, 1.0)
    col = np.array(C.srgb(base_hex)[:3])
    dark = col * 0.35
    light = np.clip(col * 1.35 + 0.12, 0, 1)
    # Every design differs from the others at a glance: iris size, rings,
    # streaks, the pupil's shape and size, the highlights.
    rx, ry = (0.62, 0.7) if design != 2 else (0.5, 0.58)
    r = np.hypot(x / rx, y / ry)
    iris = smoothstep(1.0, 0.95, r)
    grad = np.clip(0.5 - y * 0.55, 0, 1)[..., None]
    ic = dark * (1 - grad) + light * grad
    ang = np.arctan2(y, x)
    if design in (8, 7):
        # Light streaks out from the pupil: light, so they show on the
        # darkest lens too.
        streak = (0.45 * np.cos(ang * 12) ** 8 * smoothstep(0.3, 0.5, r) * smoothstep(0.95, 0.8, r))[..., None]
        ic = ic * (1 - streak) + light * streak
    if design == 8:
        # A sunburst: a bright band round the pupil fading out.
        burst = (smoothstep(0.75, 0.45, r) * smoothstep(0.38, 0.46, r))[..., None]
        ic = ic * (1 - 0.7 * burst) + light * 0.7 * burst
    if design in (1, 12):
        ring = smoothstep(0.065, 0.02, np.abs(r - 0.62))[..., None]
        ic = ic * (1 - ring) + light * ring
    if design == 5:
        for rr in (0.5, 0.78):
            ring = smoothstep(0.055, 0.015, np.abs(r - rr))[..., None]
            ic = ic * (1 - ring) + light * ring
    if design == 13:
        ic = np.where((y > 0)[..., None], dark * 1.2, light)
    limbal = smoothstep(0.8, 0.98, r)[..., None]
    ic = ic * (1 - 0.55 * limbal)
    a = iris[..., None]
    img[..., :3] = img[..., :3] * (1 - a) + ic * a
    # The upper lid's shadow over the iris.
    sh = iris * smoothstep(0.3, 0.8, y) * 0.55
    img[..., :3] = img[..., :3] * (1 - sh[..., None]) + (dark * 0.6) * sh[..., None]
    px, py = x / rx, (y + 0.03) / ry
    shapes = {4: "slit", 6: "heart", 9: "star", 10: "flower", 12: "none", 2: "small", 11: "wide"}
    shape = shapes.get(design, "round")
    if shape == "round":
        pm = smoothstep(0.4, 0.36, np.hypot(px, py))
    elif shape == "small":
        pm = smoothstep(0.26, 0.22, np.hypot(px, py))
    elif shape == "wide":
        pm = smoothstep(0.6, 0.56, np.hypot(px, py))
    elif shape == "slit":
        pm = smoothstep(0.13, 0.09, np.abs(px) + 0.1 * py * py) * (np.abs(py) < 0.78)
    elif shape == "heart":
        # Sampled 4 times a texel: the curve's field is too uneven for one
        # sample with a soft edge.
        pm = np.zeros_like(px)
        step = 1.0 / n
        for ox, oy in ((-0.25, -0.25), (0.25, -0.25), (-0.25, 0.25), (0.25, 0.25)):
            hx, hy = (px + ox * step * 2 / rx) / 0.42, (py + oy * step * 2 / ry + 0.07) / 0.42
            pm += ((hx * hx + hy * hy - 1) ** 3 - hx * hx * hy ** 3 < 0) * 0.25
    elif shape == "star":
        pm = _star(px, py, 0, 0, 0.46, 0.45)
    elif shape == "flower":
        rr = np.hypot(px, py)
        pm = smoothstep(0.02, -0.02, rr - 0.36 * (0.75 + 0.25 * np.cos(5 * np.arctan2(py, px))))
    else:
        pm = np.zeros_like(px)
    p = (pm * iris)[..., None]
    img[..., :3] = img[..., :3] * (1 - p) + (dark * 0.3) * p
    # Highlights: a big one up-left, a small one down-right, per design a sparkle.
    for cx, cy, rr, k in ((-0.24, 0.3, 0.17, 1.0), (0.22, -0.33, 0.07, 0.9)):
        h = ellipse(x, y, cx, cy, rr, rr * 1.15, 0.35) * k
        img[..., :3] = img[..., :3] * (1 - h[..., None]) + h[..., None]
    if design == 3:
        # A four-point star over the big highlight.
        st = _star(x, y, -0.24, 0.3, 0.32, 0.16, 4)
        img[..., :3] = img[..., :3] * (1 - st[..., None]) + st[..., None]
    if design == 15:
        # A night sky: small stars scattered over the iris.
        rng = np.random.default_rng(15)
        for _ in range(20):
            a, rr = rng.uniform(0, 2 * math.pi), rng.uniform(0.45, 0.88)
            cx, cy = math.cos(a) * rr * rx, math.sin(a) * rr * ry
            st = _star(x, y, cx, cy, rng.uniform(0.06, 0.1), 0.35, 4) * iris
            img[..., :3] = img[..., :3] * (1 - st[..., None]) + st[..., None]
    if design == 14:
        hh = _heart(x, y, 0.2, 0.12, 0.16)
        img[..., :3] = img[..., :3] * (1 - hh[..., None]) + hh[..., None]
    glow = ellipse(x, y, 0.0, -0.45, 0.32, 0.1, 1.0) * 0.3 * iris
    img[..., :3] = img[..., :3] * (1 - glow[..., None]) + light * glow[..., None]
    return np.clip(img, 0, 1)


def lens_sheet(base_hex, size=1024):
    """16 cells: cell k at column k % 4, row k // 4 from the top (the eyeball
    rows' offsets: (0, 0.75) is the top-left cell)."""
    n = size // 4
    sheet = np.ones((size, size, 4))
    for k in range(16):
        r, c = divmod(k, 4)
        sheet[r * n:(r + 1) * n, c * n:(c + 1) * n] = _cell(n, base_hex, k)
    return sheet


LENSES = {"Black01": "#3A3540", "Brown01": "#7A4A2E", "Hazel01": "#9A7A34", "Grey01": "#7D8A99",
          "Blue01": "#3C78C8", "Green01": "#3F9A5E", "Violet01": "#8A55C8", "Pink01": "#E07AA8",
          "Gold01": "#D2A636"}


# ---------------------------------------------------------------- [table]
KINDS = {
    "eyeshadow": ("Soft01", "Gradient01", "Glitter01", "Smoky01", "Wing01", "Inner01", "Lower01", "Cut01", "Double01"),
    "cheek": ("Soft01", "Round01", "Oval01", "Freckle01", "Nose01", "Sun01", "Heart01", "Line01", "Sticker01"),
    "lips": ("Natural01", "Gloss01", "Tint01", "Matte01", "Gradient01", "Heart01", "Overline01", "Cherry01", "Pout01"),
    "tatoo": ("None01", "Star01", "Heart01", "Mole01", "Tear01", "Flower01", "Butterfly01", "Moon01", "Sparkle01"),
    "eyebrow": tuple(BROWS),
    "mascara": tuple(LASHES),
    "lens": tuple(LENSES),
}

PAINTERS = {
    "eyeshadow": eyeshadow,
    "cheek": cheek,
    "lips": lips,
    "tatoo": tatoo,
    "eyebrow": eyebrow,
    "mascara": mascara,
    "lens": lambda kind: lens_sheet(LENSES[kind]),
}


def paint(row):
    """The picture of a makeup row (its tex_name "Tex_<Kind>_<Look>"), or None
    when no painter knows the look."""
    name = row.get("tex_name") or ""
    parts = name.split("_")
    painter = PAINTERS.get(row["type"])
    if painter is None or len(parts) != 3 or parts[2] not in KINDS[row["type"]]:
        return None
    return painter(parts[2])
