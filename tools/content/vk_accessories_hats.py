"""Hats: shells fitted over the head (and the hair that a hat is worn over),
brims, bands, bows, ears, a hood that hides the hair, and a tiara. Hats live
in hair space (origin at hairTarget) like the hair; a hat with dangling parts
(bunny ears, ribbon tails) gets spring chains like the hair does.

Sections: [pictures] [shapes] [hats] [fit] [table]"""
import math

import numpy as np

import vk_accessories_common as C
import vk_accessories_hair as H
from vk_accessories_hair import direction

# How far a hat worn over hair stands off the head shell.
OVER_HAIR = 0.027


# ---------------------------------------------------------------- [pictures]
def _uv(size):
    u = (np.arange(size) + 0.5) / size
    return np.meshgrid(u, u[::-1])


def knit_picture(size=512):
    """Knit ribs: vertical rows of V stitches."""
    u, v = _uv(size)
    cols = 48
    x = (u * cols) % 1.0
    y = (v * cols * 0.75 + np.abs(x - 0.5) * 0.8) % 1.0
    stitch = 0.78 + 0.22 * np.sin(np.pi * x) ** 0.6 * (0.75 + 0.25 * np.sin(np.pi * y))
    img = np.ones((size, size, 4))
    img[..., :3] = stitch[..., None]
    return img


def straw_picture(size=512):
    """Woven straw: alternating over-under bands."""
    u, v = _uv(size)
    n = 40
    a = (u * n) % 1.0
    b = (v * n) % 1.0
    over = ((np.floor(u * n) + np.floor(v * n)) % 2) == 0
    band = np.where(over, 0.8 + 0.2 * np.sin(np.pi * b), 0.72 + 0.2 * np.sin(np.pi * a))
    img = np.ones((size, size, 4))
    img[..., 0] = band
    img[..., 1] = band * 0.97
    img[..., 2] = band * 0.9
    return img


def panel_picture(size=512, panels=6):
    """Fabric with stitched seams every 1/panels of u and a stitched hem at v=0."""
    u, v = _uv(size)
    x = (u * panels) % 1.0
    seam = np.exp(-((np.minimum(x, 1 - x)) / 0.012) ** 2)
    stitch = (np.sin(v * 260) > 0.2) * np.exp(-((np.minimum(x, 1 - x) - 0.03) / 0.006) ** 2)
    hem = (np.sin(u * 900) > 0.2) * np.exp(-((v - 0.06) / 0.006) ** 2)
    weave = 0.96 + 0.04 * np.sin(u * 700) * np.sin(v * 700)
    shade = weave - 0.25 * seam - 0.12 * stitch - 0.12 * hem
    img = np.ones((size, size, 4))
    img[..., :3] = np.clip(shade, 0, 1)[..., None]
    return img


_PICS = {}


def picture(name):
    if name not in _PICS:
        fn = {"knit": knit_picture, "straw": straw_picture, "panel": panel_picture}[name]
        _PICS[name] = C.image_from_array("Tex_Hat_" + name, fn())
    return _PICS[name]


def fabric(name, hex_color, pic=None, outline=1.0):
    return C.make_material(name, "toon", C.toon_props(hex_color, outline=outline), picture(pic) if pic else None)


def metal(name, light_hex, dark_hex):
    """Metal as the two-tone shader with a specular band (the hair shader)."""
    props = {"_Color": C.srgb(light_hex), "_Color2": C.srgb(dark_hex), "_RimColor": [1, 1, 0.95, 0.6],
             "_SpecularColor": [1, 1, 1, 0.9], "_ASEOutlineColor": [c * 0.5 for c in C.srgb(dark_hex)[:3]] + [1],
             "_OutlineWidth": 0.6, "_ShadeStep": 0.5, "_ShadeSoftness": 0.05}
    return C.make_material(name, "toon_hair", props)


# ---------------------------------------------------------------- [shapes]
def dome_grid(edge, offset, rows=16, cols=64, theta0=0.0):
    """Points over the head from theta0 down to edge(phi): offset(theta, phi)
    metres off the head shell."""
    head = C.head_surface()
    grid = np.zeros((rows, cols, 3))
    uv = np.zeros((rows, cols, 2))
    for c in range(cols):
        phi = -180.0 + 360.0 * c / cols
        te = edge(phi)
        for r in range(rows):
            t = r / (rows - 1)
            th = theta0 + (te - theta0) * t
            d = direction(th, phi)
            grid[r, c] = head.point(d) + d * offset(th, phi)
            uv[r, c] = (c / cols, 1.0 - t)
    return grid, uv


def thick_shell(mb, outer, inner, uv, mat, weights=None):
    """A closed-topped shell: outer surface, inner surface and the strip that
    joins them at the last row."""
    mb.add_grid(outer, uv, mat, wrap_u=True, flip=True, weights=weights)
    mb.add_grid(inner, uv, mat, wrap_u=True, flip=False, weights=weights)
    strip = np.stack([outer[-1], inner[-1]])
    suv = np.stack([uv[-1], uv[-1] - (0, 0.02)])
    mb.add_grid(strip, suv, mat, wrap_u=True, flip=True,
                weights=None if weights is None else [weights[-1], weights[-1]])


def brim(mb, ring, width, droop, thick, mat, lift=0.0):
    """A brim out from a closed ring of points: width(phi) and droop(phi)
    (metres down at the outer edge) per ring point; top, underside and edge."""
    cols = len(ring)
    rows = 6
    top = np.zeros((rows, cols, 3))
    uv = np.zeros((rows, cols, 2))
    for c in range(cols):
        p = ring[c]
        out = np.array((p[0], p[1], 0.0))
        out /= max(np.linalg.norm(out), 1e-9)
        phi = -180.0 + 360.0 * c / cols
        w, dr = width(phi), droop(phi)
        for r in range(rows):
            t = r / (rows - 1)
            top[r, c] = p + out * (w * t) + np.array((0, 0, -dr * t * t + lift))
            uv[r, c] = (c / cols * 4, t)
    bottom = top - np.array((0, 0, thick))
    # Rows run outwards and columns anticlockwise seen from above: flipped
    # quads face up.
    mb.add_grid(top, uv, mat, wrap_u=True, flip=True)
    mb.add_grid(bottom, uv, mat, wrap_u=True, flip=False)
    edge = np.stack([top[-1], bottom[-1]])
    mb.add_grid(edge, np.stack([uv[-1], uv[-1]]), mat, wrap_u=True, flip=True)
    return top


def open_brim(mb, ring, out_dirs, width, droop, thick, mat):
    """A brim along an open ring (a cap's visor): per point its outward direction."""
    cols = len(ring)
    rows = 6
    top = np.zeros((rows, cols, 3))
    uv = np.zeros((rows, cols, 2))
    for c in range(cols):
        for r in range(rows):
            t = r / (rows - 1)
            top[r, c] = ring[c] + out_dirs[c] * (width[c] * t) + np.array((0, 0, -droop[c] * t * t))
            uv[r, c] = (c / (cols - 1), t)
    bottom = top - np.array((0, 0, thick))
    mb.add_grid(top, uv, mat, flip=True)
    mb.add_grid(bottom, uv, mat, flip=False)
    mb.add_grid(np.stack([top[-1], bottom[-1]]), np.stack([uv[-1], uv[-1]]), mat, flip=True)
    for col in (0, cols - 1):
        side = np.stack([top[:, col], bottom[:, col]], axis=1)
        mb.add_grid(side, np.zeros((rows, 2, 2)), mat, flip=(col == 0))


def band(mb, ring_fn, height, cols, mat, weights=None):
    """A band (ribbon, trim) standing on a closed ring: ring_fn(t) for t in 0..1
    answers (point, outward); `height` up the band."""
    pts = np.zeros((3, cols, 3))
    uv = np.zeros((3, cols, 2))
    for c in range(cols):
        p, out = ring_fn(c / cols)
        pts[0, c] = p
        pts[1, c] = p + np.array((0, 0, height * 0.5)) + out * 0.0015
        pts[2, c] = p + np.array((0, 0, height))
        uv[:, c, 0] = c / cols * 8
        uv[:, c, 1] = (0, 0.5, 1)
    mb.add_grid(pts, uv, mat, wrap_u=True, flip=False, weights=weights)


def ribbon_strip(mb, path, normals, width, thick, mat, weights=None):
    """A flat ribbon along `path` (twist from `normals`: the face direction)."""
    path = np.asarray(path)
    n = len(path)
    frames = []
    for i in range(n):
        T = path[min(i + 1, n - 1)] - path[max(i - 1, 0)]
        T /= max(np.linalg.norm(T), 1e-9)
        up = normals[i] - T * np.dot(normals[i], T)
        up /= max(np.linalg.norm(up), 1e-9)
        frames.append((np.cross(up, T), up))
    wv = np.full(n, width) if np.ndim(width) == 0 else np.asarray(width)
    grid = C.tube_grid(path, wv, np.full(n, thick), frames, 8)
    uv = np.zeros((n, 8, 2))
    for r in range(n):
        for k in range(8):
            uv[r, k] = (k / 8, r / (n - 1))
    mb.add_grid(grid, uv, mat, wrap_u=True, weights=None if weights is None else [[w] * 8 for w in weights])


def bow(mb, centre, right, up, size, mat, tails=0.0, tail_weights=None):
    """A ribbon bow: two loops (the ribbon's width upright, each loop running
    out to the side and back behind), a knot, and optionally two tails
    (answers the tails' paths for spring chains)."""
    c = np.asarray(centre)
    right = np.asarray(right) / np.linalg.norm(right)
    up = np.asarray(up) / np.linalg.norm(up)
    fwd = np.cross(up, right)
    for s in (1, -1):
        pts, nrm = [], []
        m = 28
        for i in range(m + 1):
            a = 2 * math.pi * i / m
            x = s * size * (0.5 - 0.5 * math.cos(a)) * 1.1
            f = size * 0.3 * math.sin(a) * (1.0 if math.sin(a) > 0 else 0.7)
            z = size * 0.08 * (0.5 - 0.5 * math.cos(a))
            pts.append(c + right * x + fwd * f + up * z)
        pts = np.array(pts)
        for i in range(m + 1):
            T = pts[min(i + 1, m)] - pts[max(i - 1, 0)]
            nrm.append(np.cross(up, T / max(np.linalg.norm(T), 1e-9)))
        far = 0.5 - 0.5 * np.cos(np.linspace(0, 2 * math.pi, m + 1))
        w = size * (0.16 + 0.3 * far)
        ribbon_strip(mb, pts, nrm, w, size * 0.04, mat)
    C.sphere(mb, c + fwd * size * 0.05, (size * 0.2, size * 0.16, size * 0.24), 14, 8, mat,
             frame=np.stack([right, fwd, up]))
    out = []
    if tails:
        for s in (1, -1):
            pts, nrm = [], []
            for i in range(14):
                t = i / 13
                pts.append(c + right * (s * size * (0.1 + 0.35 * t)) - up * (tails * t) + fwd * (size * 0.06))
                nrm.append(fwd)
            ribbon_strip(mb, pts, nrm, np.linspace(size * 0.18, size * 0.26, 14), size * 0.04, mat,
                         weights=None if tail_weights is None else tail_weights(s, len(pts)))
            out.append(np.array(pts))
    return out


# ---------------------------------------------------------------- [hats]
def _rigid(n):
    return [[("HatRoot", 1.0)]] * n


def hat_beret(mb, mats):
    """A felt beret, puffed and tilted towards her right, with a stalk."""
    felt = mats.add("Mtl_Beret01", fabric("Mtl_Beret01", "#A6283B", outline=1.0))
    tilt = np.array((-0.35, 0.15, 1.0))
    tilt /= np.linalg.norm(tilt)
    head = C.head_surface()
    # The headband: a ring fitted round the head, leaning with the tilt.
    ring = []
    for c in range(48):
        phi = -180 + 360 * c / 48
        th = 52 + 12 * math.cos(math.radians(phi + 100)) * 0.6
        d = direction(th, phi)
        ring.append(head.point(d) + d * (OVER_HAIR - 0.003))
    ring = np.array(ring)
    centre = ring.mean(axis=0) + tilt * 0.026
    e1 = np.cross(tilt, (0, 1.0, 0))
    e1 /= np.linalg.norm(e1)
    e2 = np.cross(tilt, e1)
    # The puff: an oblate bulb whose equator reaches past the band.
    C.sphere(mb, centre, (0.14, 0.132, 0.042), 40, 14, felt, frame=np.stack([e1, e2, tilt]))
    band(mb, lambda t: (ring[int(t * 48) % 48] - np.array((0, 0, 0.004)),
                        ring[int(t * 48) % 48] / np.linalg.norm(ring[int(t * 48) % 48])), 0.014, 48, felt)
    C.sphere(mb, centre + tilt * 0.04, (0.004, 0.004, 0.012), 8, 4, felt, frame=np.stack([e1, e2, tilt]))


def hat_cap(mb, mats):
    """A baseball cap: six panels, a button and a curved visor."""
    cloth = mats.add("Mtl_Cap01", fabric("Mtl_Cap01", "#2F5E9E", "panel"))
    trim = mats.add("Mtl_CapVisor01", fabric("Mtl_CapVisor01", "#F3F1EC"))
    edge = lambda phi: 58 + 8 * (abs(phi) / 180.0) ** 1.5
    outer, uv = dome_grid(edge, lambda th, phi: OVER_HAIR + 0.002)
    inner, _ = dome_grid(edge, lambda th, phi: OVER_HAIR - 0.004)
    thick_shell(mb, outer, inner, uv, cloth)
    C.sphere(mb, outer[0].mean(axis=0) + np.array((0, 0, 0.004)), (0.009, 0.009, 0.005), 12, 5, cloth)
    cols = outer.shape[1]
    front = [c for c in range(cols) if abs(-180 + 360 * c / cols) <= 64]
    ring = outer[-1][front] - np.array((0, 0, 0.002))
    outs = []
    for p in ring:
        o = np.array((p[0] * 0.5, p[1], 0.0))
        outs.append(o / np.linalg.norm(o))
    phis = np.array([-180 + 360 * c / cols for c in front])
    width = 0.075 * np.cos(np.radians(phis) * 1.35) ** 0.6 + 0.004
    open_brim(mb, ring, np.array(outs), width, 0.012 + 0.0 * phis, 0.004, trim)


def hat_bucket(mb, mats):
    """A bucket hat: a soft crown and a sloping brim all round."""
    cloth = mats.add("Mtl_Bucket01", fabric("Mtl_Bucket01", "#D9C7A0", "panel"))
    edge = lambda phi: 74 + 6 * (abs(phi) / 180.0) - 10 * math.cos(math.radians(phi)) ** 8
    outer, uv = dome_grid(edge, lambda th, phi: OVER_HAIR + 0.008 + 0.008 * (1 - th / 90.0))
    inner, _ = dome_grid(edge, lambda th, phi: OVER_HAIR + 0.003)
    # Flatten the top of the crown.
    top = outer[..., 2].max() - 0.01
    outer[..., 2] = np.minimum(outer[..., 2], top)
    inner[..., 2] = np.minimum(inner[..., 2], top - 0.005)
    thick_shell(mb, outer, inner, uv, cloth)
    brim(mb, outer[-1], lambda phi: 0.045, lambda phi: 0.024 - 0.01 * max(0.0, math.cos(math.radians(phi))) ** 2,
         0.004, cloth)


def hat_straw(mb, mats):
    """A wide straw sun hat with a ribbon band and a bow at the side."""
    straw = mats.add("Mtl_Straw01", fabric("Mtl_Straw01", "#F0D9A0", "straw"))
    ribbon = mats.add("Mtl_StrawRibbon01", fabric("Mtl_StrawRibbon01", "#E07A8F"))
    # The crown sits snug over the hair and the brim is a sun hat's in
    # proportion to her big head: wide enough to shade, not to fill a
    # close-up; it turns up a little at the front, over her brows.
    edge = lambda phi: 70 + 4 * (abs(phi) / 180.0) - 8 * math.cos(math.radians(phi)) ** 8
    outer, uv = dome_grid(edge, lambda th, phi: OVER_HAIR + 0.01)
    inner, _ = dome_grid(edge, lambda th, phi: OVER_HAIR + 0.004)
    top = outer[..., 2].max() - 0.01
    outer[..., 2] = np.minimum(outer[..., 2], top)
    inner[..., 2] = np.minimum(inner[..., 2], top - 0.005)
    thick_shell(mb, outer, inner, uv, straw)
    brim(mb, outer[-1], lambda phi: 0.085 - 0.012 * math.cos(math.radians(phi)),
         lambda phi: 0.02 - 0.022 * max(0.0, math.cos(math.radians(phi))) ** 2, 0.004, straw)
    ring = outer[-1]
    n = len(ring)
    band(mb, lambda t: (ring[int(t * n) % n] * 1.0 + ring[int(t * n) % n] / np.linalg.norm(ring[int(t * n) % n]) * 0.002,
                        ring[int(t * n) % n] / np.linalg.norm(ring[int(t * n) % n])), 0.018, n, ribbon)
    side = ring[n * 3 // 4 - 2]
    out = side / np.linalg.norm(side)
    bow(mb, side + out * 0.008 + np.array((0, 0, 0.009)), np.cross((0, 0, 1.0), out), (0, 0, 1.0), 0.03, ribbon)


def hat_beanie(mb, mats):
    """A knit beanie with a folded cuff and a pom-pom."""
    knit = mats.add("Mtl_Beanie01", fabric("Mtl_Beanie01", "#E9B949", "knit"))
    edge = lambda phi: 62 + 36 * (abs(phi) / 180.0) ** 1.2
    outer, uv = dome_grid(edge, lambda th, phi: OVER_HAIR + 0.004 + 0.02 * (1 - th / 90.0) ** 2)
    inner, _ = dome_grid(edge, lambda th, phi: OVER_HAIR - 0.003)
    thick_shell(mb, outer, inner, uv, knit)
    # The folded cuff: a thicker band over the lower rows.
    cuff_o2, cuv2 = _band_between(lambda phi: edge(phi) - 14, edge, OVER_HAIR + 0.012)
    cuff_i2, _ = _band_between(lambda phi: edge(phi) - 14, edge, OVER_HAIR + 0.004)
    thick_shell(mb, cuff_o2, cuff_i2, cuv2, knit)
    mb.add_grid(np.stack([cuff_o2[0], cuff_i2[0]]), np.stack([cuv2[0], cuv2[0]]), knit, wrap_u=True)
    C.sphere(mb, outer[0].mean(axis=0) + np.array((0, 0.01, 0.026)), (0.03, 0.03, 0.028), 18, 10, knit)


def _band_between(top_edge, bottom_edge, off, rows=5, cols=64):
    head = C.head_surface()
    grid = np.zeros((rows, cols, 3))
    uv = np.zeros((rows, cols, 2))
    for c in range(cols):
        phi = -180.0 + 360.0 * c / cols
        for r in range(rows):
            t = r / (rows - 1)
            th = top_edge(phi) + (bottom_edge(phi) - top_edge(phi)) * t
            d = direction(th, phi)
            grid[r, c] = head.point(d) + d * (off + 0.004 * math.sin(math.pi * t))
            uv[r, c] = (c / cols * 3, 1 - t * 0.2)
    return grid, uv


def headband(mb, mat, theta=48.0, span=78.0, off=OVER_HAIR - 0.004, width=0.009, thick=0.003, phi0=0.0):
    """A thin band over the head from ear to ear (answers its path)."""
    head = C.head_surface()
    pts, nrm = [], []
    for i in range(33):
        t = i / 32
        phi = phi0 - 90 + 180 * t
        th = theta + (1 - math.sin(math.pi * t)) * span * 0.62
        d = direction(th, phi)
        pts.append(head.point(d) + d * off)
        nrm.append(d)
    ribbon_strip(mb, pts, nrm, width, thick, mat)
    return np.array(pts)


def hat_ribbon(mb, mats, chains):
    """A big ribbon bow high on the side of the crown, where it shows from the
    front over her hair; its tails on spring chains."""
    red = mats.add("Mtl_Ribbon01", fabric("Mtl_Ribbon01", "#D8344F"))
    head = C.head_surface()
    d = direction(40, 128)
    c = head.point(d) + d * (OVER_HAIR + 0.006)
    right = np.cross((0, 0, 1.0), d)
    right /= np.linalg.norm(right)
    up = np.cross(d, right)
    tails = bow(mb, c, right, up, 0.05, red, tails=0.1,
                tail_weights=lambda s, n: _chain_weights("Ribbon%s" % ("L" if s > 0 else "R"), n, 3))
    for s, path in zip((1, -1), tails):
        chains.append(("Ribbon%s" % ("L" if s > 0 else "R"), path))


def hat_cat_ears(mb, mats):
    """A headband with two cat ears, pink inside."""
    fur = mats.add("Mtl_CatEars01", fabric("Mtl_CatEars01", "#3B3236"))
    pink = mats.add("Mtl_CatEarsInner01", fabric("Mtl_CatEarsInner01", "#F2A7B8", outline=0.0))
    headband(mb, fur, theta=40, span=80)
    head = C.head_surface()
    for s in (1, -1):
        d = direction(34, s * 42)
        base = head.point(d) + d * (OVER_HAIR - 0.002)
        up = d * 0.6 + np.array((0, 0, 0.8))
        up /= np.linalg.norm(up)
        side = np.cross(up, (0, -1.0, 0.2))
        side /= np.linalg.norm(side)
        fwd = np.cross(side, up)
        _ear_pyramid(mb, base, up, side, fwd, 0.07, 0.055, 0.02, fur, pink)


def _ear_pyramid(mb, base, up, side, fwd, height, width, depth, outer_mat, inner_mat):
    """A rounded triangular ear: a cone flattened front to back, an inner patch."""
    rows, cols = 8, 16
    grid = np.zeros((rows, cols, 3))
    uv = np.zeros((rows, cols, 2))
    for r in range(rows):
        t = r / (rows - 1)
        sc = (1 - t) ** 0.9
        for c in range(cols):
            a = 2 * math.pi * c / cols
            grid[r, c] = base + up * (height * t) + side * (math.cos(a) * width * 0.5 * sc) + \
                fwd * (math.sin(a) * depth * 0.5 * sc * (1.0 if math.sin(a) > 0 else 0.6))
            uv[r, c] = (c / cols, t)
    mb.add_grid(grid, uv, outer_mat, wrap_u=True, flip=True)
    inner = []
    for r in range(rows - 1):
        t = r / (rows - 1)
        sc = (1 - t) ** 0.9 * 0.62
        row = [base + up * (height * (0.1 + 0.8 * t)) + side * (x * width * 0.5 * sc) + fwd * (-depth * 0.32)
               for x in np.linspace(-1, 1, 5)]
        inner.append(row)
    inner = np.array(inner)
    mb.add_grid(inner, np.zeros(inner.shape[:2] + (2,)), inner_mat, flip=False)


def hat_bunny_hood(mb, mats, chains):
    """A soft hood that hides the hair, framing the face (its opening runs
    down beside the cheeks and round behind the jaw, clear of her face),
    with long plush bunny ears on spring chains."""
    fleece = mats.add("Mtl_BunnyHood01", fabric("Mtl_BunnyHood01", "#F4EEF2"))
    pink = mats.add("Mtl_BunnyHoodInner01", fabric("Mtl_BunnyHoodInner01", "#F5B3C6", outline=0.0))

    def edge(phi):
        a = abs(phi)
        return float(np.interp(a, [0, 30, 50, 62, 75, 90, 110, 180], [40, 46, 70, 96, 112, 126, 142, 160]))

    outer, uv = dome_grid(edge, lambda th, phi: 0.026 + 0.01 * math.sin(math.radians(min(th, 180))), rows=22)
    inner, _ = dome_grid(edge, lambda th, phi: 0.018 + 0.004 * math.sin(math.radians(min(th, 180))), rows=22)
    thick_shell(mb, outer, inner, uv, fleece, weights=[_rigid(outer.shape[1])] * outer.shape[0])
    # A rolled trim along the opening.
    rim = outer[-1]
    n = len(rim)
    nrm = [(outer[-1][k] - outer[-2][k]) for k in range(n)]
    C_ring = np.vstack([rim, rim[:1]])
    ribbon_strip(mb, C_ring + 0.0 * C_ring, [np.cross(nrm[k % n], (0, 0, 1.0)) + 1e-3 for k in range(n + 1)],
                 0.007, 0.007, pink, weights=_rigid(n + 1))
    head = C.head_surface()
    for s, key in ((1, "EarL"), (-1, "EarR")):
        d = direction(18, s * 55)
        # Rooted inside the hood's fleece, so the ear grows out of it.
        base = head.point(d) + d * 0.02
        pts = []
        for i in range(16):
            t = i / 15
            bend = max(0.0, t - 0.45) ** 1.6 * 1.3
            pts.append(base + np.array((s * (0.015 * t + 0.06 * bend), 0.05 * bend, 0.178 * t - 0.1 * bend)))
        pts = np.array(pts)
        _plush_ear(mb, pts, fleece, pink, _chain_weights(key, 16, 3))
        chains.append((key, pts))


def _plush_ear(mb, pts, fleece, pink, wts, ring=12):
    """A long soft ear along `pts`: an oval section half as thick (front to
    back) as it is wide, widest past its middle and rounded shut at the tip,
    and a pink inside lying on its front."""
    m = len(pts)
    f = np.linspace(0, 1, m)
    shape = 0.6 + 0.55 * np.sin(np.pi * np.clip(f * 0.95 + 0.05, 0, 1)) ** 0.7
    tip = np.sqrt(np.clip(1 - (np.maximum(f - 0.78, 0) / 0.22) ** 2, 0.0, 1.0))
    w = 0.025 * shape * np.maximum(tip, 0.12)
    h = w * 0.5
    front = np.array((0, -1.0, 0))
    frames = []
    for k in range(m):
        T = _unit(pts[min(k + 1, m - 1)] - pts[max(k - 1, 0)])
        up = _unit(front - T * np.dot(front, T))
        frames.append((_unit(np.cross(up, T)), up))
    grid = C.tube_grid(pts, w, h, frames, ring)
    uvg = np.zeros((m, ring, 2))
    uvg[..., 1] = f[:, None]
    uvg[..., 0] = np.arange(ring)[None, :] / ring
    mb.add_grid(grid, uvg, fleece, wrap_u=True, weights=[[wts[r]] * ring for r in range(m)])
    # The rounded tip: a fan from the last ring to a point just beyond it.
    T = _unit(pts[-1] - pts[-2])
    apex = mb.add_vertices([pts[-1] + T * w[-1] * 0.6], [wts[-1]])
    last = len(mb.verts) - 1 - ring
    for c in range(ring):
        c2 = (c + 1) % ring
        mb.add_face([last + c2, last + c, apex], [(0.5, 1.0)] * 3, fleece)
    # The inside: a pink band across the middle of the front, a hair proud
    # of the fleece, from near the root to short of the tip.
    rows = list(range(2, m - 2))
    across = np.linspace(-0.62, 0.62, 5)
    inner = np.zeros((len(rows), len(across), 3))
    for i, k in enumerate(rows):
        side, up = frames[k]
        narrow = 1.0 - 0.35 * f[k]
        for j, c in enumerate(across):
            c = c * narrow
            inner[i, j] = pts[k] + side * (c * w[k]) + up * (h[k] * math.sqrt(1 - c * c) + 0.0008)
    mb.add_grid(inner, np.zeros(inner.shape[:2] + (2,)), pink, flip=True,
                weights=[[wts[k]] * len(across) for k in rows])


def _unit(v):
    return v / max(np.linalg.norm(v), 1e-9)


def _chain_weights(key, n, bones):
    """Per sample along a dangling part: rigid at its base, then the chain's bones."""
    out = []
    for i in range(n):
        f = i / (n - 1)
        x = f * bones
        ws = []
        for k in range(bones):
            w = max(0.0, 1.0 - abs(x - (k + 0.5)))
            if (k == 0 and x < 0.5) or (k == bones - 1 and x > bones - 0.5):
                w = 1.0
            if w > 0.01:
                ws.append(("Hat_%s_%d" % (key, k), w))
        tot = sum(w for _, w in ws)
        out.append([(b, w / tot) for b, w in ws])
    return out


def hat_tiara(mb, mats):
    """A jewelled tiara over the hair: an arched band, points and stones."""
    gold = mats.add("Mtl_Tiara01", metal("Mtl_Tiara01", "#F4D27A", "#B0822E"))
    gem = mats.add("Mtl_TiaraGem01", C.make_material("Mtl_TiaraGem01", "toon_hair", {
        "_Color": C.srgb("#7FD3F0"), "_Color2": C.srgb("#2F7FB8"), "_RimColor": [1, 1, 1, 0.8],
        "_SpecularColor": [1, 1, 1, 1.0], "_ASEOutlineColor": [0.1, 0.25, 0.4, 1], "_OutlineWidth": 0.5}))
    pink = mats.add("Mtl_TiaraGem02", C.make_material("Mtl_TiaraGem02", "toon_hair", {
        "_Color": C.srgb("#F7A3C4"), "_Color2": C.srgb("#C2507A"), "_RimColor": [1, 1, 1, 0.8],
        "_SpecularColor": [1, 1, 1, 1.0], "_ASEOutlineColor": [0.4, 0.15, 0.25, 1], "_OutlineWidth": 0.5}))
    head = C.head_surface()
    pts = []
    for i in range(41):
        t = i / 40
        phi = -80 + 160 * t
        d = direction(38 + 30 * abs(2 * t - 1) ** 2, phi)
        pts.append(head.point(d) + d * (OVER_HAIR - 0.002))
    pts = np.array(pts)
    ribbon_strip(mb, pts, [_unit(p) for p in pts], 0.004, 0.0022, gold)
    for k, (pos, h) in enumerate(((0.5, 0.045), (0.38, 0.03), (0.62, 0.03), (0.27, 0.02), (0.73, 0.02))):
        i = int(pos * 40)
        base = pts[i]
        up = _unit(base * 0.5 + np.array((0, 0, 0.06)))
        side = _unit(pts[i + 1] - pts[i - 1])
        fwd = np.cross(side, up)
        for s in (1, -1):
            arc = [base + side * (s * h * 0.5 * (1 - t) ** 1.2) + up * (h * t) + fwd * 0.001 for t in np.linspace(0, 1, 10)]
            ribbon_strip(mb, arc, [fwd] * 10, 0.0024, 0.0018, gold)
        C.sphere(mb, base + up * (h * 0.45) + fwd * 0.003, (h * 0.16, h * 0.16, h * 0.2), 12, 8,
                 gem if k % 2 == 0 else pink, frame=np.stack([side, fwd, up]))
        C.sphere(mb, base + up * (h + 0.004), (0.0035, 0.0035, 0.0035), 8, 6, gold)


# ---------------------------------------------------------------- [fit]
# How far above the top of her brows (raised as high as an expression takes
# them) a hat's lowest point in front of her face stays.
BROW_CLEARANCE = 0.004


def brow_line():
    """Her brows in hair space: (top, half width, front), the top as high as
    any expression raises them, from the face's own brow curves."""
    import vk_face

    top, half_w = -1e9, 0.0
    for shape in [None] + list(vk_face.BROW_SHAPES):
        c, half = vk_face.brow_curve(shape, 1, 14)
        top = max(top, float(np.max(c[:, 1] + half)))
        half_w = max(half_w, float(np.max(np.abs(c[:, 0]))))
    # The face is designed at life size and scaled about the chin.
    top_w = C.head_to_world((0.0, 0.0, top))[2] - C.HEAD_CENTRE[2]
    half_w = (C.head_to_world((half_w, 0.0, 0.0))[0] - C.head_to_world((0.0, 0.0, 0.0))[0]) + 0.004
    hit = C.head_surface().ray_out((0.0, 0.0, top_w), (0.0, -1.0, 0.0))
    front = -hit[1] if hit is not None else 0.09
    return top_w, half_w, front


def _lowest_over_brows(pts, half_w, front):
    sel = (np.abs(pts[:, 0]) <= half_w) & (-pts[:, 1] > 0.6 * front)
    return float(pts[sel, 2].min()) if np.any(sel) else None


def clear_the_brows(name, mb, chains):
    """Tips the hat back about her head's centre, a half degree at a time,
    until nothing of it in front of her face comes lower than her brows
    (raised) plus BROW_CLEARANCE: a hat worn over the hairline frames her
    face whatever the shapes of her head and brows. Answers the chains moved
    with it; fails the build when a hat cannot be worn clear of them."""
    top, half_w, front = brow_line()
    pts = np.array(mb.verts)
    for step in range(25):
        a = -math.radians(0.5 * step)
        rot = np.array(((1, 0, 0), (0, math.cos(a), -math.sin(a)), (0, math.sin(a), math.cos(a))))
        moved = pts @ rot.T
        low = _lowest_over_brows(moved, half_w, front)
        if low is None or low >= top + BROW_CLEARANCE:
            if step:
                print("vk_accessories: %s tipped back %.1f degrees to clear her brows" % (name, 0.5 * step))
            mb.verts = [tuple(v) for v in moved]
            return [(key, np.asarray(path) @ rot.T) for key, path in chains]
    raise ValueError("%s: comes down over her brows even tipped back 12 degrees" % name)


# ---------------------------------------------------------------- [table]
class Mats:
    """Material slots of one hat in first-use order."""

    def __init__(self):
        self.list = []

    def add(self, name, mat):
        for i, m in enumerate(self.list):
            if m.name == mat.name:
                return i
        self.list.append(mat)
        return len(self.list) - 1


HATS = {
    "Hat_Beret01": (hat_beret, False),
    "Hat_Cap01": (hat_cap, False),
    "Hat_Bucket01": (hat_bucket, False),
    "Hat_Straw01": (hat_straw, False),
    "Hat_Beanie01": (hat_beanie, False),
    "Hat_Ribbon01": (hat_ribbon, True),
    "Hat_CatEars01": (hat_cat_ears, False),
    "Hat_BunnyHood01": (hat_bunny_hood, True),
    "Hat_Tiara01": (hat_tiara, False),
}

CHAIN_SETTINGS = {"Ribbon": (0.5, 0.35, 0.15, 0.012), "Ear": (0.75, 0.4, 0.08, 0.02)}


def build(name):
    """Builds one hat: (root object, node extras)."""
    fn, dangles = HATS[name]
    mb = C.MeshBuilder()
    mats = Mats()
    chains = []
    if dangles:
        fn(mb, mats, chains)
    else:
        fn(mb, mats)
    chains = clear_the_brows(name, mb, chains)
    weights = [w or [("HatRoot", 1.0)] for w in mb.weights]
    if not chains:
        ob = mb.build(name, mats.list)
        C.clean_mesh(ob)
        return ob, {}
    bones = [("HatRoot", (0, 0, 0), (0, 0, 0.05), None)]
    springs = []
    for key, path in chains:
        n = 3
        idx = np.linspace(0, len(path) - 1, n + 1).round().astype(int)
        for k in range(n):
            parent = "HatRoot" if k == 0 else "Hat_%s_%d" % (key, k - 1)
            bones.append(("Hat_%s_%d" % (key, k), path[idx[k]], path[idx[k + 1]], parent))
        tip = path[-1] + (path[-1] - path[-2])
        bones.append(("Hat_%s_end" % key, path[-1], tip, "Hat_%s_%d" % (key, n - 1)))
        st, dr, gr, rad = next(v for k2, v in CHAIN_SETTINGS.items() if key.startswith(k2))
        springs.append({"root": "Hat_%s_0" % key, "stiffness": st, "drag": dr, "gravity": gr, "radius": rad})
    arm = C.armature_object(name, bones)
    mb.weights = weights
    ob = mb.build(name + "_Mesh", mats.list)
    C.apply_weights(ob, weights)
    C.skin(ob, arm)
    return arm, {name: {"springBones": springs}}
