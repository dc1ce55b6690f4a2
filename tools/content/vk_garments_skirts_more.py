"""More MiddleCloth builders on top of vk_garments_skirts: shorts (two legs
cut from the body, so they follow the thighs in every pose), a layered
sheer tulle skirt over an opaque lining, and a wrap skirt (an outer panel
crossing the front on a diagonal edge, tied at the hip).

Each builder answers (pieces, materials, info) like the families of
vk_garments_build."""
import numpy as np

import vk_garments_fit as F
import vk_garments_mesh as M
import vk_garments_skirts as SK
from vk_common import smoothstep

SHORTS_L, SHORTS_R, SH_WAIST, SH_CUFF = 0, 1, 2, 3
TULLE = 10  # first tulle layer's island (lining and waistband keep the skirt's)
PANEL, PANEL_EDGE, TIE = 10, 11, 12


# ---------------------------------------------------------------- shorts
def shorts_parts(body, recipe):
    """Two legs from the waist to `leg` metres down each thigh, eased off the
    skin (more towards the hem), a waistband and turned-up cuffs. Weights are
    the body's own."""
    import vk_garments_legs as LG
    import vk_garments_uv as U

    c = body.c
    a = np.maximum(c["arm_L"], c["arm_R"])
    comps = {"waist": (c["z"] - recipe["top"]) * (1 - a) + 0.05 * a, "arms": a - 0.5}
    for s in ("L", "R"):
        comps["cuff_" + s] = (c["t_" + s] - recipe["leg"]) * c["leg_" + s] - 0.05 * (1 - c["leg_" + s])
    G = F.cut(body, comps, max_edge=recipe.get("max_edge", 0.0105))
    loops = F.named_loops(G)
    F.edge_distances(G, loops)
    t = np.maximum(G.va["t_L"] * G.va["leg_L"], G.va["t_R"] * G.va["leg_R"])
    ease = recipe.get("ease", 0.006) + recipe.get("flare", 0.01) * smoothstep(0.02, recipe["leg"], t)
    V = G.V + G.va["N"] * ease[:, None]
    V = M.smooth(V, G.T, iters=3, lam=0.4, mu=-0.42)
    # Soft folds round the legs near the hem and across the crotch.
    N0 = M.vertex_normals(V, G.T)
    fold = np.zeros(len(V))
    for s in ("L", "R"):
        near = G.va["leg_" + s] * smoothstep(recipe["leg"] - 0.09, recipe["leg"], G.va["t_" + s])
        fold += recipe.get("fold", 0.0015) * near * F.ridges(G.va["psi_" + s] * 5 + 0.7)
    V = V + N0 * fold[:, None]
    G.V = V
    G.va["N"] = M.vertex_normals(V, G.T)
    G.va["fold"] = fold / max(np.abs(fold).max(), 1e-9)
    G.fa["island"] = np.where(G.va["leg_L"][G.T].mean(axis=1) >= G.va["leg_R"][G.T].mean(axis=1), SHORTS_L,
                              SHORTS_R)
    LG._coords(G, recipe)
    # Around the hips the legs unroll around the body, down the thighs around each leg.
    hip = smoothstep(0.05, 0.0, t)
    G.va["tu"] = G.va["tu"] * (1 - hip) + G.va["theta"] * 0.13 * hip
    G.va["tv"] = G.va["tv"] * (1 - hip) + (G.va["z"] - recipe["top"]) * hip
    pu = U.wrap_angles(np.where(G.va["leg_L"] >= G.va["leg_R"], G.va["psi_L"], G.va["psi_R"])[G.T]) * 0.045
    G.corner_pre = (pu, G.va["tv"][G.T])
    parts = [G]
    for name, ls in loops.items():
        for loop in ls:
            if name == "waist":
                b = F.band(G, loop, recipe.get("waist_profile", WAIST_BAND))
                b.set_fa("island", SH_WAIST)
            else:
                b = F.band(G, loop, recipe.get("cuff_profile", TURN_UP))
                b.set_fa("island", SH_CUFF)
            b.va["fold"] = np.zeros(len(b.V))
            parts.append(b)
    return parts


# Cross-sections (across, up): a waistband and a turned-up cuff.
WAIST_BAND = [(-0.036, 0.0006), (-0.034, 0.0028), (-0.018, 0.0034), (-0.002, 0.0032), (0.0, 0.0018),
              (0.0, -0.001), (-0.004, -0.002)]
TURN_UP = [(-0.034, 0.0006), (-0.032, 0.0032), (-0.016, 0.0042), (-0.002, 0.0042), (0.002, 0.0026),
           (0.002, -0.0004), (-0.002, -0.0016)]


def make_shorts(body, name, recipe, mats_for):
    import vk_garments_build as GB
    import vk_garments_export as X

    parts = shorts_parts(body, recipe)
    img = GB.paint_parts(parts, recipe, 1024)
    pieces = [X.piece_from_mesh(m, 0) for m in parts]
    return pieces, mats_for(name, recipe, img), {"texture": img}


# ---------------------------------------------------------------- tulle
def make_tulle(body, name, recipe, mats_for):
    """A lining skirt (opaque, its own recipe under "lining") and over it the
    tulle layers (recipe "layers_tulle": overrides of the skirt recipe per
    layer, outermost last), all on one sheet; the tulle is drawn with the
    alpha shader, its alpha painted by the "alpha" layer of the fabric."""
    import vk_garments_build as GB
    import vk_garments_export as X
    from vk_common import image_from_array, material

    base = {k: v for k, v in recipe.items() if k not in ("lining", "tiers", "layers")}
    lining = SK.build(body, dict(base, **recipe["lining"]))
    tulle = []
    for i, over in enumerate(recipe["tiers"]):
        r = dict(base, **over)
        r.pop("waistband", None)
        ps = SK.build(body, r)
        for m in ps:
            m.fa["island"] = m.fa["island"] + TULLE + 3 * i
        tulle += ps
    parts = lining + tulle
    img = GB.paint_parts(parts, recipe, 1024)
    pieces = [X.piece_from_mesh(m, 0) for m in lining] + [X.piece_from_mesh(m, 1) for m in tulle]
    tex = image_from_array("Tex_" + name, img)
    props = GB.cloth_props(recipe)
    mats = [material("Mtl_" + name, "toon", tex, props),
            material("Mtl_" + name + "_Tulle", "toon_alpha", tex, dict(props, _OutlineWidth=0.0), alpha=True)]
    return pieces, mats, {"texture": img}


def sheer(alpha, islands):
    """A fabric layer that sets the picture's alpha on the given islands."""
    def paint(img, maps):
        isl = maps["island"]
        m = np.isin(np.rint(isl), islands)
        img[..., 3] = np.where(m, alpha, img[..., 3])
    return {"custom": paint}


# ---------------------------------------------------------------- wrap
def wrap_parts(body, recipe):
    """The skirt, an outer panel over its front from her right hip across to
    a diagonal edge on her left, and a tie at the left hip."""
    parts = SK.build(body, recipe)
    sk = parts[0]
    w = recipe["wrap"]
    n_theta = recipe.get("n_theta", 144)
    cols = n_theta + 1
    if len(sk.V) % cols:
        raise RuntimeError("wrap skirt: unexpected skirt grid")
    # The panel starts under the waistband.
    P = sk.V.reshape(-1, cols, 3)
    below = recipe["top"] - recipe.get("waistband", {}).get("height", 0.0) + 0.004
    P = P[P[:, 0, 2] < below]
    zs = P[:, 0, 2]
    n_z = len(zs)
    th_grid = np.arctan2(P[:, :-1, 0], -P[:, :-1, 1])
    rings, edge_d = [], []
    k = w.get("columns", 64)
    for i in range(n_z):
        t = i / (n_z - 1)
        edge = w["edge_top"] + (w["edge_hem"] - w["edge_top"]) * t
        ths = np.linspace(edge, w["far"], k)
        th = th_grid[i]
        o = np.argsort(th)
        r_ring = np.hypot(P[i, :-1, 0], P[i, :-1, 1])[o]
        thx = th[o]
        r = np.interp(ths, np.concatenate([thx - 2 * np.pi, thx, thx + 2 * np.pi]), np.tile(r_ring, 3))
        r = r + w.get("lift", 0.0045) * (0.6 + 0.4 * t)
        z = np.full(k, zs[i]) - w.get("dip", 0.0) * t ** 1.5 * smoothstep(w["far"], edge, ths)
        rings.append(np.stack([r * np.sin(ths), -r * np.cos(ths), z], axis=1))
        edge_d.append(np.abs(ths - edge) * r)
    pm = M.loft(rings, closed=False)
    pm.va["d_edge"] = np.concatenate(edge_d)
    pm.set_fa("island", PANEL)
    arc = np.concatenate([np.zeros((n_z, 1)), np.cumsum(np.linalg.norm(np.diff(np.array(rings), axis=1), axis=2),
                                                        axis=1)], axis=1)
    pm.va["tu"] = arc.reshape(-1)
    vlen = np.concatenate([[0.0], np.cumsum(np.linalg.norm(np.diff(np.array(rings), axis=0), axis=2).mean(axis=1))])
    pm.va["tv"] = -np.repeat(vlen, k)
    pm.va["fold"] = np.zeros(len(pm.V))
    SK.orient_outward(pm)
    pm.va["W"] = SK.weights(body, pm.V, recipe)
    pm.va["N"] = M.vertex_normals(pm.V, pm.T)
    pm.va["theta"] = np.arctan2(pm.V[:, 0], -pm.V[:, 1])
    pm.va["z"] = pm.V[:, 2].copy()
    # The panel's cut edges get a rim, so the cloth reads as a layer.
    rims = []
    for loop in M.boundary_loops(pm.T):
        rm = F.rim(pm, loop, 0.0025, pm.va["N"], 0.0, 0.006)
        src = rm.va["rim_src"].astype(np.int64)
        rm.va["tu"], rm.va["tv"] = pm.va["tu"][src], pm.va["tv"][src]
        rm.va["N"] = M.vertex_normals(rm.V, rm.T)
        rm.set_fa("island", PANEL_EDGE)
        rims.append(rm)
    for m in parts:
        m.va.setdefault("d_edge", np.ones(len(m.V)))
    return parts + [pm] + rims + tie(body, pm, rings, recipe)


def tie(body, pm, rings, recipe):
    """A knot at the panel's upper edge corner and two ties hanging from it."""
    import vk_garments_collars as NK

    w = recipe["wrap"]
    top = rings[2]
    c = top[0] + np.array([0.0, 0.0, -0.004])
    n = c.copy()
    n[2] = 0
    n /= np.linalg.norm(n)
    i = int(np.argmin(np.linalg.norm(pm.V - c, axis=1)))
    up = np.array([0.0, 0.0, 1.0])
    side = np.cross(up, n)
    c = c + n * 0.008
    out = [NK.ellipsoid(c, (0.011, 0.009, 0.006), np.array([side, up, n]), n=12, m=8)]
    for k, (ang, length) in enumerate(((0.25, w.get("tie_length", 0.2)), (-0.2, w.get("tie_length", 0.2) * 0.8))):
        d = -up * np.cos(ang) + side * np.sin(ang)
        rows = 10
        rings_t = []
        for j in range(rows):
            t = j / (rows - 1)
            p = c + d * (length * t) + n * (0.004 + 0.03 * t * t)
            half = 0.007 + 0.002 * t
            a = side * np.cos(ang) + up * np.sin(ang)
            rings_t.append(np.array([p - a * half, p - n * 0.0015, p + a * half, p + n * 0.0015]))
        out.append(M.loft(rings_t, closed=True))
    for m in out:
        for key, v in pm.va.items():
            if key in ("ring_u", "ring_v", "tu", "tv", "d_edge"):
                continue
            m.va[key] = np.repeat(v[i:i + 1], len(m.V), axis=0)
        # Weighted like the skirt under them, so they lie over the lap when she sits.
        m.va["W"] = SK.weights(body, m.V, recipe)
        m.va["d_edge"] = np.ones(len(m.V))
        m.va["N"] = M.vertex_normals(m.V, m.T)
        m.va["tu"] = (m.V - c) @ side
        m.va["tv"] = (m.V - c) @ up
        m.set_fa("island", TIE)
    return out


def make_wrap(body, name, recipe, mats_for):
    import vk_garments_build as GB
    import vk_garments_export as X

    parts = wrap_parts(body, recipe)
    img = GB.paint_parts(parts, recipe, 1024)
    pieces = [X.piece_from_mesh(m, 0) for m in parts]
    return pieces, mats_for(name, recipe, img), {"texture": img}


BUILDERS = {"shorts": make_shorts, "tulle": make_tulle, "wrap": make_wrap}
