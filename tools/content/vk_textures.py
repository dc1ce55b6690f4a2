"""Procedural pictures (numpy, straight-alpha RGBA floats in 0..1, row 0 at
the TOP of the picture): the face's own layers in the face UV layout, the
pupil sheet, default lashes and brows, and the body's base pictures.

Face pictures multiply the skin colour ("_Color" of the face materials), so
skin is white here and only the drawn details carry colour. Makeup layers
(eyeshadow, cheek, lips, tattoo) are alpha masks in the same face layout; the
helpers face_xz / both_eyes / eye_local give their painters the face-plane
position under each texel, and keep_plain_corner clears the corner the back of
the head samples (vk_face.UV_PLAIN)."""
import math

import numpy as np

import vk_face as F
from vk_common import hex_rgba, smoothstep


# ---------------------------------------------------------------- helpers
def blank(h, w, rgba=(1, 1, 1, 1)):
    a = np.zeros((h, w, 4), dtype=np.float64)
    a[:] = rgba
    return a


def uv_grid(h, w):
    """u, v of every texel centre (v = 1 at the top row)."""
    v, u = np.meshgrid((np.arange(h)[::-1] + 0.5) / h, (np.arange(w) + 0.5) / w, indexing="ij")
    return u, v


def face_xz(size):
    """Face-plane position (x, z) under every texel of a face picture."""
    u, v = uv_grid(size, size)
    return F.uv_to_face(u, v)


def over(dst, rgb, alpha):
    """Paints rgb with coverage alpha over dst (straight alpha), in place."""
    a = np.clip(alpha, 0, 1)[..., None]
    out_a = a + dst[..., 3:4] * (1 - a)
    rgb = np.broadcast_to(np.asarray(rgb, dtype=np.float64)[..., :3], dst[..., :3].shape)
    col = (rgb * a + dst[..., :3] * dst[..., 3:4] * (1 - a)) / np.maximum(out_a, 1e-6)
    dst[..., :3] = col
    dst[..., 3:4] = out_a
    return dst


def ellipse(x, z, cx, cz, rx, rz, soft=0.15):
    d = np.sqrt(((x - cx) / rx) ** 2 + ((z - cz) / rz) ** 2)
    return smoothstep(1.0, 1.0 - soft, d)


def polyline_dist(x, z, pts):
    """Distance from every (x, z) to a polyline; also the parameter 0..1 of the
    nearest point along it."""
    best = np.full(np.shape(x), 1e9)
    par = np.zeros(np.shape(x))
    pts = np.asarray(pts)
    seg = np.hypot(*(pts[1:] - pts[:-1]).T)
    acc = np.concatenate([[0], np.cumsum(seg)])
    total = acc[-1] if acc[-1] > 0 else 1.0
    for k in range(len(pts) - 1):
        (ax, az), (bx, bz) = pts[k], pts[k + 1]
        dx, dz = bx - ax, bz - az
        t = np.clip(((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz + 1e-18), 0, 1)
        d = np.hypot(x - (ax + t * dx), z - (az + t * dz))
        closer = d < best
        best = np.where(closer, d, best)
        par = np.where(closer, (acc[k] + t * seg[k]) / total, par)
    return best, par


def eye_local(x, z, side):
    """Face-plane (x, z) to one eye's local (ex toward its outer corner, ez up)."""
    return (x - side * F.EYE_X) * side, z - F.EYE_Z


def both_eyes(fn, x, z):
    """fn(ex, ez, side) evaluated for each eye in its local frame; the max."""
    out = None
    for side in (1, -1):
        ex, ez = eye_local(x, z, side)
        r = fn(ex, ez, side)
        out = r if out is None else np.maximum(out, r)
    return out


def keep_plain_corner(img):
    """Clears the texels around UV_PLAIN to transparent (makeup layers)."""
    h, w = img.shape[:2]
    u, v = uv_grid(h, w)
    corner = (u > F.UV_PLAIN[0] - 0.02) & (v > F.UV_PLAIN[1] - 0.02)
    lu, lv = F.UV_LIP_LINE
    corner |= (np.abs(u - lu) < 0.025) & (np.abs(v - lv) < 0.025)
    img[corner, 3] = 0.0
    return img


def _lid_curve(n=48):
    ex, up, lo = F.eye_curves(None, n)
    return np.stack([ex, up], axis=1), np.stack([ex, lo], axis=1)


# ---------------------------------------------------------------- face
SKIN_LINE = (0.62, 0.38, 0.38)


def _face_details(img, x, z):
    # Nose: a short soft shade on the side away from the key light and a
    # tiny tip line.
    nose = np.exp(-(((x + 0.0032) / 0.0031) ** 2 + ((z - 1.3590) / 0.0030) ** 2))
    over(img, (0.84, 0.64, 0.62), nose * 0.8)
    tip = np.exp(-(((x - 0.0005) / 0.0030) ** 2 + ((z - 1.3545) / 0.0009) ** 2))
    over(img, (0.80, 0.58, 0.56), tip * 0.45)
    # Eyelid crease above each eye's outer two thirds.
    up, _ = _lid_curve()
    crease = up.copy()
    crease[:, 1] += 0.0048 + 0.0012 * (crease[:, 0] / (F.EYE_W / 2))

    def fn(ex, ez, side):
        d, t = polyline_dist(ex, ez, crease[10:-3])
        w = 0.00028 + 0.0002 * t
        return smoothstep(w + 0.00022, w - 0.0001, d) * smoothstep(0.0, 0.25, t) * 0.55

    over(img, SKIN_LINE, both_eyes(fn, x, z))
    return img


def _mouth_inside(img, x, z):
    """The mouth's inside, drawn on the shell under the mouth layer: every
    opening of the mouth shapes looks onto it."""
    zz = z - F.MOUTH_Z
    cavity = ellipse(x, zz, 0.0, -0.0060, 0.0215, 0.0112, 0.10)
    col = np.stack([0.50 + 0.08 * smoothstep(-0.012, 0.0, zz), 0.15 + 0.02 * smoothstep(-0.012, 0.0, zz),
                    0.19 + 0.02 * smoothstep(-0.012, 0.0, zz)], axis=-1)
    tongue = ellipse(x, zz, 0.0, -0.0140, 0.0095, 0.0055, 0.5)
    col = col * (1 - tongue[..., None]) + np.array((0.90, 0.46, 0.50)) * tongue[..., None]
    teeth = smoothstep(-0.0016, -0.0008, zz) * (np.abs(x) < 0.0155)
    col = col * (1 - teeth[..., None]) + np.array((1.0, 0.99, 0.98)) * teeth[..., None]
    over(img, col, cavity)
    return img


def face_diffuse(size=1024, inside=True):
    """"Mtl_Face01" and "Mtl_EyeShape01": skin details and the mouth's inside."""
    x, z = face_xz(size)
    img = blank(size, size)
    _face_details(img, x, z)
    if inside:
        _mouth_inside(img, x, z)
    return img


def mouth_diffuse(size=1024):
    """"Mtl_Mouse01": the same skin details without the inside, and the dark
    patch the lip lines sample (vk_face.UV_LIP_LINE)."""
    img = face_diffuse(size, inside=False)
    u, v = uv_grid(size, size)
    lu, lv = F.UV_LIP_LINE
    patch = (np.abs(u - lu) < 0.02) & (np.abs(v - lv) < 0.02)
    img[patch, :3] = (0.40, 0.18, 0.20)
    return img


# ---------------------------------------------------------------- lashes, brows
LASH_COLOUR = (0.13, 0.08, 0.09)


def mascara(kind="Natural01", w=512, h=256):
    """Lash picture in the eyelid layout (vk_face: upper band v 0.5..1, lower
    band v 0.45..0): a thick lid line, a wing, strands; white with alpha, the
    material's colour tints it."""
    u, v = uv_grid(h, w)
    img = blank(h, w, (1, 1, 1, 0))
    top = v >= 0.5
    t = (v - 0.5) * 2  # 0 on the lid edge, 1 at the band's top
    # The line: thicker toward the outer corner and into the wing.
    # The wing comes to a point.
    thick = 0.40 + 0.30 * smoothstep(0.05, 0.75, u) - 0.58 * smoothstep(0.84, 1.0, u)
    line = smoothstep(thick + 0.06, thick - 0.02, t) * top * smoothstep(0.0, 0.04, u)
    n = {"Long01": 22, "Curl01": 24, "Volume01": 34, "Natural01": 16, "Doll01": 30}.get(kind, 18)
    length = {"Long01": 1.0, "Volume01": 0.85, "Natural01": 0.62, "Doll01": 0.95}.get(kind, 0.75)
    strands = np.zeros_like(u)
    for k in range(n):
        s = 0.30 + 0.64 * (k + 0.5) / n
        lean = 0.015 + 0.05 * s
        lo = 0.3 + 0.3 * s
        tt = np.clip((t - lo * 0.8) / (length * (0.45 + 0.5 * s) * (1 - lo * 0.5)), 0, 1)
        cu = s + lean * tt ** 1.4
        wd = 0.0065 * (1 - tt) + 0.0012
        strands = np.maximum(strands, smoothstep(wd, wd * 0.25, np.abs(u - cu)) * (t > lo * 0.8) * (tt < 1) * top)
    upper = np.maximum(line, strands)
    lower = v < 0.5
    tl = (0.45 - v) / 0.45  # 0 at the lower lid edge
    low_line = smoothstep(0.55, 0.30, tl) * lower * smoothstep(0.25, 0.45, u) * (0.65 + 0.35 * u) * smoothstep(1.0, 0.86, u)
    low_str = np.zeros_like(u)
    if kind in ("Lower01", "Doll01", "Volume01"):
        for k in range(8):
            cu = 0.45 + 0.065 * k
            low_str = np.maximum(low_str, smoothstep(0.006, 0.0015, np.abs(u - cu - 0.02 * tl)) * (tl < 0.9) * lower)
    img[..., 3] = np.clip(np.maximum(upper, np.maximum(low_line * 0.8, low_str)), 0, 1)
    return img


def eyebrow(kind="Natural01", w=512, h=128):
    """Brow picture (vk_face brow layout: u inner end 0 to outer end 1, v
    across); white with alpha, "_Color" gives the brow colour."""
    u, v = uv_grid(h, w)
    thick = {"Thick01": 0.50, "Thin01": 0.20, "Natural01": 0.34, "Straight01": 0.34, "Arch01": 0.30}.get(kind, 0.32)
    centre = 0.5 + (0.10 * np.sin(np.pi * u) if kind == "Arch01" else 0.0)
    half = thick * 0.5 * (1 - 0.6 * u ** 1.3) + 0.03
    d = np.abs(v - centre) / half
    alpha = smoothstep(1.0, 0.65, d) * smoothstep(0.0, 0.10, u) * smoothstep(1.0, 0.86, u)
    # Soft inner end, a few hair strokes.
    hairs = 0.82 + 0.18 * np.sin(u * 140 + (v - 0.5) * 30)
    alpha *= hairs * (0.55 + 0.45 * smoothstep(0.0, 0.35, u))
    img = blank(h, w, (1, 1, 1, 0))
    img[..., 3] = np.clip(alpha * 1.15, 0, 1)
    return img


# ---------------------------------------------------------------- eyes
IRIS = [
    "#7A4A2E", "#3E72C4", "#3E9460", "#8856C8", "#D0527E", "#B8403A", "#C8962E", "#5F6B7A",
    "#2C2630", "#2F8C92", "#9A5A32", "#5C56D8", "#C86A2C", "#E07AA8", "#6E9E3C", "#A0B8D8",
]
SHAPES = ["round", "round", "round", "round", "round", "round", "round", "round",
          "small", "round", "slit", "round", "heart", "round", "star", "round"]


def eyeball_cell(n, iris_hex, shape="round"):
    """One eyeball as the card shows it (card UVs 0..1 across the cell): the
    white, a tall iris darker at the top, a pupil, two highlights."""
    u, v = uv_grid(n, n)
    x, y = (u - 0.5) * 2, (v - 0.5) * 2  # y up
    img = blank(n, n, (0.97, 0.97, 1.0, 1))
    # The white: shaded under the upper lid.
    over(img, (0.70, 0.72, 0.86), smoothstep(0.05, 0.55, y) * 0.85)
    col = np.array(hex_rgba(iris_hex)[:3])
    rx, ry = 0.65, 0.70
    r = np.hypot(x / rx, (y + 0.02) / ry)
    iris = smoothstep(1.0, 0.965, r)
    # Iris colour: dark top, bright bottom, a deep rim.
    lift = np.clip(0.5 - y * 0.75, 0, 1)[..., None]
    ic = col * (0.35 + 0.95 * lift) + (1 - col) * 0.22 * lift ** 3
    ring = smoothstep(0.80, 0.99, r)[..., None]
    ic = ic * (1 - ring * 0.65)
    # Fine radial streaks.
    ang = np.arctan2(y, x)
    ic = ic * (0.93 + 0.07 * np.sin(ang * 26)[..., None])
    ic = np.clip(ic, 0, 1)
    a = iris[..., None]
    img[..., :3] = img[..., :3] * (1 - a) + ic * a
    # Lid shadow across the iris top.
    over(img, col * 0.22, iris * smoothstep(0.20, 0.72, y) * 0.75)
    px, py = x / rx, (y + 0.02) / ry
    if shape == "slit":
        pm = smoothstep(0.16, 0.11, np.abs(px) + 0.10 * py * py) * (np.abs(py) < 0.72)
    elif shape == "heart":
        hx, hy = px / 0.40, (py + 0.06) / 0.40
        pm = smoothstep(0.04, -0.04, (hx * hx + hy * hy - 1) ** 3 - hx * hx * hy ** 3)
    elif shape == "star":
        ang = np.arctan2(py, px)
        lim = 0.44 * (0.55 + 0.45 * np.cos(5 * (ang - math.pi / 2)))
        pm = smoothstep(lim + 0.02, lim - 0.02, np.hypot(px, py))
    elif shape == "small":
        pm = smoothstep(0.24, 0.20, np.hypot(px, py * 0.9))
    else:
        pm = smoothstep(0.40, 0.36, np.hypot(px * 1.05, py * 0.92))
    over(img, col * 0.10, pm * iris)
    # Highlights: a large one high on the left, a small one low on the right,
    # a soft glow in the iris' lower half.
    over(img, (1, 1, 1), ellipse(x, y, -0.25, 0.25, 0.19, 0.22, 0.25))
    over(img, (1, 1, 1), ellipse(x, y, 0.26, -0.30, 0.075, 0.075, 0.35) * 0.95)
    over(img, (1, 1, 1), ellipse(x, y, 0.0, -0.40, 0.36, 0.16, 1.0) * 0.28 * iris)
    return img


def pupil_sheet(colours=None, size=1024, shapes=None):
    """4 x 4 eyeball cells; cell k at column k % 4 and row k // 4 counted from
    the top, which is where the eyeball rows' offsets (k % 4 / 4, 0.75 - k // 4
    / 4) with tiling 0.25 point (UV origin bottom-left)."""
    n = size // 4
    sheet = blank(size, size)
    for k in range(16):
        cell = eyeball_cell(n, (colours or IRIS)[k], (shapes or SHAPES)[k])
        r, c = divmod(k, 4)
        sheet[r * n : (r + 1) * n, c * n : (c + 1) * n] = cell
    return sheet


# ---------------------------------------------------------------- body
def paint_by_position(pos, mask, fn, base=(1, 1, 1, 1)):
    """A body picture from a position map (vk_body.position_map): fn(p) gives
    (rgb, alpha) for rest-pose points p (H x W x 3) and is painted over base."""
    h, w = mask.shape
    img = blank(h, w, base)
    rgb, alpha = fn(pos)
    over(img, rgb, alpha)
    return img


def upper_body_skin(pos, mask):
    """The upper body's own picture: skin with a faint navel."""
    def fn(p):
        x, y, z = p[..., 0], p[..., 1], p[..., 2]
        navel = np.exp(-((x / 0.0035) ** 2 + ((z - 0.958) / 0.0055) ** 2)) * (y < -0.03)
        return np.broadcast_to(np.array((0.86, 0.66, 0.64)), p.shape), navel * 0.6
    return paint_by_position(pos, mask, fn)


def _panty_mask(p):
    x, y, z = p[..., 0], p[..., 1], p[..., 2]
    ax = np.abs(x)
    front = y < 0.0
    # Waistband a little under the waist cut; leg openings rising to the hips.
    top = 0.905 - 0.004 * front
    leg = np.where(front, 0.760 + 0.95 * np.clip(ax - 0.02, 0, None) ** 1.25,
                   0.742 + 0.85 * np.clip(ax - 0.035, 0, None) ** 1.2)
    m = smoothstep(top + 0.0015, top - 0.0015, z) * smoothstep(leg - 0.0015, leg + 0.0015, z)
    return m, top, leg


def lower_body(pos, mask, underwear=True):
    """Lower body picture: bare skin, or skin with the base underwear."""
    if not underwear:
        return paint_by_position(pos, mask, lambda p: (np.ones(p.shape), np.zeros(p.shape[:2])))

    def fn(p):
        x, y, z = p[..., 0], p[..., 1], p[..., 2]
        m, top, leg = _panty_mask(p)
        base = np.array(hex_rgba("#F6E6EE")[:3])
        trim = np.array(hex_rgba("#E7A9BF")[:3])
        col = np.broadcast_to(base, p.shape).copy()
        edge = (np.abs(z - top) < 0.0035) | (np.abs(z - leg) < 0.003)
        col[edge] = trim
        # A small bow at the front of the waistband.
        bow = ellipse(x, z, 0.0, top - 0.009, 0.0065, 0.0042, 0.3) * (y < -0.02)
        col = col * (1 - bow[..., None]) + np.array(hex_rgba("#D9708F")[:3]) * bow[..., None]
        return col, np.maximum(m, bow * (z > leg))
    return paint_by_position(pos, mask, fn)
