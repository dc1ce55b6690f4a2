"""Shoes (the Shoe slot, under shoeTarget): an upper cut from the foot, a
sole under the foot's footprint and, for heeled shoes, a heel down to the
floor.

A shoe with catalogue offset_y b is worn with the body's "Blend" at b, which
turns the feet towards tip-toe (vk_poses). So the shoe is built around the
foot as it stands in that pose, with its sole and heel on the floor, and
then taken back to the rest pose through the inverse of each vertex's
skinning: posed again by the engine, it stands right."""
import numpy as np

import vk_garments_body as B
import vk_garments_fit as F
import vk_garments_mesh as M
from vk_common import smoothstep

UPPER_L, UPPER_R, SOLE, SOLE_BOTTOM, HEEL, TRIM, POM = 0, 1, 2, 3, 4, 5, 6
SINK = 0.0045
# Least room between the foot's underside and the bottom of the tread.
CLEAR = 0.004


def foot_u(body, P, s):
    """0 at the back of the heel .. 1 at the toe tip (rest pose)."""
    ankle = np.array(B.BONE["Foot." + s][1])
    tip = np.array(B.BONE["Toe." + s][2])
    y0, y1 = ankle[1] + 0.035, tip[1]
    return (y0 - P[:, 1]) / (y0 - y1)


def collar_height(u, recipe):
    pts = recipe["collar"]
    us = [p[0] for p in pts]
    zs = [p[1] for p in pts]
    return np.interp(u, us, zs)


def build(body, recipe):
    blend = recipe.get("blend", 0.0)
    mats = B.tiptoe_matrices(body.rig, blend)
    parts = []
    for s in ("L", "R"):
        parts += build_side(body, recipe, s, mats)
    return parts


def upper_fields(body, recipe, s):
    """The field components of each piece of the upper on one foot: one
    piece up to the collar (its back cut away for a mule), or for a sandal
    one piece per strap."""
    c = body.c
    leg = c["leg_" + s]
    u = foot_u(body, body.P, s)
    z = c["z"]
    # Metres along the foot per unit of u.
    per_u = float(np.linalg.norm(np.array(B.BONE["Toe." + s][2]) - np.array(B.BONE["Foot." + s][1]))) + 0.035

    def on_leg(f):
        return {"collar_" + s: f * leg + 0.05 * (1 - leg)}

    if recipe.get("straps"):
        out = []
        for st in recipe["straps"]:
            if "u" in st:
                # Across the foot, round to the sole.
                f = np.maximum(np.abs(u - st["u"]) * per_u - st.get("width", 0.006), z - 0.09)
            elif "ankle" in st:
                f = np.maximum(np.abs(z - st["ankle"]) - st.get("width", 0.005), u - 0.6)
            else:
                # A heel cup up the back of the heel.
                f = np.maximum((u - st["counter"]) * per_u, z - st["top"])
            out.append(on_leg(f))
        return out
    f = z - collar_height(u, recipe)
    st = recipe.get("strap")
    if st:
        # A strap across the instep joins the two sides of the opening.
        strap = np.maximum(np.abs(u - st.get("u", 0.44)) * 0.18 - st.get("width", 0.009), z - st.get("top", 0.095))
        f = np.minimum(f, strap)
    if recipe.get("open_back") is not None:
        # A mule: nothing behind the instep.
        f = np.maximum(f, (recipe["open_back"] - u) * per_u)
    return [on_leg(f)]


def build_side(body, recipe, s, mats):
    pieces = []
    loops_of = []
    for comps in upper_fields(body, recipe, s):
        # A strap or a mule's opening reaches no terminal: keep every opening as it is cut.
        G = F.cut(body, comps, max_edge=recipe.get("max_edge", 0.008),
                  terminals=np.ones(len(body.P), dtype=bool))
        loops = F.named_loops(G)
        F.edge_distances(G, loops)
        G.va["u"] = foot_u(body, G.V, s)
        # Into the pose the shoe is worn in.
        Pp = B.skin_points(G.V, G.va["W"], mats)
        Np = M.vertex_normals(Pp, G.T)
        ease = recipe.get("ease", 0.0045) + recipe.get("toe_ease", 0.004) * smoothstep(0.55, 0.95, G.va["u"])
        sh = recipe.get("shaft")
        if sh:
            # A boot's shaft stands off the leg, room for socks and their folds.
            ankle = B.BONE["Foot." + s][1][2]
            ease = ease + sh.get("ease", 0.004) * smoothstep(ankle + 0.01, ankle + 0.06, G.V[:, 2])
            ease = ease + sh.get("flare", 0.0) * smoothstep(sh.get("flare_from", 0.3), collar_height(0.0, recipe),
                                                             G.V[:, 2])
        V = Pp + Np * ease[:, None]
        V = M.smooth(V, G.T, iters=recipe.get("smooth", 8), lam=0.5, mu=-0.52)
        if not recipe.get("straps"):
            # The toe box: a rounded last over the toes, not the toes' own shape.
            V, moved = toe_box(V, recipe, s, mats)
            V = M.smooth(V, G.T, iters=6, lam=0.45, mu=-0.47, weight=0.3 + 0.7 * moved)
        # Nothing of the upper below the sole's tread.
        V[:, 2] = np.maximum(V[:, 2], 0.0015 - recipe.get("sole", {}).get("sink", SINK))
        G.V = V
        G.va["N"] = M.vertex_normals(V, G.T)
        G.set_fa("island", UPPER_L if s == "L" else UPPER_R)
        G.va["fold"] = np.zeros(len(V))
        pieces.append(G)
        loops_of.append(loops)
    side_parts = list(pieces)
    for G, loops in zip(pieces, loops_of):
        for loop in loops.get("collar_" + s, []):
            b = F.band(G, loop, recipe.get("collar_profile", [(-0.004, 0.0008), (0.0, 0.002), (0.003, 0.0012),
                                                                (0.0035, -0.0008), (0.001, -0.002)]))
            b.set_fa("island", TRIM)
            side_parts.append(b)
    upper = M.merge([M.Mesh(G.V, G.T) for G in pieces])
    sole, floor_pts = sole_mesh(body, recipe, s, mats, upper)
    if recipe.get("heel"):
        sole.append(heel_mesh(recipe, floor_pts))
    if recipe.get("pompom"):
        sole.append(pompom(recipe["pompom"], pieces[0], s, mats))
    # The sole bends with the foot in it (the weights of the nearest point of
    # the foot, worn pose), so that neither the foot nor a sock on it goes
    # through the tread in any pose; a heel is stiff on the foot bone.
    W_foot = foot_weights_near(body, s, mats)
    for m in sole:
        m.va["W"] = rigid_foot_weights(body, s, m.va["u"]) if m.fa["island"][0] in (HEEL, POM) else W_foot(m.V)
    side_parts += sole
    # Back to the rest pose, vertex by vertex.
    for m in side_parts:
        m.V = B.unskin_points(m.V, m.va["W"], mats)
        m.va["N"] = M.vertex_normals(m.V, m.T)
        for k in ("fold",):
            m.va.setdefault(k, np.zeros(len(m.V)))
    for G in pieces:
        G.corner_pre = _upper_coords(G, s)
    return side_parts


def pompom(p, G, s, mats):
    """A fluffy ball on the top of the toe box (worn pose)."""
    ball, fwd, out = forefoot_frame(s, mats)
    a = (G.V - ball) @ fwd
    length = float(a.max())
    sel = np.abs(a - length * p.get("at", 0.35)) < 0.006
    top = G.V[sel][np.argmax(G.V[sel][:, 2])]
    r = p.get("radius", 0.016)
    centre = top + np.array([0.0, 0.0, r * 0.55])
    rings = []
    n_ring, n_around = 12, 24
    ang = np.arange(n_around) / n_around * 2 * np.pi
    for i in range(1, n_ring):
        th = np.pi * i / n_ring
        # Tufts: the radius ripples over the ball.
        rr = r * (1 + 0.12 * np.sin(5 * ang + 3 * th) * np.sin(4 * th))
        ring = np.column_stack([np.cos(ang) * np.sin(th) * rr, np.sin(ang) * np.sin(th) * rr,
                                np.full(n_around, np.cos(th)) * rr])
        rings.append(centre + ring)
    m = M.loft(rings, closed=True)
    top_c, bot_c = centre + [0, 0, r], centre - [0, 0, r]
    k = n_around + 1
    nv = len(m.V)
    V = np.concatenate([m.V, [top_c, bot_c]])
    T = list(m.T)
    for j in range(n_around):
        T.append((nv, j, j + 1))
        T.append((nv + 1, (n_ring - 2) * k + j + 1, (n_ring - 2) * k + j))
    m = M.Mesh(V, np.array(T), {k2: np.concatenate([v, v[:2]]) for k2, v in m.va.items()})
    fn = M.face_normals(m.V, m.T)
    if np.sum(fn * (m.V[m.T].mean(axis=1) - centre)) < 0:
        m.T = m.T[:, ::-1].copy()
    m.set_fa("island", POM)
    m.va["tu"] = np.arctan2(m.V[:, 1] - centre[1], m.V[:, 0] - centre[0]) * r
    m.va["tv"] = m.V[:, 2]
    u_b = foot_u_posed_3d(s, centre[None, :], mats)[0]
    m.va["u"] = np.full(len(m.V), u_b)
    return m


def foot_u_posed_3d(s, P, mats):
    Mf = mats["Foot." + s]
    rest = (np.linalg.inv(Mf) @ np.column_stack([P, np.ones(len(P))]).T).T[:, :3]
    return foot_u(None, rest, s)


def foot_weights_near(body, s, mats):
    """A function from worn-pose points to the weights of the nearest body
    point of the foot, worn pose."""
    from mathutils.kdtree import KDTree

    foot = (body.c["leg_" + s] > 0.5) & (body.P[:, 2] < 0.12)
    idx = np.nonzero(foot)[0]
    Pp = B.skin_points(body.P[idx], body.W[idx], mats)
    kd = KDTree(len(idx))
    for i, p in enumerate(Pp):
        kd.insert(p, i)
    kd.balance()

    def near(P):
        W = np.zeros((len(P), body.W.shape[1]))
        for i, p in enumerate(P):
            found = kd.find_n(p, 4)
            w = np.array([1.0 / (f[2] + 0.002) for f in found])
            for (co, j, d), wj in zip(found, w / w.sum()):
                W[i] += wj * body.W[idx[j]]
        return B.limit_weights(W)

    return near


def rigid_foot_weights(body, s, u):
    """Sole and heel: the foot bone, the toe bone in front of the ball."""
    col = {n: i for i, n in enumerate(B.DEFORM)}
    W = np.zeros((len(u), len(B.DEFORM)))
    ball = foot_u(body, np.array([B.BONE["Toe." + s][1]]), s)[0]
    t = smoothstep(ball - 0.04, ball + 0.04, u)
    W[:, col["Foot." + s]] = 1 - t
    W[:, col["Toe." + s]] = t
    return W


def _upper_coords(G, s):
    import vk_garments_uv as U

    psi = G.va["psi_" + s]
    return U.wrap_angles(psi[G.T]) * 0.035, -G.va["t_" + s][G.T]


def sole_mesh(body, recipe, s, mats, G):
    """The sole in the worn pose: a wall round the footprint and a bottom on
    the floor (or on the heel). Answers (meshes, footprint info)."""
    so = recipe.get("sole", {})
    leg = body.c["leg_" + s]
    foot = (leg > 0.5) & (body.P[:, 2] < 0.12)
    Pp = B.skin_points(body.P[foot], body.W[foot], mats)
    Np = M.vertex_normals(B.skin_points(body.P, body.W, mats), body.T)[foot]
    under = Np[:, 2] < -0.35
    pts = Pp[under]
    # The sole follows the footprint of the upper (its toe box, not the toes).
    zf_up = _underside(pts, G.V[:, :2], smooth=False)
    low = G.V[:, 2] < zf_up + so.get("grip", 0.012)
    hull = F._convex_hull(np.concatenate([G.V[low, :2], pts[:, :2], toe_outline(recipe, s, mats, pts)]))
    outline = _resample_closed(hull, recipe.get("sole_points", 80))
    centre = outline.mean(axis=0)
    dirs = _outline_normals(outline)
    grow = so.get("out", 0.004)
    outline = outline + dirs * grow
    # Height of the foot's underside over each outline point.
    zf = _underside(pts, outline)
    u_out = foot_u_posed(body, s, outline, mats)
    thick = so.get("thick", 0.006)
    wall = so.get("wall", 0.01)
    heel = recipe.get("heel")
    # The tread sinks a little into the floor, under the sock knit below the sole of the foot.
    floor = -so.get("sink", SINK)
    zb = np.maximum(zf - thick, floor)
    if heel:
        # The forefoot stands on the floor; behind the ball the sole follows the
        # raised foot, a thin plate on top of the heel.
        zb = np.where(u_out < heel.get("plate_end", 0.62), zf - so.get("plate", 0.004), np.maximum(zf - thick, floor))
        zb = np.maximum(zb, floor)

    def tread(xy):
        """Height of the sole's bottom under points xy inside the outline."""
        z_in = _underside(pts, xy, smooth=False, lowest=True)
        z = np.maximum(z_in - thick, floor)
        if heel:
            u_in = foot_u_posed(body, s, xy, mats)
            z = np.where(u_in < heel.get("plate_end", 0.62), z_in - so.get("plate", 0.004), z)
        # Never closer to the foot than a sock's knit and some.
        return np.minimum(np.maximum(z, floor), z_in - CLEAR)
    zb = np.minimum(zb, _underside(pts, outline, lowest=True) - CLEAR)
    zt = np.maximum(zf, zb) + wall
    bulge = so.get("bulge", 0.0015)
    rings = [
        np.column_stack([outline - dirs * 0.002, zt - 0.0005]),
        np.column_stack([outline + dirs * bulge * 0.5, zt - 0.002]),
        np.column_stack([outline + dirs * bulge, (zt + zb) / 2]),
        np.column_stack([outline + dirs * bulge * 0.6, zb + 0.0015]),
        np.column_stack([outline, zb]),
    ]
    side = M.loft(rings, closed=True)
    side.set_fa("island", SOLE)
    seg = np.linalg.norm(np.diff(np.concatenate([outline, outline[:1]]), axis=0), axis=1)
    arc = np.concatenate([[0.0], np.cumsum(seg)])
    prof = np.array([0.0, 0.002, 0.002 + (wall + thick) / 2, wall + thick, wall + thick + 0.002])
    side.va["tu"] = np.tile(arc, len(rings))
    side.va["tv"] = -np.repeat(prof, len(outline) + 1)
    side.va["u"] = np.tile(np.concatenate([u_out, u_out[:1]]), len(rings))
    side.va["sole_h"] = np.repeat(prof, len(outline) + 1)
    _orient(side, centre)
    bottom_rings = [rings[-1]]
    for k in (0.8, 0.6, 0.4, 0.2, 0.05):
        # Each ring at the tread height under it, not the outline's: a heel's
        # sole climbs from the floor to the raised heel.
        xy = centre + (outline - centre) * k
        bottom_rings.append(np.column_stack([xy, tread(xy)]))
    bot = M.loft(bottom_rings, closed=True)
    bot.set_fa("island", SOLE_BOTTOM)
    bp = np.concatenate([np.concatenate([r, r[:1]]) for r in bottom_rings])
    bot.va["tu"] = bp[:, 0]
    bot.va["tv"] = bp[:, 1]
    bot.va["u"] = np.tile(np.concatenate([u_out, u_out[:1]]), len(bottom_rings))
    # Face down.
    fn = M.face_normals(bot.V, bot.T)
    if fn[:, 2].sum() > 0:
        bot.T = bot.T[:, ::-1].copy()
    info = {"outline": outline, "zb": zb, "u": u_out, "centre": centre, "dirs": dirs}
    return [side, bot], info


def foot_u_posed(body, s, pts2, mats):
    """The rest-pose foot coordinate of posed footprint points (via the foot bone)."""
    Mf = mats["Foot." + s]
    P = np.column_stack([pts2, np.zeros(len(pts2)), np.ones(len(pts2))])
    rest = (np.linalg.inv(Mf) @ P.T).T[:, :3]
    return foot_u(body, rest, s)


def _underside(pts, outline, smooth=True, lowest=False):
    """Foot underside height near each outline point (lowest nearby points)."""
    from mathutils.kdtree import KDTree

    kd = KDTree(len(pts))
    for i, p in enumerate(pts):
        kd.insert((p[0], p[1], 0.0), i)
    kd.balance()
    out = np.zeros(len(outline))
    for i, q in enumerate(outline):
        found = kd.find_n((q[0], q[1], 0.0), 6)
        near = np.array([f[1] for f in found])
        d = np.array([f[2] for f in found])
        w = 1.0 / (d + 0.004)
        out[i] = pts[near, 2].min() if lowest else np.sum(pts[near, 2] * w) / w.sum()
    if smooth:
        for _ in range(4):
            out = (np.roll(out, 1) + 2 * out + np.roll(out, -1)) / 4
    return out


def _outline_normals(outline):
    """Outward unit normals of a closed plan outline (either winding)."""
    tng = np.roll(outline, -1, axis=0) - np.roll(outline, 1, axis=0)
    nrm = np.column_stack([tng[:, 1], -tng[:, 0]])
    nrm /= np.linalg.norm(nrm, axis=1, keepdims=True)
    if np.sum(nrm * (outline - outline.mean(axis=0))) < 0:
        nrm = -nrm
    return nrm


def _resample_closed(poly, n):
    P = np.concatenate([poly, poly[:1]])
    seg = np.linalg.norm(np.diff(P, axis=0), axis=1)
    arc = np.concatenate([[0.0], np.cumsum(seg)])
    t = np.linspace(0, arc[-1], n, endpoint=False)
    return np.column_stack([np.interp(t, arc, P[:, 0]), np.interp(t, arc, P[:, 1])])


def _orient(m, centre):
    fn = M.face_normals(m.V, m.T)
    c = m.V[m.T].mean(axis=1)
    radial = c.copy()
    radial[:, :2] -= centre
    radial[:, 2] = 0
    if np.sum(fn * radial) < 0:
        m.T = m.T[:, ::-1].copy()


def heel_mesh(recipe, info):
    """A heel from the sole under the back of the foot straight down to the floor."""
    h = recipe["heel"]
    outline, zb, u = info["outline"], info["zb"], info["u"]
    back = u < max(h.get("back", 0.16), np.sort(u)[4])
    ib = np.argmin(u)
    fwd = outline[np.argmax(u)] - outline[ib]
    fwd /= np.linalg.norm(fwd)
    # The heel's back runs flush with the back of the sole.
    c0 = outline[ib] + fwd * (h.get("top_l", 0.016) + h.get("inset", 0.001))
    top_z = float(zb[back].min()) + 0.001
    side = np.array([-fwd[1], fwd[0]])
    n = 28
    ang = np.arange(n) / n * 2 * np.pi
    rings = []
    levels = np.linspace(0.0, 1.0, 9)
    for t in levels:
        z = top_z * (1 - t)
        k = t ** h.get("taper", 0.7)
        rx = h.get("top_w", 0.013) * (1 - k) + h.get("tip_w", 0.005) * k
        ry = h.get("top_l", 0.016) * (1 - k) + h.get("tip_l", 0.006) * k
        # The heel leans back a little, its back face straight.
        shift = fwd * (h.get("lean", 0.004) * t + (h.get("top_l", 0.016) - ry) * 0.85)
        pts = c0 + shift + np.outer(np.cos(ang), fwd) * ry + np.outer(np.sin(ang), side) * rx
        rings.append(np.column_stack([pts, np.full(n, z)]))
    m = M.loft(rings, closed=True)
    tip = M.loft([rings[-1], np.column_stack([c0 + fwd * h.get("lean", 0.006) + np.zeros((n, 2)), np.zeros(n)])],
                 closed=True)
    m = M.merge([m, tip])
    _orient(m, c0)
    m.set_fa("island", HEEL)
    m.va["tu"] = np.arctan2(m.V[:, 1] - c0[1], m.V[:, 0] - c0[0]) * 0.015
    m.va["tv"] = m.V[:, 2]
    m.va["u"] = np.full(len(m.V), 0.05)
    return m


def forefoot_frame(s, mats):
    """The ball of the foot in the worn pose and the forefoot's forward and
    outward directions on the floor."""
    ball = (mats["Toe." + s] @ np.append(B.BONE["Toe." + s][1], 1.0))[:3]
    tip = (mats["Toe." + s] @ np.append(B.BONE["Toe." + s][2], 1.0))[:3]
    fwd = np.array([tip[0] - ball[0], tip[1] - ball[1], 0.0])
    fwd /= np.linalg.norm(fwd)
    out = np.array([-fwd[1], fwd[0], 0.0])
    if (out[0] > 0) != (s == "L"):
        out = -out
    return ball, fwd, out


def toe_box(V, recipe, s, mats):
    """Pushes the upper in front of the ball out onto a rounded toe box: a
    superellipse in plan (recipe "toe": "round" 2 = oval .. 4 = square,
    "ext" past the toe tip, "skew" towards the big toe) with a domed top of
    "height" over the floor. Points never move in, so the foot stays inside."""
    tb = recipe.get("toe", {})
    ball, fwd, out = forefoot_frame(s, mats)
    rel = V - ball
    a = rel @ fwd
    x = rel @ out
    z = V[:, 2]
    zbot = float(np.min(z[a > -0.01]))
    # The ball's section, not the shin of a boot that stands over it.
    near = (np.abs(a) < 0.008) & (z < zbot + tb.get("max_height", 0.055))
    xc = float((x[near].max() + x[near].min()) / 2)
    half_w = float((x[near].max() - x[near].min()) / 2) + tb.get("widen", 0.001)
    height = max(float(z[near].max() - zbot), tb.get("height", 0.0))
    length = float(a.max()) + tb.get("ext", 0.012)
    n = tb.get("round", 2.4)
    # Sheared so that the point of the box leans to the big toe.
    xs = x - xc + tb.get("skew", 0.12) * np.clip(a, 0, None) * half_w / length
    aa = np.clip(a, 1e-6, None) / length
    xx = np.abs(xs) / half_w
    # High enough that the toes' knuckles stay under the dome: a box the
    # toes poke out of keeps their bumps.
    q = (aa ** n + xx ** n) ** (2.0 / n)
    fore = (a > 0.004) & (q < 0.92) & (z < zbot + tb.get("max_height", 0.055))
    if fore.any():
        need = (z[fore] - zbot) / np.sqrt(1 - q[fore])
        height = max(height, min(float(np.percentile(need, 98)) + 0.001, height * 1.1))
    zz = (z - zbot) / height
    F = np.sqrt((aa ** n + xx ** n) ** (2.0 / n) + np.clip(zz, 0, None) ** 2)
    lam = np.maximum(1.0 / np.maximum(F, 1e-6), 1.0)
    # Over the floor the box keeps its height, below it the bottom stays flat.
    lam_z = np.where(zz > 0, lam, 1.0)
    a2 = a * lam
    x2 = xs * lam
    z2 = zbot + (z - zbot) * lam_z
    x2 = x2 + xc - tb.get("skew", 0.12) * np.clip(a2, 0, None) * half_w / length
    P2 = ball + np.outer(a2, fwd) + np.outer(x2, out)
    P2[:, 2] = z2
    t = (smoothstep(-0.02, 0.05, a) * smoothstep(zbot + height * 1.6, zbot + height * 1.15, z))[:, None]
    return V * (1 - t) + P2 * t, t[:, 0]


def toe_outline(recipe, s, mats, pts):
    """A rounded plan outline in front of the ball (posed), over the foot's
    underside points `pts`: the sole's toe stays round even where no upper
    covers the toes."""
    tb = recipe.get("toe", {})
    ball, fwd, out = forefoot_frame(s, mats)
    rel = pts - ball
    a, x = rel @ fwd, rel @ out
    near = np.abs(a) < 0.01
    if not near.any():
        return np.zeros((0, 2))
    xc = (x[near].max() + x[near].min()) / 2
    half_w = (x[near].max() - x[near].min()) / 2
    length = a.max() + tb.get("sole_ext", 0.004)
    n = tb.get("round", 2.4)
    th = np.linspace(-np.pi / 2, np.pi / 2, 25)
    ca, sa = np.cos(th), np.sin(th)
    aa = length * np.sign(ca) * np.abs(ca) ** (2.0 / n)
    xx = xc + half_w * np.sign(sa) * np.abs(sa) ** (2.0 / n)
    P = ball[:2] + np.outer(aa, fwd[:2]) + np.outer(xx, out[:2])
    return P
