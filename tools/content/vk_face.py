"""The head: the face shell with ears and the mouth ("Mtl_Face01" and
"Mtl_Mouse01"), the eye area ("Mtl_EyeShape01"), eyelids with lashes, pupils
and eyebrows, each with the blend shapes the expressions use.

Sections:
  [layout]   the face plane: where eyes, mouth and brows sit; the UV layout
  [shell]    the head surface (an implicit shape sampled along rays)
  [curves]   lid, mouth and brow curves for every blend shape
  [meshes]   the meshes built from the curves

Construction. The shell is one closed surface. The eye area, the mouth, the
pupils, the lashes and the brows are thin layers lying just above it: each is
a 2-D design in the face's front plane (x, z) projected onto the shell and
lifted along the shell's normal by a fraction of a millimetre, so a blend
shape is the same design with other curve parameters and never changes the
topology. Every layer takes its UVs from the same front projection of the
face (FACE_UV) and its normals from the same field (spherical normals aimed
from a point behind the face), so the layers shade exactly like the skin
under them and show no edge. The mouth opening looks onto the shell, whose
face picture holds the inside of the mouth.

Every design here is at life size; build_head scales the finished meshes
about the chin by vk_rig.HEAD_SCALE (head_field_world is the scaled shape).

Blend-shape order (the expression table addresses shapes by index):
  eye area and eyelids: EYE_SHAPES; eyebrows: BROW_SHAPES; face: MOUTH_SHAPES."""
import math

import bpy
import numpy as np
from mathutils import Vector
from mathutils.bvhtree import BVHTree

import vk_rig
from vk_common import add_shape_keys, mesh_object, set_custom_normals, smoothstep

# ---------------------------------------------------------------- [layout]
EYE_SHAPES = ["EyeSmile", "EyeClose", "EyeWide", "EyeSad", "EyeAngry", "EyeWink"]
BROW_SHAPES = ["BrowUp", "BrowAngry", "BrowSad", "BrowWink"]
MOUTH_SHAPES = ["MouthSmile", "MouthOpenSmile", "MouthO", "MouthPout", "MouthSad", "MouthGrin"]

# Eye centre (her left eye; the right one mirrors), opening width.
EYE_X = 0.0425
EYE_Z = 1.405
EYE_W = 0.050
MOUTH_Z = 1.334
BROW_Z = 1.444
# The wink closes her left eye (+X).
WINK_SIDE = 1

# Front projection of the face: x in +-UV_HALF and z in UV_Z0 +- UV_HALF map
# to 0..1. Parts of the shell that face away from the front take UV_PLAIN, a
# corner every face picture leaves as plain skin.
UV_HALF = 0.12
UV_Z0 = 1.40
UV_PLAIN = (0.985, 0.985)
# The lip lines (strips along the mouth's rims) sample a dark patch of the
# mouth picture here; face pictures leave this corner empty too.
UV_LIP_LINE = (0.03, 0.03)
LIP_LINE_UPPER = 0.00090
LIP_LINE_LOWER = 0.00055
# Every mouth shape a little wider than drawn: the round face wants a mouth
# that reads beside its eyes.
MOUTH_WIDEN = 1.10

# Layer heights above the shell (metres, along the normal field).
LIFT_PUPIL = 0.00030
LIFT_MOUTH = 0.00035
LIFT_EYE = 0.00060
LIFT_LASH = 0.00095
LIFT_BROW = 0.00110

NORMAL_CENTRE = np.array((0.0, 0.055, 1.415))


def face_uv(p):
    p = np.asarray(p)
    return np.stack([0.5 + p[..., 0] / (2 * UV_HALF), 0.5 + (p[..., 2] - UV_Z0) / (2 * UV_HALF)], axis=-1)


def uv_to_face(u, v):
    """Inverse of face_uv on the front plane: (x, z)."""
    return (np.asarray(u) - 0.5) * 2 * UV_HALF, UV_Z0 + (np.asarray(v) - 0.5) * 2 * UV_HALF


def sphere_normal(p):
    n = np.asarray(p, dtype=np.float64) - NORMAL_CENTRE
    return n / np.linalg.norm(n, axis=-1, keepdims=True)


# ---------------------------------------------------------------- [shell]
def _ellipsoid(p, c, r):
    q = (p - np.asarray(c)) / np.asarray(r)
    k = np.linalg.norm(q, axis=-1)
    return (k - 1.0) * np.min(r)


def _smin(a, b, k):
    h = np.clip(0.5 + 0.5 * (b - a) / k, 0.0, 1.0)
    return b * (1 - h) + a * h - k * h * (1 - h)


def _smax(a, b, k):
    return -_smin(-a, -b, k)


def head_field(p):
    """Negative inside the head. Metres, Blender space."""
    p = np.asarray(p, dtype=np.float64)
    x, y, z = p[..., 0], p[..., 1], p[..., 2]
    # A round skull and full cheeks over a short, soft jaw: the style's head
    # is nearly a ball from the front, the chin a small rounded point.
    cranium = _ellipsoid(p, (0.0, 0.012, 1.448), (0.100, 0.104, 0.104))
    cheeks = _ellipsoid(p, (0.0, -0.004, 1.392), (0.092, 0.087, 0.082))
    # Lower face: a rounded wedge narrowing to the chin.
    lower = _ellipsoid(p, (0.0, -0.010, 1.360), (0.084, 0.080, 0.071))
    half_w = 0.030 + (z - 1.300) * 1.18
    wedge = np.abs(x) - half_w
    lower = _smax(lower, wedge, 0.018)
    chin = _ellipsoid(p, (0.0, -0.044, 1.318), (0.027, 0.025, 0.019))
    f = _smin(cranium, cheeks, 0.03)
    f = _smin(f, lower, 0.022)
    f = _smin(f, chin, 0.014)
    # The face's front is flatter than an ellipsoid; the eyes sit on it.
    front = smoothstep(-0.03, -0.075, y) * smoothstep(1.30, 1.36, z) * smoothstep(1.52, 1.46, z)
    f = f + 0.006 * front * smoothstep(0.07, 0.0, np.abs(x))
    # Nose: a small soft point, enough to catch the light from the side.
    nose = _ellipsoid(p, (0.0, -0.087, 1.368), (0.0078, 0.0125, 0.0175))
    f = _smin(f, nose, 0.0065)
    return f


def head_field_world(p):
    """head_field of the scaled head, in the character's rest pose."""
    return head_field(vk_rig.head_to_design(p)) * vk_rig.HEAD_SCALE


def _surface_along(dirs, centre, rmax=0.2, iters=40):
    """Distance from `centre` to the head surface along each direction."""
    lo = np.zeros(len(dirs))
    hi = np.full(len(dirs), rmax)
    for _ in range(iters):
        mid = (lo + hi) / 2
        inside = head_field(centre + dirs * mid[:, None]) < 0
        lo = np.where(inside, mid, lo)
        hi = np.where(inside, hi, mid)
    return (lo + hi) / 2


SHELL_CENTRE = np.array((0.0, 0.004, 1.42))


def build_shell_points(seg=88, rings=64):
    """A UV-sphere's vertices pushed out to the head surface; faces as quads
    (and triangles at the poles)."""
    dirs = []
    for r in range(1, rings):
        th = math.pi * r / rings
        for s in range(seg):
            ph = 2 * math.pi * s / seg
            dirs.append((math.sin(th) * math.sin(ph), -math.sin(th) * math.cos(ph), math.cos(th)))
    dirs.append((0.0, 0.0, 1.0))
    dirs.append((0.0, 0.0, -1.0))
    dirs = np.array(dirs)
    dist = _surface_along(dirs, SHELL_CENTRE)
    verts = SHELL_CENTRE + dirs * dist[:, None]
    top, bot = len(dirs) - 2, len(dirs) - 1
    faces = []
    for r in range(rings - 2):
        for s in range(seg):
            a = r * seg + s
            b = r * seg + (s + 1) % seg
            faces.append((a, b, b + seg, a + seg))
    last = (rings - 2) * seg
    for s in range(seg):
        faces.append((top, (s + 1) % seg, s))
        faces.append((bot, last + s, last + (s + 1) % seg))
    return verts, faces


class Surface:
    """Projects face-plane designs onto the shell (rays from the front)."""

    def __init__(self, verts, faces):
        self.tree = BVHTree.FromPolygons([Vector(v) for v in verts], [tuple(f) for f in faces])

    def project(self, x, z, lift=0.0):
        loc, _, _, _ = self.tree.ray_cast(Vector((x, -0.4, z)), Vector((0.0, 1.0, 0.0)))
        if loc is None:
            loc = Vector((x, 0.0, z))
        p = np.array(loc)
        return p + sphere_normal(p) * lift

    def project_all(self, pts2, lift=0.0):
        pts2 = np.asarray(pts2)
        lifts = np.broadcast_to(np.asarray(lift, dtype=np.float64), (len(pts2),))
        return np.array([self.project(x, z, l) for (x, z), l in zip(pts2, lifts)])


# ---------------------------------------------------------------- [curves]
def eye_curves(shape, n, side=1):
    """Upper and lower lid curves of one eye in eye-local coordinates (ex
    toward the outer corner, ez up from the eye centre), n + 1 samples from
    the inner to the outer corner."""
    s = np.linspace(-1.0, 1.0, n + 1)
    ex = s * EYE_W / 2
    bell = 1 - s * s
    corner = -0.0035 + 0.0055 * (s + 1) / 2  # outer corner a little higher
    up = corner + 0.0205 * np.power(bell, 0.5) * (1 + 0.22 * s) + 0.0012 * s * bell
    lo = corner - 0.0138 * np.power(bell, 0.85) * (1 - 0.18 * s)
    if shape == "EyeWink":
        shape = "EyeSmile" if side == WINK_SIDE else None
    # Closed shapes keep the corners where they are (the lids meet along an
    # arc between them), so the eye area never folds at the corners.
    if shape == "EyeSmile":
        arc = corner + 0.0105 * np.power(bell, 0.95)
        up, lo = arc + 0.00025, arc
    elif shape == "EyeClose":
        arc = corner - 0.0032 * np.power(bell, 0.9)
        up, lo = arc + 0.00025, arc
    elif shape == "EyeWide":
        up = up + 0.0055 * np.power(bell, 0.6)
        lo = lo - 0.0035 * np.power(bell, 0.8)
    elif shape == "EyeSad":
        # The lid droops toward the outer corner and rises at the inner one.
        up = (up - 0.0042 * bell - 0.0090 * smoothstep(-0.5, 1.0, s) * np.power(bell, 0.3)
              + 0.0020 * smoothstep(0.2, -1.0, s) * bell)
        lo = lo + 0.0030 * bell
    elif shape == "EyeAngry":
        # A hard lid slanting down to the nose over a raised lower lid.
        up = up - 0.0120 * smoothstep(0.7, -1.0, s) * np.power(bell, 0.3) - 0.0030 * bell
        lo = lo + 0.0042 * bell
    return ex, up, lo


def rim_loop(ex, up, lo):
    """Closed loop: the upper curve inner to outer, the lower one back
    (the two corners appear once)."""
    pts = [(ex[i], up[i]) for i in range(len(ex))]
    pts += [(ex[i], lo[i]) for i in range(len(ex) - 2, 0, -1)]
    return np.array(pts)


EYE_BOUND_CENTRE = (0.002, 0.003)
EYE_BOUND = (0.031, 0.041, 0.029, 0.040)  # inner, outer, below, above


def _eye_bound_level(p):
    cx, cy = EYE_BOUND_CENTRE
    ri, ro, rb, ra = EYE_BOUND
    rx = ro if p[0] > cx else ri
    ry = ra if p[1] > cy else rb
    return ((p[0] - cx) / rx) ** 2 + ((p[1] - cy) / ry) ** 2


def _ray_boundary(rest, corners, level):
    """Where each rest rim point's ring line meets the layer's edge (level 1
    of `level`): straight out along the rim's normal, sideways at the
    corners, so the lines never cross near the rim."""
    m = len(rest)
    centroid = rest.mean(axis=0)
    out = np.zeros_like(rest)
    for i in range(m):
        p = rest[i]
        d = rest[(i + 1) % m] - rest[(i - 1) % m]
        nrm = np.array((-d[1], d[0]))
        nrm /= np.linalg.norm(nrm) + 1e-18
        if i in corners:
            nrm = np.array((np.sign(p[0] - centroid[0]), 0.0))
        elif (i < corners[1]) != (nrm[1] > 0):
            nrm = -nrm
        lo, hi = 0.0, 0.2
        for _ in range(50):
            mid = (lo + hi) / 2
            lo, hi = (mid, hi) if level(p + nrm * mid) < 1.0 else (lo, mid)
        out[i] = p + nrm * hi
    return out


def eye_boundary(rest, n):
    """The eye area's fixed outer edge, one point per rest rim point."""
    return _ray_boundary(rest, (0, n), _eye_bound_level)


def _patch_rings(loop, rest, bound, rings, power=1.25, falloff=1.6):
    """Rings from a rim loop out to a fixed boundary. The rest rings run
    straight from the rest rim to the boundary; a shape moves them by the
    rim's displacement fading outward, so rings never cross."""
    disp = loop - rest
    out = []
    for k in range(rings + 1):
        t = (k / rings) ** power
        out.append(rest * (1 - t) + bound * t + disp * (1 - t) ** falloff)
    return np.concatenate(out)


def eye_patch_2d(shape, side, n=28, rings=9):
    ex, up, lo = eye_curves(shape, n, side)
    loop = rim_loop(ex, up, lo)
    rex, rup, rlo = eye_curves(None, n, side)
    rest = rim_loop(rex, rup, rlo)
    return _patch_rings(loop, rest, eye_boundary(rest, n), rings, falloff=1.0), len(loop)


def to_face(pts, side):
    """Eye-local (ex outward, ez up) to the face plane (x, z)."""
    pts = np.asarray(pts)
    return np.stack([side * (EYE_X + pts[:, 0]), EYE_Z + pts[:, 1]], axis=1)


def mouth_curves(shape, n):
    """Upper and lower rims of the mouth, n + 1 samples corner to corner, in
    face-plane offsets from (0, MOUTH_Z)."""
    s = np.linspace(-1.0, 1.0, n + 1)
    bell = 1 - s * s
    w = 0.0122
    curve = -0.0010 * bell + 0.0006 * s * s
    # Closed shapes keep both rims on one line.
    up, lo = curve, curve.copy()
    if shape == "MouthSmile":
        w = 0.0165
        curve = -0.0034 * bell + 0.0030 * s * s
        up, lo = curve, curve.copy()
    elif shape == "MouthOpenSmile":
        w = 0.0175
        up = -0.0008 * bell + 0.0024 * s * s
        lo = up - 0.0150 * np.power(bell, 0.75)
    elif shape == "MouthO":
        w = 0.0085
        up = 0.0045 * np.power(bell, 0.5)
        lo = -0.0115 * np.power(bell, 0.55)
    elif shape == "MouthPout":
        # Pursed and pushed out: a short closed mouth, its corners drawn
        # down, the lips thick (lip_strips).
        w = 0.0070
        curve = 0.0024 * np.power(bell, 0.8) - 0.0008
        up, lo = curve, curve.copy()
    elif shape == "MouthSad":
        w = 0.0140
        curve = 0.0048 * bell - 0.0036 * s * s
        up, lo = curve, curve.copy()
    elif shape == "MouthGrin":
        w = 0.0200
        up = 0.0016 * np.power(bell, 0.6) + 0.0030 * s * s
        lo = up - 0.0105 * np.power(bell, 0.55) - 0.0002
    return s * w * MOUTH_WIDEN, up, lo


MOUTH_BOUND = (0.032, 0.021)


def _mouth_bound_level(p):
    a, b = MOUTH_BOUND
    return (p[0] / a) ** 2 + (p[1] / b) ** 2


def mouth_patch_2d(shape, n=18, rings=7):
    ex, up, lo = mouth_curves(shape, n)
    loop = rim_loop(ex, up, lo)
    rex, rup, rlo = mouth_curves(None, n)
    rest = rim_loop(rex, rup, rlo)
    pts = _patch_rings(loop, rest, _ray_boundary(rest, (0, n), _mouth_bound_level), rings, power=1.15, falloff=1.0)
    pts[:, 1] += MOUTH_Z
    return pts, len(loop), rings


def lip_strips(shape, n=32):
    """The lip lines: a strip along each rim, its inner edge on the rim and
    its outer edge away from the mouth's opening, thickest in the middle and
    coming to nothing at the corners. Face-plane points (x, z), strip by strip
    as (inner, outer) pairs."""
    ex, up, lo = mouth_curves(shape, n)
    t = np.linspace(0.0, 1.0, n + 1)
    taper = np.sin(np.pi * t) ** 0.6
    centre = np.array((0.0, float(np.mean((up + lo) / 2))))
    open_ = np.max(up - lo) > 0.001
    pts = []
    thick = 2.2 if shape == "MouthPout" else 1.0
    for rim, width, away in ((up, LIP_LINE_UPPER, 1.0), (lo, LIP_LINE_LOWER * thick, -1.0)):
        P = np.stack([ex, rim], axis=1)
        d = np.gradient(P, axis=0)
        d /= np.linalg.norm(d, axis=1, keepdims=True)
        nrm = np.stack([-d[:, 1], d[:, 0]], axis=1)
        ref = (P - centre) if open_ else np.tile((0.0, away), (len(P), 1))
        flip = np.sum(nrm * ref, axis=1) < 0
        nrm[flip] *= -1
        for i in range(n + 1):
            p = np.array((ex[i], rim[i] + MOUTH_Z))
            pts += [p, p + nrm[i] * width * taper[i]]
    return np.array(pts)


def brow_curve(shape, side, n):
    """Centre line of one brow (inner end first) and its half thickness."""
    s = np.linspace(0.0, 1.0, n + 1)
    x = 0.016 + 0.050 * s
    z = BROW_Z + 0.0055 * np.sin(np.pi * np.minimum(1.0, s * 1.15)) - 0.0045 * s ** 2
    if shape == "BrowWink":
        shape = "BrowWinkDown" if side == WINK_SIDE else "BrowUp"
        amount = 0.6
    else:
        amount = 1.0
    # Strong enough to read at a glance in the full-body view: a brow is the
    # clearest sign of a mood at that size.
    if shape == "BrowUp":
        z = z + amount * (0.0075 + 0.0030 * np.sin(np.pi * s))
    elif shape == "BrowWinkDown":
        z = z - 0.0035 * (1 - s) - 0.0015
    elif shape == "BrowAngry":
        # Inner ends down and drawn together, outer ends up: a hard slant.
        z = z - 0.0155 * (1 - s) ** 1.1 + 0.0055 * s - 0.0030 * np.sin(np.pi * s)
        x = x - 0.0035 * (1 - s)
    elif shape == "BrowSad":
        # Inner ends raised high, the brow falling to its outer end.
        z = z + 0.0150 * (1 - s) ** 1.3 - 0.0065 * s - 0.0030 * np.sin(np.pi * s)
    half = 0.0026 * (1 - 0.55 * s ** 1.5) + 0.0009
    return np.stack([side * x, z], axis=1), half


# ---------------------------------------------------------------- [meshes]
def ring_faces(m, rings, base=0, flip=False):
    f = []
    for k in range(rings):
        for i in range(m):
            a = base + k * m + i
            b = base + k * m + (i + 1) % m
            q = (a, b, b + m, a + m)
            f.append(q[::-1] if flip else q)
    return f


def _orient(faces, verts, outward):
    """Flips each face whose winding points against the outward field."""
    out = []
    V = np.asarray(verts)
    for f in faces:
        p = V[list(f)]
        n = np.cross(p[1] - p[0], p[2] - p[0])
        if np.linalg.norm(n) < 1e-14 and len(f) > 3:
            n = np.cross(p[2] - p[0], p[3] - p[0])
        c = p.mean(axis=0)
        out.append(tuple(f) if n @ outward(c) >= 0 else tuple(f)[::-1])
    return out


def _orient_all(faces, verts, outward):
    """One winding for a whole patch built with a consistent 2-D winding,
    chosen by the majority against the outward field (a face-by-face choice
    gets slivers at closed corners wrong)."""
    V = np.asarray(verts)
    total = 0.0
    for f in faces:
        p = V[list(f)]
        n = np.cross(p[1] - p[0], p[2] - p[0]) + (np.cross(p[2] - p[0], p[3] - p[0]) if len(f) > 3 else 0.0)
        total += n @ outward(p.mean(axis=0))
    return [tuple(f) if total >= 0 else tuple(f)[::-1] for f in faces]


# Ear (design frame): centre on the side of the head between the eyes'
# and the mouth's height, size, how far it flares from the head (the back
# edge stays on the head) and how far its top leans back.
EAR_CENTRE = (0.0975, 0.023, 1.384)
EAR_SIZE = (0.0050, 0.0125, 0.0190)  # thickness, depth, half height
EAR_FLARE = math.radians(34)
EAR_LEAN = math.radians(12)


def _ear_local(nu=16, nv=10):
    """One ear in its own frame (x out of the head, y back, z up): a flat
    rounded shell, wide at the top and narrowing to a soft lobe, with a dish
    on its outer face inside a thicker rim. Points, outward directions and
    faces (quads, triangles round the two poles)."""
    t, d, h = EAR_SIZE
    pts, dirs = [], []

    def add(th, ph):
        sx, sy, sz = math.sin(th) * math.cos(ph), math.sin(th) * math.sin(ph), math.cos(th)
        # Narrower toward the lobe, fullest a little above the middle.
        depth = d * (0.72 + 0.28 * smoothstep(-0.9, 0.3, sz))
        x = t * sx
        if sx > 0:
            # The dish: the outer face sinks inside the rim.
            rim = math.sqrt(sy * sy + sz * sz)
            x -= t * 0.6 * sx * (1 - smoothstep(0.55, 0.95, rim)) * smoothstep(-0.75, -0.35, sz)
        pts.append((x, depth * sy, h * sz))
        g = np.array((sx / t, sy / depth, sz / h))
        dirs.append(g / np.linalg.norm(g))

    add(0.0, 0.0)
    for j in range(1, nv):
        for i in range(nu):
            add(math.pi * j / nv, 2 * math.pi * i / nu)
    add(math.pi, 0.0)
    bottom = len(pts) - 1
    faces = [(0, 1 + i, 1 + (i + 1) % nu) for i in range(nu)]
    for j in range(nv - 2):
        for i in range(nu):
            a = 1 + j * nu + i
            b = 1 + j * nu + (i + 1) % nu
            faces.append((a, b, b + nu, a + nu))
    last = 1 + (nv - 2) * nu
    faces += [(bottom, last + (i + 1) % nu, last + i) for i in range(nu)]
    return np.array(pts), np.array(dirs), faces


def _ear_frame(side):
    """Rotation of the ear's frame (flared out about its back edge, the top
    leaning back) for her left (side 1) or right ear, and its centre."""
    cf, sf = math.cos(EAR_FLARE), math.sin(EAR_FLARE)
    cl, sl = math.cos(EAR_LEAN), math.sin(EAR_LEAN)
    # Turn about z: the ear's front edge moves out of the head.
    flare = np.array(((cf, -sf, 0.0), (sf, cf, 0.0), (0.0, 0.0, 1.0)))
    # Turn about x: the top leans back (+y).
    lean = np.array(((1.0, 0.0, 0.0), (0.0, cl, sl), (0.0, -sl, cl)))
    rot = lean @ flare
    mirror = np.diag((float(side), 1.0, 1.0))
    return mirror @ rot @ mirror, np.array((side * EAR_CENTRE[0], EAR_CENTRE[1], EAR_CENTRE[2]))


def _ear(side):
    """Her ear (side 1: her left) in the design frame: vertices and quads."""
    v, _, quads = _ear_local()
    rot, centre = _ear_frame(side)
    v = v * np.array((side, 1.0, 1.0))
    return centre + v @ rot.T, [q[::-1] if side < 0 else q for q in quads]


def _ear_normals(side):
    """Shading directions of the ear: its own shape's, leaning outward so
    the toon band keeps it lit like the cheek beside it."""
    _, dirs, _ = _ear_local()
    rot, _ = _ear_frame(side)
    n = (dirs * np.array((side, 1.0, 1.0))) @ rot.T
    n = 0.55 * n + 0.45 * np.array((side, 0.0, 0.0))
    return n / np.linalg.norm(n, axis=1, keepdims=True)


def ear_points(side):
    """The ear's vertices and quads (side 1: her left), in the character's
    rest pose (world space, the head scaled)."""
    v, faces = _ear(side)
    return vk_rig.head_to_world(v), faces


def build_face_mesh(surf, shell_v, shell_f):
    """"Face": the shell and ears (material 0, "Mtl_Face01") and the mouth
    layer (material 1, "Mtl_Mouse01"). Returns the object and the vertex range
    of the mouth layer."""
    verts = [tuple(v) for v in shell_v]
    hv = np.asarray(shell_v)
    faces, mats, uvs = [], [], []
    normals = list(sphere_normal(hv))
    shell_f = _orient(shell_f, hv, lambda c: c - SHELL_CENTRE)
    for f in shell_f:
        cen = hv[list(f)].mean(axis=0)
        faces.append(tuple(f))
        mats.append(0)
        if cen[1] > 0.0 or cen[2] < 1.29:
            uvs += [UV_PLAIN] * len(f)
        else:
            uvs += [tuple(face_uv(hv[i])) for i in f]
    for side in (1, -1):
        ev, ef = _ear(side)
        base = len(verts)
        verts += [tuple(v) for v in ev]
        normals += list(_ear_normals(side))
        ef = _orient([tuple(base + i for i in f) for f in ef], verts,
                     lambda c, side=side: c - np.array((side * EAR_CENTRE[0], EAR_CENTRE[1], EAR_CENTRE[2])))
        for f in ef:
            faces.append(f)
            mats.append(0)
            uvs += [UV_PLAIN] * len(f)
    mouth_base = len(verts)
    mpts, m, rings = mouth_patch_2d(None)
    mp = surf.project_all(mpts, LIFT_MOUTH)
    verts += [tuple(v) for v in mp]
    normals += list(sphere_normal(mp))
    mfaces = _orient_all(ring_faces(m, rings, mouth_base), verts, lambda c: sphere_normal(c))
    for f in mfaces:
        faces.append(f)
        mats.append(1)
        uvs += [tuple(face_uv(np.array(verts[i]))) for i in f]
    # Lip lines over the mouth layer.
    lines = lip_strips(None)
    lp = surf.project_all(lines, LIFT_MOUTH + 0.00008)
    line_base = len(verts)
    verts += [tuple(v) for v in lp]
    normals += list(sphere_normal(lp))
    half = len(lines) // 2
    quads = []
    for s0 in (0, half):
        for i in range(0, half - 2, 2):
            a = line_base + s0 + i
            quads.append((a, a + 2, a + 3, a + 1))
    for f in _orient_all(quads, verts, lambda c: sphere_normal(c)):
        faces.append(f)
        mats.append(1)
        uvs += [UV_LIP_LINE] * len(f)
    mouth_end = len(verts)
    ob = mesh_object("Face", verts, faces, uvs=uvs, face_mats=mats)
    set_custom_normals(ob, np.array(normals))
    base = np.array(verts)
    shapes = []
    for name in MOUTH_SHAPES:
        arr = base.copy()
        pts, _, _ = mouth_patch_2d(name)
        lift = np.full(len(pts), LIFT_MOUTH)
        if name == "MouthPout":
            # Pushed forward at the lips, blending back to the patch's edge.
            prof = np.concatenate([[1.0 - k / rings] * m for k in range(rings + 1)])
            lift = lift + 0.0030 * smoothstep(0.0, 1.0, prof)
        arr[mouth_base:line_base] = surf.project_all(pts, lift)
        line_lift = LIFT_MOUTH + 0.00008 + (0.0030 if name == "MouthPout" else 0.0)
        arr[line_base:mouth_end] = surf.project_all(lip_strips(name), line_lift)
        shapes.append((name, arr))
    add_shape_keys(ob, shapes)
    return ob, (mouth_base, mouth_end)


def build_eye_shape(surf):
    """"EyeShape" ("Mtl_EyeShape01"): the skin around each eye opening."""
    verts, faces, uvs, normals = [], [], [], []
    parts = []
    for side in (1, -1):
        pts, m = eye_patch_2d(None, side)
        rings = len(pts) // m - 1
        p3 = surf.project_all(to_face(pts, side), LIFT_EYE)
        base = len(verts)
        verts += [tuple(v) for v in p3]
        normals += list(sphere_normal(p3))
        for f in _orient_all(ring_faces(m, rings, base), verts, lambda c: sphere_normal(c)):
            faces.append(f)
            uvs += [tuple(face_uv(np.array(verts[i]))) for i in f]
        parts.append((side, base, len(pts)))
    ob = mesh_object("EyeShape", verts, faces, uvs=uvs)
    set_custom_normals(ob, np.array(normals))
    shapes = []
    for name in EYE_SHAPES:
        arr = np.array(verts)
        for side, base, cnt in parts:
            pts, _ = eye_patch_2d(name, side)
            arr[base : base + cnt] = surf.project_all(to_face(pts, side), LIFT_EYE)
        shapes.append((name, arr))
    add_shape_keys(ob, shapes)
    return ob


# Lash layout (the eyelid picture): u runs from the inner corner (0) to the
# tip of the wing (1); the upper band holds v 0.5 (on the lid's edge) .. 1.0,
# the lower band v 0.45 (on the lower lid's edge) .. 0.0.
LASH_UPPER_H = 0.0068
LASH_LOWER_H = 0.0030


def _lash_strips(shape, side, n=28):
    ex, up, lo = eye_curves(shape, n, side)
    # Toward the outer corner the lid drops steeply into the corner: the lash
    # line leaves it there and runs on into the wing, or it draws a hook
    # down into the corner with the wing at its foot.
    k = int(np.searchsorted(np.linspace(-1.0, 1.0, n + 1), 0.55))
    slope = (up[k] - up[k - 1]) / (ex[k] - ex[k - 1])
    line = up[k] + 0.35 * slope * (ex - ex[k])
    up = np.where(np.arange(n + 1) > k, np.maximum(up, line), up)
    # Wing: two samples past the outer corner, rising a little.
    wing_dx = np.array((0.0035, 0.0065))
    tx = np.concatenate([ex, ex[-1] + wing_dx])
    ty = np.concatenate([up, up[-1] + wing_dx * 0.18 + np.array((0.0004, 0.0010))])
    cnt = len(tx)
    pts, uv = [], []
    for i in range(cnt):
        t = i / (cnt - 1)
        j0, j1 = max(i - 1, 0), min(i + 1, cnt - 1)
        d = np.array((tx[j1] - tx[j0], ty[j1] - ty[j0]))
        d /= np.linalg.norm(d) + 1e-12
        nrm = np.array((-d[1], d[0]))
        if nrm[1] < 0:
            nrm = -nrm
        # Along the wing the band stands nearly upright: turned with the
        # wing's rise, its foot swings down past the tip and reads as a hook.
        wing = smoothstep(n - 2, cnt - 1, i)
        nrm = nrm * (1 - 0.8 * wing) + np.array((0.0, 1.0)) * 0.8 * wing
        nrm /= np.linalg.norm(nrm)
        b = np.array((tx[i], ty[i])) - nrm * 0.0006 * (1 - wing)
        pts += [b, b + nrm * LASH_UPPER_H]
        uv += [(t, 0.5), (t, 1.0)]
    up_cnt = len(pts)
    k0 = n // 4
    for i in range(k0, n + 1):
        t = (i - k0) / (n - k0)
        b = np.array((ex[i], lo[i] + 0.0004))
        # The band shortens to nothing at the outer corner, where the lower
        # lid turns up: a full-height band there stands as a dark hook.
        j0, j1 = max(i - 1, 0), min(i + 1, n)
        d = np.array((ex[j1] - ex[j0], lo[j1] - lo[j0]))
        d /= np.linalg.norm(d) + 1e-12
        down = np.array((d[1], -d[0]))
        if down[1] > 0:
            down = -down
        down = 0.5 * down + 0.5 * np.array((0.0, -1.0))
        down /= np.linalg.norm(down)
        height = LASH_LOWER_H * (1.0 - smoothstep(0.55, 1.0, t) * 0.85)
        pts += [b, b + down * height]
        uv += [(0.25 + 0.75 * t, 0.45), (0.25 + 0.75 * t, 0.0)]
    return np.array(pts), uv, up_cnt


def build_eyelid(surf):
    """"EyeLid": the upper lash band with its wing and the lower lash line."""
    verts, faces, uvs = [], [], []
    parts = []
    for side in (1, -1):
        pts, uv, up_cnt = _lash_strips(None, side)
        p3 = surf.project_all(to_face(pts, side), LIFT_LASH)
        base = len(verts)
        verts += [tuple(v) for v in p3]
        quads = [(base + a, base + a + 2, base + a + 3, base + a + 1) for a in range(0, up_cnt - 2, 2)]
        quads += [(base + a, base + a + 1, base + a + 3, base + a + 2) for a in range(up_cnt, len(pts) - 2, 2)]
        for f in _orient(quads, verts, lambda c: sphere_normal(c)):
            faces.append(f)
            uvs += [uv[i - base] for i in f]
        parts.append((side, base, len(pts)))
    ob = mesh_object("EyeLid", verts, faces, uvs=uvs)
    set_custom_normals(ob, sphere_normal(np.array(verts)))
    shapes = []
    for name in EYE_SHAPES:
        arr = np.array(verts)
        for side, base, cnt in parts:
            pts, _, _ = _lash_strips(name, side)
            arr[base : base + cnt] = surf.project_all(to_face(pts, side), LIFT_LASH)
        shapes.append((name, arr))
    add_shape_keys(ob, shapes)
    return ob


# Pupil card: the eyeball picture (one cell of the pupil sheet) spans the
# card's UVs 0..1; the card is centred a little above the eye's centre.
PUPIL_W = 0.0565
PUPIL_H = 0.0520
PUPIL_DZ = 0.0030


def build_pupil(surf, nr=6, na=24):
    """"Pupil": per eye an oval card lying on the shell under the eye area,
    larger than the widest opening and inside the eye area's edge."""
    verts, faces, uvs = [], [], []
    for side in (1, -1):
        base = len(verts)
        cx, cz = side * EYE_X, EYE_Z + PUPIL_DZ
        pts2 = [(cx, cz)]
        for r in range(1, nr + 1):
            for a in range(na):
                ang = 2 * math.pi * a / na
                pts2.append((cx + math.cos(ang) * PUPIL_W / 2 * r / nr, cz + math.sin(ang) * PUPIL_H / 2 * r / nr))
        p3 = surf.project_all(pts2, LIFT_PUPIL)
        verts += [tuple(v) for v in p3]
        polys = [(base, base + 1 + (a + 1) % na, base + 1 + a) for a in range(na)]
        for r in range(nr - 1):
            for a in range(na):
                i0 = base + 1 + r * na
                polys.append((i0 + a, i0 + (a + 1) % na, i0 + na + (a + 1) % na, i0 + na + a))
        for f in _orient(polys, verts, lambda c: sphere_normal(c)):
            faces.append(f)
            for q in f:
                x, z = pts2[q - base]
                # Both eyes show the cell unmirrored.
                uvs.append((0.5 + (x - cx) / PUPIL_W, 0.5 + (z - cz) / PUPIL_H))
    ob = mesh_object("Pupil", verts, faces, uvs=uvs)
    set_custom_normals(ob, sphere_normal(np.array(verts)))
    return ob


# Brow layout (the eyebrow picture): u from the inner end (0) to the outer end
# (1), v across the brow, 0.5 on its centre line; the strip is BROW_STRIP wide.
BROW_STRIP = 0.014


def _brow_pts(shape, side, nu=14, nv=3):
    c, half = brow_curve(shape, side, nu)
    pts = []
    for j in range(nv + 1):
        off = (j / nv - 0.5) * BROW_STRIP
        for i in range(nu + 1):
            pts.append((c[i, 0], c[i, 1] + off))
    return np.array(pts)


def build_eyebrow(surf, nu=14, nv=3):
    verts, faces, uvs = [], [], []
    parts = []
    for side in (1, -1):
        base = len(verts)
        p3 = surf.project_all(_brow_pts(None, side, nu, nv), LIFT_BROW)
        verts += [tuple(v) for v in p3]
        quads = []
        for j in range(nv):
            for i in range(nu):
                a = base + j * (nu + 1) + i
                quads.append((a, a + 1, a + nu + 2, a + nu + 1))
        for f in _orient(quads, verts, lambda c: sphere_normal(c)):
            faces.append(f)
            uvs += [(((q - base) % (nu + 1)) / nu, ((q - base) // (nu + 1)) / nv) for q in f]
        parts.append((side, base, len(p3)))
    ob = mesh_object("EyeBrow", verts, faces, uvs=uvs)
    set_custom_normals(ob, sphere_normal(np.array(verts)))
    shapes = []
    for name in BROW_SHAPES:
        arr = np.array(verts)
        for side, base, cnt in parts:
            arr[base : base + cnt] = surf.project_all(_brow_pts(name, side, nu, nv), LIFT_BROW)
        shapes.append((name, arr))
    add_shape_keys(ob, shapes)
    return ob


def _scale_to_world(ob):
    me = ob.data
    blocks = me.shape_keys.key_blocks if me.shape_keys else []
    for data in [me.vertices] + [kb.data for kb in blocks]:
        a = np.zeros(len(data) * 3)
        data.foreach_get("co", a)
        data.foreach_set("co", vk_rig.head_to_world(a.reshape(-1, 3)).reshape(-1))
    me.update()


def _signed_areas(pts, faces):
    p = pts[np.asarray(faces)]
    x, y = p[..., 0], p[..., 1]
    return 0.5 * np.sum(x * np.roll(y, -1, axis=1) - np.roll(x, -1, axis=1) * y, axis=1)


def check_layers():
    """Every blend shape of the eye area and the mouth keeps each face the
    way round it is at rest: a face turned over shows its back (culled) or
    doubles the skin over a wrong part of the picture."""
    problems = []
    rest, m, rings = mouth_patch_2d(None)
    faces = ring_faces(m, rings)
    a0 = _signed_areas(rest, faces)
    for name in MOUTH_SHAPES:
        a = _signed_areas(mouth_patch_2d(name)[0], faces)
        if np.any(np.sign(a) != np.sign(a0)):
            problems.append("%s turns %d faces over" % (name, int(np.sum(np.sign(a) != np.sign(a0)))))
    for side in (1, -1):
        rest, m = eye_patch_2d(None, side)
        faces = ring_faces(m, len(rest) // m - 1)
        a0 = _signed_areas(rest, faces)
        for name in EYE_SHAPES:
            a = _signed_areas(eye_patch_2d(name, side)[0], faces)
            if np.any(np.sign(a) != np.sign(a0)):
                problems.append("%s (side %d) turns %d faces over" % (name, side, int(np.sum(np.sign(a) != np.sign(a0)))))
    if problems:
        raise RuntimeError("face layers fold: " + "; ".join(problems))


def build_head():
    """All head meshes in rest pose (world space), and the shell's surface
    (in the design frame)."""
    check_layers()
    sv, sf = build_shell_points()
    surf = Surface(sv, sf)
    face, mouth_range = build_face_mesh(surf, sv, sf)
    meshes = {
        "Face": face,
        "EyeShape": build_eye_shape(surf),
        "EyeLid": build_eyelid(surf),
        "Pupil": build_pupil(surf),
        "EyeBrow": build_eyebrow(surf),
    }
    # Uniform scaling keeps the custom normals' directions.
    for ob in meshes.values():
        _scale_to_world(ob)
    return meshes, surf
