"""Skirts (the MiddleCloth slot) and the skirts of one-pieces: rings hung
from the waist over the body's outline.

Each ring follows the convex outline of the body at its height (hips and
both legs together) plus ease, never comes back in below the widest point
above it (the cloth hangs from the hips), and opens by the recipe's flare
towards the hem. Pleats, gathers and waves modulate the radius around the
ring and grow towards the hem; tiers are rings of their own. A waistband, a
turned hem and built-in shorts are optional. Weights blend the hips into the
thighs further down, so that the skirt follows the legs in the poses."""
import numpy as np

import vk_garments_body as B
import vk_garments_fit as F
import vk_garments_mesh as M
from vk_common import smoothstep

SKIRT, WAISTBAND, HEM, LINING, SHORTS = 0, 1, 2, 3, 4


def body_outline(body, z, n_theta):
    """Radius of the convex outline of the body (no arms) at height z for
    n_theta angles (0 = front, as theta)."""
    c = body.c
    a = np.maximum(c["arm_L"], c["arm_R"])
    P = body.P
    ang = (np.arange(n_theta) / n_theta) * 2 * np.pi - np.pi
    for half in (0.006, 0.012, 0.025, 0.04):
        sel = (np.abs(P[:, 2] - z) < half) & (a < 0.5)
        if sel.sum() >= 6 and _surrounds_axis(P[sel][:, :2]):
            break
    hull = F._convex_hull(P[sel][:, :2])
    radii = np.zeros(n_theta)
    dirs = np.stack([np.sin(ang), -np.cos(ang)], axis=1)
    for i in range(len(hull)):
        p0, p1 = hull[i], hull[(i + 1) % len(hull)]
        e = p1 - p0
        det = dirs[:, 0] * (-e[1]) - dirs[:, 1] * (-e[0])
        ok = np.abs(det) > 1e-12
        t = np.where(ok, (p0[0] * (-e[1]) - p0[1] * (-e[0])) / np.where(ok, det, 1), -1)
        s = np.where(ok, (dirs[:, 0] * p0[1] - dirs[:, 1] * p0[0]) / np.where(ok, det, 1), -1)
        hit = ok & (t > 0) & (s >= -1e-9) & (s <= 1 + 1e-9)
        radii = np.where(hit, np.maximum(radii, t), radii)
    return radii


def _surrounds_axis(points, widest_gap=np.radians(60)):
    """Whether points lie all round the vertical axis (no angular gap wider
    than widest_gap): a thin slice between two of the body's edge loops can
    hold a few vertices on one side only, and the hull of those leaves the
    axis outside, giving rays on the other side no radius at all."""
    ang = np.sort(np.arctan2(points[:, 0], -points[:, 1]))
    gaps = np.diff(np.concatenate([ang, ang[:1] + 2 * np.pi]))
    return gaps.max() < widest_gap


def profile(body, recipe, n_theta):
    """Ring radii from the top of the skirt to its hem: (z levels, radii)."""
    z_top, z_hem = recipe["top"], recipe["hem"]
    dz = recipe.get("dz", 0.011)
    zs = np.arange(z_top, z_hem - 1e-9, -dz)
    if zs[-1] > z_hem + 1e-6:
        zs = np.append(zs, z_hem)
    ease = recipe.get("ease", 0.01)
    R = np.zeros((len(zs), n_theta))
    prev = None
    for i, z in enumerate(zs):
        r = body_outline(body, z, n_theta) + ease + recipe.get("hip_ease", 0.0) * smoothstep(z_top, z_top - 0.08, z)
        if i == 0 and recipe.get("top_radius") is not None:
            r = np.maximum(r, recipe["top_radius"])
        if i == 0 and recipe.get("top_exact") is not None:
            # A tier sewn inside the cloth above it starts at exactly that radius.
            r = np.asarray(recipe["top_exact"], dtype=np.float64)
        if prev is not None:
            drop = zs[i - 1] - z
            r = np.maximum(r, prev + recipe.get("flare", 0.3) * drop)
        # Soften around the ring.
        for _ in range(2):
            r = (np.roll(r, 1) + 2 * r + np.roll(r, -1)) / 4
        R[i] = r
        prev = r
    return zs, R


def modulate(recipe, ang, depth_t):
    """Radius factor for pleats, gathers or waves around the ring (ang: angles,
    depth_t: 0 at the top .. 1 at the hem)."""
    p = recipe.get("pleats")
    f = np.ones_like(ang)
    if p:
        n = p["count"]
        ph = (ang / (2 * np.pi) * n) % 1.0
        kind = p.get("kind", "knife")
        if kind == "knife":
            shape = np.where(ph < 0.85, ph / 0.85, (1 - ph) / 0.15) - 0.5
        elif kind == "box":
            shape = np.abs(ph - 0.5) * 2 - 0.5
        else:
            shape = 0.5 * np.sin(ph * 2 * np.pi)
        grow = p.get("start", 0.0)
        amt = p["depth"] * (grow + (1 - grow) * smoothstep(0.0, p.get("ramp", 0.35), depth_t))
        f = f + amt * shape
    w = recipe.get("waves")
    if w:
        ph = ang * w["count"] + w.get("phase", 0.0) + 0.6 * np.sin(ang * 3 + 1.7)
        f = f + w["depth"] * smoothstep(0.1, 1.0, depth_t) * F.ridges(ph, 1.3)
    return f


def weights(body, V, recipe):
    """The weights of the body under the skirt, averaged over a neighbourhood
    that widens with the distance from the body (so the cloth between the
    legs follows both evenly), the shins' and feet's share given to the
    thighs (a skirt follows the thighs, not the knees), and the thighs' share
    scaled by the recipe's leg_follow (the rest stays with the hips)."""
    from mathutils import Vector

    col = {n: i for i, n in enumerate(B.DEFORM)}
    W = np.zeros((len(V), len(B.DEFORM)))
    kd, keep = _kd_without_arms(body)
    for i, p in enumerate(V):
        found = kd.find_n(Vector(p), 24)
        idx = keep[np.array([f[1] for f in found])]
        d = np.array([f[2] for f in found])
        sigma = 0.012 + 0.6 * d.min()
        w = np.exp(-(d / sigma) ** 2)
        W[i] = w @ body.W[idx] / max(w.sum(), 1e-12)
    follow = np.full(len(V), recipe.get("leg_follow", 0.9))
    if recipe.get("lap"):
        follow = _lap_follow(body, V, follow)
    for s in ("L", "R"):
        up = col["UpperLeg." + s]
        for n in ("LowerLeg." + s, "Foot." + s, "Toe." + s):
            W[:, up] += W[:, col[n]]
            W[:, col[n]] = 0.0
        W[:, col["Hips"]] += W[:, up] * (1 - follow)
        W[:, up] *= follow
    return B.limit_weights(W)


def _kd_without_arms(body):
    """A search tree over the body without its arms and hands (a wide skirt
    reaches the hands hanging at her sides, and must not take their
    weights), with the body vertex index of each of its points."""
    cached = getattr(body, "_kd_no_arms", None)
    if cached is None:
        from mathutils import Vector
        from mathutils.kdtree import KDTree

        keep = np.nonzero(np.maximum(body.c["arm_L"], body.c["arm_R"]) < 0.5)[0]
        kd = KDTree(len(keep))
        for j, i in enumerate(keep.tolist()):
            kd.insert(Vector(body.P[i]), j)
        kd.balance()
        cached = body._kd_no_arms = (kd, keep)
    return cached


def _lap_follow(body, V, follow):
    """The thighs' share over the lap. Cloth standing off the outline of the
    legs by o (its flare and ease; between the legs the outline bridges
    them), at a distance along the thigh from the hip joint, rotates up by
    that offset when she sits: left with the hips by the share
    about o / (its distance from the joint), it comes down onto the raised
    thighs instead of standing up over them (near the skin: all with the
    thighs)."""
    import vk_rig

    n_theta = 360
    th = np.arctan2(V[:, 0], -V[:, 1])
    k = np.clip(np.rint((th + np.pi) / (2 * np.pi) * n_theta).astype(np.int64) % n_theta, 0, n_theta - 1)
    zr = np.round(V[:, 2], 3)
    off = np.zeros(len(V))
    for z in np.unique(zr):
        sel = zr == z
        off[sel] = np.hypot(V[sel, 0], V[sel, 1]) - body_outline(body, float(z), n_theta)[k[sel]]
    off = np.maximum(off, 0.0)
    hip = np.array(vk_rig.HIP)
    across = np.abs(V[:, 1] - hip[1]) + np.maximum(hip[2] - V[:, 2], 0.0)
    # Kept a little short of landing on the skin: the cloth stays over the thighs.
    share = np.clip(np.maximum(off - 0.02, 0.0) / np.maximum(across, 0.05), 0.0, 0.6)
    share *= smoothstep(hip[2], hip[2] - 0.06, V[:, 2])
    front = smoothstep(-0.1, 0.5, -V[:, 1] / np.maximum(np.hypot(V[:, 0], V[:, 1]), 1e-9))
    lap = 1 - share
    # Between the thighs the cloth sags: largely with the hips, it hangs down in
    # front of the gap between them instead of bridging it.
    centre = smoothstep(0.075, 0.04, np.abs(V[:, 0])) * smoothstep(hip[2] - 0.03, hip[2] - 0.09, V[:, 2])
    lap = lap * (1 - centre) + CENTRE_FOLLOW * centre
    return follow * (1 - front) + lap * front


CENTRE_FOLLOW = 0.35


def radius_from_loop(points, n_theta):
    """Radius per ring angle of a closed loop of points around the body (the
    bottom edge of a bodice), for a skirt that starts on it."""
    th = np.arctan2(points[:, 0], -points[:, 1])
    r = np.hypot(points[:, 0], points[:, 1])
    o = np.argsort(th)
    th, r = th[o], r[o]
    ang = (np.arange(n_theta) / n_theta) * 2 * np.pi - np.pi
    return np.interp(ang, np.concatenate([th - 2 * np.pi, th, th + 2 * np.pi]), np.tile(r, 3))


def build(body, recipe):
    """The skirt as a list of Meshes (skirt, waistband, hem, shorts) with
    metric coordinates va["tu"], va["tv"] and weights va["W"]."""
    n_theta = recipe.get("n_theta", 144)
    zs, R = profile(body, recipe, n_theta)
    ang = (np.arange(n_theta) / n_theta) * 2 * np.pi - np.pi
    depth_t = (zs[0] - zs) / max(zs[0] - zs[-1], 1e-6)
    rings = []
    folds = []
    for i, z in enumerate(zs):
        f = modulate(recipe, ang, depth_t[i])
        folds.append(np.concatenate([f, f[:1]]) - 1.0)
        r = R[i] * f
        ring = np.stack([r * np.sin(ang), -r * np.cos(ang), np.full(n_theta, z)], axis=1)
        rings.append(ring)
    rings = _hem_shape(rings, recipe, ang)
    parts = []
    sk = M.loft(rings, closed=True)
    sk.set_fa("island", SKIRT)
    _coords(sk, rings, n_theta)
    fold = np.concatenate(folds)
    sk.va["fold"] = fold / max(np.abs(fold).max(), 1e-9)
    parts.append(sk)
    parts.append(_turned_hem(rings, recipe, n_theta))
    if recipe.get("waistband"):
        parts.append(_waistband(body, recipe, rings[0], n_theta))
    for m in parts:
        m.from_body = False
    if recipe.get("shorts"):
        parts.append(_shorts(body, recipe))
    for m in parts:
        if m.from_body:
            continue
        orient_outward(m)
        m.va["W"] = weights(body, m.V, recipe)
        m.va["N"] = M.vertex_normals(m.V, m.T)
        m.va["theta"] = np.arctan2(m.V[:, 0], -m.V[:, 1])
        m.va["z"] = m.V[:, 2].copy()
    return parts


def _hem_shape(rings, recipe, ang):
    """An uneven hem (higher at the front, a wrap's curve) moves the last rings."""
    h = recipe.get("hem_curve")
    if not h:
        return rings
    front = 0.5 + 0.5 * np.cos(ang)
    lift = h.get("front", 0.0) * front ** 2 + h.get("side", 0.0) * np.sin(ang) ** 2
    n = len(rings)
    out = []
    for i, r in enumerate(rings):
        t = i / (n - 1)
        r = r.copy()
        r[:, 2] += lift * t ** 1.5
        out.append(r)
    return out


def _coords(m, rings, n_theta):
    """tu: arc length around (at each ring), tv: length down the skirt."""
    P = np.array(rings)
    cl = np.concatenate([P, P[:, :1]], axis=1)
    seg = np.linalg.norm(np.diff(cl, axis=1), axis=2)
    arc = np.concatenate([np.zeros((len(rings), 1)), np.cumsum(seg, axis=1)], axis=1)
    mean_arc = arc.mean(axis=0)
    vlen = np.concatenate([[0.0], np.cumsum(np.linalg.norm(np.diff(P, axis=0), axis=2).mean(axis=1))])
    m.va["tu"] = np.tile(mean_arc, len(rings))
    m.va["tv"] = -np.repeat(vlen, n_theta + 1)


def _turned_hem(rings, recipe, n_theta):
    """The hem turned up inside: the last ring, a ring inward and one up inside."""
    last = rings[-1]
    radial = last.copy()
    radial[:, 2] = 0
    radial /= np.maximum(np.linalg.norm(radial, axis=1, keepdims=True), 1e-9)
    t = recipe.get("hem_thick", 0.003)
    up = recipe.get("hem_facing", 0.02)
    r1 = last - radial * t + np.array([0, 0, -0.0008])
    k = max(1, int(round(up / recipe.get("dz", 0.006))))
    r2 = rings[max(len(rings) - 1 - k, 0)] - radial * t
    m = M.loft([last, r1, r2], closed=True)
    m.set_fa("island", HEM)
    seg = np.linalg.norm(np.diff(np.concatenate([last, last[:1]]), axis=0), axis=1)
    arc = np.concatenate([[0.0], np.cumsum(seg)])
    m.va["tu"] = np.tile(arc, 3)
    m.va["tv"] = np.repeat([0.0, -t, -t - up], n_theta + 1)
    return m


def _shorts(body, recipe):
    """Shorts built into the skirt: the hips from the waist to the top of the
    thighs, close over the skin, under the skirt."""
    sh = recipe["shorts"]
    c = body.c
    a = np.maximum(c["arm_L"], c["arm_R"])
    comps = {"waist": (c["z"] - recipe["top"] + 0.01) * (1 - a) + 0.05 * a, "arms": a - 0.5}
    for s in ("L", "R"):
        comps["leg_" + s] = (c["t_" + s] - sh.get("leg", 0.07)) * c["leg_" + s] - 0.05 * (1 - c["leg_" + s])
    G = F.cut(body, comps)
    loops = F.named_loops(G)
    F.edge_distances(G, loops)
    V = G.V + G.va["N"] * sh.get("ease", 0.003)
    G.V = M.smooth(V, G.T, iters=3, lam=0.4, mu=-0.42)
    G.va["N"] = M.vertex_normals(G.V, G.T)
    import vk_garments_uv as U

    G.corner_pre = (U.wrap_angles(G.va["theta"][G.T]) * 0.13, G.va["z"][G.T])
    G.va["tu"] = G.va["theta"] * 0.13
    G.va["tv"] = G.va["z"].copy()
    G.va["fold"] = np.zeros(len(G.V))
    G.set_fa("island", SHORTS)
    G.from_body = True
    return G


def _waistband(body, recipe, top_ring, n_theta):
    wb = recipe["waistband"]
    h = wb.get("height", 0.03)
    z_top = recipe["top"]
    ang = (np.arange(n_theta) / n_theta) * 2 * np.pi - np.pi
    rings = []
    prof = [(-0.002, 0.0), (0.0, 0.0025), (h * 0.5, 0.0032), (h, 0.0025), (h + 0.002, 0.0)]
    for zoff, out in prof:
        z = z_top + 0.003 - zoff
        r = body_outline(body, z, n_theta) + recipe.get("ease", 0.01) + wb.get("ease", 0.0) + out
        for _ in range(2):
            r = (np.roll(r, 1) + 2 * r + np.roll(r, -1)) / 4
        rings.append(np.stack([r * np.sin(ang), -r * np.cos(ang), np.full(n_theta, z)], axis=1))
    m = M.loft(rings, closed=True)
    m.set_fa("island", WAISTBAND)
    seg = np.linalg.norm(np.diff(np.concatenate([rings[2], rings[2][:1]]), axis=0), axis=1)
    arc = np.concatenate([[0.0], np.cumsum(seg)])
    m.va["tu"] = np.tile(arc, len(prof))
    m.va["tv"] = -np.repeat([p[0] for p in prof], n_theta + 1)
    return m


def orient_outward(m):
    """Winds a ring mesh so that its normals point away from the vertical axis."""
    fn = M.face_normals(m.V, m.T)
    c = m.V[m.T].mean(axis=1)
    radial = c.copy()
    radial[:, 2] = 0
    if np.sum(np.sum(fn * radial, axis=1)) < 0:
        m.T = m.T[:, ::-1].copy()
    return m
