"""Backgrounds: small rooms (and outdoor places) round the spot where she
stands, built from boxes, cylinders and planes with painted pictures.

The engine puts a background under the scene's "BG_Loc", which stands
BG_LOC_BEHIND scene units behind her spot, and the scene is measured in
SCENE_SCALE units per metre of her (the camera presets of the catalogue
frame her that way). So a room is authored in metres round her feet, the
camera's side towards +Y, and moved and scaled into BG_Loc's frame at the
end. Walls face inwards only, and every wall and prop is a part of its own
that the engine cuts away while it stands between the orbiting camera and
her; floors, ceilings and side walls run on behind the back wall past the
orbit's reach, so no view finds an edge with nothing under it. Each room has
a stool ("Seat") that the app shows under her in the chair pose. Big
surfaces are unlit with their light painted in; props are toon-shaded with a
thin outline.

Sections: [pictures] [kit] [rooms] [table]"""
import math

import bpy
import numpy as np

import vk_accessories_common as C
from vk_common import WORLD_SCALE

# Her scale in the room: the character file's root carries the same factor.
SCENE_SCALE = WORLD_SCALE
BG_LOC_BEHIND = 6.0


# ---------------------------------------------------------------- [pictures]
def _grid(h, w):
    v, u = np.meshgrid((np.arange(h)[::-1] + 0.5) / h, (np.arange(w) + 0.5) / w, indexing="ij")
    return u, v


def _rgb(h):
    return np.array(C.srgb(h)[:3])


def _img(rgb):
    out = np.ones(rgb.shape[:2] + (4,))
    out[..., :3] = np.clip(rgb, 0, 1)
    return out


def vertical_light(v, top=1.0, bottom=0.8):
    """The soft fall-off painted on unlit walls: lighter up high."""
    return (bottom + (top - bottom) * v)[..., None]


def pic_stripes(c1, c2, n=12, size=256, lit=True):
    """Stripes; `lit` paints a wall's fall-off (a rug, which tiles, has none)."""
    u, v = _grid(size, size)
    s = (np.sin(u * n * 2 * math.pi) > 0.3)[..., None]
    col = np.where(s, _rgb(c1), _rgb(c2))
    return _img(col * vertical_light(v, 1.0, 0.86 if lit else 1.0))


def pic_dots(c1, c2, n=10, size=256, lit=True):
    u, v = _grid(size, size)
    d = np.hypot((u * n) % 1 - 0.5, (v * n + 0.5 * (np.floor(u * n) % 2)) % 1 - 0.5) < 0.16
    col = np.where(d[..., None], _rgb(c2), _rgb(c1))
    return _img(col * vertical_light(v, 1.0, 0.86 if lit else 1.0))


def pic_planks(c1, c2, n=8, size=256):
    u, v = _grid(size, size)
    row = np.floor(v * n)
    off = (row * 0.37) % 1.0
    seam = (np.abs(((v * n) % 1.0) - 0.5) > 0.47) | (np.abs(((u * 2 + off) % 1.0) - 0.5) > 0.49)
    grain = 0.97 + 0.03 * np.sin(u * 40 + row * 3.1 + np.sin(v * n * 6) * 0.6)
    mix = ((row * 0.61) % 1.0)[..., None]
    col = _rgb(c1) * (1 - mix) + _rgb(c2) * mix
    col = col * grain[..., None]
    col = np.where(seam[..., None], col * 0.7, col)
    return _img(col)


def pic_tiles(c1, c2, n=8, size=256):
    u, v = _grid(size, size)
    chk = ((np.floor(u * n) + np.floor(v * n)) % 2)[..., None]
    grout = ((np.abs((u * n) % 1 - 0.5) > 0.47) | (np.abs((v * n) % 1 - 0.5) > 0.47))[..., None]
    col = _rgb(c1) * (1 - chk) + _rgb(c2) * chk
    return _img(np.where(grout, col * 0.82, col))


def pic_brick(c1, c2, size=256):
    u, v = _grid(size, size)
    rows = 16
    r = np.floor(v * rows)
    off = (r % 2) * 0.5
    x = (u * 6 + off) % 1.0
    y = (v * rows) % 1.0
    mortar = (x < 0.04) | (y < 0.1)
    tone = (np.sin(np.floor(u * 6 + off) * 12.9 + r * 7.3) * 0.5 + 0.5)[..., None]
    col = _rgb(c1) * (1 - tone * 0.3) + _rgb(c2) * tone * 0.3
    return _img(np.where(mortar[..., None], _rgb("#D9CFC4"), col) * vertical_light(v, 1.0, 0.85))


def pic_sky(top, bottom, clouds=True, size=512, seed=4):
    u, v = _grid(size // 2, size)
    col = _rgb(bottom) * (1 - v[..., None]) + _rgb(top) * v[..., None]
    if clouds:
        rng = np.random.default_rng(seed)
        a = np.zeros_like(u)
        for _ in range(14):
            cx, cy, r = rng.uniform(0, 1), rng.uniform(0.45, 0.85), rng.uniform(0.03, 0.07)
            for k in range(4):
                dx = (u - cx - k * r * 0.9 + 0.5) % 1.0 - 0.5
                a = np.maximum(a, np.clip(1 - np.hypot(dx / (r * 1.6), (v - cy - 0.3 * r * math.sin(k)) / r), 0, 1))
        a = np.clip(a * 3, 0, 1)[..., None]
        col = col * (1 - a) + np.array((1.0, 1.0, 1.0)) * a
    return _img(col)


def pic_night(size=512, seed=9):
    u, v = _grid(size // 2, size)
    col = _rgb("#0E1330") * (1 - v[..., None]) + _rgb("#2A2F66") * (1 - v[..., None]) * 0.0
    col = _rgb("#3A3470") * (1 - v[..., None]) + _rgb("#0B0F2A") * v[..., None]
    rng = np.random.default_rng(seed)
    img = _img(col)
    for _ in range(220):
        x, y = rng.integers(0, size), rng.integers(size // 8, size // 2)
        img[size // 2 - y, x, :3] = 1.0
    return img


def pic_skyline(size=512, seed=5):
    """City blocks against a clear top: dark buildings, warm lit windows."""
    h, w = size // 2, size
    img = np.zeros((h, w, 4))
    rng = np.random.default_rng(seed)
    x = 0
    while x < w:
        bw = int(rng.integers(24, 60))
        bh = int(rng.integers(h // 4, int(h * 0.85)))
        shade = rng.uniform(0.1, 0.22)
        img[h - bh:, x:x + bw, :3] = (shade * 0.8, shade * 0.8, shade * 1.3)
        img[h - bh:, x:x + bw, 3] = 1.0
        for wy in range(h - bh + 6, h - 4, 9):
            for wx in range(x + 4, x + bw - 4, 8):
                if rng.uniform() < 0.45:
                    img[wy:wy + 4, wx:wx + 4, :3] = (1.0, 0.85, 0.5) if rng.uniform() < 0.8 else (0.6, 0.85, 1.0)
        x += bw + int(rng.integers(0, 6))
    return img


def pic_grass(size=256, seed=2):
    u, v = _grid(size, size)
    rng = np.random.default_rng(seed)
    n = rng.uniform(0, 1, (32, 32))
    n = np.kron(n, np.ones((size // 32, size // 32)))
    col = _rgb("#7FBF5A") * (0.9 + 0.12 * n[..., None])
    return _img(col)


def pic_sand(size=256, seed=3):
    rng = np.random.default_rng(seed)
    n = rng.uniform(0, 1, (size, size))
    return _img(_rgb("#F2DDB0") * (0.94 + 0.06 * n[..., None]))


def pic_sea(size=256):
    u, v = _grid(size, size)
    waves = 0.5 + 0.5 * np.sin(u * 60 + np.sin(v * 30) * 2 + v * 20)
    col = _rgb("#3FA6D8") * (1 - v[..., None]) + _rgb("#2A78B8") * v[..., None]
    col = col + (waves[..., None] > 0.92) * 0.25
    return _img(col)


def pic_board(size=256):
    u, v = _grid(size // 2, size)
    col = np.ones(u.shape + (3,)) * _rgb("#2F5A45")
    chalk = ((np.abs(v - 0.7) < 0.01) & (u > 0.1) & (u < 0.6)) | ((np.abs(v - 0.5) < 0.008) & (u > 0.1) & (u < 0.45))
    chalk |= (np.hypot(u - 0.78, (v - 0.55) * 0.5) < 0.09) & (np.hypot(u - 0.78, (v - 0.55) * 0.5) > 0.08)
    col[chalk] = (0.92, 0.94, 0.9)
    return _img(col)


def pic_curtain(c1, size=256):
    u, v = _grid(size, size)
    fold = 0.72 + 0.28 * (0.5 + 0.5 * np.sin(u * 2 * math.pi * 9)) ** 0.7
    return _img(_rgb(c1) * fold[..., None] * vertical_light(v, 1.0, 0.8))


def pic_mirror(top="#D3E4F4", bottom="#EAD9EC", size=128):
    """Mirror glass: a cool-to-pink fall with two soft diagonal sheens, so the
    glass behind her reads as glass and not as a flat panel."""
    u, v = _grid(size, size)
    col = _rgb(bottom) * (1 - v[..., None]) + _rgb(top) * v[..., None]
    d = u + 0.6 * v
    sheen = np.clip(1 - np.abs(d - 0.55) / 0.07, 0, 1) * 0.5 + np.clip(1 - np.abs(d - 0.78) / 0.03, 0, 1) * 0.4
    return _img(col * (1 - sheen[..., None]) + sheen[..., None])


def pic_backdrop(top, bottom, size=128):
    """Studio paper: a soft fall from one colour to another with a pale pool
    of light in the middle, where the softboxes meet."""
    u, v = _grid(size, size)
    col = _rgb(bottom) * (1 - v[..., None]) + _rgb(top) * v[..., None]
    pool = np.clip(1 - np.hypot((u - 0.5) * 1.6, v - 0.45), 0, 1) ** 2 * 0.35
    return _img(col * (1 - pool[..., None]) + pool[..., None])


def pic_flat(c1, size=8):
    return _img(np.ones((size, size, 3)) * _rgb(c1))


def pic_wall(c1, size=128):
    u, v = _grid(size, size)
    return _img(np.ones((size, size, 3)) * _rgb(c1) * vertical_light(v, 1.02, 0.84))


_PIC_CACHE = {}


def picture(key, fn):
    if key not in _PIC_CACHE:
        _PIC_CACHE[key] = C.image_from_array("Tex_BG_" + key, fn())
    return _PIC_CACHE[key]


def unlit(key, fn, tiled=False):
    """An unlit surface painted with a picture; a tiled one (boards, tiles,
    stripes, dots, bricks, grass, sand, folds) repeats across the surface, any
    other (skies, gradients, the mirror, the boards to write on) stretches
    once over it."""
    return C.make_material("Mtl_BG_" + key, "unlit", {"_Color": [1, 1, 1, 1]}, picture(key, fn), tiled=tiled)


def toon(hex_color, outline=0.8):
    return C.make_material("Mtl_BGProp_" + hex_color.lstrip("#"), "toon",
                           C.toon_props(hex_color, outline=outline, rim=0.1))


# ---------------------------------------------------------------- [kit]
class Kit:
    """Mesh builder with material slots by name, in parts: each part is its own
    mesh in the file. A part that may stand between the orbiting camera and
    her (a wall, a counter, a tree) is cut away by the engine while it would;
    the shell (floors, skies, rugs, ceilings) always stays."""

    def __init__(self):
        self.parts = {}
        self.use("Shell", cut=False)

    def use(self, part, cut=True):
        """Later geometry goes into `part` (made on first use)."""
        if part not in self.parts:
            self.parts[part] = (C.MeshBuilder(), [], cut)
        self.mb, self.mats, _ = self.parts[part]

    def slot(self, mat):
        for i, m in enumerate(self.mats):
            if m.name == mat.name:
                return i
        self.mats.append(mat)
        return len(self.mats) - 1

    def quad(self, a, b, c, d, mat, uv=((0, 0), (1, 0), (1, 1), (0, 1))):
        """One quad a-b-c-d, counter-clockwise seen from the side it faces."""
        base = self.mb.add_vertices([a, b, c, d])
        self.mb.add_face([base, base + 1, base + 2, base + 3], uv, self.slot(mat), smooth=False)

    def box(self, centre, size, mat, uv_scale=1.0, skip=()):
        """A box; one standing against the back wall leaves out its back, so a
        camera that orbits behind the wall sees through it."""
        cx, cy, cz = centre
        if cy - size[1] / 2 < -1.0:
            skip = tuple(skip) + ("-y",)
        sx, sy, sz = (s / 2 for s in size)
        v = [np.array((cx + x * sx, cy + y * sy, cz + z * sz)) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
        P = lambda x, y, z: v[((x + 1) // 2) * 4 + ((y + 1) // 2) * 2 + (z + 1) // 2]
        faces = {
            "+z": (P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1)),
            "-z": (P(-1, 1, -1), P(1, 1, -1), P(1, -1, -1), P(-1, -1, -1)),
            "+x": (P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1)),
            "-x": (P(-1, 1, -1), P(-1, -1, -1), P(-1, -1, 1), P(-1, 1, 1)),
            "+y": (P(1, 1, -1), P(-1, 1, -1), P(-1, 1, 1), P(1, 1, 1)),
            "-y": (P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1)),
        }
        for k, (a, b, c, d) in faces.items():
            if k in skip:
                continue
            w = np.linalg.norm(b - a) * uv_scale
            h = np.linalg.norm(d - a) * uv_scale
            self.quad(a, b, c, d, mat, ((0, 0), (w, 0), (w, h), (0, h)))

    def cylinder(self, centre, r, h, mat, n=16, caps=True, r_top=None):
        rt = r if r_top is None else r_top
        cx, cy, cz = centre
        for i in range(n):
            a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
            p = lambda a, rr, z: np.array((cx + rr * math.cos(a), cy + rr * math.sin(a), cz + z))
            self.quad(p(a0, r, 0), p(a1, r, 0), p(a1, rt, h), p(a0, rt, h), mat,
                      ((i / n, 0), ((i + 1) / n, 0), ((i + 1) / n, 1), (i / n, 1)))
        if caps:
            top = self.mb.add_vertices([np.array((cx, cy, cz + h))] + [np.array((cx + rt * math.cos(2 * math.pi * i / n),
                                        cy + rt * math.sin(2 * math.pi * i / n), cz + h)) for i in range(n)])
            for i in range(n):
                self.mb.add_face([top, top + 1 + i, top + 1 + (i + 1) % n], [(0.5, 0.5)] * 3, self.slot(mat), False)

    def ball(self, centre, radii, mat, nu=12, nv=8):
        C.sphere(self.mb, centre, radii, nu, nv, self.slot(mat))

    def wall(self, a, b, z0, z1, mat, tile=None):
        """An upright wall from a to b (x, y), facing left of the a->b direction."""
        a, b = np.array((a[0], a[1], 0.0)), np.array((b[0], b[1], 0.0))
        L = np.linalg.norm(b - a)
        uw = L / tile if tile else 1.0
        vh = (z1 - z0) / tile if tile else 1.0
        self.quad(a + (0, 0, z0), b + (0, 0, z0), b + (0, 0, z1), a + (0, 0, z1), mat,
                  ((0, 0), (uw, 0), (uw, vh), (0, vh)))

    def floor(self, x0, x1, y0, y1, z, mat, tile=1.0, down=False):
        uv = ((0, 0), ((x1 - x0) / tile, 0), ((x1 - x0) / tile, (y1 - y0) / tile), (0, (y1 - y0) / tile))
        pts = [np.array(p) for p in ((x0, y0, z), (x1, y0, z), (x1, y1, z), (x0, y1, z))]
        if down:
            pts, uv = pts[::-1], uv[::-1]
        self.quad(*pts, mat, uv)

    def sky_cylinder(self, radius, height, mat, n=32, z0=-0.1, top=None):
        """Inward-facing cylinder round her: a sky or a far view; `top` caps it
        with a downward-facing disc of that colour."""
        if top is not None:
            cap = C.make_material("Mtl_BG_Top_" + top.lstrip("#"), "unlit", {"_Color": C.srgb(top)})
            base = self.mb.add_vertices([np.array((0, 0, height))] + [np.array((radius * math.cos(2 * math.pi * i / n),
                                        radius * math.sin(2 * math.pi * i / n), height)) for i in range(n)])
            for i in range(n):
                self.mb.add_face([base, base + 1 + (i + 1) % n, base + 1 + i], [(0.5, 0.5)] * 3, self.slot(cap), False)
        for i in range(n):
            a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
            p = lambda a, z: np.array((radius * math.cos(a), radius * math.sin(a), z))
            self.quad(p(a1, z0), p(a0, z0), p(a0, height), p(a1, height), mat,
                      ((1 - (i + 1) / n, 0), (1 - i / n, 0), (1 - i / n, 1), (1 - (i + 1) / n, 1)))

    def disc(self, centre, r, mat, n=32, tile=1.0):
        cx, cy, cz = centre
        base = self.mb.add_vertices([np.array(centre)] + [np.array((cx + r * math.cos(2 * math.pi * i / n),
                                                                     cy + r * math.sin(2 * math.pi * i / n), cz))
                                                           for i in range(n)])
        for i in range(n):
            a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
            self.mb.add_face([base, base + 1 + i, base + 1 + (i + 1) % n],
                             [(0, 0), (r * math.cos(a0) / tile, r * math.sin(a0) / tile),
                              (r * math.cos(a1) / tile, r * math.sin(a1) / tile)], self.slot(mat), False)


# How far behind her the floor, the ceiling and the side walls go on past the
# back wall: beyond the farthest the orbit takes the camera (18 scene units),
# so a camera that passes behind the back wall still stands in the room and
# sees no edge with nothing under it.
BEHIND = -4.6


def box_room(k, wall_mat, floor_mat, x=4.0, back=-1.5, front=5.0, height=3.4, ceiling=None, side_mat=None,
             front_mat=None, floor_tile=1.0):
    """Floor, four inward walls and a ceiling; the walls are parts of their own."""
    k.use("Shell", cut=False)
    k.floor(-x, x, BEHIND, front, 0.0, floor_mat, floor_tile)
    if ceiling is not None:
        k.floor(-x, x, BEHIND, front, height, ceiling, 2.0, down=True)
    k.use("WallBack")
    k.wall((x, back), (-x, back), 0.0, height, wall_mat)
    k.use("WallLeft")
    k.wall((-x, BEHIND), (-x, front), 0.0, height, side_mat or wall_mat)
    k.use("WallRight")
    k.wall((x, front), (x, BEHIND), 0.0, height, side_mat or wall_mat)
    k.use("WallFront")
    k.wall((-x, front), (x, front), 0.0, height, front_mat or side_mat or wall_mat)


def seat(k, cushion, legs, radius=0.2):
    """The stool she sits on in the chair pose: its top at the part's origin,
    where the engine puts it under her, and legs that run on down through the
    floor, so it stands on the floor however high the framing lifts her."""
    k.use("Seat", cut=False)
    cushion = toon(cushion)
    legs = toon(legs)
    k.cylinder((0.0, 0.0, -0.07), radius, 0.07, cushion, 24, r_top=radius - 0.015)
    k.cylinder((0.0, 0.0, -0.1), radius - 0.02, 0.03, legs, 24, caps=False)
    for i in range(4):
        a = math.pi / 4 + math.pi / 2 * i
        k.cylinder((0.72 * radius * math.cos(a), 0.72 * radius * math.sin(a), -1.3), 0.018, 1.2, legs, 8)
    k.cylinder((0.0, 0.0, -0.45), 0.62 * radius, 0.02, legs, 20)


# ---------------------------------------------------------------- [rooms]
def room_dressing(k):
    """Background 4, the default: a pastel dressing room with a lit mirror,
    a clothes rail, a rug and a plant."""
    box_room(k, unlit("DressWall", lambda: pic_stripes("#FBE3EA", "#F6D3DE", 14), tiled=True),
             unlit("DressFloor", lambda: pic_planks("#E8CDB0", "#DDBF9E"), tiled=True),
             ceiling=unlit("DressCeil", lambda: pic_wall("#FFF6F2")), floor_tile=2.0)
    frame = toon("#F4F0E8")
    gold = toon("#E8C36A")
    glass = unlit("Mirror", pic_mirror)
    # The mirror on the back wall, bulbs round it.
    k.use("Mirror")
    k.box((0.0, -1.46, 1.45), (1.3, 0.06, 1.7), frame)
    k.box((0.0, -1.42, 1.45), (1.1, 0.02, 1.5), glass, skip=("-y",))
    for i in range(10):
        t = i / 9
        for s in (1, -1):
            k.ball((s * 0.62, -1.4, 0.75 + 1.4 * t), (0.045, 0.045, 0.045), toon("#FFF4C8", 0.3), 10, 6)
    # The dresser in a dusky rose, so her pale legs stand out against it.
    k.use("Dresser")
    k.box((0.0, -1.25, 0.38), (1.6, 0.45, 0.76), toon("#C99AB0"))
    k.box((0.0, -1.25, 0.77), (1.7, 0.5, 0.04), gold)
    # A clothes rail with garments on her left (camera's right is -X here).
    k.use("Rail")
    for s in (-1, 1):
        k.cylinder((-2.6 + s * 0.8, -0.9, 0.0), 0.025, 1.7, gold, 8)
    k.cylinder((-2.6, -0.9, 1.68), 0.025, 0.0, gold, 8, caps=False)
    k.box((-2.6, -0.9, 1.68), (1.6, 0.05, 0.05), gold)
    for i, col in enumerate(("#9CC7E8", "#F2A7B8", "#FFF1C1", "#B7A5E0", "#A8D8B9")):
        x = -3.25 + i * 0.32
        k.box((x, -0.9, 1.2), (0.26, 0.08, 0.85), toon(col))
    # A round rug under her, a plant and a stool.
    k.use("Shell", cut=False)
    k.disc((0.0, 0.2, 0.005), 1.2, unlit("Rug", lambda: pic_dots("#F7C6D3", "#FFFFFF", 8, lit=False), tiled=True), 40)
    k.use("Plant")
    k.cylinder((2.8, -1.0, 0.0), 0.22, 0.45, toon("#D98E6A"), 16)
    for i, (dx, dz, r) in enumerate(((0, 0.75, 0.28), (0.15, 0.95, 0.22), (-0.14, 0.92, 0.2), (0.02, 1.1, 0.18))):
        k.ball((2.8 + dx, -1.0, dz), (r, r, r * 0.9), toon("#6FB36A"), 12, 8)
    k.use("Stool")
    k.cylinder((1.8, -0.8, 0.0), 0.2, 0.45, toon("#F4F0E8"), 16)
    seat(k, "#F2A7B8", "#E8C36A")


def room_studio(k):
    """Background 0: a photo studio: a seamless paper sweep and two softboxes."""
    paper = unlit("StudioPaper", lambda: pic_backdrop("#C9C4E6", "#EBDDE8"))
    k.floor(-5, 5, BEHIND, 5, 0.0, unlit("StudioFloor", lambda: pic_wall("#D9CCDD")))
    k.floor(-5, 5, BEHIND, 5, 4.0, unlit("StudioCeil", lambda: pic_wall("#5A5F6E")), 2.0, down=True)
    k.use("Sweep")
    # The sweep: the floor curving up into the back wall.
    n = 8
    for i in range(n):
        a0, a1 = math.pi / 2 * i / n, math.pi / 2 * (i + 1) / n
        r = 1.0
        y0, z0 = -1.6 - r * math.sin(a0), r - r * math.cos(a0)
        y1, z1 = -1.6 - r * math.sin(a1), r - r * math.cos(a1)
        k.quad(np.array((-5, y0, z0)), np.array((5, y0, z0)), np.array((5, y1, z1)), np.array((-5, y1, z1)), paper)
    k.wall((5, -2.6), (-5, -2.6), 1.0, 4.0, paper)
    k.use("WallLeft")
    k.wall((-5, BEHIND), (-5, 5), 0.0, 4.0, unlit("StudioSide", lambda: pic_wall("#8A90A0")))
    k.use("WallRight")
    k.wall((5, 5), (5, BEHIND), 0.0, 4.0, unlit("StudioSide", lambda: pic_wall("#8A90A0")))
    k.use("WallFront")
    k.wall((-5, 5), (5, 5), 0.0, 4.0, unlit("StudioSide", lambda: pic_wall("#8A90A0")))
    black = toon("#2B2A30")
    for s in (1, -1):
        k.use("Softbox" + ("L" if s > 0 else "R"))
        x = s * 2.2
        k.cylinder((x, 0.8, 0.0), 0.02, 1.9, black, 6)
        for a in range(3):
            ang = 2 * math.pi * a / 3
            k.box((x + 0.25 * math.cos(ang), 0.8 + 0.25 * math.sin(ang), 0.02), (0.3, 0.03, 0.03), black)
        k.box((x, 0.8, 2.05), (0.7, 0.35, 0.7), black)
        k.box((x - s * 0.0, 0.8 - 0.18, 2.05), (0.62, 0.02, 0.62), toon("#FFFDF5", 0.0), skip=("+y",))
    k.use("Shell", cut=False)
    k.floor(-0.25, 0.25, 0.15, 0.2, 0.004, toon("#F2C14E", 0.0))
    k.floor(-0.025, 0.025, -0.05, 0.4, 0.004, toon("#F2C14E", 0.0))
    seat(k, "#F4F0E8", "#2B2A30")


def room_bedroom(k):
    """Background 1: a bedroom with a window, a bed, a shelf and a lamp."""
    box_room(k, unlit("BedWall", lambda: pic_dots("#EAF2FB", "#D5E4F5", 12), tiled=True),
             unlit("BedFloor", lambda: pic_planks("#D9B48F", "#C9A27C"), tiled=True),
             ceiling=unlit("BedCeil", lambda: pic_wall("#FFFFFF")), floor_tile=2.0)
    sky = unlit("BedSky", lambda: pic_sky("#8CC8F0", "#DFF1FB"))
    k.use("Window")
    k.box((1.3, -1.46, 1.7), (1.4, 0.05, 1.2), toon("#FFFFFF"))
    k.box((1.3, -1.43, 1.7), (1.25, 0.02, 1.05), sky, skip=("-y",))
    curtain = unlit("BedCurtain", lambda: pic_curtain("#F7B9C8"), tiled=True)
    for s in (1, -1):
        k.box((1.3 + s * 0.85, -1.38, 1.55), (0.4, 0.05, 1.7), curtain)
    k.use("Bed")
    k.box((-2.7, -0.5, 0.25), (2.0, 1.6, 0.5), toon("#FFFFFF"))
    k.box((-2.7, -0.45, 0.55), (2.0, 1.5, 0.12), toon("#A9CBEA"))
    k.box((-3.4, -0.45, 0.7), (0.45, 0.9, 0.2), toon("#FFF6F2"))
    k.box((-3.72, -0.5, 0.6), (0.08, 1.6, 1.1), toon("#C9A27C"))
    k.use("Shelf")
    for i in range(3):
        k.box((3.2, -1.3, 0.5 + i * 0.55), (1.0, 0.35, 0.04), toon("#C9A27C"))
        for j, col in enumerate(("#E07A8F", "#6FA8DC", "#F2C14E", "#8FD3C1", "#B69AD8")):
            if (i + j) % 3 == 0:
                continue
            k.box((2.85 + j * 0.16, -1.3, 0.65 + i * 0.55), (0.1, 0.24, 0.26), toon(col))
    k.use("Lamp")
    k.cylinder((-1.3, -1.1, 0.0), 0.2, 0.55, toon("#F4F0E8"))
    k.cylinder((-1.3, -1.1, 0.55), 0.02, 0.3, toon("#C9A27C"), 6)
    k.cylinder((-1.3, -1.1, 0.85), 0.18, 0.22, toon("#FFE9A8", 0.3), 16, r_top=0.1)
    k.use("Shell", cut=False)
    k.disc((0.3, 0.3, 0.005), 1.0, unlit("BedRug", lambda: pic_stripes("#FFFFFF", "#CFE2F3", 10, lit=False), tiled=True), 36)
    seat(k, "#A9CBEA", "#C9A27C")


def room_cafe(k):
    """Background 2: a cafe: brick back wall, a counter, a menu board, tables."""
    box_room(k, unlit("CafeBrick", lambda: pic_brick("#B8664A", "#8E4A36"), tiled=True),
             unlit("CafeFloor", lambda: pic_tiles("#EDE3D2", "#5E4B3C", 6), tiled=True),
             side_mat=unlit("CafeWall", lambda: pic_wall("#F4E6CF")),
             ceiling=unlit("CafeCeil", lambda: pic_planks("#8E6A4E", "#7A5A42"), tiled=True), floor_tile=2.0)
    wood = toon("#7A5238")
    k.use("Counter")
    k.box((1.8, -1.0, 0.5), (3.0, 0.7, 1.0), wood)
    k.box((1.8, -1.0, 1.02), (3.1, 0.8, 0.05), toon("#EDE3D2"))
    k.use("Board")
    k.box((-1.9, -1.46, 1.9), (1.5, 0.05, 1.0), unlit("CafeBoard", pic_board))
    k.use("Shelves")
    for i in range(2):
        k.box((1.8, -1.42, 1.5 + i * 0.5), (2.6, 0.12, 0.04), wood)
        for j in range(6):
            k.cylinder((0.85 + j * 0.38, -1.4, 1.52 + i * 0.5), 0.06, 0.12, toon("#FFFFFF"), 10)
    for x in (-2.6, 2.8):
        k.use("Table%+.1f" % x)
        k.cylinder((x, 1.0, 0.0), 0.04, 0.72, toon("#2B2A30"), 8)
        k.cylinder((x, 1.0, 0.72), 0.42, 0.04, toon("#F4F0E8"), 20)
        for s in (1, -1):
            k.cylinder((x + s * 0.6, 1.0, 0.0), 0.03, 0.45, toon("#2B2A30"), 6)
            k.cylinder((x + s * 0.6, 1.0, 0.45), 0.2, 0.05, toon("#C8344F"), 14)
    for x in (-1.2, 0.0, 1.2):
        k.use("Pendant%+.1f" % x)
        k.cylinder((x, -0.3, 2.4), 0.01, 1.0, toon("#2B2A30"), 4)
        k.cylinder((x, -0.3, 2.25), 0.2, 0.15, toon("#F2C14E", 0.3), 14, r_top=0.05)
    seat(k, "#C8344F", "#2B2A30")


def room_park(k):
    """Background 3: a park: grass, a path, trees, a bench, sky all round."""
    k.sky_cylinder(9.0, 7.0, unlit("ParkSky", lambda: pic_sky("#6DB7EC", "#D8F0FA")), top="#6DB7EC")
    k.disc((0, 0, 0.0), 9.0, unlit("Grass", pic_grass, tiled=True), 40, tile=2.0)
    k.floor(-0.8, 0.8, -9.0, 9.0, 0.006, unlit("ParkPath", lambda: pic_tiles("#D9CBB0", "#CDBE9F", 4), tiled=True), 1.6)
    trunk = toon("#7A5238")
    for (x, y, s) in ((-3.2, -2.5, 1.0), (3.6, -3.0, 1.2), (-5.5, 1.5, 1.1), (5.2, 2.0, 0.9), (0.5, -6.0, 1.3)):
        k.use("Tree%+.1f%+.1f" % (x, y))
        k.cylinder((x, y, 0.0), 0.12 * s, 1.6 * s, trunk, 8)
        for dx, dy, dz, r in ((0, 0, 2.0, 0.9), (0.5, 0.2, 1.7, 0.6), (-0.5, -0.1, 1.8, 0.65), (0.1, 0.3, 2.5, 0.6)):
            k.ball((x + dx * s, y + dy * s, dz * s), (r * s, r * s, r * s * 0.85), toon("#5FA85A"), 12, 8)
    wood = toon("#B07A4E")
    k.use("Bench")
    for i in range(3):
        k.box((2.3, -0.8, 0.42 + i * 0.0), (1.5, 0.12, 0.04), wood)
        k.box((2.3, -0.6 - 0.14 * i, 0.42), (1.5, 0.1, 0.04), wood)
    k.box((2.3, -0.98, 0.7), (1.5, 0.04, 0.35), wood)
    for s in (1, -1):
        k.box((2.3 + s * 0.65, -0.75, 0.21), (0.06, 0.5, 0.42), toon("#2B2A30"))
    for i, (x, y) in enumerate(((-1.5, 1.2), (-2.0, -0.8), (1.6, 1.8), (-1.2, -1.6), (3.5, 0.6))):
        col = ("#F49CB4", "#FFE07A", "#FFFFFF", "#C9A5F0", "#F49CB4")[i]
        k.use("Flowers%d" % i)
        for j in range(5):
            a = 2 * math.pi * j / 5
            k.ball((x + 0.12 * math.cos(a), y + 0.12 * math.sin(a), 0.08), (0.06, 0.06, 0.05), toon(col, 0.3), 8, 5)
    seat(k, "#B07A4E", "#7A5238")


def room_classroom(k):
    """Background 5: a classroom: the blackboard, windows, desks in rows."""
    box_room(k, unlit("ClassWall", lambda: pic_wall("#F3EDE1")),
             unlit("ClassFloor", lambda: pic_planks("#C9A27C", "#B98F68"), tiled=True),
             ceiling=unlit("ClassCeil", lambda: pic_tiles("#FFFFFF", "#F4F4F4", 4), tiled=True), floor_tile=2.0)
    k.use("Blackboard")
    k.box((0.0, -1.46, 1.5), (3.2, 0.05, 1.2), toon("#7A5238"))
    k.box((0.0, -1.43, 1.5), (3.0, 0.02, 1.05), unlit("ClassBoard", pic_board), skip=("-y",))
    sky = unlit("ClassSky", lambda: pic_sky("#8CC8F0", "#E6F4FB"))
    for y in (-0.2, 1.6, 3.4):
        k.use("Window%+.1f" % y)
        k.box((3.96, y, 1.6), (0.04, 1.4, 1.3), toon("#FFFFFF"))
        k.box((3.93, y, 1.6), (0.02, 1.28, 1.18), sky, skip=("+x",))
    # Desks in two rows beside and behind her, each its own part, so only the
    # one an orbiting camera looks past her through is cut away.
    for row in range(2):
        for col in (-3.3, -2.2, 2.2, 3.3):
            y = -0.9 + row * 1.1
            k.use("Desk%+.1f%+.1f" % (col, y))
            k.box((col, y, 0.72), (0.7, 0.5, 0.04), toon("#D9B48F"))
            for s in (1, -1):
                k.box((col + s * 0.3, y, 0.36), (0.04, 0.45, 0.72), toon("#7D8A99"))
            k.box((col, y + 0.45, 0.44), (0.4, 0.38, 0.04), toon("#D9B48F"))
    k.use("Clock")
    k.cylinder((-2.8, -1.47, 2.5), 0.2, 0.04, toon("#FFFFFF"), 20)
    seat(k, "#D9B48F", "#7D8A99")


def room_beach(k):
    """Background 6: a beach: sand, the sea to the horizon, a palm, a parasol."""
    k.sky_cylinder(9.0, 7.0, unlit("BeachSky", lambda: pic_sky("#4FAEE8", "#D9F2FB", seed=6)), top="#4FAEE8")
    k.disc((0, 0, 0.0), 9.0, unlit("Sand", pic_sand, tiled=True), 40, tile=2.0)
    k.floor(-9, 9, -9, -2.2, 0.01, unlit("Sea", pic_sea), 3.0)
    k.floor(-9, 9, -2.3, -2.1, 0.012, toon("#FFFFFF", 0.0))
    trunk = toon("#A87A52")
    # The palm and the parasol stand behind her to either side, so both show
    # past her at the whole-body and upper-body framings.
    px, py = -0.9, -2.6
    k.use("Palm")
    for i in range(8):
        k.cylinder((px + 0.05 * i, py, 0.35 * i), 0.12 - 0.006 * i, 0.36, trunk, 8)
    for j in range(7):
        a = 2 * math.pi * j / 7
        for t in range(4):
            k.ball((px + 0.4 + math.cos(a) * (0.35 + 0.3 * t), py + math.sin(a) * (0.35 + 0.3 * t),
                    2.9 - 0.12 * t * t), (0.22, 0.22, 0.06), toon("#4FA85A"), 8, 4)
    k.use("Parasol")
    k.cylinder((1.4, -1.7, 0.0), 0.025, 1.6, toon("#F4F0E8"), 6)
    k.cylinder((1.4, -1.7, 1.3), 0.9, 0.32, toon("#F2708A"), 16, r_top=0.02)
    k.use("Lounger")
    k.box((1.4, -1.3, 0.12), (0.7, 1.4, 0.08), toon("#FFE07A"))
    seat(k, "#F2708A", "#F4F0E8")


def room_night_city(k):
    """Background 7: a rooftop at night: a railing, lamps, the lit city round."""
    k.sky_cylinder(9.0, 7.0, unlit("NightSky", pic_night), top="#0B0F2A")
    k.sky_cylinder(8.6, 3.5, C.make_material("Mtl_BG_Skyline", "unlit", {"_Color": [1, 1, 1, 1]},
                                              picture("Skyline", pic_skyline), alpha=True), z0=-0.2)
    k.disc((0, 0, 0.0), 9.0, unlit("Roof", lambda: pic_tiles("#5A5A68", "#4E4E5C", 6), tiled=True), 40, tile=2.0)
    rail = toon("#B8BCC8", 0.5)
    # The railing in bays of its own, so only the bay behind her is cut away.
    for i in range(13):
        x = -3.6 + 0.6 * i
        k.use("Railing%d" % i)
        k.cylinder((x, -2.0, 0.0), 0.025, 1.0, rail, 6)
        if i < 12:
            k.box((x + 0.3, -2.0, 1.0), (0.62 if i < 11 else 0.65, 0.05, 0.05), rail)
    for x in (-3.0, 3.0):
        k.use("Lamp%+.1f" % x)
        k.cylinder((x, -1.2, 0.0), 0.05, 2.6, toon("#2B2A30"), 8)
        k.ball((x, -1.2, 2.65), (0.16, 0.16, 0.16), toon("#FFE9A8", 0.0), 12, 8)
    for i in range(12):
        k.use("Bulb%d" % i)
        a = -math.pi * 0.1 + math.pi * 1.2 * i / 11
        k.ball((4.0 * math.cos(a), 4.0 * math.sin(a) - 1.0, 2.8 + 0.25 * math.sin(i * 1.7)), (0.05, 0.05, 0.05),
               toon(("#FFE07A", "#F49CB4", "#8FD3F0")[i % 3], 0.0), 6, 4)
    seat(k, "#8FD3F0", "#B8BCC8")


def room_garden(k):
    """Background 8: a garden: hedges, a rose arch behind her, flowers, a fountain."""
    k.sky_cylinder(9.0, 7.0, unlit("GardenSky", lambda: pic_sky("#7CC3EE", "#E3F5FB", seed=8)), top="#7CC3EE")
    k.disc((0, 0, 0.0), 9.0, unlit("GardenGrass", pic_grass, tiled=True), 40, tile=2.0)
    hedge = toon("#4E9A52")
    # The hedges in clipped blocks of their own, so only the block behind
    # her is cut away.
    for side in (-1, 1):
        for i in range(4):
            k.use("Hedge%+d_%d" % (side, i))
            k.box((side * (1.65 + 1.1 * i), -2.4, 0.6), (1.1, 0.8, 1.2), hedge)
    for i in range(2):
        k.use("HedgeBack%d" % i)
        k.box((-0.6 + 1.2 * i, -2.9, 0.35), (1.2, 0.6, 0.7), hedge)
    k.use("Arch")
    rose = toon("#F07090", 0.4)
    white = toon("#F4F0E8")
    for s in (1, -1):
        k.cylinder((s * 1.0, -2.2, 0.0), 0.05, 2.1, white, 8)
    for i in range(12):
        a = math.pi * i / 11
        p = (math.cos(a) * 1.0, -2.2, 2.1 + math.sin(a) * 0.6)
        k.ball(p, (0.13, 0.13, 0.13), hedge, 8, 6)
        if i % 2 == 0:
            k.ball((p[0], p[1] + 0.1, p[2]), (0.07, 0.07, 0.07), rose, 8, 6)
    k.use("Fountain")
    k.cylinder((3.2, -0.6, 0.0), 0.8, 0.4, toon("#D9D4CC"), 20)
    k.cylinder((3.2, -0.6, 0.4), 0.7, 0.02, unlit("Sea", pic_sea), 20)
    k.cylinder((3.2, -0.6, 0.4), 0.08, 0.8, toon("#D9D4CC"), 10)
    # Flower beds along the hedges, behind her and to the sides.
    for i in range(28):
        side = 1 if i < 14 else -1
        k.use("Flower%d" % i)
        x = side * (1.5 + (i % 7) * 0.32)
        y = -1.7 + ((i // 7) % 2) * 0.35
        k.cylinder((x, y, 0.0), 0.01, 0.3, hedge, 4, caps=False)
        k.ball((x, y, 0.32), (0.06, 0.06, 0.05), toon(("#FFE07A", "#F49CB4", "#C9A5F0")[i % 3], 0.3), 8, 5)
    seat(k, "#F07090", "#F4F0E8")


def room_stage(k):
    """Background 9: a stage: boards, a red curtain behind, spotlights, footlights."""
    box_room(k, unlit("StageCurtain", lambda: pic_curtain("#B0203A"), tiled=True),
             unlit("StageFloor", lambda: pic_planks("#A8744C", "#94643F", 10), tiled=True),
             side_mat=unlit("StageSide", lambda: pic_curtain("#5A1020"), tiled=True),
             front_mat=unlit("StageDark", lambda: pic_wall("#1C1620")),
             ceiling=unlit("StageDark", lambda: pic_wall("#1C1620")), floor_tile=2.5)
    k.use("Valance")
    k.box((0.0, -1.45, 2.8), (8.0, 0.1, 0.4), unlit("StageValance", lambda: pic_curtain("#D0304A"), tiled=True))
    for i in range(9):
        k.use("Footlight%d" % i)
        x = -3.2 + 0.8 * i
        k.ball((x, 1.8, 0.05), (0.08, 0.08, 0.05), toon("#FFE9A8", 0.0), 8, 4)
    for x in (-2.0, 2.0):
        k.use("Spot%+.1f" % x)
        k.cylinder((x, 0.5, 2.7), 0.15, 0.25, toon("#2B2A30"), 12, r_top=0.1)
    # The pool of light under her: a sheer disc, which a camera dipped under
    # the boards would see over her legs.
    k.use("SpotPool")
    k.disc((0, 0.1, 0.004), 1.0, C.make_material("Mtl_BG_Spot", "toon_alpha", {"_Color": [1, 0.97, 0.85, 0.25]},
                                                  alpha=True), 40)
    seat(k, "#B0203A", "#E8C36A")


ROOMS = {
    "BG_Studio01": room_studio,
    "BG_Bedroom01": room_bedroom,
    "BG_Cafe01": room_cafe,
    "BG_Park01": room_park,
    "BG_DressingRoom01": room_dressing,
    "BG_Classroom01": room_classroom,
    "BG_Beach01": room_beach,
    "BG_NightCity01": room_night_city,
    "BG_Garden01": room_garden,
    "BG_Stage01": room_stage,
}


def build(name):
    """Builds one background: (root object, node extras), in BG_Loc's frame.
    The root is an empty with each part under it; "Seat" keeps its own
    origin (the stool's top), every other part sits at the root's."""
    k = Kit()
    ROOMS[name](k)
    root = bpy.data.objects.new(name, None)
    bpy.context.scene.collection.objects.link(root)
    shift = np.array((0.0, BG_LOC_BEHIND / SCENE_SCALE, 0.0))
    extras = {}
    for part, (mb, mats, cut) in k.parts.items():
        if not mb.verts:
            continue
        origin = shift if part != "Seat" else np.zeros(3)
        mb.verts = [tuple((np.array(v) + origin) * SCENE_SCALE) for v in mb.verts]
        node = "Seat" if part == "Seat" else name + "_" + part
        ob = mb.build(node, mats)
        ob.parent = root
        if part == "Seat":
            ob.location = tuple(shift * SCENE_SCALE)
            ob.hide_render = False
        if cut:
            extras[node] = {"occlusion": "cutAway"}
    return root, extras
