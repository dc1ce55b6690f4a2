"""Glasses, earrings, necklaces and bracelets, each family a table of looks
over one builder.

- Glasses and earrings hang under the face mesh, whose origin is the head
  centre (as hairTarget's): they are built where they sit on her (world rest
  coordinates), lenses in front of the eyes found on the head shell, earrings
  from the lowest point of her ears, then shifted by -HEAD_CENTRE.
- Necklaces follow the neck and the chest (their own copy of the skeleton,
  weighted to neck, chest and shoulders; pendants rigid on the chest): a
  choker's band goes round the neck by rays from its axis; a chain is laid
  along the skin from the base of the neck, little at the back and sides
  (so it stays beside the neck, off the shoulders) and furthest at the front
  (over the collarbones), every point of it on the body as built.
- Bracelets hang under the hand bones: the ring round her wrist is fitted to
  the arm by rays from the wrist axis, then carried into the bone's frame.

Sections: [materials] [glasses] [earrings] [necklaces] [bracelets] [table]"""
import math

import numpy as np

import vk_accessories_common as C
import vk_rig

# ---------------------------------------------------------------- [materials]
METALS = {
    "gold": ("#F6D488", "#B08532"),
    "silver": ("#F2F4F8", "#9AA1AE"),
    "rose": ("#F4C2B4", "#B9786A"),
    "black": ("#55505A", "#1E1B22"),
}


def metal(kind):
    light, dark = METALS[kind]
    name = "Mtl_Metal_" + kind
    props = {"_Color": C.srgb(light), "_Color2": C.srgb(dark), "_RimColor": [1, 1, 0.96, 0.55],
             "_SpecularColor": [1, 1, 1, 0.9], "_ASEOutlineColor": [c * 0.45 for c in C.srgb(dark)[:3]] + [1],
             "_OutlineWidth": 0.5, "_ShadeStep": 0.5, "_ShadeSoftness": 0.05}
    return C.make_material(name, "toon_hair", props)


def gem(hex_light, hex_dark, name=None):
    name = name or "Mtl_Gem_" + hex_light.lstrip("#")
    props = {"_Color": C.srgb(hex_light), "_Color2": C.srgb(hex_dark), "_RimColor": [1, 1, 1, 0.8],
             "_SpecularColor": [1, 1, 1, 1.0], "_ASEOutlineColor": [c * 0.4 for c in C.srgb(hex_dark)[:3]] + [1],
             "_OutlineWidth": 0.4, "_ShadeStep": 0.45, "_ShadeSoftness": 0.05}
    return C.make_material(name, "toon_hair", props)


def plastic(hex_color, outline=0.8):
    return C.make_material("Mtl_Plastic_" + hex_color.lstrip("#"), "toon", C.toon_props(hex_color, outline=outline))


def lens(hex_color, alpha):
    p = C.toon_props(hex_color, outline=0.0)
    p["_Color"] = C.srgb(hex_color, alpha)
    p["_RimColor"] = [1, 1, 1, 0.5]
    return C.make_material("Mtl_Lens_%s_%02d" % (hex_color.lstrip("#"), int(alpha * 99)), "toon_alpha", p,
                           alpha=True)


class Mats:
    def __init__(self):
        self.list = []

    def __call__(self, mat):
        for i, m in enumerate(self.list):
            if m.name == mat.name:
                return i
        self.list.append(mat)
        return len(self.list) - 1


def _unit(v):
    v = np.asarray(v, dtype=np.float64)
    return v / max(np.linalg.norm(v), 1e-12)


def tube(mb, path, radius, mat, closed=False, n=8, weights=None):
    """A round tube along `path` (closed: a loop)."""
    path = np.asarray(path, dtype=np.float64)
    m = len(path)
    frames = []
    for i in range(m):
        a = path[(i - 1) % m] if closed else path[max(i - 1, 0)]
        b = path[(i + 1) % m] if closed else path[min(i + 1, m - 1)]
        T = _unit(b - a)
        ref = np.array((0, 0, 1.0)) if abs(T[2]) < 0.9 else np.array((1.0, 0, 0))
        up = _unit(ref - T * np.dot(ref, T))
        frames.append((np.cross(up, T), up))
    r = np.full(m, radius) if np.ndim(radius) == 0 else np.asarray(radius)
    grid = C.tube_grid(path, r, r, frames, n)
    if closed:
        grid = np.concatenate([grid, grid[:1]])
    uv = np.zeros(grid.shape[:2] + (2,))
    w = None
    if weights is not None:
        ww = list(weights) + ([weights[0]] if closed else [])
        w = [[x] * n for x in ww]
    mb.add_grid(grid, uv, mat, wrap_u=True, weights=w)
    if not closed:
        for end in (0, m - 1):
            C.sphere(mb, path[end], (r[end], r[end], r[end]), n, 4, mat,
                     weights=None if weights is None else weights[end])


def slab(mb, outline, centre, normal, thick, mat, weights=None):
    """A thin flat plate bounded by a closed 3-D polyline (front, back, edge)."""
    outline = np.asarray(outline)
    n = len(outline)
    nrm = _unit(normal)
    front = outline - nrm * (thick / 2)
    back = outline + nrm * (thick / 2)
    c_f = centre - nrm * (thick / 2)
    c_b = centre + nrm * (thick / 2)
    base = mb.add_vertices(np.vstack([front, back, [c_f, c_b]]), None if weights is None else [weights] * (2 * n + 2))
    cf, cb = base + 2 * n, base + 2 * n + 1
    for i in range(n):
        j = (i + 1) % n
        mb.add_face([cf, base + j, base + i], [(0.5, 0.5)] * 3, mat)
        mb.add_face([cb, base + n + i, base + n + j], [(0.5, 0.5)] * 3, mat)
        mb.add_face([base + i, base + j, base + n + j, base + n + i], [(0, 0), (1, 0), (1, 1), (0, 1)], mat)


# ---------------------------------------------------------------- [glasses]
def _face_point(x, z):
    """The head shell seen from the front at (x, z) world."""
    head = C.head_surface()
    hit = head.tree.ray_cast(C.Vector((x, -0.5, z - C.HEAD_CENTRE[2])), C.Vector((0, 1.0, 0)))[0]
    p = np.array(hit) if hit is not None else np.array((x, -0.09, z - C.HEAD_CENTRE[2]))
    return p + C.HEAD_CENTRE


def _eye_half_width():
    try:
        import vk_face

        return float(vk_face.EYE_W) / 2 * float(getattr(vk_rig, "HEAD_SCALE", 1.0))
    except (ImportError, AttributeError):
        return 0.0275


def _eye_centre():
    """Her left eye's centre (x, z), world rest."""
    try:
        import vk_face

        p = C.head_to_world((vk_face.EYE_X, 0.0, vk_face.EYE_Z))
        return float(p[0]), float(p[2])
    except (ImportError, AttributeError):
        return 0.046, 1.415


def rim_shape(kind, m=48):
    """Lens outline in lens-local (x outward from the nose, z up), metres."""
    a = np.linspace(0, 2 * math.pi, m, endpoint=False)
    c, s = np.cos(a), np.sin(a)
    if kind == "round":
        return np.stack([c * 0.0195, s * 0.0195], 1)
    if kind == "square":
        e = 5.0
        return np.stack([np.sign(c) * np.abs(c) ** (2 / e) * 0.022, np.sign(s) * np.abs(s) ** (2 / e) * 0.015], 1)
    if kind == "cateye":
        x = c * 0.022
        z = s * 0.0145 + 0.006 * np.clip(c, 0, 1) ** 3 * (s > -0.2) + 0.002 * np.clip(c, 0, 1)
        return np.stack([x, z], 1)
    if kind == "sun":
        e = 3.0
        return np.stack([np.sign(c) * np.abs(c) ** (2 / e) * 0.025, np.sign(s) * np.abs(s) ** (2 / e) * 0.02 - 0.002], 1)
    if kind == "heart":
        t = a
        x = 16 * np.sin(t) ** 3
        z = 13 * np.cos(t) - 5 * np.cos(2 * t) - 2 * np.cos(3 * t) - np.cos(4 * t)
        return np.stack([x * 0.0013, z * 0.0013 + 0.002], 1)
    if kind == "aviator":
        x = c * 0.023
        z = np.where(s > 0, s * 0.013, s * (0.02 - 0.006 * (c + 1)))
        return np.stack([x - 0.001 * s, z + 0.002], 1)
    if kind == "star":
        r = 0.021 * (0.62 + 0.38 * np.cos(5 * (a - math.pi / 2)))
        r = 0.021 * (0.55 + 0.45 * np.cos(5 * (a - math.pi / 2)) ** 2 * np.sign(np.cos(5 * (a - math.pi / 2))))
        return np.stack([np.cos(a) * np.maximum(r, 0.0095), np.sin(a) * np.maximum(r, 0.0095)], 1)
    # "half" and "rimless": a soft rectangle.
    e = 3.4
    return np.stack([np.sign(c) * np.abs(c) ** (2 / e) * 0.022, np.sign(s) * np.abs(s) ** (2 / e) * 0.0155], 1)


def build_glasses(mb, mats, look):
    kind, frame_kind, tint, alpha = look["shape"], look["frame"], look["lens"], look["alpha"]
    frame = mats(metal(frame_kind) if frame_kind in METALS else plastic(frame_kind))
    glass = mats(lens(tint, alpha))
    ex, ez = _eye_centre()
    # The lens shapes are drawn for a 0.044 m wide lens: fit them round her
    # eye opening with a rim's width to spare, a little above its centre.
    eye_half = _eye_half_width()
    grow = (eye_half + 0.007) / 0.022
    ez += 0.003 * grow
    eye_front = _face_point(ex, ez)
    front_y = eye_front[1] - 0.016
    r_tube = look.get("thick", 0.0019)
    outer_ends = []
    for side in (1, -1):
        outline = rim_shape(kind) * np.array((grow, grow * 0.92))
        # Lens plane: at the eye, turned a little round the face.
        yaw = math.radians(9) * side
        cx = side * (ex + 0.003)
        pts = []
        for ox, oz in outline:
            lx = side * ox
            pts.append(np.array((cx + lx * math.cos(yaw), front_y + abs(lx) * 0.0 + lx * math.sin(yaw) * side * side,
                                 ez + oz)))
        pts = np.array(pts)
        pts[:, 1] += np.abs(pts[:, 0] - cx) * 0.18 * (np.sign(pts[:, 0] - cx) == side)
        centre = pts.mean(axis=0)
        normal = np.array((-side * math.sin(yaw), -math.cos(yaw), 0.0))
        if kind == "half":
            top = pts[np.argsort(-pts[:, 2])]
            upper = [p for p in pts if p[2] >= centre[2] - 0.002]
            upper = sorted(upper, key=lambda p: p[0])
            tube(mb, upper, r_tube * 1.2, frame)
        elif kind != "rimless":
            tube(mb, pts, r_tube, frame, closed=True)
        slab(mb, pts * 0.985 + centre * 0.015 + normal * 0.0005, centre, normal, 0.0012, glass)
        outer_ends.append(pts[np.argmax(pts[:, 0] * side)])
        if side == 1:
            inner_l = pts[np.argmin(pts[:, 0])]
        else:
            inner_r = pts[np.argmax(pts[:, 0])]
    # Bridge over the nose.
    bz = ez + (0.004 if kind != "aviator" else 0.008)
    bridge = [inner_r + np.array((0, 0, 0.002)), np.array((0, front_y - 0.002, bz + 0.002)),
              inner_l + np.array((0, 0, 0.002))]
    bridge = _bezier(bridge, 12)
    tube(mb, bridge, r_tube * 0.9, frame)
    if kind == "aviator":
        top_bar = _bezier([inner_r + np.array((0.004, 0, 0.012)), np.array((0, front_y - 0.001, ez + 0.016)),
                           inner_l + np.array((-0.004, 0, 0.012))], 12)
        tube(mb, top_bar, r_tube * 0.8, frame)
    # Temples back along the side of the head, over the roots of the ears.
    head = C.head_surface()
    for side, end in zip((1, -1), outer_ends):
        ev = C.ear_points(side)
        if ev is not None:
            near = ev[np.abs(ev[:, 0]) < np.abs(ev[:, 0]).min() + 0.004]
            top = near[np.argmax(near[:, 2])]
            ear = top + np.array((side * 0.003, 0.0, 0.003))
        else:
            ear = np.array((side * 0.1, 0.012, ez + 0.004))
        hs = head.ray_out(np.array((0.0, -0.01, ez - C.HEAD_CENTRE[2])), np.array((side * 1.0, 0.0, 0.0)))
        side_x = abs(hs[0]) + 0.006 if hs is not None else abs(ear[0])
        hinge = end + np.array((side * 0.003, 0.003, 0.0))
        path = _bezier([end, hinge, np.array((side * side_x, hinge[1] + 0.04, ez + 0.004)), ear,
                        ear + np.array((-side * 0.004, 0.011, -0.007))], 16)
        tube(mb, path, r_tube * 0.85, frame)
        C.sphere(mb, hinge, (0.0028, 0.004, 0.0032), 8, 5, frame)


def _bezier(ctrl, n):
    """A smooth curve through control points (Catmull-Rom)."""
    p = [np.asarray(c, dtype=np.float64) for c in ctrl]
    p = [p[0]] + p + [p[-1]]
    out = []
    for i in range(1, len(p) - 2):
        for k in range(n):
            t = k / n
            a, b, c, d = p[i - 1], p[i], p[i + 1], p[i + 2]
            out.append(0.5 * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t * t +
                              (-a + 3 * b - 3 * c + d) * t ** 3))
    out.append(p[-2])
    return np.array(out)


# ---------------------------------------------------------------- [earrings]
def ear_lobes():
    """(left lobe, right lobe) world points: under the lowest point of each ear."""
    out = []
    for side in (1, -1):
        ev = C.ear_points(side)
        if ev is None:
            out.append(np.array((side * 0.1, 0.012, 1.38)))
            continue
        low = ev[np.argmin(ev[:, 2])]
        out.append(low + np.array((-side * 0.003, -0.002, 0.003)))
    return out


def star_outline(c, r, right, up, points=5, inner=0.45, m=None):
    out = []
    for k in range(points * 2):
        a = math.pi / 2 + math.pi * k / points
        rr = r if k % 2 == 0 else r * inner
        out.append(c + right * (math.cos(a) * rr) + up * (math.sin(a) * rr))
    return np.array(out)


def heart_outline(c, r, right, up, m=28):
    out = []
    for k in range(m):
        t = 2 * math.pi * k / m
        x = 16 * math.sin(t) ** 3 / 17
        z = (13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)) / 17
        out.append(c + right * (x * r) + up * (z * r))
    return np.array(out[::-1])


def moon_outline(c, r, right, up, m=32):
    out = []
    for k in range(m + 1):
        a = -math.pi * 0.8 + 1.6 * math.pi * k / m
        out.append(c + right * (math.cos(a) * r) + up * (math.sin(a) * r))
    for k in range(m, -1, -1):
        a = -math.pi * 0.62 + 1.24 * math.pi * k / m
        out.append(c + right * (math.cos(a) * r * 0.72 + r * 0.34) + up * (math.sin(a) * r * 0.8))
    return np.array(out)


def build_earring(mb, mats, look):
    kind = look["kind"]
    met = mats(metal(look.get("metal", "gold")))
    accent = mats(gem(*look["gem"])) if "gem" in look else met
    grow = EARRING_GROW["small" if kind in ("stud", "pearl") else "dangling"]
    for side, lobe in zip((1, -1), ear_lobes()):
        first = len(mb.verts)
        _earring_side(mb, mats, look, kind, met, accent, side, lobe)
        # Drawn to a jeweller's size they vanish at the app's distance: each
        # side grows about its lobe.
        grown = lobe + (np.array(mb.verts[first:]) - lobe) * grow
        mb.verts[first:] = [tuple(v) for v in grown]


# Earring pieces against their true size: at the app's framing a 7 mm stud
# is a pixel or two, and most styles leave only the lobe in view.
EARRING_GROW = {"small": 2.0, "dangling": 1.7}


def _earring_side(mb, mats, look, kind, met, accent, side, lobe):
    """One ear's piece, at its true size, hanging from `lobe`."""
    out = np.array((side * 1.0, 0.0, 0.0))
    fwd = np.array((0, -1.0, 0))
    down = np.array((0, 0, -1.0))
    C.sphere(mb, lobe + out * 0.001, (0.0022, 0.0022, 0.0022), 10, 6, met)
    if kind == "stud":
        C.sphere(mb, lobe + out * 0.0035, (0.0035, 0.0035, 0.0035), 14, 8, accent)
    elif kind == "hoop":
        ring = [lobe + out * 0.001 + down * (0.0115 - 0.0115 * math.cos(a)) + fwd * (0.0115 * math.sin(a))
                for a in np.linspace(0, 2 * math.pi, 40, endpoint=False)]
        tube(mb, ring, 0.0012, met, closed=True, n=8)
    elif kind == "pearl":
        C.sphere(mb, lobe + out * 0.002 + down * 0.0075, (0.0052, 0.0052, 0.0052), 16, 10, accent)
    elif kind == "drop":
        chain = [lobe + down * (0.004 * i) + out * 0.0015 for i in range(5)]
        tube(mb, chain, 0.0006, met)
        tip = lobe + down * 0.022 + out * 0.0015
        C.sphere(mb, tip, (0.0045, 0.0045, 0.0075), 16, 10, accent)
    elif kind in ("star", "heart", "moon"):
        c = lobe + down * 0.012 + out * 0.002
        tube(mb, [lobe + out * 0.0015, c + np.array((0, 0, 0.007))], 0.0006, met)
        shape = {"star": star_outline, "heart": heart_outline, "moon": moon_outline}[kind]
        r = 0.0075 if kind != "moon" else 0.007
        pts = shape(c, r, fwd * -1 * side * 0 + np.array((0, -1.0, 0)), np.array((0, 0, 1.0)))
        slab(mb, pts, c, out, 0.002, accent)
    elif kind == "tassel":
        cap = lobe + down * 0.007 + out * 0.0015
        C.sphere(mb, cap, (0.003, 0.003, 0.0045), 12, 6, met)
        for k in range(9):
            a = 2 * math.pi * k / 9
            off = np.array((math.cos(a) * 0.0018, math.sin(a) * 0.0018, 0))
            strand = [cap + off * (1 + 0.4 * t) + down * (0.003 + 0.028 * t) for t in np.linspace(0, 1, 6)]
            tube(mb, strand, 0.0007, accent, n=5)
    elif kind == "cherry":
        top = lobe + down * 0.004 + out * 0.0015
        for s in (1, -1):
            berry = top + down * 0.016 + fwd * (0.0045 * s)
            stem = _bezier([top, top + down * 0.006 + fwd * (0.001 * s), berry + np.array((0, 0, 0.004))], 6)
            tube(mb, stem, 0.0006, mats(plastic("#4E8A3A", 0.4)), n=5)
            C.sphere(mb, berry, (0.0045, 0.0045, 0.0042), 14, 8, accent)


# ---------------------------------------------------------------- [necklaces]
def _neck_axis():
    """(x, y) of the neck's axis and the neck's base and top heights, from the rig."""
    base, top = np.asarray(vk_rig.NECK_BASE, dtype=np.float64), np.asarray(vk_rig.HEAD_JOINT, dtype=np.float64)
    return base[:2], base[2], top[2]


def neck_ring(front_t, back_t, clearance, m=64):
    """A closed loop round the neck itself (a choker): at angle a (0 at her
    front) at a height between the neck's base (t 0) and its top (t 1), from
    back_t behind to front_t in front, laid on the skin by rays from the
    neck's axis."""
    body = C.body_surface()
    axis, z0, z1 = _neck_axis()
    pts = []
    for k in range(m):
        a = 2 * math.pi * k / m
        f = 0.5 + 0.5 * math.cos(a)  # 1 front, 0 back
        t = back_t + (front_t - back_t) * f ** 1.6
        ray = np.array((math.sin(a), -math.cos(a), 0.0))
        origin = np.array((axis[0], axis[1], z0 + (z1 - z0) * t))
        hit = body.ray_out(origin, ray, 0.3)
        if hit is None:
            hit = origin + ray * 0.04
        _, n, _ = body.nearest(hit)
        pts.append(hit + (n if n is not None else ray) * clearance)
    pts = np.array(pts)
    for _ in range(2):
        pts = 0.5 * pts + 0.25 * (np.roll(pts, 1, 0) + np.roll(pts, -1, 0))
    return pts


def _walk_down(start, out, dist, step=0.002):
    """From `start` on her skin, `dist` metres along the skin in the upright
    half-plane through the neck's axis facing `out`: down the neck, out along
    the slope to the shoulder, down over the collarbones and the chest."""
    body = C.body_surface()
    up = np.array((0.0, 0.0, 1.0))
    p = np.asarray(start, dtype=np.float64)
    left = dist
    while left > 1e-6:
        q, n, _ = body.nearest(p)
        if q is None:
            break
        nu, nz = float(np.dot(n, out)), float(np.dot(n, up))
        t = np.array((nz, -nu))
        t /= max(np.linalg.norm(t), 1e-9)
        ds = min(step, left)
        p = q + (out * t[0] + up * t[1]) * ds
        # Back onto the skin.
        q2, _, _ = body.nearest(p)
        p = q2 if q2 is not None else p
        left -= ds
    return p


def necklace_path(drop, radius, m=64):
    """A chain lying on her skin: its back at the base of the neck, its sides
    beside the neck on the slope to the shoulders, its front `drop` chest
    lengths down over the collarbones (measured along the skin from the
    neck's base), `radius` (its strand's half thickness) off the skin."""
    body = C.body_surface()
    key = (id(body), round(drop, 6), round(radius, 6), m)
    if key in _PATHS:
        return _PATHS[key].copy()
    chest = np.linalg.norm(np.subtract(_bone("Chest")[2], _bone("Chest")[1]))
    base = neck_ring(0.0, 0.0, 0.0, m)
    pts = []
    for k in range(m):
        a = 2 * math.pi * k / m
        f = 0.5 + 0.5 * math.cos(a)  # 1 front, 0 back
        out = np.array((math.sin(a), -math.cos(a), 0.0))
        s = chest * (0.04 + drop * f ** 2.2)
        p = _walk_down(base[k], out, s)
        _, n, _ = body.nearest(p)
        pts.append(p + (n if n is not None else out) * radius)
    pts = np.array(pts)
    for _ in range(3):
        pts = 0.5 * pts + 0.25 * (np.roll(pts, 1, 0) + np.roll(pts, -1, 0))
    # Smoothing cuts corners into her: back out onto the skin.
    pts = np.array([body.push_out(p, radius) for p in pts])
    pts = even_loop(pts, 96)
    _PATHS[key] = pts
    return pts.copy()


def _bone(name):
    return next(b for b in vk_rig.BONES if b[0] == name)


# Chain paths already laid, by body and chain (a layered necklace and its
# pendants ask for the same loop more than once).
_PATHS = {}


def even_loop(path, m=None):
    """The closed loop resampled at even steps of its length (index 0 kept)."""
    m = m or len(path)
    seg = np.linalg.norm(np.roll(path, -1, 0) - path, axis=1)
    s = np.concatenate([[0], np.cumsum(seg)])
    out = []
    for k in range(m):
        at = s[-1] * k / m
        i = min(np.searchsorted(s, at, side="right") - 1, len(path) - 1)
        t = (at - s[i]) / max(seg[i], 1e-12)
        out.append(path[i] * (1 - t) + path[(i + 1) % len(path)] * t)
    return np.array(out)


def neck_weights(points):
    return C.weights_by_distance(points, ("Neck", "Chest", "Shoulder.L", "Shoulder.R"))


def _pendant_frame(p):
    """(right, up, out, skin point) where a pendant hanging at p lies on her chest."""
    body = C.body_surface()
    q, n, _ = body.nearest(p)
    out = _unit(n if n is not None else (0, -1.0, 0.25))
    up = _unit(np.array((0, 0, 1.0)) - out * out[2])
    return np.cross(up, out), up, out, q if q is not None else p


def build_necklace(mb, mats, look):
    kind = look["kind"]
    met = mats(metal(look.get("metal", "gold")))
    accent = mats(gem(*look["gem"])) if "gem" in look else met
    rigid = [("Chest", 1.0)]
    if kind in ("choker", "ribbon"):
        path = neck_ring(0.05, 0.25, 0.002)
        w = neck_weights(path)
        col = mats(plastic(look.get("band", "#1E1A22"), 0.6))
        _band_loop(mb, path, 0.0055 if kind == "choker" else 0.007, 0.0016, col, w)
        front = path[0] + np.array((0, -0.003, -0.004))
        if kind == "choker":
            C.sphere(mb, front + np.array((0, 0, -0.006)), (0.004, 0.0035, 0.005), 12, 8, accent, weights=rigid)
            tube(mb, [front, front + np.array((0, 0, -0.003))], 0.0008, met, weights=[rigid, rigid])
        else:
            _bow_flat(mb, front, 0.014, col, rigid)
        return
    # Loops by how far their front lies down her chest (in chest lengths), shortest first.
    loops = look.get("loops", [0.55])
    for li, drop in enumerate(loops):
        path = necklace_path(drop, _strand_radius(kind, look))
        w = neck_weights(path)
        if kind in ("pearl", "bead"):
            _beads(mb, path, w, look, mats)
        elif kind == "chain":
            _links(mb, path, w, met, 0.0032)
        else:
            tube(mb, path, 0.0009, met, closed=True, n=6, weights=w)
    front = necklace_path(loops[0], _strand_radius(kind, look))[0]
    if kind in ("heart", "star", "locket"):
        # The pendant hangs from the chain's front onto her chest.
        right, up, out, skin = _pendant_frame(front - np.array((0, 0, 0.013)))
        c = skin + out * 0.0025
        if kind == "heart":
            slab(mb, heart_outline(c, 0.011, right, up), c, out, 0.003, accent, weights=rigid)
        elif kind == "star":
            slab(mb, star_outline(c, 0.012, right, up), c, out, 0.003, accent, weights=rigid)
        else:
            C.sphere(mb, c + out * 0.001, (0.009, 0.003, 0.012), 18, 8, met, weights=rigid,
                     frame=np.stack([right, out, up]))
            C.sphere(mb, c + out * 0.0035, (0.004, 0.0015, 0.005), 12, 6, accent, weights=rigid,
                     frame=np.stack([right, out, up]))
        tube(mb, [front, c + up * 0.011], 0.0008, met, weights=[rigid, rigid])
    elif kind == "layered":
        for li, drop in enumerate(loops):
            p = necklace_path(drop, _strand_radius(kind, look))[0]
            right, up, out, skin = _pendant_frame(p)
            C.sphere(mb, p + out * 0.0015 - up * 0.0035, (0.003, 0.003, 0.003), 10, 6,
                     accent if li % 2 == 0 else met, weights=rigid)


def _strand_radius(kind, look):
    """How far a strand's middle stands off her skin: a bead's radius, a link's, a wire's."""
    if kind in ("pearl", "bead"):
        return look.get("bead", 0.0042) + 0.0005
    if kind == "chain":
        return 0.0032 * (0.9 + 0.28) + 0.0005
    return 0.0009 + 0.0008


def _band_loop(mb, path, height, thick, mat, weights):
    """A closed band (choker, ribbon) round a loop: a rounded outside, a flat inside."""
    rows = []
    for dz in (-height / 2, 0.0, height / 2):
        rows.append(path + np.array((0, 0, dz)))
    centre = path.mean(axis=0)
    outs = np.array([_unit(np.array((p[0] - centre[0], p[1] - centre[1], 0))) for p in path])
    outer = np.stack([rows[0] + outs * thick, rows[1] + outs * thick * 1.4, rows[2] + outs * thick])
    inner = np.stack([rows[2] - outs * 0.0, rows[0] - outs * 0.0])
    grid = np.concatenate([outer, inner, outer[:1]], axis=0)
    uv = np.zeros(grid.shape[:2] + (2,))
    mb.add_grid(grid, uv, mat, wrap_u=True, flip=False, weights=[list(weights)] * grid.shape[0])


def _bow_flat(mb, c, size, mat, weights):
    for s in (1, -1):
        loop = [c + np.array((s * size * (0.2 + 0.8 * (0.5 - 0.5 * math.cos(a))), -0.002,
                              size * 0.45 * math.sin(a))) for a in np.linspace(0, 2 * math.pi, 20, endpoint=False)]
        tube(mb, loop, 0.0016, mat, closed=True, weights=[weights] * 20)
    C.sphere(mb, c, (0.003, 0.0025, 0.0035), 10, 6, mat, weights=weights)
    for s in (1, -1):
        tail = [c + np.array((s * 0.002 * t, -0.002, -size * 0.9 * t)) for t in np.linspace(0, 1, 6)]
        tube(mb, tail, 0.0015, mat, weights=[weights] * 6)


def _beads(mb, path, weights, look, mats):
    seg = np.linalg.norm(np.diff(np.vstack([path, path[:1]]), axis=0), axis=1)
    total = seg.sum()
    r = look.get("bead", 0.0042)
    count = int(total / (2.05 * r))
    s = np.concatenate([[0], np.cumsum(seg)])
    colours = look.get("colours")
    for k in range(count):
        at = total * k / count
        i = min(np.searchsorted(s, at, side="right") - 1, len(path) - 1)
        t = (at - s[i]) / max(seg[i], 1e-9)
        p = path[i] * (1 - t) + path[(i + 1) % len(path)] * t
        mat = mats(gem(*colours[k % len(colours)])) if colours else mats(gem(*look["gem"]))
        C.sphere(mb, p, (r, r, r), 10, 6, mat, weights=weights[i])


def _links(mb, path, weights, mat, size):
    seg = np.linalg.norm(np.diff(np.vstack([path, path[:1]]), axis=0), axis=1)
    s = np.concatenate([[0], np.cumsum(seg)])
    total = s[-1]
    count = int(total / (size * 2.2))
    m = len(path)
    for k in range(count):
        at = total * (k + 0.5) / count
        i = min(np.searchsorted(s, at, side="right") - 1, m - 1)
        t = (at - s[i]) / max(seg[i], 1e-9)
        p = path[i] * (1 - t) + path[(i + 1) % m] * t
        T = _unit(path[(i + 1) % m] - path[i])
        out = _unit(np.cross(T, (0, 0, 1.0)))
        axis = out if k % 2 == 0 else _unit(np.cross(T, out))
        C.torus(mb, p, axis, size * 0.9, size * 0.28, 12, 6, mat, squash=1.0, weights=weights[i])


# ---------------------------------------------------------------- [bracelets]
def wrist_ring(bone, clearance, along=0.0, m=40):
    """Points round her wrist (world rest): rays from the wrist axis out to
    the arm, `along` metres up the forearm from the joint."""
    body = C.body_surface()
    head, axis = C.bone_axis(bone)
    fore = _unit(head - C.bone_axis("LowerArm.L" if bone == "LeftHand" else "LowerArm.R")[0])
    c = head - fore * along
    d = _unit(fore)
    e1 = _unit(np.cross(d, (0, -1.0, 0)))
    e2 = np.cross(d, e1)
    pts = []
    for k in range(m):
        a = 2 * math.pi * k / m
        ray = math.cos(a) * e1 + math.sin(a) * e2
        hit = body.ray_out(c, ray, 0.08)
        r = np.linalg.norm(hit - c) if hit is not None else 0.022
        pts.append((a, r))
    radii = np.array([r for _, r in pts])
    for _ in range(2):
        radii = 0.5 * radii + 0.25 * (np.roll(radii, 1) + np.roll(radii, -1))
    ring = [c + (math.cos(a) * e1 + math.sin(a) * e2) * (r + clearance) for (a, _), r in zip(pts, radii)]
    return np.array(ring), c, d, e1, e2


def build_bracelet(mb, mats, look, bone):
    kind = look["kind"]
    met = mats(metal(look.get("metal", "gold")))
    accent = mats(gem(*look["gem"])) if "gem" in look else met
    if kind == "bangle":
        ring, c, d, e1, e2 = wrist_ring(bone, 0.007, 0.012)
        tube(mb, ring, 0.0028, met, closed=True, n=10)
        ring2, *_ = wrist_ring(bone, 0.008, 0.021)
        tube(mb, ring2, 0.0016, accent, closed=True, n=8)
    elif kind == "chain":
        ring, *_ = wrist_ring(bone, 0.004, 0.01)
        _links(mb, ring, [None] * len(ring), met, 0.0026)
    elif kind == "watch":
        ring, c, d, e1, e2 = wrist_ring(bone, 0.0025, 0.016)
        strap = mats(plastic(look.get("band", "#6B4A3A"), 0.6))
        _band_loop_axis(mb, ring, d, 0.01, 0.0018, strap)
        top = ring[np.argmax(ring @ np.array((0, 0, 1.0)))]
        out = _unit(top - c)
        face = [top + out * 0.002 + (math.cos(a) * _unit(np.cross(out, d)) + math.sin(a) * d) * 0.008
                for a in np.linspace(0, 2 * math.pi, 28, endpoint=False)]
        slab(mb, face, top + out * 0.002, out, 0.003, met)
        slab(mb, [p + out * 0.0017 for p in (np.array(face) - top - out * 0.002) * 0.8 + top + out * 0.002],
             top + out * 0.0037, out, 0.0004, mats(plastic("#FBF8F1", 0.0)))
    elif kind in ("beads", "pearl"):
        ring, *_ = wrist_ring(bone, 0.0045, 0.012)
        _beads(mb, ring, [None] * len(ring), look, mats)
    elif kind == "scrunchie":
        ring, c, d, e1, e2 = wrist_ring(bone, 0.004, 0.014)
        r0 = float(np.mean(np.linalg.norm(ring - c, axis=1)))
        cloth = mats(plastic(look.get("band", "#F29BB5"), 0.8))
        C.torus(mb, c, d, r0 + 0.004, 0.0065, 40, 10, cloth, bumps=16, bump_amp=0.22)
    elif kind == "charm":
        ring, c, d, e1, e2 = wrist_ring(bone, 0.004, 0.012)
        tube(mb, ring, 0.0009, met, closed=True, n=6)
        for k, shape in enumerate((heart_outline, star_outline, heart_outline)):
            p = ring[(8 + k * 13) % len(ring)]
            out = _unit(p - c)
            cc = p + out * 0.004
            right = _unit(np.cross(out, d))
            slab(mb, shape(cc, 0.0045, right, d if k != 1 else d), cc, out, 0.0015,
                 accent if k % 2 == 0 else met)
    elif kind == "cuff":
        ring, c, d, e1, e2 = wrist_ring(bone, 0.003, 0.018)
        _band_loop_axis(mb, ring, d, 0.018, 0.0025, met)
    elif kind == "string":
        ring, c, d, e1, e2 = wrist_ring(bone, 0.0015, 0.01)
        cord = mats(plastic(look.get("band", "#D8344F"), 0.5))
        tube(mb, ring, 0.0011, cord, closed=True, n=6)
        top = ring[np.argmax(ring @ np.array((0, 0, 1.0)))]
        C.sphere(mb, top + _unit(top - c) * 0.002, (0.003, 0.003, 0.003), 10, 6, accent)


def _band_loop_axis(mb, ring, axis, width, thick, mat):
    c = ring.mean(axis=0)
    outs = np.array([_unit(p - c) for p in ring])
    rows = [ring - axis * (width / 2), ring - axis * (width / 2) + outs * thick, ring + axis * (width / 2) + outs * thick,
            ring + axis * (width / 2)]
    grid = np.stack(rows + [rows[0]])
    mb.add_grid(grid, np.zeros(grid.shape[:2] + (2,)), mat, wrap_u=True, flip=True)


# ---------------------------------------------------------------- [table]
GLASSES = {
    "Glasses_Round01": {"shape": "round", "frame": "gold", "lens": "#DDEBF2", "alpha": 0.18},
    "Glasses_Square01": {"shape": "square", "frame": "#2B2530", "lens": "#DDEBF2", "alpha": 0.18, "thick": 0.0026},
    "Glasses_CatEye01": {"shape": "cateye", "frame": "#C0394F", "lens": "#F2E0E8", "alpha": 0.2, "thick": 0.0026},
    "Glasses_Sun01": {"shape": "sun", "frame": "#1E1A22", "lens": "#2A2430", "alpha": 0.78, "thick": 0.0028},
    "Glasses_Heart01": {"shape": "heart", "frame": "#F06C9B", "lens": "#F7A3C4", "alpha": 0.55, "thick": 0.0024},
    "Glasses_Half01": {"shape": "half", "frame": "#5A3E2E", "lens": "#E8EEF2", "alpha": 0.16, "thick": 0.0024},
    "Glasses_Aviator01": {"shape": "aviator", "frame": "silver", "lens": "#6E8FA8", "alpha": 0.6},
    "Glasses_Star01": {"shape": "star", "frame": "#F2C14E", "lens": "#FBE3A0", "alpha": 0.45, "thick": 0.0024},
    "Glasses_Rimless01": {"shape": "rimless", "frame": "silver", "lens": "#E4EEF5", "alpha": 0.25},
}

EARRINGS = {
    "Earring_Stud01": {"kind": "stud", "metal": "silver", "gem": ("#BFE9FF", "#4A9BD0")},
    "Earring_Hoop01": {"kind": "hoop", "metal": "gold"},
    "Earring_Pearl01": {"kind": "pearl", "metal": "gold", "gem": ("#FFF8F0", "#D8CFC8")},
    "Earring_Drop01": {"kind": "drop", "metal": "silver", "gem": ("#C9A5F0", "#6A3FA8")},
    "Earring_Star01": {"kind": "star", "metal": "gold", "gem": ("#FFE07A", "#D49A2A")},
    "Earring_Heart01": {"kind": "heart", "metal": "rose", "gem": ("#FF8FB3", "#C23A6A")},
    "Earring_Tassel01": {"kind": "tassel", "metal": "gold", "gem": ("#7FD0C0", "#2F8A7A")},
    "Earring_Cherry01": {"kind": "cherry", "metal": "gold", "gem": ("#F2475F", "#9E1530")},
    "Earring_Moon01": {"kind": "moon", "metal": "silver", "gem": ("#FFF3B0", "#D9B84A")},
}

NECKLACES = {
    "Necklace_Choker01": {"kind": "choker", "band": "#1E1A22", "metal": "silver", "gem": ("#F7A3C4", "#C2507A")},
    "Necklace_Pearl01": {"kind": "pearl", "gem": ("#FFF8F0", "#D5CBC4"), "loops": [0.55], "bead": 0.0045},
    "Necklace_Heart01": {"kind": "heart", "metal": "rose", "gem": ("#FF8FB3", "#C23A6A"), "loops": [0.62]},
    "Necklace_Chain01": {"kind": "chain", "metal": "gold", "loops": [0.5]},
    "Necklace_Ribbon01": {"kind": "ribbon", "band": "#C8344F"},
    "Necklace_Locket01": {"kind": "locket", "metal": "gold", "gem": ("#BFE9FF", "#4A9BD0"), "loops": [0.65]},
    "Necklace_Layered01": {"kind": "layered", "metal": "gold", "gem": ("#FFF8F0", "#D5CBC4"),
                           "loops": [0.3, 0.5, 0.7]},
    "Necklace_Star01": {"kind": "star", "metal": "silver", "gem": ("#FFE07A", "#D49A2A"), "loops": [0.62]},
    "Necklace_Bead01": {"kind": "bead", "loops": [0.5], "bead": 0.004,
                        "colours": [("#F7A3C4", "#C2507A"), ("#BFE9FF", "#4A9BD0"), ("#FFE07A", "#D49A2A"),
                                    ("#B8F0C8", "#4AA870")]},
}

BRACELETS = {
    "Bangle01": {"kind": "bangle", "metal": "gold", "gem": ("#F4C2B4", "#B9786A")},
    "Chain01": {"kind": "chain", "metal": "silver"},
    "Watch01": {"kind": "watch", "metal": "silver", "band": "#7A5040"},
    "Beads01": {"kind": "beads", "bead": 0.0038, "colours": [("#C9A5F0", "#6A3FA8"), ("#FFF8F0", "#D5CBC4")]},
    "Scrunchie01": {"kind": "scrunchie", "band": "#F29BB5"},
    "Charm01": {"kind": "charm", "metal": "gold", "gem": ("#FF8FB3", "#C23A6A")},
    "Cuff01": {"kind": "cuff", "metal": "silver"},
    "String01": {"kind": "string", "band": "#D8344F", "gem": ("#FFE07A", "#D49A2A")},
    "Pearl01": {"kind": "pearl", "bead": 0.0042, "gem": ("#FFF8F0", "#D5CBC4")},
}


def build(name):
    """Builds one piece: (kind, root object, node extras)."""
    mb = C.MeshBuilder()
    mats = Mats()
    if name in GLASSES or name in EARRINGS:
        kind = "glasses" if name in GLASSES else "earring"
        if kind == "glasses":
            build_glasses(mb, mats, GLASSES[name])
        else:
            build_earring(mb, mats, EARRINGS[name])
        # Made where they sit on her at rest, kept in the face mesh's frame
        # (its origin is the head centre, like hairTarget's).
        mb.verts = [tuple(v) for v in np.array(mb.verts) - C.HEAD_CENTRE]
        ob = mb.build(name, mats.list)
        C.clean_mesh(ob)
        return kind, ob, {}
    if name in NECKLACES:
        build_necklace(mb, mats, NECKLACES[name])
        arm = vk_rig.build_armature(name)
        ob = mb.build(name + "_Mesh", mats.list)
        pts = np.array(mb.verts)
        fallback = C.weights_by_distance(pts, ("Neck", "Chest", "Spine", "Shoulder.L", "Shoulder.R"))
        C.apply_weights(ob, [w if w else fb for w, fb in zip(mb.weights, fallback)])
        C.skin(ob, arm)
        return "necklace", arm, {}
    side, key = name.split("_")[1], name.split("_", 2)[2]
    bone = "LeftHand" if side == "L" else "RightHand"
    build_bracelet(mb, mats, BRACELETS[key], bone)
    mb.verts = [tuple(v) for v in C.to_bone_frame(np.array(mb.verts), bone)]
    ob = mb.build(name, mats.list)
    C.clean_mesh(ob)
    return ("left_bracelet" if side == "L" else "right_bracelet"), ob, {}


def names():
    out = list(GLASSES) + list(EARRINGS) + list(NECKLACES)
    for key in BRACELETS:
        out += ["Bracelet_L_" + key, "Bracelet_R_" + key]
    return out
