"""Socks and tights (the LowerCloth slot): knit fitted close to the legs.

A sock is the leg and foot of the body below its top edge, lifted by a
little ease, with a ribbed band at the top; tights run from the waist to the
toes in one piece. Like tops, the garment carries its own copy of the lower
body (material "Mtl_BaseLowerBody") with the covered skin taken out."""
import numpy as np

import vk_garments_fit as F
import vk_garments_mesh as M
from vk_common import smoothstep

SOCK_L, SOCK_R, CUFF, WAIST = 0, 1, 2, 3

RIB = [(-0.003, 0.0004), (0.0, 0.0016), (0.008, 0.002), (0.016, 0.0018), (0.0185, 0.0008), (0.0185, -0.0006),
       (0.016, -0.0012)]


def fields(body, recipe):
    """Per side (or "all" for tights) the field components on the body."""
    c = body.c
    a = np.maximum(c["arm_L"], c["arm_R"])
    out = {}
    if recipe.get("tights"):
        comps = {"waist": (c["z"] - recipe["waist"]) * (1 - a) + 0.05 * a, "arms": a - 0.5}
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
            # Slouch: rings of folds in the lower leg.
            for s in ("L", "R"):
                near = G.va["leg_" + s] * smoothstep(recipe["top"] - 0.02, recipe["top"] - 0.2, G.va["t_" + s])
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
