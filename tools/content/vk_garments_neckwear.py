"""More neck pieces: a ruffled collar lying round the neckline, and bows
(a slim ribbon bow, a big bow) tied at the front of the neck. Like the other
neck pieces they are built on the surface of the garment that links them
(its bodice rebuilt from the recipe) and take that cloth's weights."""
import numpy as np

import vk_garments_collars as NK
import vk_garments_fit as F
import vk_garments_mesh as M
import vk_garments_uv as U
from vk_common import smoothstep

COLLAR, KNOT, TAILS, LOOPS = 0, 1, 2, 3


def frill(body, recipe):
    """A ruffled collar: a band round the neckline (split at the front) whose
    outer edge is scalloped and whose cloth waves more and more towards it."""
    G = NK.reference(body, recipe["bodice"], recipe.get("waist", 0.95))
    w = recipe.get("width", 0.04)
    count = recipe.get("ruffles", 26)
    th = G.va["theta"]
    scallop = 0.5 + 0.5 * np.cos(th * count * 2)
    field = G.va["d_neck"] - w * (1 - 0.08 * scallop)
    split = recipe.get("split", 0.008)
    if split:
        field = np.maximum(field, split - np.abs(G.V[:, 0]) - 100 * (G.V[:, 1] > 0))
    out = smoothstep(0.004, w, G.va["d_neck"])
    lift = recipe.get("lift", 0.004) + recipe.get("ruffle", 0.0045) * out * (1 + np.sin(th * count))
    P, rims = F.patch(G, field, lift, recipe.get("rim", 0.0025), smooth=1)
    P.va["d_edge"] = NK.edge_distance(P, outer_min=0.006)
    P.va["fold"] = np.sin(P.va["theta"] * count) * smoothstep(0.004, w, P.va["d_neck"])
    th = np.arctan2(P.V[:, 0], -P.V[:, 1])
    parts = [P] + rims
    for m in parts:
        src = m.va["rim_src"].astype(np.int64) if m is not P else np.arange(len(P.V))
        if m is not P:
            m.va["d_edge"] = P.va["d_edge"][src]
            m.va["fold"] = P.va["fold"][src]
        m.va["tu"] = th[src] * 0.13
        m.va["tv"] = -P.va["d_neck"][src] - (m.va["ring_v"] * 0.005 if m is not P else 0.0)
        m.corner_pre = (U.wrap_angles(th[src][m.T]) * 0.13, m.va["tv"][m.T])
        m.set_fa("island", COLLAR)
    if recipe.get("bow"):
        front = G.va["d_neck"] < 0.006
        z = float(np.min(G.V[front & (np.abs(G.V[:, 0]) < 0.02), 2])) if np.any(front) else 1.17
        parts += bow(G, 0.0, z - 0.004, recipe["bow"])
    return parts


def ribbon(body, recipe):
    """A slim ribbon bow with long tails, tied at the front of the neckline."""
    G = NK.reference(body, recipe["bodice"], recipe.get("waist", 0.95))
    return bow(G, 0.0, recipe["z"], recipe["bow"])


def big_bow(body, recipe):
    """A big bow at the front of the neckline, its tails short and wide."""
    G = NK.reference(body, recipe["bodice"], recipe.get("waist", 0.95))
    return bow(G, 0.0, recipe["z"], recipe["bow"])


def _loop(c, side, up, n, s, length, height, thick, tilt):
    """One loop of a bow: a flattened lobe pinched towards the knot, its far
    end rounded and its middle dented like folded ribbon."""
    d = side * s * np.cos(tilt) + up * np.sin(tilt) * s
    u2 = np.cross(n, d) * s
    centre = c + d * length * 0.5
    m = NK.ellipsoid(centre, (length * 0.5, height * 0.5, thick), np.array([d, u2, n]), n=20, m=10)
    rel = m.V - centre
    t = np.clip((rel @ d) / (length * 0.5) * 0.5 + 0.5, 0, 1)
    across = rel @ u2
    pinch = 0.35 + 0.65 * smoothstep(0.0, 0.55, t)
    m.V = m.V - np.outer(across * (1 - pinch), u2)
    # A crease along the loop's middle, and the loop bulging forward.
    a = np.abs(rel @ u2) / (height * 0.5)
    m.V = m.V + np.outer(thick * 0.9 * (np.exp(-(a / 0.25) ** 2) * -0.6 + np.sin(np.pi * t) * 0.8), n)
    return m


def bow(G, x, z, sp):
    """A bow at (x, z) on the front of G: a knot, two loops and two tails that
    follow the cloth down and out."""
    lift = sp.get("lift", 0.008)
    c, n, i = NK._anchor(G, x, z, lift)
    up = np.array([0.0, 0.0, 1.0])
    side = np.cross(up, n)
    side /= np.linalg.norm(side)
    up = np.cross(n, side)
    kw, kh = sp.get("knot", (0.009, 0.009))
    parts = []
    knot = NK.ellipsoid(c + n * 0.002, (kw, kh, sp.get("thick", 0.004) * 1.4), np.array([side, up, n]), n=14, m=8)
    knot.set_fa("island", KNOT)
    parts.append(knot)
    L, H = sp.get("loop", (0.03, 0.02))
    for s in (1, -1):
        lp = _loop(c + side * s * kw * 0.6, side, up, n, s, L, H, sp.get("thick", 0.004), sp.get("tilt", 0.22))
        lp.set_fa("island", LOOPS)
        parts.append(lp)
        rows = []
        tail = sp.get("tail", 0.06)
        tw = sp.get("tail_width", 0.012)
        spread = sp.get("spread", 0.02)
        for k in range(11):
            t = k / 10
            zz = z - kh * 0.6 - t * tail
            xx = x + s * (kw * 0.3 + t * spread)
            p, nn, _ = NK._anchor(G, xx, zz, lift * (1 - 0.55 * t) + 0.002)
            w = tw * (0.8 + 0.3 * t)
            tang = np.array([1.0, 0.0, 0.0]) - nn * nn[0]
            tang /= np.linalg.norm(tang)
            rows.append(np.array([p - tang * w + nn * 0.0011, p + tang * w + nn * 0.0011,
                                  p + tang * w - nn * 0.0011, p - tang * w - nn * 0.0011]))
        # The end cut in a V: the inner edge of the last row moves up.
        last = rows[-1].copy()
        notch = (rows[-2] - rows[-1]).mean(axis=0) * 0.8
        inner = 0 if s > 0 else 1
        last[[inner, 3 - inner]] += notch
        rows[-1] = last
        tl = M.loft(rows, closed=True)
        tl.set_fa("island", TAILS)
        parts.append(tl)
    for m in parts:
        M.inherit(m, G, i)
        m.va["N"] = M.vertex_normals(m.V, m.T)
        m.va["tu"] = m.V[:, 0].copy()
        m.va["tv"] = m.V[:, 2].copy()
    return parts
