"""Trims for tops that the basic pieces lack: patch pockets (with flaps),
a front placket, a hood lying down over the back of the neck, and the
hood's drawstrings. Each takes the finished top G (with its body
coordinates, edge distances and weights) and answers Meshes that keep G's
attributes (so they are weighted and painted like the cloth under them)
with metric coordinates va["tu"], va["tv"] for the UV layout."""
import numpy as np

import vk_garments_fit as F
import vk_garments_mesh as M
import vk_garments_uv as U
from vk_common import smoothstep

PLACKET, POCKET, HOOD, STRING, FLAP = 7, 8, 11, 12, 13


def _island(parts, island):
    for p in parts:
        p.set_fa("island", island)
    return parts


def _patch_pieces(G, field, lift, island, rim=0.0025):
    P, rims = F.patch(G, field, lift, rim)
    P.va["tu"], P.va["tv"] = P.V[:, 0].copy(), P.V[:, 2].copy()
    for r in rims:
        src = r.va["rim_src"].astype(np.int64)
        r.va["tu"], r.va["tv"] = P.va["tu"][src], P.va["tv"][src]
        r.va["N"] = M.vertex_normals(r.V, r.T)
    return _island([P] + rims, island)


def _box(G, cx, cz, hw, hh, round_bottom=0.0, taper=0.0):
    """<= 0 inside a box on the front of G centred at (cx, cz), half sizes
    hw, hh; taper narrows the top; round_bottom rounds the lower corners."""
    x, z = G.V[:, 0] - cx, G.V[:, 2] - cz
    w = hw * (1 - taper * smoothstep(-hh, hh, z))
    f = np.maximum(np.abs(x) - w, np.abs(z) - hh)
    if round_bottom:
        c = np.hypot(np.maximum(np.abs(x) - (w - round_bottom), 0), np.maximum(-z - (hh - round_bottom), 0))
        f = np.where((np.abs(x) > w - round_bottom) & (z < -(hh - round_bottom)), c - round_bottom, f)
    return f + 10.0 * (G.V[:, 1] > 0.0)


def pockets(G, loops, recipe):
    """Patch pockets: [{"at": (x, z), "size": (w, h), "flap": h or 0,
    "taper": t, "round": r}, ...]."""
    out = []
    for p in recipe:
        (cx, cz), (w, h) = p["at"], p["size"]
        f = _box(G, cx, cz, w / 2, h / 2, p.get("round", 0.0), p.get("taper", 0.0))
        out += _patch_pieces(G, f, p.get("lift", 0.0022), POCKET)
        if p.get("flap"):
            fh = p["flap"]
            ff = _box(G, cx, cz + h / 2 - fh / 2 + 0.004, w / 2 + 0.003, fh / 2, 0.0)
            # A pointed flap: lower in the middle.
            ff = np.maximum(ff, (cz + h / 2 - fh - 0.006 + 0.5 * np.abs(G.V[:, 0] - cx)) - G.V[:, 2])
            out += _patch_pieces(G, ff, p.get("lift", 0.0022) + 0.0022, FLAP)
    return out


def placket(G, loops, recipe):
    """A front band down the centre from the neckline to the hem."""
    w = recipe.get("width", 0.024)
    f = np.abs(G.V[:, 0] - recipe.get("x", 0.0)) - w / 2 + 10.0 * (G.V[:, 1] > 0.0)
    return _patch_pieces(G, f, recipe.get("lift", 0.0016), PLACKET, 0.0018)


def hood(G, loops, recipe):
    """A hood lying down behind the neck: a thick roll of cloth on the back
    and shoulders, widest at the centre back, tapering to nothing at the
    sides of the neck; a seam runs down its middle (va["d_hood"])."""
    th = G.va["theta"]
    back = smoothstep(np.radians(recipe.get("front", 60.0)), np.radians(150.0), np.abs(th))
    # Deepest at the centre back, where a hood lying down ends in a point.
    point = np.exp(-((np.abs(th) - np.pi) / 0.35) ** 2)
    w = recipe.get("depth", 0.12) * back * (0.75 + recipe.get("point", 0.45) * point)
    d = G.va["d_neck"]
    field = d - w + 10.0 * (back < 0.02)
    t = np.clip(d / np.maximum(w, 1e-3), 0, 1)
    lift = 0.003 + recipe.get("bulk", 0.022) * np.sin(np.pi * np.sqrt(t)) * back
    parts = _patch_pieces(G, field, lift, HOOD, 0.004)
    P = parts[0]
    P.va["tu"] = P.va["theta"] * 0.13
    P.va["tv"] = -P.va["d_neck"]
    P.va["d_hood"] = np.abs(np.abs(P.va["theta"]) - np.pi) * 0.13
    # Laid out round the body from the front: the faces over her spine
    # (where the angle goes from pi to -pi) are unrolled past pi.
    P.corner_pre = (U.wrap_angles(P.va["theta"][P.T]) * 0.13, P.va["tv"][P.T])
    for r in parts[1:]:
        src = r.va["rim_src"].astype(np.int64)
        r.va["tu"], r.va["tv"] = P.va["tu"][src], P.va["tv"][src]
        r.va["d_hood"] = P.va["d_hood"][src]
        r.corner_pre = (U.wrap_angles(P.va["theta"][src][r.T]) * 0.13, r.va["tv"][r.T])
    G.va.setdefault("d_hood", np.ones(len(G.V)))
    return parts


def drawstrings(G, loops, recipe):
    """Two cords from eyelets either side of the front neck, hanging down the
    chest over the cloth, each ending in a metal tip."""
    out = []
    length = recipe.get("length", 0.13)
    r = recipe.get("radius", 0.0022)
    neck = max(loops["neck"], key=len)
    front = G.V[:, 1] < 0
    for sx in (1, -1):
        x = sx * recipe.get("x", 0.024)
        # Start a little below the neckline at x.
        ni = neck[int(np.argmin(np.abs(G.V[neck, 0] - x) + 10 * (G.V[neck, 1] > 0)))]
        z0 = G.V[ni, 2] - recipe.get("below", 0.012)
        zs = np.linspace(z0, z0 - length, 18)
        path, src = [], []
        for k, z in enumerate(zs):
            sway = sx * 0.006 * (k / len(zs)) ** 2
            d = np.hypot(G.V[:, 0] - (x + sway), G.V[:, 2] - z) + (~front) * 10
            i = int(np.argmin(d))
            path.append(G.V[i] + G.va["N"][i] * (r + 0.0025))
            src.append(i)
        path = np.array(path)
        # Ease the cord so it hangs smooth over the cloth's folds.
        for _ in range(3):
            path[1:-1] = 0.25 * path[:-2] + 0.5 * path[1:-1] + 0.25 * path[2:]
        tang = np.gradient(path, axis=0)
        tang /= np.linalg.norm(tang, axis=1, keepdims=True)
        rings = []
        n_ring = 8
        ang = np.arange(n_ring) / n_ring * 2 * np.pi
        for k, (p, t) in enumerate(zip(path, tang)):
            a = np.cross(t, [0.0, -1.0, 0.0])
            a /= max(np.linalg.norm(a), 1e-9)
            b = np.cross(t, a)
            rad = r * (1.35 if k >= len(path) - 3 else 1.0)
            rings.append(p + rad * (np.outer(np.cos(ang), a) + np.outer(np.sin(ang), b)))
        # Close the end in a point.
        rings.append(np.tile(path[-1] + tang[-1] * r, (n_ring, 1)))
        src.append(src[-1])
        rows = len(rings)
        m = M.loft(rings, closed=True)
        src_v = np.repeat(np.array(src), n_ring + 1)
        M.inherit(m, G, src_v)
        centres = np.array([q.mean(axis=0) for q in rings])
        seg = np.concatenate([[0.0], np.cumsum(np.linalg.norm(np.diff(centres, axis=0), axis=1))])
        m.va["tu"] = np.tile(np.arange(n_ring + 1) / n_ring * 2 * np.pi * r, rows)
        m.va["tv"] = -np.repeat(seg, n_ring + 1)
        # d_tip: 0 on the metal tip, 1 on the cord (a painter's band).
        m.va["d_tip"] = np.repeat((np.arange(rows) < rows - 4).astype(np.float64), n_ring + 1)
        m.va["N"] = M.vertex_normals(m.V, m.T)
        m.set_fa("island", STRING)
        out.append(m)
    return out


DETAILS = {"pockets": pockets, "placket": placket, "hood": hood, "drawstrings": drawstrings}
