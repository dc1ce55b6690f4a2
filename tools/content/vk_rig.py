"""The character's skeleton: one table of bones (Blender space, metres, facing -Y),
armature construction for the body and for every garment's own copy, and
skinning weights computed from distances to the bone segments."""
import bpy
import numpy as np

HEAD_CENTRE = (0.0, 0.0, 1.415)


def _side(name, x):
    return name.replace("#", "L" if x > 0 else "R")


def bone_table():
    """(name, head, tail, parent, deform) in rest pose: a relaxed A-pose."""
    b = [
        ("Hips", (0, 0, 0.86), (0, 0, 0.95), None, True),
        ("Spine", (0, 0, 0.95), (0, 0, 1.05), "Hips", True),
        ("Chest", (0, 0, 1.05), (0, 0, 1.19), "Spine", True),
        ("Neck", (0, 0.005, 1.19), (0, 0.005, 1.285), "Chest", True),
        ("Head", (0, 0.005, 1.285), (0, 0.005, 1.50), "Neck", True),
        ("hairTarget", HEAD_CENTRE, (HEAD_CENTRE[0], HEAD_CENTRE[1], HEAD_CENTRE[2] + 0.1), "Head", False),
        ("shoeTarget", (0, 0, 0), (0, 0, 0.1), None, False),
    ]
    for s in (1, -1):
        sx = lambda v: (v[0] * s, v[1], v[2])
        L = "L" if s > 0 else "R"
        hand = "LeftHand" if s > 0 else "RightHand"
        sh = (0.075, 0.0, 1.175)
        up = (0.15, 0.005, 1.165)
        el = (0.305, 0.02, 1.0)
        wr = (0.44, 0.0, 0.855)
        palm = (0.49, -0.005, 0.80)
        b += [
            ("Shoulder." + L, sx(sh), sx(up), "Chest", True),
            ("UpperArm." + L, sx(up), sx(el), "Shoulder." + L, True),
            ("LowerArm." + L, sx(el), sx(wr), "UpperArm." + L, True),
            (hand, sx(wr), sx(palm), "LowerArm." + L, True),
        ]
        # Fingers: base knuckles spread across the palm's end; the hand's flat
        # faces forward-out, the thumb points forward.
        fingers = [
            ("Thumb", (0.455, -0.022, 0.835), (0.475, -0.045, 0.80), (0.488, -0.055, 0.775)),
            ("Index", (0.492, -0.02, 0.79), (0.515, -0.024, 0.757), (0.532, -0.026, 0.733)),
            ("Middle", (0.497, -0.004, 0.787), (0.522, -0.006, 0.750), (0.54, -0.006, 0.723)),
            ("Ring", (0.497, 0.011, 0.79), (0.52, 0.012, 0.757), (0.535, 0.013, 0.733)),
            ("Little", (0.492, 0.024, 0.795), (0.51, 0.026, 0.77), (0.522, 0.027, 0.752)),
        ]
        for fname, a, m, t in fingers:
            b += [
                (fname + "1." + L, sx(a), sx(m), hand, True),
                (fname + "2." + L, sx(m), sx(t), fname + "1." + L, True),
            ]
        hip = (0.082, 0.0, 0.83)
        knee = (0.088, -0.005, 0.455)
        ankle = (0.092, 0.012, 0.075)
        ball = (0.094, -0.085, 0.018)
        toe = (0.096, -0.135, 0.015)
        b += [
            ("UpperLeg." + L, sx(hip), sx(knee), "Hips", True),
            ("LowerLeg." + L, sx(knee), sx(ankle), "UpperLeg." + L, True),
            ("Foot." + L, sx(ankle), sx(ball), "LowerLeg." + L, True),
            ("Toe." + L, sx(ball), sx(toe), "Foot." + L, True),
        ]
    return b


BONES = bone_table()
BONE_INDEX = {b[0]: i for i, b in enumerate(BONES)}
DEFORM = [b[0] for b in BONES if b[4]]


def build_armature(name, collection=None):
    arm = bpy.data.armatures.new(name + "_Armature")
    ob = bpy.data.objects.new(name, arm)
    (collection or bpy.context.scene.collection).objects.link(ob)
    bpy.context.view_layer.objects.active = ob
    for o in bpy.context.scene.objects:
        o.select_set(False)
    ob.select_set(True)
    bpy.ops.object.mode_set(mode="EDIT")
    for bname, h, t, parent, deform in BONES:
        eb = arm.edit_bones.new(bname)
        eb.head = h
        eb.tail = t
        eb.roll = 0.0
        eb.use_deform = deform
        if parent:
            eb.parent = arm.edit_bones[parent]
            eb.use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    for pb in ob.pose.bones:
        pb.rotation_mode = "QUATERNION"
    return ob


def _seg_dist(p, a, b):
    ab = b - a
    t = np.clip(((p - a) @ ab) / max(ab @ ab, 1e-12), 0.0, 1.0)
    return np.linalg.norm(p - (a + t[:, None] * ab), axis=1), t


def compute_weights(points, allowed=None, sharp=7.0):
    """Distance-based weights: up to 4 influences per point.
    Side rule: a point right of the midline never takes a left bone and back."""
    pts = np.asarray(points, dtype=np.float64)
    names = [n for n in DEFORM if allowed is None or n in allowed]
    d = np.zeros((len(pts), len(names)))
    for j, n in enumerate(names):
        _, h, t, _, _ = BONES[BONE_INDEX[n]]
        dist, tt = _seg_dist(pts, np.array(h, float), np.array(t, float))
        # Shrink the reach of a bone's tip so that a joint blends over its length.
        d[:, j] = dist + 0.002
        side = 1 if (n.endswith(".L") or n == "LeftHand") else (-1 if (n.endswith(".R") or n == "RightHand") else 0)
        if side:
            bad = pts[:, 0] * side < -0.004
            d[bad, j] = 1e3
    # Hands: finger geometry only to the fingers it belongs to, palm to the hand.
    w = 1.0 / np.power(d, sharp)
    order = np.argsort(-w, axis=1)[:, :4]
    rows = np.arange(len(pts))[:, None]
    top = w[rows, order]
    top = top / top.sum(axis=1, keepdims=True)
    top[top < 0.02] = 0.0
    top = top / top.sum(axis=1, keepdims=True)
    return [[(names[order[i, k]], float(top[i, k])) for k in range(4) if top[i, k] > 0] for i in range(len(pts))]


def skin_to(mesh_ob, arm_ob, weights):
    """Parents mesh_ob to arm_ob with an armature modifier and the given weights."""
    groups = {}
    for vi, ws in enumerate(weights):
        for n, w in ws:
            g = groups.get(n)
            if g is None:
                g = groups[n] = mesh_ob.vertex_groups.new(name=n)
            g.add([vi], w, "REPLACE")
    mesh_ob.parent = arm_ob
    mod = mesh_ob.modifiers.new("Armature", "ARMATURE")
    mod.object = arm_ob


def parent_to_bone(ob, arm_ob, bone, world_matrix=None):
    m = world_matrix if world_matrix is not None else ob.matrix_world.copy()
    ob.parent = arm_ob
    ob.parent_type = "BONE"
    ob.parent_bone = bone
    bpy.context.view_layer.update()
    ob.matrix_world = m
