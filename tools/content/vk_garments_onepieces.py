"""The pieces a one-piece adds to its bodice and skirt: a layer worn over the
bodice (a pinafore, an overall bib with straps), tiers of ruffles under the
skirt's hem, buttons down the skirt's front and a belt buckle at the waist.

Each comes from the recipe's own keys ("overlay", "tiers", "skirt_buttons",
"buckle"); every piece carries the weights of the cloth it lies on, so it
moves with it in every pose."""
import numpy as np

import vk_garments_fit as F
import vk_garments_mesh as M
import vk_garments_skirts as SK
import vk_garments_tops as TP
import vk_garments_uv as U
from vk_common import smoothstep

# Island numbers of the added pieces (the bodice uses 0-10, the skirt 20-24,
# the waist seam 30).
OVERLAY, BUCKLE, SKIRT_BUTTONS, TIER0 = 11, 31, 32, 40


def extras(body, G, skirt, recipe, sk):
    """The added pieces of a one-piece recipe (sk: the skirt's recipe as
    built), the tiers among them."""
    parts = []
    for m in skirt:
        _hem_distance(m)
    if recipe.get("overlay"):
        parts += overlay(G, recipe["overlay"])
    if recipe.get("tiers"):
        parts += tiers(body, skirt, sk, recipe["tiers"])
    if recipe.get("skirt_buttons"):
        b = TP.buttons(skirt[0], recipe["skirt_buttons"])
        for m in b:
            m.fa["island"] = np.full(len(m.T), SKIRT_BUTTONS)
        parts += b
    return parts


def _hem_distance(m):
    """Distance up from a skirt piece's bottom edge along the cloth (d_hem),
    for trims painted along the hem."""
    if "tv" in m.va and "d_hem" not in m.va:
        m.va["d_hem"] = m.va["tv"] - m.va["tv"].min()


# ---------------------------------------------------------------- overlay
def overlay_field(G, ov):
    """<= 0 where the overlay covers the bodice: a bib in front (to
    ov["front"]), a back panel (to ov["back"]) and straps over the shoulders
    from one to the other. Straps may cross at the back ("cross")."""
    x, y, z = G.V[:, 0], G.V[:, 1], G.va["z"]
    a = np.maximum(G.va["arm_L"], G.va["arm_R"])
    front = smoothstep(0.02, -0.02, y)
    top = ov["front"] * front + ov["back"] * (1 - front)
    width = ov.get("width", 0.3) * front + ov.get("back_width", 0.3) * (1 - front)
    panel = np.maximum(z - top, np.abs(x) - width)
    st = ov["straps"]
    sx = st["x"]
    if st.get("cross"):
        # Crossed at the back: from +x at the shoulder to -x at the back panel.
        t = np.clip((z - ov["back"]) / max(st.get("top", 1.2) - ov["back"], 1e-6), 0, 1)
        bx = sx * (2 * t - 1)
        centre_l = sx * front + bx * (1 - front)
        strap = np.minimum(np.abs(x - centre_l), np.abs(x + centre_l)) - st["width"] / 2
    else:
        strap = np.abs(np.abs(x) - sx) - st["width"] / 2
    field = np.minimum(panel, strap)
    return np.maximum(field, a - 0.3)


def overlay(G, ov):
    P, rims = F.patch(G, overlay_field(G, ov), ov.get("lift", 0.0045), ov.get("rim", 0.003), smooth=1)
    th = np.arctan2(P.V[:, 0], -P.V[:, 1])
    P.va["d_edge"] = M.surface_distance(P.V, P.T, np.unique(M.boundary_edges(P.T).reshape(-1)))
    out = [P] + rims
    for m in out:
        if m is not P:
            src = m.va["rim_src"].astype(np.int64)
            m.va["d_edge"] = P.va["d_edge"][src]
            t, zz = th[src], P.V[src, 2]
        else:
            t, zz = th, P.V[:, 2]
        if m is not P:
            # The rim's rings share their edge's coordinates: step them apart
            # so that the strip has its own texels.
            zz = zz - m.va["ring_v"] * 0.006
        m.va["tu"] = t * 0.13
        m.va["tv"] = zz.copy()
        m.corner_pre = (U.wrap_angles(t[m.T]) * 0.13, zz[m.T])
        m.set_fa("island", OVERLAY)
    buttons = ov.get("buttons")
    if buttons:
        b = TP.buttons(P, {"at": buttons, "radius": ov.get("button_radius", 0.006), "lift": 0.0022,
                           "thick": 0.002})
        for m in b:
            m.fa["island"] = np.full(len(m.T), TP.BUTTONS)
        out += b
    return out


# ---------------------------------------------------------------- tiers
def _ring_radius(m, z, n_theta, dz):
    """The radius per ring angle of a skirt piece's ring nearest height z."""
    V = m.V
    sel = np.abs(V[:, 2] - z) < dz * 0.6
    if sel.sum() < 8:
        sel = np.abs(V[:, 2] - z) < dz * 2
    return SK.radius_from_loop(V[sel], n_theta)


def tiers(body, skirt, sk, tiers_recipe):
    """Ruffled tiers hung one under the other: each starts just inside the
    cloth above, a little over that cloth's hem, and flares out below it."""
    n_theta = sk.get("n_theta", 144)
    out = []
    above = skirt[0]
    dz = sk.get("dz", 0.011)
    for k, t in enumerate(tiers_recipe):
        r = _ring_radius(above, t["top"], n_theta, dz)
        # Inside the valleys of the cloth above.
        r = np.minimum.reduce([np.roll(r, i) for i in range(-4, 5)]) - t.get("inset", 0.002)
        rec = dict(sk)
        rec.update(t)
        rec.pop("pleats", None)
        rec.pop("shorts", None)  # the skirt's lining shorts are under it already
        rec["top_radius"] = None
        rec["top_exact"] = r
        parts = SK.build(body, rec)
        for m in parts:
            m.fa["island"] = m.fa["island"] + TIER0 + 10 * k
            _hem_distance(m)
        out += parts
        above = parts[0]
    return out


# ---------------------------------------------------------------- buckle
def buckle(seam, bk):
    """A flat oval buckle over the belt at the front centre, with a bar
    across: two flattened ellipsoids with the weights of the belt under them."""
    import vk_garments_collars as NK

    i = int(np.argmin(np.abs(seam.V[:, 0]) + 10 * (seam.V[:, 1] > 0) + 10 * np.abs(seam.V[:, 2] - seam.V[:, 2].mean())))
    n = seam.va["N"][i]
    up = np.array([0.0, 0.0, 1.0]) - n * n[2]
    up /= np.linalg.norm(up)
    side = np.cross(up, n)
    c = seam.V[i] + n * bk.get("lift", 0.003)
    w, h = bk.get("width", 0.02), bk.get("height", 0.016)
    frame = NK.ellipsoid(c, (w / 2, h / 2, 0.0016), np.array([side, up, n]), n=16, m=6)
    bar = NK.ellipsoid(c + n * 0.0012, (0.0015, h * 0.42, 0.0014), np.array([side, up, n]), n=8, m=4)
    out = []
    for m in (frame, bar):
        M.inherit(m, seam, i)
        m.va["N"] = M.vertex_normals(m.V, m.T)
        m.va["tu"] = (m.V - c) @ side
        m.va["tv"] = (m.V - c) @ up
        m.set_fa("island", BUCKLE)
        out.append(m)
    return out


def drop_covered(G, ov, margin=None):
    """Drops the bodice's faces deep under the overlay (more than `margin`
    inside its edges and away from the bodice's own edges): never seen, they
    only cost triangles. The vertices stay, so edge loops keep their indices."""
    margin = ov.get("drop_margin", 0.02) if margin is None else margin
    f = overlay_field(G, ov)
    deep = f < -margin
    for k in ("d_hem", "d_neck", "d_cuff_L", "d_cuff_R"):
        if k in G.va:
            deep &= G.va[k] > margin
    gone = deep[G.T].all(axis=1)
    G.T = G.T[~gone]
    G.fa = {k: v[~gone] for k, v in G.fa.items()}
    return int(gone.sum())
