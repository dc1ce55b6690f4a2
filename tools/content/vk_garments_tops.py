"""Tops (the UpperCloth slot: shirts and the bodices of one-pieces), built
from a recipe: neckline, sleeves or armholes, hem, ease, folds and fabric.

The steps: the region is cut from the body (vk_garments_fit), split at the
armhole seams into the torso and sleeve pieces of the UV layout, lifted off
the skin, draped, folded and smoothed; its edges get a rim and, by the recipe,
a rib band, a collar or cuffs. What comes back is a Mesh with corner UVs, the
maps the fabric painter needs, and the field components that decide which
skin stays visible."""
import numpy as np

import vk_garments_fit as F
import vk_garments_mesh as M
import vk_garments_uv as U
from vk_common import smoothstep

ISLAND_TORSO, ISLAND_SLEEVE_L, ISLAND_SLEEVE_R = 0, 1, 2
# Detail pieces: each has its own island, named in the fabric layers.
NECKBAND, CUFFBAND, HEMBAND, COLLAR, PLACKET, POCKET, BUTTONS, BOW = 3, 4, 5, 6, 7, 8, 9, 10


def neck_line(c, P, recipe):
    """Height of the neckline over each point: front and back curves in x."""
    n = recipe["neck"]
    ax = np.abs(P[:, 0])
    w = n.get("width", 0.055)
    r = ax / w
    kind = n.get("type", "crew")
    if kind == "v":
        shape = np.where(r < 1, r ** 1.1, 1 + 8 * (r - 1))
    elif kind == "square":
        shape = np.where(r < 0.92, 0.0, np.where(r < 1, (r - 0.92) / 0.08, 1 + 8 * (r - 1)))
    else:
        shape = np.where(r < 1, r ** n.get("power", 2.2), 1 + 8 * (r - 1))
    top = n.get("top", 1.215)
    front = n.get("front", 1.165)
    back = n.get("back", 1.2)
    zf = front + (top - front) * np.clip(shape, 0, None)
    zb = back + (top - back) * np.clip(np.where(r < 1, r ** 2, 1 + 8 * (r - 1)), 0, None)
    wf = smoothstep(0.03, -0.03, P[:, 1])
    return zf * wf + zb * (1 - wf)


def hem_line(c, recipe):
    h = recipe["hem"]
    th = c["theta"]
    front = 0.5 + 0.5 * np.cos(th)
    z = h["z"] + h.get("front", 0.0) * front ** 2 + h.get("back", 0.0) * (1 - front) ** 2
    if "curve" in h:
        # A shirt-tail curve: higher at the sides.
        z = z + h["curve"] * np.sin(th) ** 2
    return z


def components(body_c, P, recipe):
    """The field components (<= 0 inside) of a top at points with body coordinates c."""
    c = body_c
    a = np.maximum(c["arm_L"], c["arm_R"])
    comps = {}
    comps["hem"] = (hem_line(c, recipe) - c["z"]) * (1 - a) - 0.05 * a
    if recipe.get("neck"):
        comps["neck"] = (c["z"] - neck_line(c, P, recipe)) * (1 - a) - 0.05 * a
    if recipe.get("straps"):
        st = recipe["straps"]
        top = (c["z"] - st["top"] - st.get("front_dip", 0.0) * np.cos(c["theta"]) ** 2 * (P[:, 1] < 0))
        strap = np.abs(np.abs(P[:, 0]) - st.get("x", 0.07)) - st.get("width", 0.018) / 2
        comps["neck"] = np.minimum(top, strap) * (1 - a) - 0.05 * a
    sl = recipe.get("sleeve")
    for s in ("L", "R"):
        aa = c["arm_" + s]
        if sl and sl.get("length") is not None:
            comps["cuff_" + s] = (c["s_" + s] - sl["length"]) * aa - 0.05 * (1 - aa)
        else:
            hole = recipe.get("armhole", {})
            lift = hole.get("deep", 0.0) * smoothstep(1.16, 1.02, c["z"])
            comps["cuff_" + s] = c["arm_" + s] - hole.get("level", 0.5) + lift - hole.get("wide", 0.0) * smoothstep(1.1, 1.2, c["z"])
    for k, fn in recipe.get("extra_cuts", {}).items():
        comps[k] = fn(c, P)
    return comps


def build(body, recipe):
    G, parts, comps, loops = build_shape(body, recipe)
    layout(G, parts, recipe)
    return G, parts, comps, loops


def build_shape(body, recipe):
    """Everything of build() but the UV layout (so that more pieces can join it)."""
    bc = body.c
    comps = components(bc, body.P, recipe)
    G = F.cut(body, comps)
    # Split at the armhole seams (sleeves only), so that each piece has its
    # own island.
    isl = np.zeros(len(G.T), dtype=np.int64)
    if recipe.get("sleeve") and recipe["sleeve"].get("length") is not None:
        for k, s in ((ISLAND_SLEEVE_L, "L"), (ISLAND_SLEEVE_R, "R")):
            G.fa["island"] = isl
            G = M.iso_cut(G, G.va["arm_" + s] - recipe["sleeve"].get("seam", 0.5), keep="both")
            isl = np.where(G.fa["side"] == 1, k, G.fa["island"])
    G.fa["island"] = isl
    G.comp_names = sorted(comps)
    loops = F.named_loops(G)
    F.edge_distances(G, loops)
    seam_seeds = _seam_vertices(G)
    G.va["d_seam"] = M.surface_distance(G.V, G.T, seam_seeds) if len(seam_seeds) else np.full(len(G.V), 1.0)
    shape(G, recipe, loops)
    parts = details(G, loops, recipe)
    return G, parts, comps, loops


# Cross-sections of the edge bands (across, up) in metres: a rib neckband
# standing up from the neckline, a rib cuff, a rib hem band.
RIB_NECK = [(-0.004, 0.0006), (0.0, 0.0022), (0.004, 0.0034), (0.009, 0.0032), (0.0125, 0.0018),
            (0.0135, -0.0004), (0.011, -0.002)]
RIB_CUFF = [(-0.004, 0.0005), (0.0, 0.0025), (0.01, 0.0028), (0.02, 0.0022), (0.0235, 0.0008),
            (0.0235, -0.0012), (0.02, -0.0025)]


def details(G, loops, recipe):
    parts = []
    d = recipe.get("details", {})
    for key, island, loop_names in (("neckband", NECKBAND, ["neck"]), ("cuffband", CUFFBAND, ["cuff_L", "cuff_R"]),
                                    ("hemband", HEMBAND, ["hem"])):
        if key not in d:
            continue
        prof = d[key].get("profile", RIB_NECK if key == "neckband" else RIB_CUFF)
        for n in loop_names:
            for loop in loops.get(n, []):
                b = F.band(G, loop, prof, d[key].get("scale", 1.0))
                b.set_fa("island", island)
                parts.append(b)
    import vk_garments_trims as TR

    for key, fn in TR.DETAILS.items():
        if key in d:
            parts += fn(G, loops, d[key])
    if "buttons" in d:
        parts += buttons(G, d["buttons"])
    if "collar" in d:
        c = d["collar"]
        w = c.get("width", 0.05) * (1 - c.get("front_narrow", 0.2) * (0.5 + 0.5 * np.cos(G.va["theta"])))
        field = G.va["d_neck"] - w
        if c.get("split", 0.0) > 0:
            # Two halves meeting at the front: cut a gap at the centre front.
            field = np.maximum(field, c["split"] - np.abs(G.V[:, 0]) - 100 * (G.V[:, 1] > 0))
        P, rims = F.patch(G, field, c.get("lift", 0.0035), c.get("rim", 0.003))
        P.va["tu"], P.va["tv"] = _patch_coords(P)
        for r in [P] + rims:
            r.set_fa("island", COLLAR)
            if r is not P:
                _copy_tuv(r, P)
        parts += [P] + rims
    return parts


def buttons(G, recipe):
    """Small round buttons sewn on the front at the given (x, z) points."""
    import vk_garments_collars as NK

    out = []
    r = recipe.get("radius", 0.0045)
    for x, z in recipe["at"]:
        c, n, i = NK._anchor(G, x, z, recipe.get("lift", 0.0026))
        up = np.array([0.0, 0.0, 1.0]) - n * n[2]
        up /= np.linalg.norm(up)
        side = np.cross(up, n)
        b = NK.ellipsoid(c, (r, r, recipe.get("thick", 0.0014)), np.array([side, up, n]), n=12, m=6)
        M.inherit(b, G, i)
        b.va["N"] = M.vertex_normals(b.V, b.T)
        b.va["tu"] = (b.V - c) @ side
        b.va["tv"] = (b.V - c) @ up
        b.set_fa("island", BUTTONS)
        out.append(b)
    return out


def _patch_coords(P):
    """Metric coordinates for a patch: around the body and along the neck distance."""
    return P.va["theta"] * 0.13, -P.va["d_neck"]


def _copy_tuv(r, P):
    src = r.va["rim_src"].astype(np.int64)
    r.va["tu"] = P.va["tu"][src]
    r.va["tv"] = P.va["tv"][src]


def _seam_vertices(G):
    """Vertices on the boundary between islands."""
    isl = G.fa["island"]
    d = np.concatenate([G.T[:, [0, 1]], G.T[:, [1, 2]], G.T[:, [2, 0]]])
    fi = np.tile(np.arange(len(G.T)), 3)
    key = np.sort(d, axis=1)
    order = np.lexsort((key[:, 1], key[:, 0]))
    k2 = key[order]
    f2 = fi[order]
    same = (k2[1:] == k2[:-1]).all(axis=1)
    diff = same & (isl[f2[1:]] != isl[f2[:-1]])
    return np.unique(k2[1:][diff].reshape(-1))


def shape(G, recipe, loops):
    c = G.va
    a = np.maximum(c["arm_L"], c["arm_R"])
    ease = recipe.get("ease", 0.008)
    sl = recipe.get("sleeve") or {}
    # Sleeves ease out from the shoulder seam towards the cuff.
    along = np.zeros(len(G.V))
    for s in ("L", "R"):
        along = np.maximum(along, c["arm_" + s] * smoothstep(0.0, 0.09, c["s_" + s]))
    e = ease * (1 - along) + sl.get("ease", ease) * along
    # Flare towards the hem and the cuffs.
    hem = recipe["hem"]
    e = e + hem.get("flare", 0.0) * smoothstep(hem.get("flare_len", 0.1), 0.0, c["d_hem"]) * (1 - a)
    for s in ("L", "R"):
        if "d_cuff_" + s in c and sl.get("length") is not None:
            e = e + sl.get("flare", 0.0) * smoothstep(sl.get("flare_len", 0.08), 0.0, c["d_cuff_" + s]) * c["arm_" + s]
    # The neck edge sits close to the skin.
    if "d_neck" in c:
        e = e * (0.45 + 0.55 * smoothstep(0.0, 0.03, c["d_neck"]))
    V = G.V + c["N"] * e[:, None]
    torso = (1 - smoothstep(0.15, 0.5, a)) * smoothstep(1.2, 1.1, c["z"])
    dr = recipe.get("drape", {})
    V = F.drape_torso(V, c, torso, dr.get("down", 0.35), dr.get("up", 0.9), dr.get("hull", 1.0))
    V = M.smooth(V, G.T, iters=recipe.get("smooth", 6), weight=0.9 * np.ones(len(V)))
    N0 = M.vertex_normals(V, G.T)
    fold = folds(G, recipe, a)
    V = V + N0 * fold[:, None]
    G.va["fold"] = fold / max(np.abs(fold).max(), 1e-9)
    V = M.smooth(V, G.T, iters=1, lam=0.3, mu=-0.31)
    G.V = V
    G.va["N"] = M.vertex_normals(V, G.T)


def folds(G, recipe, a):
    """Fold displacement along the normal: drape folds over the hem, creases at
    the waist sides and under the arms, waves round the cuffs."""
    c = G.va
    fo = recipe.get("folds", {})
    th, z = c["theta"], c["z"]
    d = np.zeros(len(G.V))
    amp = fo.get("hem", 0.004)
    if amp:
        near = smoothstep(fo.get("hem_len", 0.12), 0.0, c["d_hem"]) * (1 - a)
        ph = th * fo.get("hem_count", 11) + 0.8 * np.sin(th * 3 + 1.0)
        d += amp * near * F.ridges(ph)
    amp = fo.get("waist", 0.001)
    if amp:
        side = np.exp(-((np.abs(th) - np.pi / 2) / 0.45) ** 2) * (1 - a)
        win = smoothstep(0.9, 0.96, z) * smoothstep(1.08, 1.0, z)
        d += amp * side * win * F.ridges(z / 0.04 * 2 * np.pi + 2.0 * np.cos(th * 2))
    amp = fo.get("armpit", 0.0025)
    sl = recipe.get("sleeve") or {}
    for s, sign in (("L", 1), ("R", -1)):
        if amp:
            ap = np.array([0.125 * sign, 0.01, 1.09])
            v = G.V - ap
            dist = np.linalg.norm(v, axis=1)
            ang = np.arctan2(v[:, 2], v[:, 1])
            win = smoothstep(0.01, 0.03, dist) * smoothstep(0.11, 0.05, dist)
            d += amp * win * F.ridges(ang * 7 + dist * 40)
        if sl.get("length") is not None and "d_cuff_" + s in c:
            near = smoothstep(fo.get("cuff_len", 0.07), 0.0, c["d_cuff_" + s]) * c["arm_" + s]
            d += fo.get("cuff", 0.0025) * near * F.ridges(c["phi_" + s] * fo.get("cuff_count", 5) + 1.3)
            if sl["length"] > 0.3:
                el = np.exp(-((c["s_" + s] - 0.24) / 0.05) ** 2) * c["arm_" + s]
                inner = 0.5 + 0.5 * np.cos(c["phi_" + s] - np.pi)
                d += fo.get("elbow", 0.003) * el * (0.4 + 0.6 * inner) * F.ridges(c["s_" + s] / 0.02 * 2 * np.pi + c["phi_" + s])
    return d


def layout(G, parts, recipe):
    """Corner UVs: the torso unrolled around the body (seam at the back), each
    sleeve unrolled around the arm (seam underneath), each detail by its own
    metric coordinates; all at one texel density. The metric corner
    coordinates stay in .corner["pu"/"pv"] for the painters."""
    pieces = [G] + parts
    islands, where = [], []
    for pi, m in enumerate(pieces):
        T = m.T
        isl = m.fa["island"]
        m.corner = {"pu": np.zeros(T.shape), "pv": np.zeros(T.shape)}
        for k in np.unique(isl):
            f = np.nonzero(isl == k)[0]
            c = m.va
            if pi == 0 and k == ISLAND_TORSO:
                uu = U.wrap_angles(c["theta"][T[f]]) * recipe.get("u_radius", 0.13)
                vv = c["z"][T[f]]
            elif pi == 0 and k in (ISLAND_SLEEVE_L, ISLAND_SLEEVE_R):
                s = "L" if k == ISLAND_SLEEVE_L else "R"
                uu = U.wrap_angles(c["phi_" + s][T[f]]) * 0.05
                vv = -c["s_" + s][T[f]]
            elif getattr(m, "corner_pre", None) is not None:
                uu = m.corner_pre[0][f]
                vv = m.corner_pre[1][f]
            else:
                uu = c["tu"][T[f]]
                vv = c["tv"][T[f]]
                if "theta" in c and k == COLLAR:
                    uu = U.wrap_angles(c["theta"][T[f]]) * 0.13
            m.corner["pu"][f] = uu
            m.corner["pv"][f] = vv
            islands.append(np.stack([uu, vv], axis=2))
            where.append((m, f))
    placed, scale = U.pack(islands)
    for m in pieces:
        m.UV = np.zeros(m.T.shape + (2,))
    for (m, f), uv in zip(where, placed):
        m.UV[f] = uv
    G.uv_scale = scale
