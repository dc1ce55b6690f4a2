"""Fabric pictures painted in garment coordinates (numpy, RGBA, row 0 at the top).

Every painter takes the rasterised maps of vk_garments_uv.rasterize: "pu",
"pv" (metres across and along the garment piece), distances from the hems and
seams ("d_*", metres along the surface), "fold" (the fold displacement, to
shade the valleys) and "island". A garment's look is a list of layers:

    {"base": "#RRGGBB"}                          plain cloth
    {"stripes": {...}}, {"check": {...}}, {"dots": {...}}, {"denim": {...}},
    {"knit": {...}}, {"band": {...}}, {"stitch": {...}}, {"weave": amount}

so that a new catalogue row is a new list of layers, not new code."""
import numpy as np

from vk_common import hex_rgba, smoothstep


def rgb(c):
    return np.array(hex_rgba(c)[:3]) if isinstance(c, str) else np.array(c[:3], dtype=np.float64)


def value_noise(x, y, freq, seed=0):
    """Smooth value noise in 0..1 at points (x, y) (metres) with `freq` cells per metre."""
    rng = np.random.default_rng(seed)
    table = rng.random((256, 256))
    X, Y = x * freq, y * freq
    ix, iy = np.floor(X).astype(np.int64), np.floor(Y).astype(np.int64)
    fx, fy = X - ix, Y - iy
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def g(i, j):
        return table[i & 255, j & 255]

    a, b = g(ix, iy), g(ix + 1, iy)
    c, d = g(ix, iy + 1), g(ix + 1, iy + 1)
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def fbm(x, y, freq, seed=0, octaves=3):
    s, amp, tot = 0.0, 1.0, 0.0
    for o in range(octaves):
        s = s + amp * value_noise(x, y, freq * (2 ** o), seed + o)
        tot += amp
        amp *= 0.5
    return s / tot


def mix(dst, col, a):
    """Paints colour `col` (a colour, or an H x W x 3 picture) over dst with coverage a."""
    a = np.clip(a, 0, 1)[..., None]
    c = np.asarray(col, dtype=np.float64)[..., :3] if np.ndim(col) > 1 else rgb(col)
    dst[..., :3] = dst[..., :3] * (1 - a) + c * a
    return dst


def _line(d, width, soft=0.25):
    return smoothstep(width * (1 + soft), width * (1 - soft), np.abs(d))


def texel_size(maps):
    """Metres of cloth per texel: islands are packed at one density, so the
    median step of the garment coordinates between neighbouring texels."""
    steps = []
    for key, axis in (("pu", 1), ("pv", 0)):
        d = np.abs(np.diff(maps[key], axis=axis))
        d = d[(d > 0) & (d < 0.05)]
        if d.size:
            steps.append(np.median(d))
    return float(max(steps)) if steps else 0.0


def resolvable(period, texel, texels=3.0):
    """A pattern's period, widened to at least `texels` texels: finer ones
    alias in the picture itself (uneven ribs, moire) before any mip-map can
    help."""
    return max(period, texels * texel)


# The unrolled round of a top, a skirt or a collar (vk_garments_tops.layout:
# the angle round her times 0.13 m).
ROUND = 2 * np.pi * 0.13


def around(period):
    """A pattern's period across the garment (along pu), made to go a whole
    number of times round her, so that it meets itself where a piece laid
    out round her body closes, down her spine."""
    return ROUND / max(1, int(round(ROUND / period)))


def fine_contrast(period, texel):
    """How much of a pattern this fine to keep: all of it at 4 texels a
    period or more, none at 2 (it would only alias into noise)."""
    if texel <= 0:
        return 1.0
    return float(np.clip((period / texel - 2.0) / 2.0, 0.0, 1.0))


def paint(maps, layers, size):
    img = np.zeros((size, size, 4))
    img[..., 3] = 1.0
    pu, pv = maps["pu"], maps["pv"]
    texel = texel_size(maps)
    for layer in layers:
        (kind, p), = layer.items()
        if kind == "base":
            img[..., :3] = rgb(p)
        elif kind == "weave":
            n = fbm(pu, pv, 900, 11, 2) - 0.5
            img[..., :3] *= (1 + p * n)[..., None]
        elif kind == "stripes":
            across = p.get("axis", "v") != "v"
            coord = pu if across else pv
            period = around(p["period"]) if across else p["period"]
            ph = (coord / period + p.get("phase", 0.0)) % 1.0
            w = p.get("width", 0.5)
            # Edges a texel soft at least, so narrow stripes do not stair-step.
            e = max(0.02, texel / period)
            a = smoothstep(0.0, e, ph) * smoothstep(w + e, w, ph)
            mix(img, p["color"], a * _mask(maps, p))
        elif kind == "check":
            per = p["period"]
            per_u = around(per)
            fu = (pu / per_u) % 1.0
            fv = (pv / per) % 1.0
            w = p.get("width", 0.5)
            au = smoothstep(0.0, 0.03, fu) * smoothstep(w + 0.03, w, fu)
            av = smoothstep(0.0, 0.03, fv) * smoothstep(w + 0.03, w, fv)
            m = _mask(maps, p)
            mix(img, p["color"], au * p.get("alpha", 0.5) * m)
            mix(img, p["color"], av * p.get("alpha", 0.5) * m)
            if "line" in p:
                lu = _line(((pu / per_u + 0.5 * w + 0.25) % 1.0) - 0.5, p.get("line_width", 0.02))
                lv = _line(((pv / per + 0.5 * w + 0.25) % 1.0) - 0.5, p.get("line_width", 0.02))
                mix(img, p["line"], np.maximum(lu, lv) * m)
        elif kind == "dots":
            per = p["period"]
            gu = pu / per
            gv = pv / per
            row = np.floor(gv)
            gu = gu + 0.5 * (row % 2)
            du = (gu % 1.0) - 0.5
            dv = (gv % 1.0) - 0.5
            r = np.hypot(du, dv)
            mix(img, p["color"], smoothstep(p["radius"] + 0.03, p["radius"] - 0.03, r) * _mask(maps, p))
        elif kind == "denim":
            twill = p.get("twill", 0.0016)
            tw = ((pu + pv) / twill) % 1.0
            n = fbm(pu, pv, 60, 5, 3)
            fade = fbm(pu, pv * 0.5, 8, 9, 2)
            # The twill runs diagonally: its period across the texels is 1/sqrt(2) of it.
            k = 0.22 * fine_contrast(twill / np.sqrt(2.0), texel)
            col = rgb(p["color"]) * (1.0 - k / 2 + k * smoothstep(0.3, 0.7, tw)[..., None])
            col = col * (0.85 + 0.3 * n[..., None]) + (fade[..., None] - 0.5) * 0.18
            img[..., :3] = col
        elif kind == "knit":
            rib = np.abs(((pu / around(resolvable(p.get("rib", 0.004), texel))) % 1.0) - 0.5) * 2
            img[..., :3] *= (1 - p.get("depth", 0.12) * (1 - rib))[..., None]
        elif kind == "band":
            d = maps[p["attr"]]
            a = smoothstep(p["from"] - 0.0006, p["from"] + 0.0006, d) * smoothstep(p["to"] + 0.0006, p["to"] - 0.0006, d)
            mix(img, p["color"], a * _mask(maps, p))
        elif kind == "stitch":
            d = maps[p["attr"]]
            along = maps[p.get("along", "pu")]
            dash = ((along / p.get("dash", 0.005)) % 1.0) < 0.6
            a = _line(d - p["dist"], p.get("width", 0.0005)) * dash
            mix(img, p["color"], a * p.get("alpha", 0.8) * _mask(maps, p))
        elif kind == "shade":
            # Soft darkening in the fold valleys and near the given seams.
            f = maps.get("fold")
            if f is not None:
                img[..., :3] *= (1 - p.get("fold", 0.0) * np.clip(-f, 0, 1))[..., None]
        elif kind == "base_islands":
            continue
        elif kind == "fill":
            mix(img, p["color"], _mask(maps, p))
        elif kind == "laces":
            _laces(img, maps, p)
        elif kind == "print":
            _print(img, maps, p)
        elif kind == "custom":
            p(img, maps)
    img[..., :3] = np.clip(img[..., :3], 0, 1)
    return img


def _mask(maps, p):
    """Restricts a layer to some islands ("islands": [...]) or a distance band."""
    m = np.ones_like(maps["pu"])
    if "islands" in p:
        isl = np.rint(maps["island"]).astype(int)
        m = m * np.isin(isl, p["islands"])
    if "within" in p:
        attr, lo, hi = p["within"]
        d = maps[attr]
        m = m * smoothstep(lo - 0.001, lo, d) * smoothstep(hi + 0.001, hi, d)
    return m


def darker(c, k=0.6):
    return [float(v) * k for v in rgb(c)] + [1.0]


def _laces(img, maps, p):
    """Criss-cross laces and eyelets over the instep of shoe uppers: p["tops"]
    maps each upper island to the pu of the foot's top line; "u" runs along
    the foot (0 heel .. 1 toe, about 0.18 m)."""
    isl = np.rint(maps["island"]).astype(int)
    u, pu = maps["u"], maps["pu"]
    u0, u1 = p.get("from", 0.34), p.get("to", 0.6)
    w = p.get("half_width", 0.011)
    rows = p.get("rows", 5)
    for island, top in p["tops"].items():
        x = (pu - top) / w
        t = (u - u0) / (u1 - u0)
        inside = (isl == island) & (t > 0) & (t < 1) & (np.abs(x) < 1.0)
        mix(img, p.get("gap", "#BDB8B0"), inside * p.get("gap_alpha", 0.5))
        f = (t * rows) % 1.0
        lace = np.zeros_like(u)
        for sgn in (1, -1):
            lace = np.maximum(lace, smoothstep(0.32, 0.18, np.abs(x - sgn * (2 * f - 1))))
        mix(img, p["color"], lace * inside)
        along = np.minimum(f, 1 - f) * (u1 - u0) / rows * 0.18
        for sgn in (1, -1):
            r = np.hypot((x - sgn) * w, along)
            mix(img, p.get("eyelet", "#8E8A84"), smoothstep(0.0022, 0.0016, r) * (isl == island) * (t > -0.05) * (t < 1.05))


def _print(img, maps, p):
    """A motif on some islands at metric (pu, pv): a heart, a star or a
    circle, with an optional smaller inner motif in another colour."""
    isl = np.rint(maps["island"]).astype(int)
    m = np.isin(isl, p.get("islands", [0]))

    def shape(scale):
        x = (maps["pu"] - p["at"][0]) / (p["size"] * scale)
        y = (maps["pv"] - p["at"][1]) / (p["size"] * scale)
        kind = p.get("shape", "heart")
        if kind == "heart":
            hx, hy = x * 1.1, y * 1.1 + 0.25
            return smoothstep(0.02, -0.02, (hx * hx + hy * hy - 1) ** 3 - hx * hx * hy ** 3)
        if kind == "star":
            lim = 0.55 + 0.45 * np.cos(5 * (np.arctan2(y, x) - np.pi / 2))
            return smoothstep(lim + 0.03, lim - 0.03, np.hypot(x, y) * 1.6)
        return smoothstep(1.0, 0.96, np.hypot(x, y))

    mix(img, p["color"], m * shape(1.0))
    if "inner" in p:
        mix(img, p["inner"], m * shape(p.get("inner_scale", 0.72)))
