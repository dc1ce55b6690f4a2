"""Socks and tights (the LowerCloth slot): knit fitted close to the legs.

A sock is the leg and foot of the body below its top edge, lifted by a
little ease, with a ribbed band at the top; tights run from the waist to the
toes in one piece. Like tops, the garment carries its own copy of the lower
body (material "Mtl_BaseLowerBody") with the covered skin taken out."""
import numpy as np

import vk_garments_fit as F
import vk_garments_mesh as M
from vk_common import smoothstep

SOCK_L, SOCK_R, CUFF, WAIST, FRILL = 0, 1, 2, 3, 4

# Leg coordinate t of the ankle joint (metres down the leg from the hip).
ANKLE_T = 0.75

RIB = [(-0.003, 0.0004), (0.0, 0.0016), (0.008, 0.002), (0.016, 0.0018), (0.0185, 0.0008), (0.0185, -0.0006),
       (0.016, -0.0012)]


def fields(body, recipe):
    """Per side (or "all" for tights) the field components on the body."""
    c = body.c
    a = np.maximum(c["arm_L"], c["arm_R"])
    out = {}
    if recipe.get("tights"):
        comps = {"waist": (c["z"] - recipe["waist"]) * (1 - a) + 0.05 * a, "arms": a - 0.5}
        if recipe.get("ankle") is not None:
            # Footless: each leg ends above the ankle.
            for s in ("L", "R"):
                leg = c["leg_" + s]
                comps["cuff_" + s] = (c["t_" + s] - recipe["ankle"]) * leg - 0.05 * (1 - leg)
        out["all"] = comps
        return out
    for s in ("L", "R"):
        leg = c["leg_" + s]
        top = recipe["top"]
        # A little lower at the front, like a sock sits on the shin.
        t = c["t_" + s] + recipe.get("tilt", 0.0) * np.cos(c["psi_" + s] + np.pi / 2)
        out[s] = {"cuff_" + s: (top - t) * leg + 0.05 * (1 - leg)}
    return out


def build(body, recipe):
    """(garment pieces with corner UVs, the skin field for covered_skin)."""
    parts = []
    skin_f = None
    for side, comps in fields(body, recipe).items():
        G = F.cut(body, comps, max_edge=recipe.get("max_edge", 0.011))
        loops = F.named_loops(G)
        F.edge_distances(G, loops)
        e = recipe.get("ease", 0.0015)
        V = G.V + G.va["N"] * e
        V = M.smooth(V, G.T, iters=2, lam=0.35, mu=-0.37)
        if recipe.get("loose"):
            # Slouch: rings of folds gathered between the top and the ankle.
            ankle = ANKLE_T
            for s in ("L", "R"):
                t = G.va["t_" + s]
                near = G.va["leg_" + s] * smoothstep(recipe["top"] + 0.005, recipe["top"] + 0.05, t) \
                    * smoothstep(ankle + 0.01, ankle - 0.04, t)
                wave = F.ridges(G.va["t_" + s] / 0.022 * 2 * np.pi + 1.5 * np.sin(G.va["psi_" + s] * 2), 1.4)
                V += M.vertex_normals(V, G.T) * (near * (recipe["loose"] * (0.6 + 0.4 * wave)))[:, None]
        G.V = V
        G.va["N"] = M.vertex_normals(V, G.T)
        G.va["fold"] = np.zeros(len(V))
        if side == "all":
            G.fa["island"] = np.where(G.va["leg_L"][G.T].mean(axis=1) >= G.va["leg_R"][G.T].mean(axis=1), SOCK_L, SOCK_R)
        else:
            G.set_fa("island", SOCK_L if side == "L" else SOCK_R)
        _coords(G, recipe)
        G.corner_pre = corner_coords(G)
        parts.append(G)
        for name, ls in loops.items():
            for loop in ls:
                b = F.band(G, loop, recipe.get("cuff_profile", RIB), recipe.get("cuff_scale", 1.0))
                b.set_fa("island", WAIST if name == "waist" else CUFF)
                b.va["fold"] = np.zeros(len(b.V))
                parts.append(b)
                if recipe.get("frill") and name != "waist":
                    parts.append(frill(G, loop, recipe["frill"]))
        f = np.max(np.stack(list(comps.values())), axis=0)
        skin_f = f if skin_f is None else np.minimum(skin_f, f)
    return parts, skin_f


def _coords(G, recipe):
    """Metric coordinates around (psi) and down (t) each leg; the hips of
    tights unroll around the body."""
    side = np.where(G.va["leg_L"] >= G.va["leg_R"], 1.0, 0.0)
    psi = np.where(side > 0, G.va["psi_L"], G.va["psi_R"])
    t = np.where(side > 0, G.va["t_L"], G.va["t_R"])
    G.va["tu"] = psi * 0.045
    G.va["tv"] = -t


def corner_coords(G):
    """Corner coordinates with the angle made continuous inside each face."""
    import vk_garments_uv as U

    side = np.where(G.va["leg_L"] >= G.va["leg_R"], 1.0, 0.0)
    psi = np.where(side > 0, G.va["psi_L"], G.va["psi_R"])
    return U.wrap_angles(psi[G.T]) * 0.045, -np.where(side > 0, G.va["t_L"], G.va["t_R"])[G.T]


def frill(G, loop, p):
    """A ruffle standing out of a sock's top: a strip from the cuff's edge
    outward and a little down, waved along the edge."""
    P, Nn, away, src = F.smooth_loop(G, loop)
    seg = np.linalg.norm(np.diff(np.concatenate([P, P[:1]]), axis=0), axis=1)
    arc = np.concatenate([[0.0], np.cumsum(seg)])[:-1]
    wave = np.sin(arc / arc[-1] * 2 * np.pi * p.get("waves", 22))
    w = p.get("width", 0.016)
    rings = []
    for k in np.linspace(0.0, 1.0, 5):
        lift = 0.0025 + k * (p.get("out", 0.006) + p.get("depth", 0.0035) * wave * k)
        rings.append(P + away * (0.012 + 0.004 * k) + Nn * lift[:, None] - away * (w * k * 0.9))
    m = M.loft(rings, closed=True)
    srcs = np.tile(np.concatenate([src, src[:1]]), len(rings))
    M.inherit(m, G, srcs)
    m.va["tu"] = np.tile(np.concatenate([arc, [arc[-1] + seg[-1]]]), len(rings))
    m.va["tv"] = np.repeat(np.linspace(0.0, w, len(rings)), len(P) + 1)
    m.va["frill"] = np.repeat(np.linspace(0.0, 1.0, len(rings)), len(P) + 1)
    m.va["fold"] = np.zeros(len(m.V))
    m.va["N"] = M.vertex_normals(m.V, m.T)
    m.set_fa("island", FRILL)
    return m


def sheer(alpha, islands=(SOCK_L, SOCK_R), denier=0.12):
    """A painter layer for sheer knit: the legs' islands see-through at
    `alpha` (denser where the knit doubles: a fine ladder of rib lines)."""
    import vk_garments_fabric as FB

    def paint(img, maps):
        m = FB._mask(maps, {"islands": list(islands)})
        rib = np.abs(((maps["pu"] / 0.0022) % 1.0) - 0.5) * 2
        a = alpha * (1 - denier + denier * rib)
        img[..., 3] = img[..., 3] * (1 - m) + a * m

    return {"custom": paint}


def lace(color, islands, period=0.012):
    """A painter layer for lace: scallops of open rings and dots in rows."""
    import vk_garments_fabric as FB

    def paint(img, maps):
        m = FB._mask(maps, {"islands": list(islands)})
        gu, gv = maps["pu"] / period, maps["pv"] / period
        row = np.floor(gv)
        du = ((gu + 0.5 * (row % 2)) % 1.0) - 0.5
        dv = (gv % 1.0) - 0.5
        r = np.hypot(du, dv)
        ring = smoothstep(0.06, 0.0, np.abs(r - 0.32))
        dot = smoothstep(0.12, 0.06, r)
        a = np.clip(ring + dot, 0, 1) * m
        FB.mix(img, color, a * 0.8)

    return {"custom": paint}
