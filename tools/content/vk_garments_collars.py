"""Neck pieces ("neck_kara", Item/AttachItem/): collars and ties that lie on
top of the garment that links them. Each is cut as a patch from that
garment's own surface (the bodice is rebuilt from its recipe), lifted over it,
and skinned like it, so it moves with the cloth under it."""
import numpy as np

import vk_garments_fit as F
import vk_garments_mesh as M
import vk_garments_tops as TP
from vk_common import smoothstep

COLLAR, KNOT, TAILS = 0, 1, 2


def reference(body, bodice, waist=0.95):
    recipe = dict(bodice)
    recipe["hem"] = dict(recipe.get("hem", {}), z=waist)
    G, parts, comps, loops = TP.build_shape(body, recipe)
    return G


def edge_distance(P, outer_min=0.012):
    """Distance inside the patch from its outer edges (those away from the neck)."""
    runs = []
    for loop in M.boundary_loops(P.T):
        outer = P.va["d_neck"][loop] > outer_min
        if outer.all():
            runs.append(np.concatenate([loop, loop[:1]]))
            continue
        if not outer.any():
            continue
        # Contiguous runs round the loop, starting after an inner vertex.
        k = int(np.argmin(outer))
        lo, ou = np.roll(loop, -k), np.roll(outer, -k)
        cur = []
        for v, o in zip(lo.tolist(), ou.tolist()):
            if o:
                cur.append(v)
            elif cur:
                runs.append(np.array(cur))
                cur = []
        if cur:
            runs.append(np.array(cur))
    runs = [r for r in runs if len(r) > 1]
    if not runs:
        return np.zeros(len(P.V))
    return M.polyline_distance(P.V, [P.V[r] for r in runs], closed=False)


def sailor(body, recipe):
    G = reference(body, recipe["bodice"], recipe.get("waist", 0.95))
    x, y, z = G.V[:, 0], G.V[:, 1], G.V[:, 2]
    # The square flap on the back, the lapels along the V in front, joined over
    # the shoulders.
    back = np.maximum.reduce([np.abs(x) - recipe.get("back_w", 0.105), recipe.get("back_z", 1.035) - z,
                              0.025 - y + 0.2 * np.maximum(z - 1.16, 0)])
    vz = recipe.get("v_z", 1.09)
    front_w = recipe.get("front_w", 0.062) * smoothstep(vz - 0.005, vz + 0.07, z)
    front = G.va["d_neck"] - front_w - 0.003
    field = np.minimum(back, front)
    P, rims = F.patch(G, field, recipe.get("lift", 0.0045), recipe.get("rim", 0.0035), smooth=0)
    P.va["d_edge"] = edge_distance(P)
    for r in rims:
        src = r.va["rim_src"].astype(np.int64)
        r.va["d_edge"] = P.va["d_edge"][src]
    import vk_garments_uv as U

    # Unrolled round the body (seam at the back centre) and up.
    th = np.arctan2(P.V[:, 0], -P.V[:, 1])
    P.va["tu"] = th * 0.13
    P.va["tv"] = P.V[:, 2].copy()
    P.corner_pre = (U.wrap_angles(th[P.T]) * 0.13, P.V[:, 2][P.T])
    P.set_fa("island", COLLAR)
    for r in rims:
        src = r.va["rim_src"].astype(np.int64)
        r.va["tu"] = P.va["tu"][src]
        r.va["tv"] = P.va["tv"][src]
        r.corner_pre = (U.wrap_angles(th[src][r.T]) * 0.13, r.va["tv"][r.T])
        r.set_fa("island", COLLAR)
    parts = [P] + rims
    if recipe.get("scarf"):
        parts += scarf(G, vz, recipe["scarf"])
    return parts


def _anchor(G, x, z, lift):
    """A point on the front of the garment at (x, z), lifted along its normal,
    with the weights of the nearest garment vertex."""
    front = G.V[:, 1] < 0
    d = np.hypot(G.V[:, 0] - x, G.V[:, 2] - z) + (~front) * 10
    i = int(np.argmin(d))
    return G.V[i] + G.va["N"][i] * lift, G.va["N"][i], i


def ellipsoid(c, axes, frame, n=16, m=10):
    """A closed ellipsoid mesh (UV sphere) at c with semi-axes along frame's rows."""
    rings = []
    for i in range(1, m):
        th = np.pi * i / m
        ph = np.arange(n) / n * 2 * np.pi
        pts = (np.outer(np.sin(th) * np.cos(ph), frame[0] * axes[0])
               + np.outer(np.sin(th) * np.sin(ph), frame[1] * axes[1])
               + np.outer(np.full(n, np.cos(th)), frame[2] * axes[2]))
        rings.append(c + pts)
    body = M.loft(rings, closed=True)
    top = c + frame[2] * axes[2]
    bot = c - frame[2] * axes[2]
    caps = [M.loft([np.tile(top, (n, 1)), rings[0]], closed=True), M.loft([rings[-1], np.tile(bot, (n, 1))], closed=True)]
    return M.merge([caps[0], body, caps[1]])


def scarf(G, vz, sp):
    """A scarf tied in a bow at the point of the V: a knot, two loops, two tails."""
    c, n, i = _anchor(G, 0.0, vz + 0.004, sp.get("lift", 0.012))
    up = np.array([0.0, 0.0, 1.0])
    side = np.cross(up, n)
    side /= np.linalg.norm(side)
    up = np.cross(n, side)
    parts = []
    knot = ellipsoid(c, (0.011, 0.008, 0.009), np.array([side, n, up]))
    knot.set_fa("island", KNOT)
    parts.append(knot)
    for s in (1, -1):
        lc = c + side * s * 0.026 + up * 0.004 - n * 0.002
        fr = np.array([side * s * np.cos(0.25) + up * np.sin(0.25) * s, n, up])
        loop = ellipsoid(lc, (0.022, 0.006, 0.013), fr)
        loop.set_fa("island", KNOT)
        parts.append(loop)
        # A tail: a tapered strip hanging down and out, following the cloth.
        rows = []
        for k in range(9):
            t = k / 8
            z = vz - 0.004 - t * sp.get("tail", 0.085)
            x = s * (0.006 + t * 0.028)
            p, nn, _ = _anchor(G, x, z, sp.get("lift", 0.012) * (1 - 0.6 * t) + 0.003)
            w = 0.013 * (1 - 0.35 * t)
            tang = np.array([1.0, 0.0, 0.0]) - nn * nn[0]
            tang /= np.linalg.norm(tang)
            rows.append(np.array([p - tang * w + nn * 0.0012, p + tang * w + nn * 0.0012,
                                  p + tang * w - nn * 0.0012, p - tang * w - nn * 0.0012]))
        tail = M.loft(rows, closed=True)
        tail.set_fa("island", TAILS)
        parts.append(tail)
    for m in parts:
        _weights_from(G, m, i)
        m.va["N"] = M.vertex_normals(m.V, m.T)
        m.va["tu"] = m.V[:, 0]
        m.va["tv"] = m.V[:, 2]
    return parts


def _weights_from(G, m, i):
    M.inherit(m, G, i)


def tie(body, recipe):
    """A necktie: a knot under the collar and a blade down the front."""
    G = reference(body, recipe["bodice"], recipe.get("waist", 0.95))
    top = recipe.get("top", 1.17)
    bottom = recipe.get("bottom", 0.99)
    rows = []
    n = 22
    for k in range(n + 1):
        t = k / n
        z = top - 0.02 - t * (top - 0.02 - bottom)
        p, nn, _ = _anchor(G, 0.0, z, recipe.get("lift", 0.005) + 0.004 * t)
        w = 0.011 + 0.013 * smoothstep(0.0, 0.35, t)
        if t > 0.94:
            w *= max((1 - t) / 0.06, 0.02)
        tang = np.array([1.0, 0.0, 0.0]) - nn * nn[0]
        tang /= np.linalg.norm(tang)
        rows.append(np.array([p - tang * w, p + nn * 0.0015, p + tang * w, p - nn * 0.0015]))
    blade = M.loft(rows, closed=True)
    blade.set_fa("island", COLLAR)
    c, nn, i = _anchor(G, 0.0, top - 0.008, recipe.get("lift", 0.005) + 0.003)
    knot = ellipsoid(c, (0.012, 0.007, 0.011), np.array([[1, 0, 0], nn, [0, 0, 1]]))
    knot.set_fa("island", KNOT)
    parts = [blade, knot]
    for m in parts:
        near = np.array([int(np.argmin(np.linalg.norm(G.V - p, axis=1))) for p in m.V])
        M.inherit(m, G, near)
        m.va["N"] = M.vertex_normals(m.V, m.T)
        m.va["tu"] = m.V[:, 0]
        m.va["tv"] = m.V[:, 2]
    return parts
