"""The body: a low-poly quad cage (torso rings, arms ending in hands with five
fingers, legs ending in shaped feet) subdivided twice, shaped, weighted by
bone heat as one closed mesh and cut at the waist into the upper body
("UpperBody": chest, neck, arms, hands) and the lower body
("Mtl_BaseLowerBody": hips, legs, feet).

Sections:
  [cage]     ring builder: bridges between rings of equal size, caps
  [parts]    torso, arms and hands, legs and feet
  [surface]  subdivision, shaping, UVs (per part, from positions)
  [split]    waist cut, position maps for painting textures

UV layouts (origin bottom-left, like Blender and the engine):
  upper body: torso above the waist cut, cylindrical with the front at
      u = 0.32, u 0.02..0.62, v 0.30..0.98 (waist to the neck's top); her left
      arm (with hand) u 0.64..0.81, her right arm u 0.82..0.99, v 0.98 at the
      shoulder down to 0.02 at the finger tips; below v 0.30 on the left: unused.
  lower body: hips (crotch to waist cut) u 0.01..0.99, v 0.78..0.99, front at
      u = 0.5; her left leg u 0.01..0.49, her right leg 0.51..0.99, v 0.76 at
      the crotch down to 0.01 at the sole.
Texture painters should not depend on these numbers: `position_map` gives
the rest-pose surface point under every texel."""
import math

import bmesh
import bpy
import numpy as np

import vk_rig as R
from vk_common import mesh_object, set_custom_normals, smoothstep, vertex_array, set_vertex_array

# The ring where the upper body meets the lower body (a little under the navel).
WAIST_CUT = 0.935

TAG_TORSO_UP, TAG_TORSO_LOW, TAG_ARM_L, TAG_ARM_R, TAG_LEG_L, TAG_LEG_R = range(6)
UPPER_TAGS = (TAG_TORSO_UP, TAG_ARM_L, TAG_ARM_R)


# ---------------------------------------------------------------- [cage]
class Cage:
    def __init__(self):
        self.v = []
        self.f = []
        self.tag = []

    def add(self, p):
        self.v.append(np.asarray(p, dtype=np.float64))
        return len(self.v) - 1

    def ring(self, pts):
        return [self.add(p) for p in pts]

    def face(self, idx, tag):
        self.f.append(tuple(idx))
        self.tag.append(tag)

    def bridge(self, a, b, tag, skip=None):
        """Quads between two closed loops of equal size, matched by the
        rotation and direction that bring them closest. `skip`: an edge of
        loop a (two vertex indices) whose face is left open."""
        n = len(a)
        assert n == len(b), (n, len(b))
        A = np.array([self.v[i] for i in a])
        best = None
        for rev in (False, True):
            bb = list(reversed(b)) if rev else list(b)
            B = np.array([self.v[i] for i in bb])
            for k in range(n):
                d = np.sum((A - np.roll(B, -k, axis=0)) ** 2)
                if best is None or d < best[0]:
                    best = (d, bb[k:] + bb[:k])
        bb = best[1]
        for i in range(n):
            j = (i + 1) % n
            if skip is not None and {a[i], a[j]} == set(skip):
                continue
            self.face((a[i], a[j], bb[j], bb[i]), tag)

    def cap_grid(self, loop, m, n, tag, lift=None):
        """Fills a loop of 2(m+n) vertices with an m x n grid of quads (a
        Coons patch through the loop); lift(p) may move the inner points."""
        assert len(loop) == 2 * (m + n)
        P = [self.v[i] for i in loop]
        # Loop order: bottom edge (0..m), right edge, top edge reversed, left.
        grid = [[None] * (n + 1) for _ in range(m + 1)]
        k = 0
        for i in range(m):
            grid[i][0] = loop[k]
            k += 1
        for j in range(n):
            grid[m][j] = loop[k]
            k += 1
        for i in range(m, 0, -1):
            grid[i][n] = loop[k]
            k += 1
        for j in range(n, 0, -1):
            grid[0][j] = loop[k]
            k += 1
        V = lambda i, j: self.v[grid[i][j]]
        for i in range(1, m):
            for j in range(1, n):
                s, t = i / m, j / n
                p = ((1 - t) * V(i, 0) + t * V(i, n) + (1 - s) * V(0, j) + s * V(m, j)
                     - ((1 - s) * (1 - t) * V(0, 0) + s * (1 - t) * V(m, 0) + (1 - s) * t * V(0, n) + s * t * V(m, n)))
                if lift is not None:
                    p = lift(p)
                grid[i][j] = self.add(p)
        for i in range(m):
            for j in range(n):
                self.face((grid[i][j], grid[i + 1][j], grid[i + 1][j + 1], grid[i][j + 1]), tag)


def _superellipse(theta, a, f, b, p):
    """Ring point at angle theta (0 = front, toward -Y; +pi/2 = her left)."""
    s, c = math.sin(theta), math.cos(theta)
    e = 2.0 / p
    x = a * math.copysign(abs(s) ** e, s)
    y = -(f if c > 0 else b) * math.copysign(abs(c) ** e, c)
    return x, y


# ---------------------------------------------------------------- [parts]
N_TORSO = 16
# z, half width, front depth, back depth, centre y, squareness; SHOULDER_DROP
# lowers the sides of the top rings so the shoulders slope from the neck.
TORSO = [
    (0.772, 0.126, 0.054, 0.070, 0.008, 2.3),   # 0 crotch ring, split into the legs
    (0.828, 0.127, 0.066, 0.088, 0.010, 2.5),   # 1 seat, widest
    (0.885, 0.112, 0.063, 0.074, 0.008, 2.4),   # 2
    (WAIST_CUT, 0.097, 0.060, 0.064, 0.006, 2.3),  # 3 waist cut
    (0.985, 0.079, 0.054, 0.055, 0.005, 2.2),   # 4 waist
    (1.038, 0.090, 0.060, 0.058, 0.005, 2.2),   # 5 under the bust
    (1.092, 0.100, 0.064, 0.060, 0.006, 2.3),   # 6 bust line, armpit
    (1.132, 0.106, 0.060, 0.062, 0.008, 2.5),   # 7
    (1.166, 0.104, 0.055, 0.062, 0.010, 2.5),   # 8
    (1.204, 0.088, 0.045, 0.054, 0.012, 2.3),   # 9 shoulder top
    (1.232, 0.046, 0.036, 0.042, 0.013, 2.1),   # 10 neck base
    (1.255, 0.038, 0.034, 0.036, 0.013, 2.0),   # 11
    (1.300, 0.033, 0.031, 0.034, 0.014, 2.0),   # 12
    (1.352, 0.030, 0.029, 0.031, 0.016, 2.0),   # 13 inside the head, capped
]
ARM_HOLE = (6, 3)  # first ring, first index on her left side: 3 rings x 2 steps
SHOULDER_DROP = {9: 0.016, 10: 0.012}


def torso_rings(cage):
    rings = []
    for k, (z, a, f, b, yc, p) in enumerate(TORSO):
        pts = []
        for j in range(N_TORSO):
            th = 2 * math.pi * j / N_TORSO
            x, y = _superellipse(th, a, f, b, p)
            pts.append((x, y + yc, z - SHOULDER_DROP.get(k, 0.0) * math.sin(th) ** 2))
        rings.append(cage.ring(pts))
    return rings


def build_torso(cage, rings):
    r0, j0 = ARM_HOLE
    hole = set()
    for side_j in (j0, N_TORSO - j0 - 2):
        for k in range(r0, r0 + 3):
            for j in range(side_j, side_j + 2):
                hole.add((k, j))
    for k in range(len(rings) - 1):
        tag = TAG_TORSO_LOW if TORSO[k][0] < WAIST_CUT - 1e-6 else TAG_TORSO_UP
        for j in range(N_TORSO):
            if (k, j) in hole:
                continue
            jn = (j + 1) % N_TORSO
            cage.face((rings[k][j], rings[k][jn], rings[k + 1][jn], rings[k + 1][j]), tag)
    top = rings[-1]
    cage.face(tuple(top), TAG_TORSO_UP)
    loops = {}
    for side, side_j in ((1, j0), (-1, N_TORSO - j0 - 2)):
        a, b = side_j, side_j + 2
        loop = [rings[r0][a], rings[r0][a + 1], rings[r0][b]]
        loop += [rings[r0 + 1][b], rings[r0 + 2][b]]
        loop += [rings[r0 + 3][b], rings[r0 + 3][a + 1], rings[r0 + 3][a]]
        loop += [rings[r0 + 2][a], rings[r0 + 1][a]]
        loops[side] = loop
    return loops


def _frame(d, ref):
    d = d / np.linalg.norm(d)
    u = ref - d * (ref @ d)
    u /= np.linalg.norm(u)
    return d, u, np.cross(d, u)


def _ellipse_ring(centre, d, up, ru, rv, n, bulge=None):
    d, u, v = _frame(d, up)
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        cu, cv = math.cos(a), math.sin(a)
        k = 1.0 + (bulge(a) if bulge else 0.0)
        pts.append(centre + (u * ru * cu + v * rv * cv) * k)
    return pts


# Arm rings: fraction along the upper arm or forearm, radius toward the back of
# the hand's normal (up-out) and across (front-back).
UPPER_ARM = [(0.10, 0.047, 0.045), (0.42, 0.038, 0.037), (0.78, 0.032, 0.032), (1.0, 0.029, 0.030)]
FOREARM = [(0.22, 0.031, 0.030), (0.55, 0.027, 0.025), (0.90, 0.019, 0.025)]
N_ARM = 10


def _palm_ring(o0, a, w, o, along, width, thick, arch=0.0018):
    pts = []
    cols = [width / 2 - c * width / 4 for c in range(5)]
    for c, x in enumerate(cols):
        bump = arch * (1 - (2 * c / 4 - 1) ** 2)
        pts.append(o0 + a * along + w * x + o * (thick / 2 + bump))
    for c in range(4, -1, -1):
        x = cols[c]
        bump = 0.6 * arch * (1 - (2 * c / 4 - 1) ** 2)
        pts.append(o0 + a * along + w * x - o * (thick / 2 - bump))
    return pts


def _square_ring(centre, d, w, o, hw, ho):
    d, w2, o2 = _frame(d, w)
    o2 = np.cross(d, w2)
    if o2 @ o < 0:
        o2 = -o2
    return [centre + w2 * hw + o2 * ho, centre - w2 * hw + o2 * ho, centre - w2 * hw - o2 * ho, centre + w2 * hw - o2 * ho]


def build_arm(cage, hole_loop, side):
    """Arm from the shoulder hole to the finger tips (built for her left side
    and mirrored for the right)."""
    tag = TAG_ARM_L if side > 0 else TAG_ARM_R
    m = np.array((side, 1.0, 1.0))
    sh, el, wr = np.array(R.SHOULDER) * m, np.array(R.ELBOW) * m, np.array(R.WRIST) * m
    o0, a, w, o = R.hand_frame(side)
    d1, d2 = el - sh, wr - el
    prev = hole_loop
    # Root ring: the shoulder cap, standing between the torso's side and the
    # arm's direction so the deltoid rounds over into the arm.
    out = np.array((float(side), 0.0, 0.0))
    nroot = 0.55 * out + 0.45 * d1 / np.linalg.norm(d1)
    root = cage.ring(_ellipse_ring(sh + np.array((0.004 * side, 0.0, -0.010)), nroot, o, 0.044, 0.043, N_ARM))
    cage.bridge(prev, root, tag)
    prev = root
    for t, ru, rv in UPPER_ARM:
        dd = d1 if t < 0.95 else (d1 + d2)
        bul = (lambda ang: 0.06 * max(0.0, math.cos(ang))) if t < 0.5 else None  # deltoid on the outside
        r = cage.ring(_ellipse_ring(sh + d1 * t, dd, o, ru, rv, N_ARM, bul))
        cage.bridge(prev, r, tag)
        prev = r
    for t, ru, rv in FOREARM:
        r = cage.ring(_ellipse_ring(el + d2 * t, d2, o, ru, rv, N_ARM))
        cage.bridge(prev, r, tag)
        prev = r
    # Palm: three rings of a flattened box, 5 columns across.
    palm = []
    for along, width, thick in ((0.004, R.PALM_WIDTH_WRIST, R.PALM_THICK[0]),
                                (0.036, (R.PALM_WIDTH_WRIST + R.PALM_WIDTH_KNUCKLE) / 2 + 0.003, R.PALM_THICK[1]),
                                (R.PALM_LENGTH - 0.006, R.PALM_WIDTH_KNUCKLE, R.PALM_THICK[2])):
        r = cage.ring(_palm_ring(o0, a, w, o, along, width, thick))
        # The thumb grows from the index-side face of the first palm segment.
        cage.bridge(prev, r, tag, skip=(prev[0], prev[9]) if len(palm) == 1 else None)
        palm.append(r)
        prev = r
    layout = R.finger_layout(side)
    end = palm[-1]
    top, bot = end[:5], end[5:][::-1]  # both index side first
    for i, (name, segs, width, thick, fan) in enumerate(R.FINGERS):
        quad = [top[i], top[i + 1], bot[i + 1], bot[i]]
        pts = layout[name]
        dfin = pts[1] - pts[0]
        base = cage.ring(_square_ring(pts[0] - dfin / np.linalg.norm(dfin) * 0.001, dfin, w, o, width * 0.5, thick * 0.52))
        _frame_between(cage, quad, base, tag)
        prev = base
        stations = [(0.4, 1.0), (1.0, 1.04), (2.0, 0.95), (2.55, 0.90), (2.93, 0.70)]
        for st, sc in stations:
            k = min(int(st), 2)
            f = st - k
            p = pts[k] + (pts[k + 1] - pts[k]) * f
            taper = 1.0 - 0.20 * st / 3.0
            r = cage.ring(_square_ring(p, dfin, w, o, width * 0.5 * sc * taper, thick * 0.52 * sc * taper))
            cage.bridge(prev, r, tag)
            prev = r
        cage.face(tuple(prev), tag)
    # Thumb from the index-side face of the first palm segment.
    quad = [palm[0][0], palm[1][0], palm[1][9], palm[0][9]]
    pts = layout["Thumb"]
    dth = pts[1] - pts[0]
    _, segs, width, thick = R.THUMB
    base = cage.ring(_square_ring(pts[0], dth, w, o, width * 0.62, thick * 0.6))
    _frame_between(cage, quad, base, tag)
    prev = base
    for st, sc in [(0.5, 1.05), (1.0, 1.0), (2.0, 0.95), (2.55, 0.9), (2.93, 0.7)]:
        k = min(int(st), 2)
        p = pts[k] + (pts[k + 1] - pts[k]) * (st - k)
        r = cage.ring(_square_ring(p, dth, w, o, width * 0.5 * sc, thick * 0.52 * sc))
        cage.bridge(prev, r, tag)
        prev = r
    cage.face(tuple(prev), tag)
    # The palm's remaining side faces and the knuckle end are closed by the frames.
    return palm


def _frame_between(cage, quad, ring, tag):
    """Four faces from a quad's edges in to a smaller ring inside it (an inset)."""
    cage.bridge(quad, ring, tag)


# Legs: z, centre x, centre y, radius x, radius front, radius back.
LEG = [
    (0.735, 0.068, 0.006, 0.066, 0.064, 0.072),
    (0.665, 0.073, 0.002, 0.061, 0.062, 0.066),
    (0.585, 0.078, -0.001, 0.055, 0.057, 0.059),
    (0.515, 0.082, -0.004, 0.049, 0.051, 0.051),
    (0.462, 0.086, -0.007, 0.047, 0.052, 0.045),  # knee
    (0.418, 0.087, -0.002, 0.045, 0.043, 0.050),
    (0.345, 0.088, 0.004, 0.047, 0.041, 0.058),   # calf
    (0.265, 0.089, 0.008, 0.041, 0.037, 0.049),
    (0.185, 0.090, 0.012, 0.031, 0.029, 0.035),
    (0.125, 0.090, 0.016, 0.025, 0.024, 0.027),
]
# Foot slices: z, back (heel) y, front (toe) y, half width back, half width front, centre x
FOOT = [
    (0.088, 0.042, -0.012, 0.024, 0.025, 0.090),
    (0.062, 0.054, -0.044, 0.026, 0.029, 0.091),
    (0.040, 0.060, -0.088, 0.027, 0.034, 0.092),
    (0.022, 0.058, -0.126, 0.027, 0.037, 0.093),
    (0.007, 0.050, -0.142, 0.025, 0.035, 0.094),
]
N_LEG = 12


def _leg_ring(z, cx, cy, rx, rf, rb):
    pts = []
    for i in range(N_LEG):
        th = 2 * math.pi * i / N_LEG
        s, c = math.sin(th), math.cos(th)
        pts.append((cx + rx * s, cy - (rf if c > 0 else rb) * c, z))
    return pts


def _foot_ring(z, yb, yf, wb, wf, cx):
    """A foot slice: an egg, heel narrower than the toes, the inner side (toward
    -X on her left foot) straighter than the outer."""
    pts = []
    ym, L = (yb + yf) / 2, (yb - yf) / 2
    for i in range(N_LEG):
        th = 2 * math.pi * i / N_LEG
        s, c = math.sin(th), math.cos(th)
        front = 0.5 + 0.5 * c
        wdt = wb + (wf - wb) * front ** 1.5
        x = s * wdt * (1.0 if s > 0 else 0.86)
        # Big-toe side reaches further forward than the little toe.
        y = ym - L * c * (1.0 + 0.05 * max(0.0, -s) * front)
        pts.append((cx + x, y, z))
    return pts


def build_leg(cage, torso_rings, side):
    tag = TAG_LEG_L if side > 0 else TAG_LEG_R
    r0 = torso_rings[0]
    mx = lambda p: (p[0] * side, p[1], p[2])
    # Crotch: three vertices under the middle, shared by both legs.
    if not hasattr(cage, "crotch"):
        cage.crotch = [cage.add((0.0, -0.032, 0.752)), cage.add((0.0, 0.004, 0.744)), cage.add((0.0, 0.040, 0.754))]
    m1, m2, m3 = cage.crotch
    if side > 0:
        loop = r0[0:9] + [m3, m2, m1]
    else:
        loop = r0[8:] + [r0[0], m1, m2, m3]
    prev = loop
    for z, cx, cy, rx, rf, rb in LEG:
        r = cage.ring([mx(p) for p in _leg_ring(z, cx, cy, rx, rf, rb)])
        cage.bridge(prev, r, tag)
        prev = r
    for z, yb, yf, wb, wf, cx in FOOT:
        pts = _foot_ring(z, yb, yf, wb, wf, cx)
        r = cage.ring([mx(p) for p in pts])
        cage.bridge(prev, r, tag)
        prev = r
    # Sole: a 4 x 2 grid at the floor.
    cage.cap_grid(_sole_order(cage, prev), 4, 2, tag, lift=lambda p: np.array((p[0], p[1], 0.0)))


def _sole_order(cage, ring):
    """Orders a foot ring (12) as the boundary of a 4 x 2 grid: start at the
    heel's outer corner so the long edges run heel to toe."""
    P = np.array([cage.v[i] for i in ring])
    # Ring index 6 is the heel (theta = pi), 0 the toe.
    k = 7
    out = ring[k:] + ring[:k]
    return out


# ---------------------------------------------------------------- [surface]
def build_cage():
    cage = Cage()
    rings = torso_rings(cage)
    holes = build_torso(cage, rings)
    for side in (1, -1):
        build_arm(cage, holes[side], side)
        build_leg(cage, rings, side)
    return cage


def cage_object(name="Body_Cage"):
    cage = build_cage()
    ob = mesh_object(name, cage.v, cage.f, face_mats=cage.tag)
    bm = bmesh.new()
    bm.from_mesh(ob.data)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    bm.to_mesh(ob.data)
    bm.free()
    ob.data.update()
    return ob


# The neck is made fuller after the body is weighted: the weights (and with
# them every garment's) stay those of the cage above, where a change of the
# cage moves bone heat all over her.
NECK_FULLER = 0.10
NECK_AXIS = (0.0, 0.014)


def widen_neck(ob):
    """Widens the neck above its base by NECK_FULLER about its axis."""
    me = ob.data
    co = np.zeros(len(me.vertices) * 3)
    me.vertices.foreach_get("co", co)
    co = co.reshape(-1, 3)
    k = 1.0 + NECK_FULLER * smoothstep(1.226, 1.262, co[:, 2])
    co[:, 0] = NECK_AXIS[0] + (co[:, 0] - NECK_AXIS[0]) * k
    co[:, 1] = NECK_AXIS[1] + (co[:, 1] - NECK_AXIS[1]) * k
    me.vertices.foreach_set("co", co.reshape(-1))
    me.update()


def build_body_mesh(levels=2):
    """The whole closed body, subdivided and shaped (rest pose)."""
    ob = cage_object("Body")
    sub = ob.modifiers.new("Sub", "SUBSURF")
    sub.levels = levels
    sub.render_levels = levels
    sub.quality = 3
    sub.uv_smooth = "NONE"
    _apply_modifiers(ob)
    _shape(ob)
    bm = bmesh.new()
    bm.from_mesh(ob.data)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    bm.to_mesh(ob.data)
    bm.free()
    ob.data.update()
    body_uvs(ob)
    return ob


def _apply_modifiers(ob):
    bpy.context.view_layer.objects.active = ob
    for o in bpy.context.view_layer.objects:
        o.select_set(False)
    ob.select_set(True)
    for m in list(ob.modifiers):
        bpy.ops.object.modifier_apply(modifier=m.name)


def _bump(p, c, sigma, amount, axis):
    d2 = np.sum((p - np.array(c)) ** 2 / np.array(sigma) ** 2, axis=1)
    return np.exp(-d2)[:, None] * np.array(axis)[None, :] * amount


def _shape(ob):
    p = vertex_array(ob)
    tags = np.zeros(len(ob.data.polygons), dtype=np.int32)
    ob.data.polygons.foreach_get("material_index", tags)
    torso = np.zeros(len(p), dtype=bool)
    for poly in ob.data.polygons:
        if poly.material_index in (TAG_TORSO_UP, TAG_TORSO_LOW):
            torso[list(poly.vertices)] = True
    out = p.copy()
    for s in (1, -1):
        # Bust: forward, a little out and up; only the torso's front.
        out += _bump(p, (0.050 * s, -0.06, 1.098), (0.040, 0.05, 0.035), 0.031, (0.25 * s, -1.0, 0.12)) * torso[:, None]
        # Seat.
        out += _bump(p, (0.056 * s, 0.085, 0.815), (0.055, 0.045, 0.05), 0.016, (0.15 * s, 1.0, -0.05))
        # Collarbones: a faint ridge.
        out += _bump(p, (0.055 * s, -0.04, 1.205), (0.035, 0.02, 0.006), 0.002, (0, -1.0, 0.3)) * torso[:, None]
        # Knee cap and ankle bones.
        out += _bump(p, (R.KNEE[0] * s, -0.055, 0.468), (0.022, 0.02, 0.022), 0.004, (0, -1.0, 0))
        for dx in (0.025, -0.022):
            out += _bump(p, ((R.ANKLE[0] + dx) * s, 0.018, 0.088), (0.007, 0.012, 0.008), 0.0035, (np.sign(dx) * s, 0, 0))
    # Belly a touch flatter, navel-level softness.
    belly = np.exp(-((p[:, 2] - 0.965) / 0.045) ** 2) * (p[:, 1] < -0.02) * torso
    out[:, 1] += belly * 0.004
    # Toes: grooves across the front of each foot, the big toe's the deepest.
    for s in (1, -1):
        ax = p[:, 0] * s
        front = smoothstep(-0.080, -0.100, p[:, 1]) * smoothstep(0.004, 0.014, p[:, 2]) * (p[:, 0] * s > 0.04)
        groove = np.zeros(len(p))
        for gx, depth, back in ((0.0815, 0.0045, -0.088), (0.0925, 0.0030, -0.100), (0.1015, 0.0027, -0.104),
                                (0.1095, 0.0024, -0.106)):
            groove = np.maximum(groove, depth * np.exp(-((ax - gx) / 0.0030) ** 2) * smoothstep(back, back - 0.012, p[:, 1]))
        out[:, 2] -= groove * front
        out[:, 1] += groove * front * 0.6
    # Feet: the sole sits flat on the floor.
    low = p[:, 2] < 0.02
    out[low, 2] += np.maximum(0.0, (p[low, 2] - 0.0035) * 1.2) - p[low, 2]
    set_vertex_array(ob, out)


def _cyl_uv(p, origin, axis, ref, u0, u1, v_at, front_u=0.5):
    """Cylindrical coordinates around an axis: u from the angle (ref at
    front_u within [u0, u1]), v from the distance along the axis."""
    axis = axis / np.linalg.norm(axis)
    ref = ref - axis * (ref @ axis)
    ref /= np.linalg.norm(ref)
    side = np.cross(axis, ref)
    q = p - origin
    ang = np.arctan2(q @ side, q @ ref)  # -pi..pi, 0 at ref
    u = u0 + (u1 - u0) * ((front_u + ang / (2 * math.pi)) % 1.0)
    v = v_at(q @ axis)
    return u, v


def body_uvs(ob):
    """Per-corner UVs from the final positions, by the part each face is in."""
    me = ob.data
    uv = me.uv_layers.new(name="UVMap") if not me.uv_layers else me.uv_layers[0]
    co = vertex_array(ob)
    n_loops = len(me.loops)
    loop_v = np.zeros(n_loops, dtype=np.int64)
    me.loops.foreach_get("vertex_index", loop_v)
    out = np.zeros((n_loops, 2))
    hand_tip = {}
    for side in (1, -1):
        lay = R.finger_layout(side)
        hand_tip[side] = lay["Middle"][-1]
    for poly in me.polygons:
        t = poly.material_index
        li = np.arange(poly.loop_start, poly.loop_start + poly.loop_total)
        p = co[loop_v[li]]
        if t in (TAG_TORSO_UP, TAG_TORSO_LOW):
            ang = np.arctan2(p[:, 0], -(p[:, 1] - 0.008))
            if t == TAG_TORSO_UP:
                u0, u1, front = 0.02, 0.62, 0.5
                v = 0.30 + (p[:, 2] - WAIST_CUT) / (TORSO[-1][0] - WAIST_CUT) * 0.68
            else:
                u0, u1, front = 0.01, 0.99, 0.5
                v = 0.78 + (p[:, 2] - 0.74) / (WAIST_CUT - 0.74) * 0.21
            f = (front + ang / (2 * math.pi)) % 1.0
            u = u0 + (u1 - u0) * f
            span = u1 - u0
        elif t in (TAG_ARM_L, TAG_ARM_R):
            side = 1 if t == TAG_ARM_L else -1
            m = np.array((side, 1.0, 1.0))
            sh = np.array(R.SHOULDER) * m
            tip = np.array(hand_tip[side])
            axis = tip - sh
            length = np.linalg.norm(axis)
            _, _, _, o = R.hand_frame(side)
            u0, u1 = (0.64, 0.81) if side > 0 else (0.82, 0.99)
            u, v = _cyl_uv(p, sh, axis, o, u0, u1, lambda d: 0.98 - np.clip(d / length, -0.05, 1.0) * 0.96)
            span = u1 - u0
        else:
            side = 1 if t == TAG_LEG_L else -1
            m = np.array((side, 1.0, 1.0))
            top = np.array((R.HIP[0], 0.0, 0.76)) * m
            bottom = np.array((R.ANKLE[0], 0.0, 0.0)) * m
            u0, u1 = (0.01, 0.49) if side > 0 else (0.51, 0.99)
            # Seam at the back of the leg; the foot continues the cylinder.
            u, v = _cyl_uv(p, top, bottom - top, np.array((0.0, -1.0, 0.0)), u0, u1,
                           lambda d: 0.76 - np.clip(d / 0.76, -0.05, 1.12) * 0.67)
            # The foot folds forward: below the ankle, distance forward adds to v.
            fwd = np.clip(-(p[:, 1] - 0.015), 0, None) * smoothstep(0.09, 0.0, p[:, 2])
            v = v - fwd * 0.3
            span = u1 - u0
        # Faces across the cylinder's seam.
        if u.max() - u.min() > span / 2:
            u = np.where(u < u0 + span / 2, u + span, u)
        out[li, 0] = u
        out[li, 1] = v
    uv.data.foreach_set("uv", out.reshape(-1).astype(np.float32))
    me.update()


# ---------------------------------------------------------------- [split]
def split_body(body):
    """The weighted closed body cut into upper and lower objects (the same
    vertices on both sides of the cut, so normals stay continuous)."""
    parts = []
    for name, keep in (("Body_Upper", True), ("Body_Lower", False)):
        o = body.copy()
        o.data = body.data.copy()
        o.name = name
        o.data.name = name + "_data"
        for c in body.users_collection:
            c.objects.link(o)
        bm = bmesh.new()
        bm.from_mesh(o.data)
        kill = [f for f in bm.faces if (f.material_index in UPPER_TAGS) != keep]
        bmesh.ops.delete(bm, geom=kill, context="FACES")
        for f in bm.faces:
            f.material_index = 0
        bm.to_mesh(o.data)
        bm.free()
        o.data.update()
        parts.append(o)
    return parts


def position_map(ob, size):
    """Rest-pose surface point under every texel of `ob`'s UV layout:
    (size x size x 3 positions, size x size coverage mask), row 0 at the top,
    with positions padded a few texels beyond each island."""
    me = ob.data
    co = vertex_array(ob)
    uvl = me.uv_layers[0].data
    uvs = np.zeros(len(me.loops) * 2, dtype=np.float32)
    uvl.foreach_get("uv", uvs)
    uvs = uvs.reshape(-1, 2)
    loop_v = np.zeros(len(me.loops), dtype=np.int64)
    me.loops.foreach_get("vertex_index", loop_v)
    pos = np.zeros((size, size, 3))
    mask = np.zeros((size, size), dtype=bool)
    me.calc_loop_triangles()
    for tri in me.loop_triangles:
        L = list(tri.loops)
        t = uvs[L] * size
        P = co[loop_v[L]]
        x0, y0 = np.floor(t.min(axis=0)).astype(int)
        x1, y1 = np.ceil(t.max(axis=0)).astype(int)
        x0, y0 = max(x0, 0), max(y0, 0)
        x1, y1 = min(x1, size - 1), min(y1, size - 1)
        if x1 < x0 or y1 < y0:
            continue
        xs, ys = np.meshgrid(np.arange(x0, x1 + 1) + 0.5, np.arange(y0, y1 + 1) + 0.5)
        (ax, ay), (bx, by), (cx, cy) = t
        den = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy)
        if abs(den) < 1e-12:
            continue
        w0 = ((by - cy) * (xs - cx) + (cx - bx) * (ys - cy)) / den
        w1 = ((cy - ay) * (xs - cx) + (ax - cx) * (ys - cy)) / den
        w2 = 1 - w0 - w1
        inside = (w0 >= -1e-4) & (w1 >= -1e-4) & (w2 >= -1e-4)
        if not inside.any():
            continue
        pp = w0[..., None] * P[0] + w1[..., None] * P[1] + w2[..., None] * P[2]
        rows = size - 1 - ys[inside].astype(int)
        cols = xs[inside].astype(int)
        pos[rows, cols] = pp[inside]
        mask[rows, cols] = True
    return pad(pos, mask, 4), mask


def pad(img, mask, steps):
    """Grows the covered texels of `img` outward by `steps` texels."""
    img = img.copy()
    m = mask.copy()
    for _ in range(steps):
        acc = np.zeros_like(img)
        cnt = np.zeros(m.shape)
        for dy, dx in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            sm = np.roll(m, (dy, dx), axis=(0, 1))
            si = np.roll(img, (dy, dx), axis=(0, 1))
            acc += si * sm[..., None]
            cnt += sm
        grow = (~m) & (cnt > 0)
        img[grow] = acc[grow] / cnt[grow][:, None]
        m = m | grow
    return img
