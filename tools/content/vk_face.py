"""The head: face, mouth, eye area, eyelids with lashes, pupils and eyebrows.

Every part is generated from 2-D curves in the face's front plane (x, z) and
projected onto the head surface, so each blend shape is the same generator run
with other curve parameters: the topology never changes between shapes.
All head parts share one UV layout, a front projection of the face
(FACE_UV), so makeup, cheek, lips and tattoo pictures land where they belong,
and one normal field (spherical normals from a point behind the face), so the
patches around the eyes and the mouth shade exactly like the skin below them."""
import math

import bmesh
import bpy
import numpy as np
from mathutils import Vector
from mathutils.bvhtree import BVHTree

from vk_common import add_shape_keys, mesh_object, set_custom_normals, smoothstep

C = np.array((0.0, 0.0, 1.415))
NORMAL_CENTRE = np.array((0.0, 0.075, 1.40))
# Front projection of the face: x in +-0.12, z in 1.28..1.52 map to 0..1.
UV_HALF = 0.12
UV_Z0 = 1.40
# UVs that the back of the head and hidden parts use: a corner every face
# texture leaves plain skin.
UV_PLAIN = (0.985, 0.985)
# Where the mouth's inside samples its colours (top-left of the mouth picture).
UV_MOUTH_IN = (0.03, 0.84, 0.17, 0.98)

EYE_X = 0.041
EYE_Z = 1.392
EYE_W = 0.052
MOUTH_Z = 1.317
BROW_Z = 1.437

EYE_SHAPES = ["EyeSmile", "EyeClose", "EyeWide", "EyeSad", "EyeAngry", "EyeWink"]
BROW_SHAPES = ["BrowUp", "BrowAngry", "BrowSad", "BrowSurprised"]
MOUTH_SHAPES = ["MouthSmile", "MouthOpenSmile", "MouthPout", "MouthO", "MouthSad", "MouthGrin"]


def face_uv(p):
    return (0.5 + p[0] / (2 * UV_HALF), 0.5 + (p[2] - UV_Z0) / (2 * UV_HALF))


def sphere_normal(p):
    n = np.asarray(p) - NORMAL_CENTRE
    return n / np.linalg.norm(n, axis=-1, keepdims=True)


# ---------------------------------------------------------------- head shell
def _head_point(d):
    dx, dy, dz = d[:, 0], d[:, 1], d[:, 2]
    front = smoothstep(0.2, -0.7, dy)
    low = smoothstep(-0.05, -0.95, dz)
    rz = np.where(dz > 0, 0.128, 0.148)
    x = dx * 0.093 * (1.0 - 0.50 * low * (0.4 + 0.6 * front) - 0.1 * low)
    y = dy * np.where(dy < 0, 0.098, 0.106) * (1.0 - 0.25 * low * (1 - front))
    z = dz * rz
    # Chin forward and pointed, cheeks full, face front flatter.
    y = y - 0.018 * low * front * smoothstep(0.6, 0.0, np.abs(dx))
    y = y + 0.012 * front * smoothstep(-0.2, 0.4, dz) * smoothstep(0.0, 0.5, -dy)
    p = np.stack([x, y, z], axis=1) + C
    cheek = np.exp(-(((np.abs(p[:, 0]) - 0.058) / 0.03) ** 2 + ((p[:, 2] - 1.355) / 0.03) ** 2)) * front
    p[:, 1] -= 0.006 * cheek
    nose = np.exp(-((p[:, 0] / 0.007) ** 2 + ((p[:, 2] - 1.352) / 0.012) ** 2)) * front
    p[:, 1] -= 0.0055 * nose
    return p


def build_head_shell(seg=112, rings=80):
    verts = []
    for r in range(1, rings):
        th = math.pi * r / rings
        for s in range(seg):
            ph = 2 * math.pi * s / seg
            verts.append((math.sin(th) * math.sin(ph), -math.sin(th) * math.cos(ph), math.cos(th)))
    verts.append((0, 0, 1))
    verts.append((0, 0, -1))
    top, bot = len(verts) - 2, len(verts) - 1
    faces = []
    for r in range(rings - 2):
        for s in range(seg):
            a = r * seg + s
            b = r * seg + (s + 1) % seg
            faces.append((a, a + seg, b + seg, b))
    for s in range(seg):
        faces.append((top, s, (s + 1) % seg))
        last = (rings - 2) * seg
        faces.append((bot, last + (s + 1) % seg, last + s))
    d = np.array(verts)
    return _head_point(d), faces


class Surface:
    """Ray casts onto the head shell from the front."""

    def __init__(self, verts, faces):
        self.tree = BVHTree.FromPolygons([Vector(v) for v in verts], faces)

    def project(self, x, z, offset=0.0):
        loc, nrm, _, _ = self.tree.ray_cast(Vector((x, -0.5, z)), Vector((0, 1, 0)))
        if loc is None:
            loc = Vector((x, -0.05, z))
        p = np.array(loc)
        return p + sphere_normal(p) * offset

    def project_all(self, pts2, offset=0.0):
        return np.array([self.project(x, z, offset) for x, z in pts2])


# ---------------------------------------------------------------- eye curves
def eye_curves(shape, n, wink_side=None, side=1):
    """Upper and lower lid curves in eye-local coordinates (ex outward, ez up),
    n + 1 samples each from the inner to the outer corner."""
    s = np.linspace(-1.0, 1.0, n + 1)
    ex = s * EYE_W / 2
    corner = -0.003 + 0.004 * (s + 1) / 2
    up = corner + 0.0215 * np.power(1 - s * s, 0.55) * (1 + 0.18 * s)
    lo = corner - 0.0145 * np.power(1 - s * s, 0.9) * (1 - 0.1 * s)
    if shape == "EyeWink" and side != 1:
        shape = None
    if shape in ("EyeSmile", "EyeWink"):
        arc = -0.006 + 0.0085 * (1 - s * s)
        up, lo = arc + 0.0003, arc
    elif shape == "EyeClose":
        arc = -0.0065 - 0.0045 * (1 - s * s)
        up, lo = arc + 0.0003, arc
    elif shape == "EyeWide":
        up = up + 0.006 * np.power(1 - s * s, 0.5)
        lo = lo - 0.003 * (1 - s * s)
    elif shape == "EyeSad":
        up = up - 0.0075 * (s + 1) / 2 * (1 - s * s) ** 0.3 - 0.002
        lo = lo + 0.0015
    elif shape == "EyeAngry":
        up = up - 0.009 * (1 - s) / 2 * (1 - s * s) ** 0.3 - 0.003
        lo = lo + 0.002 * (1 - s * s)
    return ex, up, lo


def eye_boundary(m):
    a = np.linspace(0, 2 * math.pi, m, endpoint=False)
    return np.stack([np.cos(a) * 0.038, np.sin(a) * 0.036 + 0.004], axis=1)


def _rim_loop(ex, up, lo):
    """Closed loop: upper from inner to outer corner, then lower back (no corners twice)."""
    pts = [(ex[i], up[i]) for i in range(len(ex))]
    pts += [(ex[i], lo[i]) for i in range(len(ex) - 2, 0, -1)]
    return np.array(pts)


def _loop_angles(loop):
    c = np.array((0.0, 0.002))
    return np.arctan2(loop[:, 1] - c[1], loop[:, 0] - c[0])


def eye_patch_2d(shape, side, n=24, rings=7):
    ex, up, lo = eye_curves(shape, n, side=side)
    rex, rup, rlo = eye_curves(None, n)
    loop = _rim_loop(ex, up, lo)
    rest = _rim_loop(rex, rup, rlo)
    ang = _loop_angles(rest)
    bound = np.stack([np.cos(ang) * 0.040, np.sin(ang) * 0.036 + 0.004], axis=1)
    out = []
    for k in range(rings + 1):
        t = (k / rings) ** 1.15
        out.append(loop * (1 - t) + bound * t)
    return np.concatenate(out), len(loop)


def _to_face(pts, side):
    """Eye-local (ex outward, ez up) to face plane (x, z)."""
    return np.stack([side * (EYE_X + pts[:, 0]), EYE_Z + pts[:, 1]], axis=1)


def ring_faces(m, rings, base=0):
    f = []
    for k in range(rings):
        for i in range(m):
            a = base + k * m + i
            b = base + k * m + (i + 1) % m
            f.append((a, b, b + m, a + m))
    return f


# ---------------------------------------------------------------- builders
def build_face_mesh(surf, head_v, head_f):
    """Face: the head shell with holes at the eyes and the mouth (material 0,
    "Mtl_Face01"), ears, and the mouth patch and mouth inside (material 1,
    "Mtl_Mouse01")."""
    verts = [tuple(v) for v in head_v]
    faces = []
    mats = []
    uvs = []
    normals = list(sphere_normal(head_v))

    def inside_eye(p):
        for side in (1, -1):
            ex = (p[0] - side * EYE_X) * side
            ez = p[2] - EYE_Z - 0.004
            if (ex / 0.033) ** 2 + (ez / 0.030) ** 2 < 1 and p[1] < -0.03:
                return True
        return False

    def inside_mouth(p):
        return (p[0] / 0.026) ** 2 + ((p[2] - MOUTH_Z) / 0.016) ** 2 < 1 and p[1] < -0.03

    hv = np.array(head_v)
    for f in head_f:
        cen = hv[list(f)].mean(axis=0)
        if inside_eye(cen) or inside_mouth(cen):
            continue
        faces.append(f)
        mats.append(0)
        if cen[1] > 0.0:
            uvs += [UV_PLAIN] * len(f)
        else:
            uvs += [face_uv(hv[i]) for i in f]
    # Ears: a rim shell on each side, in the plain corner of the UVs.
    for side in (1, -1):
        ev, ef = _ear(side)
        base = len(verts)
        verts += [tuple(v) for v in ev]
        normals += list(_ear_normals(ev, side))
        for f in ef:
            faces.append(tuple(base + i for i in f))
            mats.append(0)
            uvs += [UV_PLAIN] * len(f)
    # Mouth patch.
    mouth_base = len(verts)
    mpts, m, rings = mouth_patch_2d(None)
    mp = surf.project_all(mpts, 0.0003)
    verts += [tuple(v) for v in mp]
    normals += list(sphere_normal(mp))
    for f in ring_faces(m, rings, mouth_base):
        faces.append(f)
        mats.append(1)
        uvs += [face_uv(verts[i]) for i in f]
    # Mouth inside: a curved plate behind the opening.
    inner_base = len(verts)
    gx, gz = 8, 6
    for j in range(gz + 1):
        for i in range(gx + 1):
            x = (i / gx - 0.5) * 0.046
            z = MOUTH_Z + 0.006 + (j / gz - 0.5) * 0.04
            p = surf.project(x, z, -0.0045 - 0.004 * (1 - (2 * i / gx - 1) ** 2))
            verts.append(tuple(p))
            normals.append(np.array((0, -1.0, 0.2)))
    u0, v0, u1, v1 = UV_MOUTH_IN
    for j in range(gz):
        for i in range(gx):
            a = inner_base + j * (gx + 1) + i
            f = (a, a + 1, a + gx + 2, a + gx + 1)
            faces.append(f)
            mats.append(1)
            for q in f:
                qi = q - inner_base
                uvs.append((u0 + (u1 - u0) * (qi % (gx + 1)) / gx, v0 + (v1 - v0) * (qi // (gx + 1)) / gz))
    ob = mesh_object("Face", verts, faces, uvs=uvs, face_mats=mats)
    set_custom_normals(ob, np.array(normals))
    # Mouth blend shapes move only the mouth patch.
    base = np.array(verts)
    shapes = []
    for name in MOUTH_SHAPES:
        arr = base.copy()
        pts, _, _ = mouth_patch_2d(name)
        push = 0.0035 if name == "MouthPout" else 0.0
        arr[mouth_base:inner_base] = surf.project_all(pts, 0.0003 + push * _push_profile(m, rings))
        shapes.append((name, arr))
    add_shape_keys(ob, shapes)
    return ob, mouth_base, inner_base


def _push_profile(m, rings):
    w = []
    for k in range(rings + 1):
        w += [1.0 - k / rings] * m
    return np.array(w)[:, None]


def mouth_curves(shape, n):
    s = np.linspace(-1.0, 1.0, n + 1)
    w = 0.0125
    corner_lift = 0.0012
    up = np.zeros_like(s)
    lo = np.zeros_like(s)
    curve = -0.0016 * (1 - s * s) + corner_lift * s * s
    up = curve + 0.0001
    lo = curve.copy()
    if shape == "MouthSmile":
        w = 0.0145
        curve = -0.003 * (1 - s * s) + 0.003 * s * s
        up, lo = curve + 0.0001, curve
    elif shape == "MouthOpenSmile":
        w = 0.0155
        up = -0.0005 * (1 - s * s) + 0.0032 * s * s
        lo = up - 0.0135 * np.power(1 - s * s, 0.7)
    elif shape == "MouthPout":
        w = 0.0075
        up = 0.0012 * np.power(1 - s * s, 0.5)
        lo = -0.0022 * np.power(1 - s * s, 0.5)
    elif shape == "MouthO":
        w = 0.0078
        up = 0.0045 * np.power(1 - s * s, 0.5)
        lo = -0.0105 * np.power(1 - s * s, 0.5)
    elif shape == "MouthSad":
        w = 0.0115
        curve = 0.0022 * (1 - s * s) - 0.0025 * s * s
        up, lo = curve + 0.0001, curve
    elif shape == "MouthGrin":
        w = 0.019
        up = 0.0016 * np.power(1 - s * s, 0.6) + 0.0035 * s * s
        lo = up - 0.0085 * np.power(1 - s * s, 0.6) - 0.0001
    return s * w, up, lo


def mouth_patch_2d(shape, n=16, rings=6):
    ex, up, lo = mouth_curves(shape, n)
    rex, rup, rlo = mouth_curves(None, n)
    loop = _rim_loop(ex, up, lo)
    rest = _rim_loop(rex, rup, rlo)
    ang = np.arctan2(rest[:, 1] * 3.0, rest[:, 0])
    # Keep the rest loop's angular order even where the rims coincide.
    idx = np.arange(len(rest))
    ang = np.where(idx <= n, math.pi - idx / n * math.pi, -math.pi + (idx - n) / n * math.pi)
    bound = np.stack([np.cos(ang) * 0.031, np.sin(ang) * 0.0205 - 0.002], axis=1)
    out = []
    for k in range(rings + 1):
        t = (k / rings) ** 1.1
        out.append(loop * (1 - t) + bound * t)
    pts = np.concatenate(out)
    pts[:, 1] += MOUTH_Z
    return pts, len(loop), rings


def _ear(side):
    """A small ear: a curled disc at the side of the head."""
    verts = []
    faces = []
    nu, nv = 10, 4
    cx, cz = 0.086, 1.385
    for j in range(nv + 1):
        r = 0.004 + 0.02 * j / nv
        for i in range(nu + 1):
            a = -0.55 * math.pi + 1.35 * math.pi * i / nu
            ey = math.cos(a) * r * 0.62
            ez = math.sin(a) * r * 1.0
            out = 0.004 + 0.010 * (j / nv) ** 1.5
            verts.append((side * (cx + out), 0.012 + ey, cz + ez))
    for j in range(nv):
        for i in range(nu):
            a = j * (nu + 1) + i
            f = (a, a + 1, a + nu + 2, a + nu + 1)
            faces.append(f if side > 0 else f[::-1])
    return np.array(verts), faces


def _ear_normals(ev, side):
    n = np.zeros_like(ev)
    n[:, 0] = side
    n[:, 1] = -0.3
    return n / np.linalg.norm(n, axis=1, keepdims=True)


def build_eye_shape(surf):
    """Eye area ("Mtl_EyeShape01"): a ring patch around each eye opening."""
    verts, faces, uvs, normals = [], [], [], []
    rest_sets = []
    for side in (1, -1):
        pts, m = eye_patch_2d(None, side)
        rings = len(pts) // m - 1
        p3 = surf.project_all(_to_face(pts, side), 0.0004)
        base = len(verts)
        verts += [tuple(v) for v in p3]
        normals += list(sphere_normal(p3))
        for f in ring_faces(m, rings, base):
            f = f if side < 0 else f[::-1]
            faces.append(f)
            uvs += [face_uv(verts[i]) for i in f]
        rest_sets.append((side, base, len(pts)))
    ob = mesh_object("EyeShape", verts, faces, uvs=uvs)
    set_custom_normals(ob, np.array(normals))
    shapes = []
    for name in EYE_SHAPES:
        arr = np.array(verts)
        for side, base, cnt in rest_sets:
            pts, _ = eye_patch_2d(name, side)
            arr[base : base + cnt] = surf.project_all(_to_face(pts, side), 0.0004)
        shapes.append((name, arr))
    add_shape_keys(ob, shapes)
    return ob


def _lash_strips(shape, side, surf, n=24):
    """Upper lash band (thick line with a wing) and a short lower lash band."""
    ex, up, lo = eye_curves(shape, n, side=side)
    pts, uv = [], []
    # Upper band: along the upper lid, two extra samples make the wing.
    tx = list(ex) + [ex[-1] + 0.0035, ex[-1] + 0.0065]
    ty = list(up) + [up[-1] + 0.0012, up[-1] + 0.0032]
    cnt = len(tx)
    for i in range(cnt):
        t = i / (cnt - 1)
        if i == 0:
            d = np.array((tx[1] - tx[0], ty[1] - ty[0]))
        else:
            d = np.array((tx[i] - tx[i - 1], ty[i] - ty[i - 1]))
        d /= np.linalg.norm(d) + 1e-12
        nrm = np.array((-d[1], d[0]))
        th = 0.0022 + 0.0038 * smoothstep(-0.2, 0.9, t * 2 - 1)
        if i >= cnt - 2:
            th *= 0.7 if i == cnt - 2 else 0.35
        b = np.array((tx[i], ty[i])) - nrm * 0.0005
        pts += [b, b + nrm * th]
        uv += [(t, 0.5), (t, 1.0)]
    up_cnt = len(pts)
    # Lower band: the outer two thirds of the lower lid.
    for i in range(n // 3, n + 1):
        t = (i - n // 3) / (n - n // 3)
        b = np.array((ex[i], lo[i] + 0.0004))
        th = 0.0011 + 0.0006 * t
        pts += [b, b - np.array((0, th))]
        uv += [(t, 0.45), (t, 0.05)]
    pts = np.array(pts)
    p3 = surf.project_all(_to_face(pts, side), 0.0009)
    return p3, uv, up_cnt


def build_eyelid(surf):
    verts, faces, uvs = [], [], []
    per_side = []
    for side in (1, -1):
        p3, uv, up_cnt = _lash_strips(None, side, surf)
        base = len(verts)
        verts += [tuple(v) for v in p3]
        for a in range(0, up_cnt - 2, 2):
            f = (base + a, base + a + 2, base + a + 3, base + a + 1)
            faces.append(f if side < 0 else f[::-1])
            uvs += [uv[i - base] for i in f]
        for a in range(up_cnt, len(p3) - 2, 2):
            f = (base + a, base + a + 1, base + a + 3, base + a + 2)
            faces.append(f if side < 0 else f[::-1])
            uvs += [uv[i - base] for i in f]
        per_side.append((side, base, len(p3)))
    ob = mesh_object("EyeLid", verts, faces, uvs=uvs)
    set_custom_normals(ob, sphere_normal(np.array(verts)))
    shapes = []
    for name in EYE_SHAPES:
        arr = np.array(verts)
        for side, base, cnt in per_side:
            p3, _, _ = _lash_strips(name, side, surf)
            arr[base : base + cnt] = p3
        shapes.append((name, arr))
    add_shape_keys(ob, shapes)
    return ob


def build_pupil(surf):
    """Pupils: per eye an iris card (one pupil-sheet cell) and a bigger back
    plate that samples the cell's white corner, so no gap shows at any angle."""
    verts, faces, uvs = [], [], []
    for side in (1, -1):
        c = surf.project(side * EYE_X, EYE_Z + 0.002, 0.0)
        depth = c[1] + 0.0028
        for (w, h, back, uvmode) in ((0.056, 0.058, 0.0, "cell"), (0.09, 0.08, 0.0015, "plain")):
            base = len(verts)
            for j in range(2):
                for i in range(2):
                    x = c[0] + (i - 0.5) * w
                    z = c[2] + (j - 0.5) * h
                    verts.append((x, depth + back + 0.002 * abs(i - 0.5) * 2 * 0, z))
            f = (base, base + 1, base + 3, base + 2)
            faces.append(f[::-1])
            if uvmode == "cell":
                uvs += [(0, 0), (0, 1), (1, 1), (1, 0)]
            else:
                uvs += [(0.03, 0.03)] * 4
    ob = mesh_object("Pupil", verts, faces, uvs=uvs)
    set_custom_normals(ob, np.tile(np.array((0, -1.0, 0)), (len(verts), 1)))
    return ob


def brow_grid(shape, side, nu=12, nv=3):
    pts = []
    for j in range(nv + 1):
        for i in range(nu + 1):
            s = i / nu  # 0 inner, 1 outer
            x = 0.014 + 0.056 * s
            zc = BROW_Z + 0.007 * math.sin(math.pi * min(1.0, s * 1.15)) - 0.004 * s
            if shape == "BrowUp":
                zc += 0.004 + 0.002 * math.sin(math.pi * s)
            elif shape == "BrowAngry":
                zc += -0.008 * (1 - s) + 0.002 * s
            elif shape == "BrowSad":
                zc += 0.008 * (1 - s) ** 1.5 - 0.002 * s
            elif shape == "BrowSurprised":
                zc += 0.009 + 0.003 * math.sin(math.pi * s)
            z = zc + (j / nv - 0.5) * 0.012
            pts.append((side * x, z))
    return np.array(pts)


def build_eyebrow(surf):
    verts, faces, uvs = [], [], []
    nu, nv = 12, 3
    parts = []
    for side in (1, -1):
        base = len(verts)
        p3 = surf.project_all(brow_grid(None, side, nu, nv), 0.0012)
        verts += [tuple(v) for v in p3]
        for j in range(nv):
            for i in range(nu):
                a = base + j * (nu + 1) + i
                f = (a, a + 1, a + nu + 2, a + nu + 1)
                f = f if side < 0 else f[::-1]
                faces.append(f)
                # The brow picture holds one brow, inner end at u=0.
                uvs += [((q - base) % (nu + 1) / nu, (q - base) // (nu + 1) / nv) for q in f]
        parts.append((side, base, len(p3)))
    ob = mesh_object("EyeBrow", verts, faces, uvs=uvs)
    set_custom_normals(ob, sphere_normal(np.array(verts)))
    shapes = []
    for name in BROW_SHAPES:
        arr = np.array(verts)
        for side, base, cnt in parts:
            arr[base : base + cnt] = surf.project_all(brow_grid(name, side, nu, nv), 0.0012)
        shapes.append((name, arr))
    add_shape_keys(ob, shapes)
    return ob


def build_head():
    hv, hf = build_head_shell()
    surf = Surface(hv, hf)
    face, _, _ = build_face_mesh(surf, hv, hf)
    return {
        "Face": face,
        "EyeShape": build_eye_shape(surf),
        "EyeLid": build_eyelid(surf),
        "Pupil": build_pupil(surf),
        "EyeBrow": build_eyebrow(surf),
    }, surf
