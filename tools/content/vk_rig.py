"""The character's skeleton and proportions: one table of joint positions
(Blender space, metres, Z up, facing -Y, her left is +X), the bone table built
from it, armature construction for the body and for every garment's own copy,
and skinning helpers.

Everything that must line up with the skeleton (the body cage in vk_body, the
head in vk_face, garments) reads its positions from here.

Bones (rest pose, a relaxed A-pose):
  Hips > Spine > Chest > Neck > Head > hairTarget (attach point, no deform)
  Chest > Shoulder.L > UpperArm.L > LowerArm.L > LeftHand > Thumb1..3.L,
      Index1..3.L, Middle1..3.L, Ring1..3.L, Little1..3.L   (and .R / RightHand)
  Hips > UpperLeg.L > LowerLeg.L > Foot.L > Toe.L           (and .R)
  shoeTarget (attach point at the feet's origin, no parent, no deform)
The spine chain, Head and both attach points are vertical with roll 0, so they
export as joints without rotation: an item placed under hairTarget or
shoeTarget keeps the axes it was modelled in."""
import math

import bpy
import numpy as np
from mathutils import Vector

# ---------------------------------------------------------------- proportions
# The head is designed at life size (vk_face works in that frame) and scaled
# up about the chin by HEAD_SCALE: the big head of the style.
HEAD_SCALE = 1.10
HEAD_PIVOT = (0.0, 0.0, 1.300)
HEAD_CENTRE_DESIGN = (0.0, 0.004, 1.44)
# The head sits this much lower on the neck than designed: a short neck
# goes with the big head.
HEAD_DROP = 0.012


def head_to_world(p):
    """A point of the head's design frame to the character's rest pose."""
    p = np.asarray(p, dtype=np.float64)
    return np.asarray(HEAD_PIVOT) + (p - np.asarray(HEAD_PIVOT)) * HEAD_SCALE - np.array((0.0, 0.0, HEAD_DROP))


def head_to_design(p):
    p = np.asarray(p, dtype=np.float64)
    return np.asarray(HEAD_PIVOT) + (p + np.array((0.0, 0.0, HEAD_DROP)) - np.asarray(HEAD_PIVOT)) / HEAD_SCALE


# Cranium centre: hair and hats are modelled around this point (hairTarget).
HEAD_CENTRE = tuple(float(v) for v in head_to_world(HEAD_CENTRE_DESIGN))
HEAD_TOP = float(head_to_world((0.0, 0.0, 1.565))[2])
CHIN_Z = 1.302 - HEAD_DROP
NECK_BASE = (0.0, 0.012, 1.222)
HEAD_JOINT = (0.0, 0.012, 1.318)

SHOULDER = (0.120, 0.014, 1.176)
ELBOW = (0.292, 0.026, 1.010)
WRIST = (0.440, 0.012, 0.858)
HIP = (0.080, 0.006, 0.832)
KNEE = (0.086, -0.006, 0.462)
ANKLE = (0.090, 0.018, 0.082)
BALL = (0.092, -0.080, 0.016)
TOE_TIP = (0.094, -0.132, 0.014)

# Hand: lengths along the hand, widths across it (metres).
PALM_LENGTH = 0.074
PALM_WIDTH_WRIST = 0.050
PALM_WIDTH_KNUCKLE = 0.068
PALM_THICK = (0.024, 0.027, 0.021)
# name, segment lengths, width, thickness, fan angle (degrees, toward the thumb)
FINGERS = [
    ("Index", (0.024, 0.016, 0.014), 0.0158, 0.0146, 5.0),
    ("Middle", (0.026, 0.018, 0.015), 0.0162, 0.0150, 1.0),
    ("Ring", (0.024, 0.017, 0.014), 0.0154, 0.0142, -3.0),
    ("Little", (0.019, 0.013, 0.012), 0.0136, 0.0128, -8.0),
]
THUMB = ("Thumb", (0.026, 0.021, 0.019), 0.0172, 0.0152)


def _v(p):
    return np.array(p, dtype=np.float64)


def _unit(v):
    v = np.asarray(v, dtype=np.float64)
    return v / np.linalg.norm(v)


def hand_frame(side=1):
    """(origin, along, across-to-thumb, back-of-hand normal) of a hand, in rest
    pose. side 1 = her left (+X), -1 = her right."""
    a = _unit(_v(WRIST) - _v(ELBOW))
    w0 = np.array((0.0, -1.0, 0.0))
    o = _unit(np.cross(w0, a))
    w = _unit(np.cross(a, o))
    origin = _v(WRIST)
    if side < 0:
        m = np.array((-1.0, 1.0, 1.0))
        return origin * m, a * m, w * m, o * m
    return origin, a, w, o


def finger_layout(side=1):
    """Joint positions of every finger: {name: [base, j1, j2, tip]} plus the
    knuckle line, shared by the body cage and the bones."""
    o0, a, w, o = hand_frame(side)
    out = {}
    n = len(FINGERS)
    for i, (name, segs, width, thick, fan) in enumerate(FINGERS):
        # Knuckles spread across the palm's end, index toward the thumb.
        s = ((n - 1) / 2.0 - i) / ((n - 1) / 2.0)  # +1 index .. -1 little
        across = s * (PALM_WIDTH_KNUCKLE / 2.0 - width / 2.0 - 0.0005)
        base = o0 + a * (PALM_LENGTH - 0.004 * abs(s) ** 2 - (0.004 if name == "Little" else 0.0)) + w * across
        ang = math.radians(fan)
        d = _unit(a * math.cos(ang) + w * math.sin(ang))
        pts = [base]
        for L in segs:
            pts.append(pts[-1] + d * L)
        out[name] = pts
    # Thumb: from the palm's side near the wrist, forward and along the hand,
    # turned toward the palm.
    d = _unit(0.88 * a + 0.34 * w - 0.34 * o)
    base = o0 + a * 0.022 + w * (PALM_WIDTH_WRIST / 2.0 - 0.003) - o * 0.008
    pts = [base]
    for L in THUMB[1]:
        pts.append(pts[-1] + d * L)
    out["Thumb"] = pts
    return out


def _mirror(p):
    return (-p[0], p[1], p[2])


def bone_table():
    """(name, head, tail, parent, deform) in rest pose."""
    hips = (0.0, 0.006, 0.862)
    b = [
        ("Hips", hips, (0.0, 0.006, 0.952), None, True),
        ("Spine", (0.0, 0.006, 0.952), (0.0, 0.006, 1.052), "Hips", True),
        ("Chest", (0.0, 0.006, 1.052), (0.0, 0.006, 1.20), "Spine", True),
        ("Neck", NECK_BASE, HEAD_JOINT, "Chest", True),
        ("Head", HEAD_JOINT, (0.0, 0.012, 1.55), "Neck", True),
        ("hairTarget", HEAD_CENTRE, (HEAD_CENTRE[0], HEAD_CENTRE[1], HEAD_CENTRE[2] + 0.1), "Head", False),
        ("shoeTarget", (0.0, 0.0, 0.0), (0.0, 0.0, 0.1), None, False),
    ]
    for side in (1, -1):
        L = "L" if side > 0 else "R"
        X = (lambda p: tuple(map(float, p))) if side > 0 else (lambda p: _mirror(tuple(map(float, p))))
        hand = "LeftHand" if side > 0 else "RightHand"
        clav = (0.018, 0.004, 1.19)
        b += [
            ("Shoulder." + L, X(clav), X(SHOULDER), "Chest", True),
            ("UpperArm." + L, X(SHOULDER), X(ELBOW), "Shoulder." + L, True),
            ("LowerArm." + L, X(ELBOW), X(WRIST), "UpperArm." + L, True),
        ]
        o0, a, w, o = hand_frame(1)
        b.append((hand, X(o0), X(o0 + a * (PALM_LENGTH * 0.8)), "LowerArm." + L, True))
        for fname, pts in finger_layout(1).items():
            parent = hand
            for k in range(3):
                bn = "%s%d.%s" % (fname, k + 1, L)
                b.append((bn, X(pts[k]), X(pts[k + 1]), parent, True))
                parent = bn
        b += [
            ("UpperLeg." + L, X(HIP), X(KNEE), "Hips", True),
            ("LowerLeg." + L, X(KNEE), X(ANKLE), "UpperLeg." + L, True),
            ("Foot." + L, X(ANKLE), X(BALL), "LowerLeg." + L, True),
            ("Toe." + L, X(BALL), X(TOE_TIP), "Foot." + L, True),
        ]
    return b


BONES = bone_table()
BONE_INDEX = {b[0]: i for i, b in enumerate(BONES)}
BONE_NAMES = [b[0] for b in BONES]
DEFORM = [b[0] for b in BONES if b[4]]


def build_armature(name, collection=None):
    """An armature object `name` holding the whole bone table in rest pose."""
    arm = bpy.data.armatures.new(name + "_Armature")
    ob = bpy.data.objects.new(name, arm)
    (collection or bpy.context.scene.collection).objects.link(ob)
    bpy.context.view_layer.objects.active = ob
    for o in bpy.context.view_layer.objects:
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
    # Fingers: roll so that the bone's X axis lies across the hand (the curl
    # axis) and Z points out of the back of the hand.
    for side, L in ((1, "L"), (-1, "R")):
        _, a, w, o = hand_frame(side)
        for fname in [f[0] for f in FINGERS] + ["Thumb"]:
            for k in range(3):
                eb = arm.edit_bones["%s%d.%s" % (fname, k + 1, L)]
                eb.align_roll(Vector(tuple(o)))
        eb = arm.edit_bones["LeftHand" if side > 0 else "RightHand"]
        eb.align_roll(Vector(tuple(o)))
    bpy.ops.object.mode_set(mode="OBJECT")
    for pb in ob.pose.bones:
        pb.rotation_mode = "QUATERNION"
    return ob


def skin_with_heat(mesh_ob, arm_ob):
    """Bone-heat weights for a closed mesh (the whole body before it is split)."""
    for o in bpy.context.view_layer.objects:
        o.select_set(False)
    mesh_ob.select_set(True)
    arm_ob.select_set(True)
    bpy.context.view_layer.objects.active = arm_ob
    bpy.ops.object.parent_set(type="ARMATURE_AUTO")
    # Keep at most four influences, normalised: what the engine skins with.
    bpy.context.view_layer.objects.active = mesh_ob
    mesh_ob.select_set(True)
    arm_ob.select_set(False)
    bpy.ops.object.mode_set(mode="WEIGHT_PAINT")
    bpy.ops.object.vertex_group_limit_total(group_select_mode="ALL", limit=4)
    bpy.ops.object.vertex_group_clean(group_select_mode="ALL", limit=0.01)
    bpy.ops.object.vertex_group_normalize_all(group_select_mode="ALL", lock_active=False)
    bpy.ops.object.mode_set(mode="OBJECT")


def transfer_weights(target_ob, source_ob, arm_ob):
    """Copies the skinning of `source_ob` (the weighted body) onto `target_ob`
    (a garment) by nearest surface point, and binds it to `arm_ob`."""
    for o in bpy.context.view_layer.objects:
        o.select_set(False)
    for g in source_ob.vertex_groups:
        if target_ob.vertex_groups.get(g.name) is None:
            target_ob.vertex_groups.new(name=g.name)
    mod = target_ob.modifiers.new("WeightsFromBody", "DATA_TRANSFER")
    mod.object = source_ob
    mod.use_vert_data = True
    mod.data_types_verts = {"VGROUP_WEIGHTS"}
    mod.vert_mapping = "POLYINTERP_NEAREST"
    mod.layers_vgroup_select_src = "ALL"
    mod.layers_vgroup_select_dst = "NAME"
    bpy.context.view_layer.objects.active = target_ob
    target_ob.select_set(True)
    bpy.ops.object.modifier_apply(modifier=mod.name)
    bpy.ops.object.mode_set(mode="WEIGHT_PAINT")
    bpy.ops.object.vertex_group_limit_total(group_select_mode="ALL", limit=4)
    bpy.ops.object.vertex_group_normalize_all(group_select_mode="ALL", lock_active=False)
    bpy.ops.object.mode_set(mode="OBJECT")
    bind_to_armature(target_ob, arm_ob)


def bind_to_armature(mesh_ob, arm_ob):
    m = mesh_ob.matrix_world.copy()
    mesh_ob.parent = arm_ob
    mesh_ob.parent_type = "OBJECT"
    mesh_ob.matrix_world = m
    if not any(md.type == "ARMATURE" for md in mesh_ob.modifiers):
        md = mesh_ob.modifiers.new("Armature", "ARMATURE")
        md.object = arm_ob


def parent_to_bone(ob, arm_ob, bone, world_matrix=None):
    """Rigid child of a bone; keeps the given (or current) world placement."""
    m = world_matrix if world_matrix is not None else ob.matrix_world.copy()
    ob.parent = arm_ob
    ob.parent_type = "BONE"
    ob.parent_bone = bone
    bpy.context.view_layer.update()
    ob.matrix_world = m


# Blender to glTF axes (the exporter's Y-up change): x, y, z -> x, z, -y.
GLTF_AXES = np.array(((1.0, 0.0, 0.0), (0.0, 0.0, 1.0), (0.0, -1.0, 0.0)))


def to_attach_space(points, bone, arm_ob):
    """Rest-pose world points (Blender) to the coordinates an item attached
    under `bone` (local position and rotation zero, as model assembly places
    it) must have in its own Blender scene to land on them. For the vertical
    bones (hairTarget, shoeTarget, Head) that is just the offset from the
    bone's head; for the hands it turns with the bone."""
    b = arm_ob.data.bones[bone]
    R = np.array(b.matrix_local.to_3x3())
    head = np.array(b.head_local)
    p = np.asarray(points, dtype=np.float64) - head
    return p @ (GLTF_AXES.T @ R.T).T
