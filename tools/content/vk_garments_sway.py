"""Spring-bone chains that let a loose skirt sway: a ring of short chains
hung from the thighs on the garment's copy of the skeleton, a share of the
cloth's thigh weights moved onto them, and spheres on the thighs that keep
the chains out of the legs.

Each chain is a child of one thigh bone (UpperLeg.L on her left, .R on her
right) and runs down the skirt at its angle: two moving bones and a leaf
that marks the last tail. A vertex gives the chains of a side the share
`share(depth)` of its weight on that side's thigh, so with the chains at
rest the skirt deforms exactly as without them (it follows the thighs in
every pose, seated included); when she moves, the chains lag and swing
back, and the hem with them. Cloth that lies on the body (built-in shorts,
a fitted hip yoke) keeps its weights: it has no room to swing.

The chains go to the engine as the model root's "springBones" extras; the
thigh spheres are nodes with "collider" extras under UpperLeg.L/R."""
import numpy as np

import vk_garments_body as B
import vk_rig
from vk_common import smoothstep

DEFAULTS = {"per_side": 5, "root": 0.8, "share": 0.55, "stiffness": 0.1, "drag": 0.2, "gravity": 0.0,
            "radius": 0.012, "clear": (0.006, 0.02)}
# Thigh spheres along hip -> knee: (fraction along the bone, radius factor
# of the thigh's inscribed radius there).
THIGH_SPHERES = (0.18, 0.45, 0.72)


def chain_name(side, k, j):
    return "Skirt_%s%d_%s" % (side, k, j)


def _angles(n):
    """Chain angles on her left (0 = front, +pi/2 = her left side); the right
    side mirrors them."""
    return np.linspace(np.radians(14.0), np.radians(166.0), n)


def _theta(V):
    return np.arctan2(V[:, 0], -V[:, 1])


def _circ(a):
    return (a + np.pi) % (2 * np.pi) - np.pi


def _chain_points(V, movable, theta, z_root):
    """Head, middle and hem points of a chain at angle theta on the skirt's
    outer surface."""
    th = _theta(V)
    near = movable & (np.abs(_circ(th - theta)) < np.radians(9.0)) & (V[:, 2] < z_root + 0.02)
    P = V[near]
    if len(P) < 6:
        return None
    z_hem = float(P[:, 2].min())
    pts = []
    for z in (z_root, 0.5 * (z_root + z_hem), z_hem + 0.004):
        sel = np.abs(P[:, 2] - z) < 0.012
        if sel.sum() == 0:
            sel = np.argsort(np.abs(P[:, 2] - z))[:4]
        r = float(np.percentile(np.hypot(P[sel][:, 0], P[sel][:, 1]), 70))
        pts.append(np.array([r * np.sin(theta), -r * np.cos(theta), z]))
    return pts, z_hem


def _thigh_spheres(body):
    """(name, bone, centre, radius) spheres inside each thigh."""
    out = []
    c = body.c
    for side, sign in (("L", 1), ("R", -1)):
        hip = np.array(vk_rig.HIP) * np.array([sign, 1, 1])
        knee = np.array(vk_rig.KNEE) * np.array([sign, 1, 1])
        axis = knee - hip
        length = np.linalg.norm(axis)
        axis /= length
        leg = c["leg_" + side] > 0.9
        P = body.P[leg]
        s = (P - hip) @ axis
        for k, f in enumerate(THIGH_SPHERES):
            centre = hip + axis * (f * length)
            sel = np.abs(s - f * length) < 0.012
            d = np.linalg.norm(np.cross(P[sel] - hip, axis), axis=1)
            r = float(np.percentile(d, 10)) * 0.92 if len(d) else 0.05
            out.append(("Collider_Skirt_UpperLeg%d.%s" % (k, side), "UpperLeg." + side, centre, r))
    return out


def add_chains(body, arm, pieces, recipe):
    """Adds the chains to armature `arm` (edit mode, in place), moves the
    cloth's weights onto them, adds the thigh colliders. Answers (pieces
    with weights over the returned bone names, bone names, node extras by
    node name, the collider objects)."""
    import bpy
    from mathutils import Matrix, Vector

    r = dict(DEFAULTS, **recipe)
    names = list(B.DEFORM)
    col = {n: i for i, n in enumerate(names)}
    allV = np.concatenate([p["V"] for p in pieces])
    dist = np.array([body.kd.find(Vector(p))[2] for p in allV])
    clear = smoothstep(r["clear"][0], r["clear"][1], dist)
    movable = clear > 0.5
    chains = {}
    bones = []
    for side, sign in (("L", 1), ("R", -1)):
        for k, th in enumerate(_angles(r["per_side"])):
            theta = th * sign
            got = _chain_points(allV, movable, theta, r["root"])
            if got is None:
                continue
            (p0, p1, p2), z_hem = got
            tip = p2 + (p2 - p1) * 0.3
            parent = "UpperLeg." + side
            bones += [(chain_name(side, k, 0), p0, p1, parent, True),
                      (chain_name(side, k, 1), p1, p2, chain_name(side, k, 0), True),
                      (chain_name(side, k, "end"), p2, tip, chain_name(side, k, 1), False)]
            chains.setdefault(side, []).append((theta, z_hem, k))
    bpy.context.view_layer.objects.active = arm
    bpy.ops.object.mode_set(mode="EDIT")
    for bname, h, t, parent, deform in bones:
        eb = arm.data.edit_bones.new(bname)
        eb.head, eb.tail = tuple(map(float, h)), tuple(map(float, t))
        eb.roll = 0.0
        eb.use_deform = deform
        eb.parent = arm.data.edit_bones[parent]
        eb.use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    for pb in arm.pose.bones:
        pb.rotation_mode = "QUATERNION"
    for side in chains:
        for _, _, k in chains[side]:
            for j in (0, 1):
                col[chain_name(side, k, j)] = len(names)
                names.append(chain_name(side, k, j))

    out, base = [], 0
    for p in pieces:
        n = len(p["V"])
        V = np.asarray(p["V"])
        W = np.zeros((n, len(names)))
        W[:, :len(B.DEFORM)] = p["W"]
        th = _theta(V)
        for side, ch in chains.items():
            angs = np.array([c[0] for c in ch])
            hems = np.array([c[1] for c in ch])
            d = np.abs(_circ(th[:, None] - angs[None, :]))
            spacing = np.radians(152.0) / max(len(ch) - 1, 1)
            a = np.clip(1.0 - d / spacing, 0.0, None)
            lone = a.sum(axis=1) < 1e-9
            a[lone, np.argmin(d[lone], axis=1)] = 1.0
            a /= a.sum(axis=1, keepdims=True)
            z_hem = a @ hems
            u = np.clip((r["root"] - V[:, 2]) / np.maximum(r["root"] - z_hem, 0.05), 0.0, 1.0)
            share = r["share"] * smoothstep(0.0, 0.75, u) * clear[base:base + n]
            up = col["UpperLeg." + side]
            moved = W[:, up] * share
            W[:, up] -= moved
            lower = smoothstep(0.3, 0.75, u)
            for ci, (_, _, k) in enumerate(ch):
                W[:, col[chain_name(side, k, 0)]] += moved * a[:, ci] * (1 - lower)
                W[:, col[chain_name(side, k, 1)]] += moved * a[:, ci] * lower
        out.append(dict(p, W=B.limit_weights(W)))
        base += n

    extras = {}
    springs = []
    for side in sorted(chains):
        for _, _, k in chains[side]:
            springs.append({"root": chain_name(side, k, 0), "stiffness": r["stiffness"], "drag": r["drag"],
                            "gravity": r["gravity"], "radius": r["radius"]})
    extras[arm.name] = {"springBones": springs}
    colliders = []
    for cname, bone, centre, radius in _thigh_spheres(body):
        e = bpy.data.objects.new(cname, None)
        bpy.context.scene.collection.objects.link(e)
        e.empty_display_size = radius
        vk_rig.parent_to_bone(e, arm, bone, Matrix.Translation(Vector(centre)))
        extras[cname] = {"collider": {"radius": radius}}
        colliders.append(e)
    check_rest(bones, _thigh_spheres(body), r["radius"])
    return out, names, extras, colliders


def check_rest(bones, spheres, hit_radius):
    """Every chain tail starts outside the thigh spheres and the body's own
    colliders (else the chains jump when they first move)."""
    import vk_character

    allsph = [(n, c, rad) for n, _, c, rad in spheres]
    allsph += [(n, np.array(c), rad) for n, _, c, rad in vk_character.COLLIDERS]
    for bname, h, t, _, deform in bones:
        for n, c, rad in allsph:
            if np.linalg.norm(np.asarray(t) - c) < rad + hit_radius:
                raise RuntimeError("skirt chain %s: tail rests inside %s" % (bname, n))


def follow_thighs(pieces, recipe):
    """Hands the cloth below `from` (metres) more and more to the thigh of its
    side, all of it from `to` down (blended across the centre over `blend`
    metres of x): a skirt's lower part then turns with the thighs as a piece,
    as the thighs' own skin does there, and stays over them when she sits.
    With `centre` (a share, over `centre_width` metres of x at the front),
    the cloth in front of the gap between the thighs keeps that share with
    the hips: seated, it hangs from the lap across the gap instead of
    turning up with the thighs and baring it."""
    col = {n: i for i, n in enumerate(B.DEFORM)}
    out = []
    for p in pieces:
        V = np.asarray(p["V"])
        W = np.array(p["W"], dtype=np.float64)
        t = smoothstep(recipe.get("from", 0.8), recipe.get("to", 0.7), V[:, 2])
        if recipe.get("centre"):
            wc = recipe.get("centre_width", 0.06)
            front = smoothstep(0.0, 0.4, -V[:, 1] / np.maximum(np.hypot(V[:, 0], V[:, 1]), 1e-9))
            t = t * (1 - recipe["centre"] * front * smoothstep(wc, 0.3 * wc, np.abs(V[:, 0])))
        t = t[:, None]
        left = smoothstep(-recipe.get("blend", 0.03), recipe.get("blend", 0.03), V[:, 0])
        target = np.zeros_like(W)
        target[:, col["UpperLeg.L"]] = left
        target[:, col["UpperLeg.R"]] = 1 - left
        out.append(dict(p, W=B.limit_weights((1 - t) * W + t * target)))
    return out
