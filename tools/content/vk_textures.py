"""Procedural pictures (numpy, RGBA float, row 0 at the top): the face layers in
the face's UV layout, the pupil sheet and lens sheets, lashes, brows, the body
and underwear pictures in the body's UV layout."""
import math

import numpy as np

import vk_face as F
from vk_common import hex_rgba, smoothstep


def blank(h, w, rgba=(1, 1, 1, 1)):
    a = np.zeros((h, w, 4), dtype=np.float64)
    a[:] = rgba
    return a


def uv_grid(h, w):
    v, u = np.meshgrid((np.arange(h)[::-1] + 0.5) / h, (np.arange(w) + 0.5) / w, indexing="ij")
    return u, v


def face_xz(size):
    u, v = uv_grid(size, size)
    return (u - 0.5) * 2 * F.UV_HALF, F.UV_Z0 + (v - 0.5) * 2 * F.UV_HALF


def over(dst, rgb, alpha):
    """Paints rgb with coverage alpha over dst (straight alpha)."""
    a = np.clip(alpha, 0, 1)[..., None]
    out_a = a + dst[..., 3:4] * (1 - a)
    col = (np.asarray(rgb)[None, None, :3] * a + dst[..., :3] * dst[..., 3:4] * (1 - a)) / np.maximum(out_a, 1e-6)
    dst[..., :3] = col
    dst[..., 3:4] = out_a
    return dst


def ellipse(x, z, cx, cz, rx, rz, soft=0.15):
    d = np.sqrt(((x - cx) / rx) ** 2 + ((z - cz) / rz) ** 2)
    return smoothstep(1.0, 1.0 - soft, d)


def polyline_dist(x, z, pts):
    best = np.full(x.shape, 1e9)
    for (ax, az), (bx, bz) in zip(pts[:-1], pts[1:]):
        dx, dz = bx - ax, bz - az
        t = np.clip(((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz + 1e-12), 0, 1)
        best = np.minimum(best, np.hypot(x - (ax + t * dx), z - (az + t * dz)))
    return best


def both_eyes(fn, x, z):
    """Calls fn(ex, ez) in eye-local coordinates for both eyes and takes the max."""
    out = None
    for side in (1, -1):
        ex = (x - side * F.EYE_X) * side
        ez = z - F.EYE_Z
        r = fn(ex, ez)
        out = r if out is None else np.maximum(out, r)
    return out


def eye_upper_pts(n=40):
    ex, up, lo = F.eye_curves(None, n)
    return list(zip(ex, up)), list(zip(ex, lo))


# ---------------------------------------------------------------- face base
def face_diffuse(size=1024):
    x, z = face_xz(size)
    img = blank(size, size)
    # A soft nose shadow and the tip highlight; a rosy tint on the cheeks.
    nose = np.exp(-(((x + 0.0035) / 0.0035) ** 2 + ((z - 1.349) / 0.0035) ** 2))
    over(img, (0.86, 0.72, 0.72), nose * 0.55)
    tint = both_eyes(lambda ex, ez: np.exp(-(((ex - 0.012) / 0.026) ** 2 + ((ez + 0.04) / 0.014) ** 2)), x, z)
    over(img, (1.0, 0.86, 0.86), tint * 0.35)
    return img


def mouth_diffuse(size=1024):
    x, z = face_xz(size)
    img = face_diffuse(size)
    ex, up, lo = F.mouth_curves(None, 40)
    pts = list(zip(ex, up + F.MOUTH_Z))
    d = polyline_dist(x, z, pts)
    end = np.clip(np.abs(x) / 0.0125, 0, 1)
    width = 0.00075 * (1 - 0.55 * end ** 2)
    over(img, (0.42, 0.2, 0.22), smoothstep(width + 0.00025, width - 0.00015, d))
    # The inside: dark red, a tongue at the bottom and the upper teeth at the top.
    u, v = uv_grid(size, size)
    u0, v0, u1, v1 = F.UV_MOUTH_IN
    inside = (u > u0 - 0.01) & (u < u1 + 0.01) & (v > v0 - 0.01) & (v < v1 + 0.01)
    lv = np.clip((v - v0) / (v1 - v0), 0, 1)
    lu = np.clip((u - u0) / (u1 - u0), 0, 1)
    col = np.stack([0.45 + 0.1 * lv, 0.14 + 0.04 * lv, 0.17 + 0.03 * lv], axis=-1)
    tongue = ellipse(lu, lv, 0.5, 0.05, 0.32, 0.3)
    col = col * (1 - tongue[..., None]) + np.array((0.88, 0.45, 0.48)) * tongue[..., None]
    teeth = smoothstep(0.80, 0.83, lv)
    col = col * (1 - teeth[..., None]) + np.array((0.98, 0.97, 0.96)) * teeth[..., None]
    img[inside, :3] = col[inside]
    return img


def eye_shape_diffuse(size=1024):
    x, z = face_xz(size)
    img = face_diffuse(size)
    upper, lower = eye_upper_pts()
    crease = [(px, pz + 0.0045 + 0.001 * px / 0.026) for px, pz in upper[8:-4]]

    def fn(ex, ez):
        d = polyline_dist(ex, ez, crease)
        return smoothstep(0.00055, 0.0001, d) * smoothstep(-0.02, 0.0, ex) * 0.6

    over(img, (0.72, 0.5, 0.5), both_eyes(fn, x, z))
    return img


# ---------------------------------------------------------------- makeup layers
def _mask(size, alpha, rgb=(1, 1, 1)):
    img = blank(size, size, (rgb[0], rgb[1], rgb[2], 0.0))
    img[..., 3] = np.clip(alpha, 0, 1)
    return img


def eyeshadow(kind, size=1024):
    x, z = face_xz(size)
    upper, _ = eye_upper_pts()

    def fn(ex, ez):
        d = polyline_dist(ex, ez, upper)
        above = ez > np.interp(ex, [p[0] for p in upper], [p[1] for p in upper]) - 0.001
        if kind == "Soft01":
            return np.exp(-(d / 0.006) ** 2) * above * 0.65
        if kind == "Gradient01":
            return np.exp(-(d / 0.009) ** 2) * above * smoothstep(-0.03, 0.03, ex) * 0.9
        if kind == "Smoky01":
            return np.exp(-(d / 0.008) ** 1.5) * 0.8
        if kind == "Wing01":
            wing = np.exp(-(((ex - 0.03) / 0.01) ** 2 + ((ez - 0.008 - (ex - 0.02) * 0.5) / 0.004) ** 2))
            return np.maximum(np.exp(-(d / 0.004) ** 2) * above * 0.8, wing * 0.9)
        return np.exp(-(d / 0.005) ** 2) * 0.6

    return _mask(size, both_eyes(fn, x, z))


def cheek(kind, size=1024):
    x, z = face_xz(size)

    def fn(ex, ez):
        if kind == "Soft01":
            return np.exp(-(((ex - 0.016) / 0.019) ** 2 + ((ez + 0.036) / 0.011) ** 2)) * 0.75
        if kind == "Round01":
            return ellipse(ex, ez, 0.016, -0.036, 0.014, 0.012, 0.6) * 0.8
        if kind == "Freckle01":
            a = np.zeros_like(ex)
            rng = np.random.default_rng(7)
            for _ in range(9):
                cx, cz = rng.uniform(-0.01, 0.03), rng.uniform(-0.045, -0.028)
                a = np.maximum(a, ellipse(ex, ez, cx, cz, 0.0011, 0.0011, 0.5))
            return a
        if kind == "Line01":
            a = np.zeros_like(ex)
            for k in range(3):
                cx = 0.008 + 0.008 * k
                d = np.abs((ex - cx) + (ez + 0.036) * 0.6)
                a = np.maximum(a, smoothstep(0.0007, 0.0002, d) * (np.abs(ez + 0.036) < 0.005))
            return np.maximum(a, np.exp(-(((ex - 0.016) / 0.02) ** 2 + ((ez + 0.036) / 0.011) ** 2)) * 0.5)
        return np.exp(-(((ex - 0.016) / 0.02) ** 2 + ((ez + 0.034) / 0.013) ** 2)) * 0.7

    return _mask(size, both_eyes(fn, x, z))


def lips(kind, size=1024):
    x, z = face_xz(size)
    zz = z - F.MOUTH_Z
    shape = ellipse(x, zz, 0.0, -0.0012, 0.0135, 0.0052, 0.45)
    if kind == "Gloss01":
        shape = np.maximum(shape * 0.9, 0)
        hl = ellipse(x, zz, 0.003, -0.0038, 0.004, 0.0011, 0.6)
        img = _mask(size, shape)
        return over(img, (1, 1, 1), hl * 0.7)
    if kind == "Gradient01":
        shape = shape * np.exp(-(x / 0.0085) ** 2)
    if kind == "Heart01":
        shape = ellipse(x, zz, 0, -0.0012, 0.009, 0.005, 0.4)
    return _mask(size, shape * 0.85)


def tatoo(kind, size=1024):
    x, z = face_xz(size)
    img = blank(size, size, (0, 0, 0, 0))
    if kind == "None01":
        return img
    cx, cz = 0.052, 1.358
    if kind == "Mole01":
        return over(img, (0.35, 0.22, 0.2), ellipse(x, z, 0.03, 1.37, 0.0016, 0.0016, 0.4))
    if kind == "Star01":
        a = np.arctan2(z - cz, x - cx)
        r = np.hypot(x - cx, z - cz)
        star = 0.0045 * (0.55 + 0.45 * np.cos(5 * (a - math.pi / 2)))
        return over(img, (1.0, 0.78, 0.25), smoothstep(star + 0.0003, star - 0.0003, r))
    if kind == "Heart01":
        px, pz = (x - cx) / 0.004, (z - cz) / 0.004
        f = (px * px + pz * pz - 1) ** 3 - px * px * pz ** 3
        return over(img, (0.95, 0.35, 0.5), smoothstep(0.05, -0.05, f))
    if kind == "Tear01":
        return over(img, (0.45, 0.7, 0.95), ellipse(x, z, 0.046, 1.365, 0.0018, 0.003, 0.4))
    return over(img, (0.8, 0.4, 0.8), ellipse(x, z, cx, cz, 0.003, 0.003, 0.3))


# ---------------------------------------------------------------- lashes, brows
def mascara(kind, w=512, h=256):
    u, v = uv_grid(h, w)
    img = blank(h, w, (0.12, 0.08, 0.09, 0.0))
    top = v >= 0.5
    t = (v - 0.5) * 2
    line = smoothstep(0.62, 0.48, t) * top
    n = {"Long01": 26, "Curl01": 30, "Volume01": 40, "Natural01": 22, "Doll01": 34}.get(kind, 24)
    length = {"Long01": 1.0, "Volume01": 0.9, "Natural01": 0.7, "Doll01": 0.95}.get(kind, 0.8)
    strands = np.zeros_like(u)
    for k in range(n):
        s = (k + 0.5) / n
        base_u = s
        lean = 0.05 + 0.06 * s
        tt = np.clip((t - 0.35) / (length * (0.5 + 0.5 * s)), 0, 1)
        cu = base_u + lean * tt ** 1.6
        wdt = 0.006 * (1 - tt) + 0.0015
        strands = np.maximum(strands, smoothstep(wdt, wdt * 0.3, np.abs(u - cu)) * (t > 0.35) * (tt < 1))
    alpha = np.maximum(line, strands * top * smoothstep(0.05, 0.3, u))
    lower = (v < 0.5) & (v > 0.0)
    tl = (0.45 - v) / 0.4
    low_line = smoothstep(0.35, 0.1, tl) * lower
    low_str = np.zeros_like(u)
    if kind in ("Lower01", "Doll01", "Volume01"):
        for k in range(10):
            cu = 0.2 + 0.08 * k
            low_str = np.maximum(low_str, smoothstep(0.005, 0.001, np.abs(u - cu - 0.03 * tl)) * (tl < 1) * lower)
    alpha = np.maximum(alpha, np.maximum(low_line * 0.75, low_str))
    img[..., 3] = alpha
    return img


def eyebrow(kind, w=512, h=128):
    u, v = uv_grid(h, w)
    thick = {"Thick01": 0.85, "Thin01": 0.35, "Natural01": 0.6, "Straight01": 0.6, "Arch01": 0.55}.get(kind, 0.55)
    centre = 0.5 + (0.12 * np.sin(np.pi * u) if kind == "Arch01" else 0.0)
    half = thick * 0.5 * (1 - 0.75 * u ** 1.4) + 0.04
    d = np.abs(v - centre) / half
    alpha = smoothstep(1.0, 0.7, d) * smoothstep(0.0, 0.08, u) * smoothstep(1.0, 0.9, u)
    hairs = 0.85 + 0.15 * np.sin(u * 180 + v * 20)
    img = blank(h, w, (1, 1, 1, 0))
    img[..., 3] = alpha * hairs
    return img


# ---------------------------------------------------------------- eyes
IRIS = [
    "#6B3E26", "#3C6FB6", "#3F8F5A", "#8A4FB8", "#C0483E", "#2E2A33", "#B8862D", "#D66E9E",
    "#4FA3B8", "#7D8A99", "#9B5B2E", "#5A4FD0", "#2F7F7A", "#C77A2E", "#A03C6A", "#6E9E3C",
]


def eyeball_cell(n, iris_hex, shape):
    """One eyeball: white, a big vertical iris with a darker rim and a lighter
    bottom, a pupil of the given shape, highlights. n: pixels per side."""
    u, v = uv_grid(n, n)
    x, y = (u - 0.5) * 2, (v - 0.5) * 2
    img = blank(n, n, (0.98, 0.98, 1.0, 1))
    # Lid shadow on the white.
    over(img, (0.78, 0.8, 0.9), smoothstep(0.2, 0.7, y))
    col = np.array(hex_rgba(iris_hex)[:3])
    r = np.hypot(x / 0.62, y / 0.7)
    iris = smoothstep(1.0, 0.96, r)
    grad = np.clip(0.5 - y * 0.6, 0, 1)[..., None]
    iris_col = col * (0.55 + 0.75 * grad)
    iris_col = np.clip(iris_col, 0, 1)
    ring = smoothstep(0.78, 0.97, r)[..., None]
    iris_col = iris_col * (1 - ring * 0.6)
    a = iris[..., None]
    img[..., :3] = img[..., :3] * (1 - a) + iris_col * a
    # Upper lid shadow across the iris.
    over(img, col * 0.35, iris * smoothstep(0.25, 0.75, y) * 0.7)
    px, py = x / 0.62, (y + 0.02) / 0.7
    if shape == "round":
        pm = smoothstep(0.42, 0.38, np.hypot(px, py))
    elif shape == "slit":
        pm = smoothstep(0.14, 0.1, np.abs(px) + 0.12 * py * py) * (np.abs(py) < 0.75)
    elif shape == "heart":
        hx, hy = px / 0.42, (py + 0.05) / 0.42
        pm = smoothstep(0.04, -0.04, (hx * hx + hy * hy - 1) ** 3 - hx * hx * hy ** 3)
    elif shape == "star":
        ang = np.arctan2(py, px)
        rr = np.hypot(px, py)
        lim = 0.42 * (0.55 + 0.45 * np.cos(5 * (ang - math.pi / 2)))
        pm = smoothstep(lim + 0.02, lim - 0.02, rr)
    else:  # small
        pm = smoothstep(0.26, 0.22, np.hypot(px, py))
    over(img, col * 0.12, pm * iris)
    # Highlights: a big one up-left, a small one down-right, a soft sparkle.
    over(img, (1, 1, 1), ellipse(x, y, -0.22, 0.28, 0.17, 0.2, 0.3))
    over(img, (1, 1, 1), ellipse(x, y, 0.22, -0.34, 0.07, 0.07, 0.4) * 0.9)
    over(img, (1, 1, 1), ellipse(x, y, 0.0, -0.45, 0.3, 0.1, 1.0) * 0.25 * iris)
    return img


SHAPES = ["round", "round", "small", "round", "slit", "round", "heart", "round",
          "round", "star", "round", "small", "round", "round", "heart", "star"]


def pupil_sheet(colours=None, size=1024):
    """4 x 4 cells, cell k at column k % 4, row k // 4 from the top (the
    eyeball rows' offsets: (0, 0.75) is the top-left cell)."""
    n = size // 4
    sheet = blank(size, size)
    for k in range(16):
        hexc = (colours or IRIS)[k]
        cell = eyeball_cell(n, hexc, SHAPES[k])
        r, c = divmod(k, 4)
        sheet[r * n : (r + 1) * n, c * n : (c + 1) * n] = cell
    return sheet


def lens_sheet(base_hex):
    """A lens: the same 16 pupil shapes in shades around one colour."""
    b = np.array(hex_rgba(base_hex)[:3])
    cols = []
    for k in range(16):
        f = 0.75 + 0.5 * ((k * 5) % 16) / 15
        c = np.clip(b * f + (k % 3) * 0.03, 0, 1)
        cols.append("#%02X%02X%02X" % tuple(int(q * 255) for q in c))
    return pupil_sheet(cols)


# ---------------------------------------------------------------- body
def body_grid(size, upper):
    """Positions (x, z, back?) for each pixel of the body's UV layout."""
    u, v = uv_grid(size, size)
    back = u >= 0.5
    uu = np.where(back, 0.75 - u, u - 0.25)
    if upper:
        x, z = uu / 0.4, 0.85 + v * 0.5
    else:
        x, z = uu / 1.2, v * 0.96
    return x, z, back


def underwear_top(kind, size=1024):
    x, z, back = body_grid(size, True)
    img = blank(size, size)
    if kind == "Naked":
        return img
    palette = {
        "Basic01": ("#F7F2F4", "#E9C9D3"), "Basic02": ("#DDE7F5", "#9DB3DA"), "Lace01": ("#FFFFFF", "#E7D3DD"),
        "Sport01": ("#5A6270", "#F08CAE"), "Stripe01": ("#FFFFFF", "#8FB5E8"), "Dot01": ("#FBE0E8", "#E07AA0"),
        "Frill01": ("#FFF5F8", "#F3B8CB"), "Pastel01": ("#E6D9F5", "#B9A0DE"), "Ribbon01": ("#FDF0F3", "#D85A7F"),
        "Camisole01": ("#FAF7EE", "#D8C9A8"),
    }.get(kind, ("#F7F2F4", "#E9C9D3"))
    c1, c2 = np.array(hex_rgba(palette[0])[:3]), np.array(hex_rgba(palette[1])[:3])
    ax = np.abs(x)
    if kind == "Camisole01":
        cover = (z > 1.0) & (z < 1.16 - 0.25 * np.maximum(ax - 0.03, 0)) & (ax < 0.14)
        strap = (np.abs(ax - 0.065) < 0.006) & (z > 1.1) & (z < 1.22)
        m = (cover | strap).astype(float)
    else:
        band = (z > 1.035) & (z < 1.06 if kind != "Sport01" else z < 1.075)
        cup = np.zeros_like(x, dtype=bool)
        for s in (1, -1):
            cup |= (np.hypot((x - 0.05 * s) / 0.05, (z - 1.095) / 0.045) < 1.0) & (z < 1.13 + (0.02 if kind == "Sport01" else 0))
        cup &= ~back
        strap = (np.abs(ax - 0.06) < 0.005) & (z > 1.1) & (z < 1.215)
        m = (band | cup | strap).astype(float)
        m = m * (ax < 0.15)
    col = np.broadcast_to(c1, img[..., :3].shape).copy()
    if kind == "Stripe01":
        col = np.where((np.sin(z * 500) > 0)[..., None], c1, c2)
    if kind == "Dot01":
        d = (np.hypot(((x * 300) % 1) - 0.5, ((z * 300) % 1) - 0.5) < 0.25)
        col = np.where(d[..., None], c2, c1)
    edge = ((np.abs(z - 1.036) < 0.002) | (np.abs(z - 1.058) < 0.002))[..., None]
    col = np.where(edge, c2, col)
    img[..., :3] = img[..., :3] * (1 - m[..., None]) + col * m[..., None]
    return img


def lower_body(underwear=True, size=1024):
    x, z, back = body_grid(size, False)
    img = blank(size, size)
    if not underwear:
        return img
    ax = np.abs(x)
    top = 0.875
    leg = 0.8 + 0.06 * smoothstep(0.02, 0.12, ax)
    m = ((z < top) & (z > leg - 0.01) & (ax < 0.16)).astype(float)
    col = np.array(hex_rgba("#F3D5DE")[:3])
    img[..., :3] = img[..., :3] * (1 - m[..., None]) + col * m[..., None]
    trim = ((np.abs(z - top) < 0.003) & (ax < 0.16)).astype(float)
    img[..., :3] = img[..., :3] * (1 - trim[..., None]) + np.array(hex_rgba("#E3A9BC")[:3]) * trim[..., None]
    bow = ellipse(x, z, 0.0, top - 0.008, 0.006, 0.004, 0.3) * (~back)
    over(img, (0.9, 0.45, 0.6), bow)
    return img
