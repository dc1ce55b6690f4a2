"""Hair: a scalp cap and clumps grown over the character's own head shell.

A clump is a tapered tube with a flattened underside. It starts under the cap,
runs over the scalp through control directions, leaves the head and falls
under a bending pull towards a target height, kept out of the head, the body
and the spring-bone spheres, and ends in a point. Styles are tables of clump
layers (bangs, side locks, back, combed-back top, tails, buns, braids, an
ahoge), so a new catalogue row is mostly a new table.

Hanging clumps are weighted to spring-bone chains (a few bones each, an "_end"
bone at the tip); everything else is rigid on "HairRoot". The model's root is
the armature object at hairTarget's origin; its extras list the chains.

Hair space: Blender axes with the origin at HEAD_CENTRE. Directions on the
head are (theta, phi) in degrees: theta from the top of the head, phi from her
front towards her left (+X), 180 at the back.

Sections: [directions] [clumps] [tied parts] [builder] [styles]"""
import math

import numpy as np

import vk_accessories_common as C

DOWN = np.array((0.0, 0.0, -1.0))


# ---------------------------------------------------------------- [directions]
def direction(theta, phi):
    t, p = math.radians(theta), math.radians(phi)
    return np.array((math.sin(t) * math.sin(p), -math.sin(t) * math.cos(p), math.cos(t)))


def to_angles(d):
    d = np.asarray(d) / np.linalg.norm(d)
    return math.degrees(math.acos(np.clip(d[2], -1, 1))), math.degrees(math.atan2(d[0], -d[1]))


# Polar angle of the hairline by |phi|: forehead, temple, sideburn in front of
# the ear, over the ear, straight down behind it, round the back of the
# skull to the nape, a little above where her neck meets the head (theta 159
# to 164 all round), so no bare skull shows under tied-up hair.
HAIRLINE = [(0, 55), (30, 59), (50, 70), (68, 95), (78, 107), (86, 101), (92, 98), (106, 99),
            (114, 120), (122, 140), (140, 156), (160, 157), (180, 157)]


def hairline(phi):
    a = abs(((phi + 180.0) % 360.0) - 180.0)
    xs, ys = zip(*HAIRLINE)
    return float(np.interp(a, xs, ys))


def slerp_dirs(dirs, n):
    """n directions along the great-circle path through `dirs`, evenly by angle."""
    dirs = [np.asarray(d) / np.linalg.norm(d) for d in dirs]
    seg = [math.acos(np.clip(np.dot(a, b), -1, 1)) for a, b in zip(dirs[:-1], dirs[1:])]
    total = sum(seg) or 1e-9
    out = []
    for k in range(n):
        s = total * k / (n - 1)
        i = 0
        while i < len(seg) - 1 and s > seg[i]:
            s -= seg[i]
            i += 1
        a, b, w = dirs[i], dirs[i + 1], seg[i]
        t = 0.0 if w < 1e-9 else min(s / w, 1.0)
        if w < 1e-6:
            out.append(a)
        else:
            out.append((math.sin((1 - t) * w) * a + math.sin(t * w) * b) / math.sin(w))
    return out


# ---------------------------------------------------------------- [clumps]
class Clump:
    """One clump: its centre path, half-widths and half-thickness per sample,
    the sample where it leaves the head, and its spring chain (or None)."""

    def __init__(self, path, width, thick, release, chain=None, n=8, flat=0.35):
        self.path = np.asarray(path)
        self.width = np.asarray(width)
        self.thick = np.asarray(thick)
        self.release = release
        self.chain = chain
        self.n = n
        self.flat = flat


class Collider:
    """What hanging hair is kept out of: the head shell, the body, spheres."""

    def __init__(self, head, body, spheres):
        self.head = head
        self.body = body
        self.spheres = spheres

    def cling(self, p, margin, strength, top=-0.13, full=-0.22, reach=0.12):
        """p drawn towards her body to `margin` off it, by `strength` faded in
        from `top` down to `full` (hair space z), for points within `reach`."""
        if self.body is None or p[2] > top:
            return p
        q, n, dist = self.body.nearest(p)
        if q is None or dist > reach:
            return p
        off = float(np.dot(p - q, n)) - margin
        if off <= 0.0:
            return p
        k = strength * float(np.clip((top - p[2]) / (top - full), 0.0, 1.0))
        return p - n * (off * k)

    def push(self, p, margin, sphere_margin):
        """spheres: (centre, radius, own margin or None for `sphere_margin`)."""
        p = self.head.push_out(p, margin)
        if self.body is not None and p[2] < -0.06:
            p = self.body.push_out(p, margin)
        for c, r, own in self.spheres:
            m = sphere_margin if own is None else own
            d = p - c
            L = np.linalg.norm(d)
            if L < r + m and L > 1e-9:
                p = c + d * ((r + m) / L)
        return p


def taper_profile(f, start=0.55, power=0.9, root=0.08):
    """Width factor along a clump: grows over the root, holds, then narrows to the tip."""
    f = np.asarray(f)
    grow = np.clip(0.55 + 0.45 * f / root, 0, 1)
    t = np.clip((f - start) / (1 - start), 0, 1)
    return grow * np.power(1 - t, power)


def grow_clump(col, scalp_dirs, fall=0.0, tip_z=None, width=0.03, thick=0.008, lift=0.006, out_dir=None,
               bend=9.0, flare=0.0, curl=0.0, curl_start=0.7, sway=None, taper=0.55, chain=None, n=8,
               scalp_samples=10, step=0.008, margin=0.004, root_depth=0.0, max_len=0.9, tip_power=0.9,
               flat=0.35, inward=None, wave=None, drape=0.0, cling=0.0):
    """A clump over the scalp through `scalp_dirs`, then falling `fall` metres
    (or down to `tip_z`). bend: how fast it turns to the pull (per metre);
    flare: outward pull; curl: the tip's turn towards the head (radians);
    sway: an extra pull direction; inward: the curl's direction (default: to
    the vertical axis); wave: (amplitude, wavelength, phase, helix) of waves
    or curls over the hanging part; drape: below the chin, a pull to her
    back (+1) or her front (-1), so long hair falls off the shoulders;
    cling: below her neck, how firmly the clump is drawn onto her body (0:
    it hangs free; 1: it lies on her shoulders and back at its own
    thickness), so long hair rests on her instead of standing off her."""
    head = col.head
    dirs = slerp_dirs(scalp_dirs, scalp_samples)
    pts = []
    run = 0.0
    for k, d in enumerate(dirs):
        s = head.point(d)
        if k:
            run += float(np.linalg.norm(s - pts[-1]))
        # Out of the scalp over the first centimetre or so, wherever it starts.
        off = root_depth + (lift - root_depth) * min(1.0, run / 0.014)
        pts.append(s + d * off)
    release = len(pts) - 1
    T = pts[-1] - pts[-2]
    T /= np.linalg.norm(T)
    P = pts[-1]
    length = 0.0
    want = fall
    if tip_z is not None:
        want = max_len
    sphere_margin = margin + 0.012
    while length < want and len(pts) < 200:
        radial = np.array((P[0], P[1], 0.0))
        rn = np.linalg.norm(radial)
        radial = radial / rn if rn > 1e-6 else np.array((0, 1.0, 0))
        pull = DOWN + radial * flare
        if drape:
            low = float(np.clip((-0.07 - P[2]) / 0.06, 0.0, 1.0))
            pull = pull + np.array((0.0, drape * 1.1 * low, 0.0))
        if sway is not None:
            pull = pull + np.asarray(sway)
        T = T + pull * (bend * step)
        T /= np.linalg.norm(T)
        free = P + T * step
        Pn = col.push(free, margin + thick, sphere_margin)
        if cling:
            Pn = col.cling(Pn, 0.5 * margin + thick, cling)
        # A push bends the path, but only partly: a full turn along the push
        # would send the clump off sideways round the obstacle.
        T = T + 0.35 * (Pn - free) / step
        T /= np.linalg.norm(T)
        P = Pn
        pts.append(P)
        length += step
        if tip_z is not None and P[2] <= tip_z:
            break
    pts = np.array(pts)
    if cling and drape > 0 and len(pts) - release > 4:
        pts = _smooth_on_body(col, pts, release, 0.5 * margin + thick)
    if curl and len(pts) - release > 3:
        pts = _curl_tip(pts, release, curl, curl_start, inward)
    if wave and len(pts) - release > 3:
        pts = _wave(col, pts, release, *wave, margin=margin + thick)
    w, h = clump_profile(pts, release, width, thick, taper, tip_power)
    return Clump(pts, w, h, release, chain, n, flat)


def clump_profile(pts, release, width, thick, taper, tip_power, root=0.08):
    """Half-widths and half-thicknesses along a clump: grown over the root,
    narrowed to a point over the hanging part (over the whole clump when it
    does not hang)."""
    seg = np.linalg.norm(np.diff(pts, axis=0), axis=1)
    s = np.concatenate([[0], np.cumsum(seg)])
    f = s / max(s[-1], 1e-9)
    grow = np.clip(0.55 + 0.45 * f / root, 0, 1)
    hang_len = s[-1] - s[release]
    if len(pts) - release > 3 and hang_len > 1e-4:
        t = np.clip((s - s[release]) / hang_len, 0, 1)
    else:
        t = f
    k = np.clip((t - taper) / (1 - taper), 0, 1)
    prof = grow * np.power(1 - k, tip_power)
    return width * prof, thick * np.maximum(prof, 0.25) * (prof > 0)


def _smooth_on_body(col, pts, release, margin, rounds=6):
    """Evens out the hanging part of a clump drawn onto her body: where it
    crosses her shoulder each step's push and pull leave small kinks, which
    shade as crumples. Each round moves the inner samples halfway to their
    neighbours' mean and keeps them out of the body."""
    pts = pts.copy()
    for _ in range(rounds):
        mid = 0.5 * pts[release + 1:-1] + 0.25 * (pts[release:-2] + pts[release + 2:])
        for k, p in enumerate(mid):
            if col.body is not None and p[2] < -0.06:
                p = col.body.push_out(p, margin)
            pts[release + 1 + k] = p
    return pts


def _curl_tip(pts, release, curl, start, inward):
    """Bends the hanging part's end about a horizontal axis towards `inward`."""
    pts = pts.copy()
    n = len(pts)
    k0 = release + int((n - 1 - release) * start)
    if k0 >= n - 2:
        return pts
    for k in range(k0 + 1, n):
        t = (k - k0) / (n - 1 - k0)
        ang = curl * t * t
        prev = pts[k - 1]
        radial = np.array((prev[0], prev[1], 0.0))
        rn = np.linalg.norm(radial)
        to_in = -radial / rn if inward is None and rn > 1e-6 else np.asarray(inward if inward is not None else (0, -1, 0))
        axis = np.cross(DOWN, to_in)
        if np.linalg.norm(axis) < 1e-6:
            continue
        axis /= np.linalg.norm(axis)
        seg = pts[k] - pts[k0]
        pts[k] = pts[k0] + _rotate(seg, axis, ang)
    return pts


def _wave(col, pts, release, amp, wavelength, phase=0.0, helix=0.0, margin=0.01):
    """Waves across the hanging part (helix > 0 adds the out-of-plane half of
    a curl), growing in from the release point."""
    # Sixteen samples a wave at least: coarser, a curl shades as facets.
    pts = _resample_hanging(pts, release, min(0.008, wavelength / 16.0))
    frames = clump_frames(pts)
    seg = np.linalg.norm(np.diff(pts, axis=0), axis=1)
    s = np.concatenate([[0], np.cumsum(seg)])
    s = s - s[release]
    for k in range(release + 1, len(pts)):
        side, up = frames[k]
        a = 2 * math.pi * s[k] / wavelength + phase
        grow = min(1.0, s[k] / (0.6 * wavelength))
        p = pts[k] + side * (amp * grow * math.sin(a)) + up * (helix * amp * grow * math.cos(a))
        pts[k] = col.push(p, margin, margin + 0.01)
    return pts


def _resample_hanging(pts, release, step):
    """The hanging part of a path (after `release`) resampled evenly by `step`."""
    hang = pts[release:]
    seg = np.linalg.norm(np.diff(hang, axis=0), axis=1)
    s = np.concatenate([[0], np.cumsum(seg)])
    if s[-1] < 2 * step:
        return pts.copy()
    q = np.linspace(0.0, s[-1], int(math.ceil(s[-1] / step)) + 1)
    fine = np.stack([np.interp(q, s, hang[:, k]) for k in range(3)], axis=1)
    return np.concatenate([pts[:release], fine])


def _rotate(v, axis, ang):
    c, s = math.cos(ang), math.sin(ang)
    return v * c + np.cross(axis, v) * s + axis * np.dot(axis, v) * (1 - c)


def clump_frames(path, centre_z=0.03):
    """(side, up) per sample: up points away from the head's vertical axis
    (from a point above it on the top of the head), side completes the frame."""
    frames = []
    n = len(path)
    for i in range(n):
        a = path[max(i - 1, 0)]
        b = path[min(i + 1, n - 1)]
        T = b - a
        T /= max(np.linalg.norm(T), 1e-9)
        p = path[i]
        up = p - np.array((0.0, 0.0, min(p[2], centre_z) if p[2] < centre_z else centre_z))
        if p[2] < centre_z:
            up = np.array((p[0], p[1], 0.0)) + 0.3 * (p - np.array((0, 0, centre_z)))
        up = up - T * np.dot(up, T)
        L = np.linalg.norm(up)
        up = up / L if L > 1e-9 else np.array((0, 0, 1.0))
        side = np.cross(up, T)
        frames.append((side, up))
    return frames


# ---------------------------------------------------------------- [tied parts]
def gathered_dirs(theta_start, phi, tie_dir, theta_mid=None):
    """Scalp directions from the hairline at `phi` to a tie point."""
    d0 = direction(theta_start, phi)
    dt = np.asarray(tie_dir) / np.linalg.norm(tie_dir)
    if theta_mid is None:
        return [d0, dt]
    a, b = to_angles(dt)
    return [d0, direction(theta_mid, phi * 0.6 + b * 0.4), dt]


def bun_clumps(col, centre, radius, turns=3, count=7, thick=0.007, squash=0.8):
    """A bun: clumps wound round a ball at `centre` (hair space)."""
    out = []
    c = np.asarray(centre)
    up = c / np.linalg.norm(c)
    e1 = np.cross(up, (0, 0, 1.0))
    if np.linalg.norm(e1) < 1e-6:
        e1 = np.array((1.0, 0, 0))
    e1 /= np.linalg.norm(e1)
    e2 = np.cross(up, e1)
    for k in range(count):
        pts = []
        m = 40
        for i in range(m):
            t = i / (m - 1)
            ang = 2 * math.pi * (turns * t + k / count)
            lat = (t - 0.5) * 2.2 + 0.25 * math.sin(k * 1.7)
            lat = np.clip(lat, -1.15, 1.15)
            r = radius * (1.0 - 0.12 * abs(lat))
            local = (math.cos(ang) * math.cos(lat) * e1 + math.sin(ang) * math.cos(lat) * e2) * r
            local += up * (math.sin(lat) * r * squash)
            pts.append(c + local)
        pts = np.array(pts)
        f = np.linspace(0, 1, len(pts))
        prof = np.clip(np.minimum(f / 0.12, (1 - f) / 0.12), 0.25, 1.0)
        out.append(Clump(pts, 0.022 * prof, thick * prof, len(pts) - 1, None, 8, 0.6))
    return out


def braid_clumps(col, start, start_tangent, length, width=0.028, lobes=9, chain=None):
    """A three-strand braid from `start`: alternating tilted lobes along a falling path."""
    path = []
    P = np.asarray(start, dtype=np.float64)
    T = np.asarray(start_tangent, dtype=np.float64)
    T /= np.linalg.norm(T)
    step = 0.006
    L = 0.0
    while L < length:
        T = T + DOWN * 8.0 * step
        T /= np.linalg.norm(T)
        P = col.push(P + T * step, 0.01, 0.018)
        path.append(P)
        L += step
    path = np.array(path)
    frames = clump_frames(path)
    out = []
    seg = len(path) // lobes
    for k in range(lobes):
        a, b = k * seg, min((k + 1) * seg + 2, len(path))
        sub = path[a:b].copy()
        side, up = frames[(a + b) // 2]
        shift = (1 if k % 2 else -1) * width * 0.28 * (1 - 0.4 * k / lobes)
        m = len(sub)
        f = np.linspace(0, 1, m)
        sub = sub + np.outer(np.sin(np.pi * f) * shift, side) + np.outer(np.sin(np.pi * f) * 0.004, up)
        scale = 1 - 0.45 * k / lobes
        w = width * 0.55 * scale * (0.35 + 0.65 * np.sin(np.pi * f))
        out.append(Clump(sub, w, w * 0.55, 0, chain, 8, 0.7))
    # The tail below the last tie.
    tail_start = path[-1]
    tail = [tail_start + T * 0.004 * i + DOWN * 0.0002 * i * i for i in range(12)]
    f = np.linspace(0, 1, 12)
    out.append(Clump(np.array(tail), width * 0.35 * taper_profile(f, 0.2), width * 0.2 * np.maximum(taper_profile(f, 0.2), 0.25),
                     0, chain, 8, 0.5))
    return out, path


# ---------------------------------------------------------------- [builder]
_SPACE = {}


def _ear_spheres():
    """Spheres round her ears (hair space): the ears stand off the head shell."""
    out = []
    for side in (1, -1):
        ev = C.ear_points(side)
        if ev is None:
            out.append((np.array((side * 0.1, 0.012, -0.05)), 0.022))
            continue
        ev = ev - C.HEAD_CENTRE
        c = ev.mean(axis=0)
        out.append((c, float(np.max(np.linalg.norm(ev - c, axis=1))) * 0.75))
    return out


def collider():
    if "col" not in _SPACE:
        b = C.body_surface()
        body = C.Surface(b.verts - C.HEAD_CENTRE, b.faces, b.centre - C.HEAD_CENTRE)
        # The head's own sphere is left out: hair lies on the head shell itself.
        spheres = [(c - C.HEAD_CENTRE, r, None) for c, r in C.body_colliders()]
        _SPACE["col"] = Collider(C.head_surface(), body, spheres)
        _SPACE["ears"] = _ear_spheres()
    return _SPACE["col"]


class HairBuilder:
    """Collects the clumps, the cap and the ties of one hair model."""

    def __init__(self, seed):
        base = collider()
        self.col = Collider(base.head, base.body, base.spheres + [(c, r, 0.006) for c, r in _SPACE["ears"]])
        self.rng = np.random.default_rng(seed)
        self.clumps = []
        self.ties = []  # callables (MeshBuilder, weights) drawing with the second material
        self.cap = None  # (theta offset per phi) or None for no cap

    def jit(self, a):
        return float(self.rng.uniform(-a, a))

    def grow(self, scalp_dirs, **kw):
        c = grow_clump(self.col, scalp_dirs, **kw)
        self.clumps.append(c)
        return c


def cap_grid(head, edge, lift=0.004, cols=72, rows=14):
    """The scalp cap: rows from near the top of the head down to edge(phi)."""
    grid = np.zeros((rows, cols, 3))
    uv = np.zeros((rows, cols, 2))
    for c in range(cols):
        phi = -180.0 + 360.0 * c / cols
        th_end = edge(phi)
        for r in range(rows):
            t = r / (rows - 1)
            th = th_end * t
            d = direction(th, phi)
            grid[r, c] = head.point(d) + d * lift * (1.0 - 0.4 * t ** 3)
            uv[r, c] = (c / cols * 6.0, t)
    return grid, uv


def chain_bones(key, clumps, count):
    """Bones along the mean hanging path of the clumps on one chain."""
    paths = []
    for c in clumps:
        hang = c.path[c.release:]
        if len(hang) < 3:
            continue
        seg = np.linalg.norm(np.diff(hang, axis=0), axis=1)
        s = np.concatenate([[0], np.cumsum(seg)])
        f = s / max(s[-1], 1e-9)
        q = np.linspace(0, 1, count + 1)
        paths.append(np.stack([np.interp(q, f, hang[:, k]) for k in range(3)], axis=1))
    mean = np.mean(paths, axis=0)
    bones = []
    for k in range(count):
        parent = "HairRoot" if k == 0 else "Hair_%s_%d" % (key, k - 1)
        bones.append(("Hair_%s_%d" % (key, k), mean[k], mean[k + 1], parent))
    tip = mean[-1] + (mean[-1] - mean[-2]) * 0.25
    bones.append(("Hair_%s_end" % key, mean[-1], tip, "Hair_%s_%d" % (key, count - 1)))
    return bones


def ring_weights(c, bones_per_chain):
    """Per ring of clump c: [(bone, w)]: HairRoot on the scalp, then hat
    functions over the chain's bones along the hanging part."""
    n = len(c.path)
    if c.chain is None:
        return [[("HairRoot", 1.0)]] * n
    hang = c.path[c.release:]
    seg = np.linalg.norm(np.diff(hang, axis=0), axis=1)
    s = np.concatenate([[0], np.cumsum(seg)])
    f = s / max(s[-1], 1e-9)
    nb = bones_per_chain
    out = [[("HairRoot", 1.0)]] * c.release
    for fi in f:
        x = fi * nb
        ws = []
        for k in range(nb):
            w = max(0.0, 1.0 - abs(x - (k + 0.5)))
            if (k == 0 and x < 0.5) or (k == nb - 1 and x > nb - 0.5):
                w = 1.0
            if w > 0.01:
                ws.append(("Hair_%s_%d" % (c.chain, k), w))
        tot = sum(w for _, w in ws)
        out.append([(b, w / tot) for b, w in ws])
    return out


def build_hair_model(name, hb, hair_mat, tie_mat, chains, bones_per_chain=4, collection=None):
    """Mesh, armature and spring chains of one hair model (hair space).
    chains: {key or key family or "*": (stiffness, drag, gravity, radius)}."""
    mb = C.MeshBuilder()
    if hb.cap is not None:
        grid, uv = cap_grid(hb.col.head, hb.cap)
        mb.add_grid(grid, uv, 0, wrap_u=True, weights=[[[("HairRoot", 1.0)]] * grid.shape[1]] * grid.shape[0],
                    flip=True)
    for c in hb.clumps:
        frames = clump_frames(c.path)
        prof = np.full(c.n, c.flat)
        grid = C.tube_grid(c.path, c.width, c.thick, frames, c.n, prof)
        rows = len(c.path)
        uv = np.zeros((rows, c.n, 2))
        for r in range(rows):
            for k in range(c.n):
                uv[r, k] = (k / c.n, r / (rows - 1))
        rw = ring_weights(c, bones_per_chain)
        mb.add_grid(grid, uv, 0, wrap_u=True, weights=[[rw[r]] * c.n for r in range(rows)])
    for draw in hb.ties:
        draw(mb)
    by_chain = {}
    for c in hb.clumps:
        if c.chain is not None:
            by_chain.setdefault(c.chain, []).append(c)
    bones = [("HairRoot", (0, 0, 0), (0, 0, 0.05), None)]
    for key in sorted(by_chain):
        bones += chain_bones(key, by_chain[key], bones_per_chain)
    arm = C.armature_object(name, bones, collection)
    ob = mb.build(name + "_Mesh", [hair_mat] + ([tie_mat] if tie_mat is not None else []), collection)
    C.clean_mesh(ob)
    C.apply_weights(ob, _weights_after_clean(ob, mb))
    C.skin(ob, arm)
    springs = []
    for key in sorted(by_chain):
        st, dr, gr, rad = _chain_settings(chains, key)
        springs.append({"root": "Hair_%s_0" % key, "stiffness": st, "drag": dr, "gravity": gr, "radius": rad})
    return arm, ob, springs


_DEFAULT_CHAIN = (0.55, 0.35, 0.12, 0.015)  # stiffness, drag, gravity, radius


def _chain_settings(chains, key):
    """A chain's settings: its own key, its family ("Back" for "Back3"), "*"."""
    family = key.rstrip("0123456789")
    return chains.get(key, chains.get(family, chains.get("*", _DEFAULT_CHAIN)))


def _weights_after_clean(ob, mb):
    """Weights for the cleaned mesh: merged vertices keep the weights of the
    nearest original vertex."""
    from mathutils.kdtree import KDTree

    kd = KDTree(len(mb.verts))
    for i, v in enumerate(mb.verts):
        kd.insert(v, i)
    kd.balance()
    out = []
    for v in ob.data.vertices:
        _, i, _ = kd.find(v.co)
        out.append(mb.weights[i] or [("HairRoot", 1.0)])
    return out


def head_intrusions(mesh_ob, depth=0.0015):
    """Hair vertices more than `depth` inside the head shell, and how many of
    them lie over her face (below the hairline, in front, within the cheeks).
    The mesh is in hair space."""
    head = C.head_surface()
    inside = 0
    face = 0
    for v in mesh_ob.data.vertices:
        p = np.array(v.co)
        q, n, _ = head.nearest(p)
        if q is None or np.dot(p - q, n) > -depth:
            continue
        inside += 1
        th, phi = to_angles(p)
        if abs(phi) < 50 and th > hairline(phi) + 3:
            face += 1
    return inside, face
