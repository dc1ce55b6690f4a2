"""Pose clips and the animator controller asset.

A pose gives, per bone, a rotation relative to its parent, written in the
rest pose's world axes (X: her left, Y: back, Z: up; Euler XYZ degrees), and
an offset of the hips. Left-side entries are mirrored to the right unless the
right side is given. Finger curls are degrees per joint. Every clip keys every
bone from frame 0 and loops (the last key equals the first); a gentle breath
and sway keep standing poses alive.

Each pose also has a tip-toe variant "<name>@tiptoe" for heeled shoes: the
feet point down by TIPTOE_FOOT degrees with the toes bent back flat, and a
standing body rises so that the balls of the feet stay on the floor. The
animator blends the two by its "Blend" parameter (the shoes' offset_y, 0..1).

Seated poses (rows 5 and 6 of the animation table) are built for the body
root raised by the row's offset_y (world units, WORLD_SCALE per metre): the
feet and the seat end on the floor or on a chair after that raise."""
import json
import math

import bpy
from mathutils import Euler, Quaternion, Vector

import vk_rig
from vk_common import WORLD_SCALE

FPS = 30
TIPTOE_FOOT = 40.0

# Offsets of the seated rows (content/Resources/DB/animation.json), metres.
SIT_CHAIR_RAISE = 0.5 / WORLD_SCALE
SIT_FLOOR_RAISE = 0.2 / WORLD_SCALE

FINGERS = ["Index", "Middle", "Ring", "Little"]

# Relaxed hands: curl per finger joint (1, 2, 3), thumb.
RELAXED = {"curl": (9, 15, 9), "spread": 0.5, "thumb": (6, 8, 6)}
FIST = {"curl": (75, 95, 60), "spread": 0.3, "thumb": (35, 30, 30)}
SOFT = {"curl": (24, 34, 22), "spread": 0.8, "thumb": (16, 18, 12)}
FLAT = {"curl": (4, 6, 4), "spread": 1.2, "thumb": (4, 6, 4)}
PEACE = {"curl": (75, 95, 60), "open": ("Index", "Middle"), "spread": 2.5, "thumb": (40, 40, 30)}

# name: (loop seconds, spec). Spec keys: bone names -> (x, y, z) degrees,
# "hips" -> (x, y, z) metres, "hands" -> (left, right) hand shapes,
# "motion" -> a name in MOTIONS.
POSES = {
    "Run_Inplace_femaleStandard01": (0.8, {
        "Spine": (4, 0, 0), "Chest": (2, 0, 0), "Head": (-3, 0, 0),
        "UpperArm.L": (0, 60, 0), "LowerArm.L": (-70, 0, 0),
        "hands": (SOFT, SOFT), "motion": "run",
    }),
    "Idle_Standard01": (3.0, {
        "Hips": (0, 0, 2), "Spine": (1, -1, 0), "Chest": (0, -1, 0), "Neck": (0, 2, 0), "Head": (2, 4, -3),
        "UpperArm.L": (4, 38, 0), "LowerArm.L": (-14, 0, 4), "LeftHand": (0, 0, 0),
        "UpperArm.R": (4, -36, 0), "LowerArm.R": (-16, 0, -4),
        "UpperLeg.L": (-2, -3, 0), "LowerLeg.L": (6, 0, 0), "Foot.L": (-3, 0, 6),
        "UpperLeg.R": (1, 2, -4), "Foot.R": (0, 0, -4),
        "hips": (0.006, 0.0, -0.002), "hands": (RELAXED, RELAXED), "motion": "sway",
    }),
    "Pose_Cute01": (3.0, {
        "Hips": (4, 0, 0), "Spine": (-4, 0, 0), "Chest": (4, 0, 0), "Neck": (6, 0, 0), "Head": (8, 0, 10),
        "UpperArm.L": (-38, 50, 22), "LowerArm.L": (-100, -30, -30), "LeftHand": (0, 0, -20),
        "UpperLeg.L": (0, -2, 12), "LowerLeg.L": (14, 0, 0), "Foot.L": (-6, 0, 14),
        "hips": (0.0, 0.004, -0.010), "hands": (FIST, FIST), "motion": "bob",
    }),
    "Pose_Model01": (3.0, {
        "Hips": (0, -2, 6), "Spine": (0, 4, -3), "Chest": (0, 3, -4), "Neck": (0, -4, 0), "Head": (-4, -6, 8),
        "UpperArm.L": (10, 12, 10), "LowerArm.L": (-40, -70, 40), "LeftHand": (0, 0, 30),
        "UpperArm.R": (4, -34, -4), "LowerArm.R": (-20, 0, -6),
        "UpperLeg.L": (-4, -2, 10), "LowerLeg.L": (18, 0, 0), "Foot.L": (-6, 0, 12),
        "UpperLeg.R": (0, 3, -2),
        "hips": (-0.012, 0.0, -0.006), "hands": (SOFT, RELAXED), "motion": "sway",
    }),
    "Pose_Peace01": (3.0, {
        "Spine": (0, -2, 0), "Chest": (0, -3, 0), "Head": (4, -8, -10),
        "UpperArm.R": (-24, -62, -20), "LowerArm.R": (-30, 60, 90), "RightHand": (0, 0, 0),
        "UpperArm.L": (4, 34, 0), "LowerArm.L": (-18, 0, 4),
        "UpperLeg.L": (-3, -2, 6), "LowerLeg.L": (8, 0, 0),
        "hips": (0.006, 0.0, -0.003), "hands": (RELAXED, PEACE), "motion": "sway",
    }),
    "Pose_HandsOnHips01": (3.0, {
        "Spine": (-2, 0, 0), "Chest": (-3, 0, 0), "Head": (-5, 0, 4),
        "UpperArm.L": (6, -4, -10), "LowerArm.L": (-30, -80, 40), "LeftHand": (0, 0, 20),
        "UpperLeg.L": (0, -5, 0), "Foot.L": (0, 0, 10),
        "hips": (0.0, 0.0, -0.003), "hands": (FLAT, FLAT), "motion": "sway",
    }),
    "Sit_Chair01": (3.0, {
        "Hips": (-4, 0, 0), "Spine": (2, 0, 0), "Chest": (0, 0, 0), "Head": (6, 0, 4),
        "UpperLeg.L": (-88, 0, 3), "LowerLeg.L": (86, 0, 0), "Foot.L": (4, 0, 4),
        "UpperArm.L": (-26, 28, 6), "LowerArm.L": (-42, -20, 0), "LeftHand": (0, 0, 0),
        "hips": "chair", "hands": (SOFT, SOFT), "motion": "breath",
    }),
    "Sit_Floor01": (3.0, {
        "Hips": (-10, 0, 0), "Spine": (6, 0, 0), "Chest": (6, 0, 0), "Head": (8, 0, 6),
        "UpperLeg.L": (-72, 0, 6), "LowerLeg.L": (70, 0, 0), "Foot.L": (14, 0, 0),
        "UpperLeg.R": (-62, 0, -8), "LowerLeg.R": (46, 0, 0), "Foot.R": (20, 0, 0),
        "UpperArm.L": (24, 28, 0), "LowerArm.L": (-10, 0, 0), "LeftHand": (-50, 0, 0),
        "hips": "floor", "hands": (FLAT, FLAT), "motion": "breath",
    }),
    "Pose_Wave01": (2.0, {
        "Spine": (0, 2, 0), "Chest": (0, 3, 0), "Head": (0, 4, 6),
        "UpperArm.R": (-10, 20, -8), "LowerArm.R": (-20, 100, 0), "RightHand": (0, 0, 0),
        "UpperArm.L": (4, 36, 0), "LowerArm.L": (-14, 0, 4),
        "UpperLeg.R": (-2, 2, -6), "LowerLeg.R": (6, 0, 0),
        "hips": (-0.005, 0.0, -0.002), "hands": (RELAXED, FLAT), "motion": "wave",
    }),
    "Pose_Shy01": (3.0, {
        "Hips": (3, 0, 0), "Spine": (4, 0, 0), "Chest": (6, 0, 0), "Neck": (8, 0, 0), "Head": (14, -10, -8),
        "UpperArm.L": (-14, 32, 12), "LowerArm.L": (-34, -40, -20), "LeftHand": (0, 0, 0),
        "UpperLeg.L": (0, -3, 14), "LowerLeg.L": (16, 0, 0), "Foot.L": (-4, 0, 18),
        "hips": (0.0, 0.006, -0.012), "hands": (SOFT, SOFT), "motion": "sway",
    }),
    "Pose_Heart01": (3.0, {
        "Spine": (-3, 0, 0), "Chest": (-4, 0, 0), "Head": (-4, 0, 6),
        "UpperArm.L": (-10, -118, 10), "LowerArm.L": (-10, -60, 0), "LeftHand": (0, 0, 0),
        "UpperLeg.L": (-2, -2, 4), "LowerLeg.L": (5, 0, 0),
        "hips": (0.0, 0.0, -0.002), "hands": (SOFT, SOFT), "motion": "sway",
    }),
}


def _mirror(e):
    return (e[0], -e[1], -e[2])


def _other(name):
    if name.endswith(".L"):
        return name[:-2] + ".R"
    if name == "LeftHand":
        return "RightHand"
    return None


def pose_rotations(spec):
    rots = {}
    for name, val in spec.items():
        if name in ("hips", "hands", "motion"):
            continue
        rots[name] = tuple(val)
        other = _other(name)
        if other and other not in spec:
            rots[other] = _mirror(val)
    return rots


def finger_curls(spec):
    """Per finger bone: (curl about the bone's side axis, spread toward the
    thumb), both degrees."""
    out = {}
    left, right = spec.get("hands", (RELAXED, RELAXED))
    for side, shape in (("L", left), ("R", right)):
        c1, c2, c3 = shape["curl"]
        for i, f in enumerate(FINGERS):
            k = 1.0 + 0.12 * i
            open_ = f in shape.get("open", ())
            cs = (0.0, 4.0, 3.0) if open_ else (c1 * k, c2 * k, c3 * k)
            spread = (1.5 - i) * 3.0 * shape.get("spread", 1.0)
            if open_:
                spread = (1 if f == "Index" else -1) * 6.0 * shape.get("spread", 1.0) / 2.5
            for j in range(3):
                out["%s%d.%s" % (f, j + 1, side)] = (cs[j], spread if j == 0 else 0.0)
        t1, t2, t3 = shape["thumb"]
        out["Thumb1." + side] = (t1, 0.0)
        out["Thumb2." + side] = (t2, 0.0)
        out["Thumb3." + side] = (t3, 0.0)
    return out


# ---------------------------------------------------------------- motion
def _motion(kind, ph, rots, hips):
    """Adds the clip's movement at phase ph (radians, one loop = 2 pi)."""
    add = lambda b, d: rots.__setitem__(b, tuple(a + e for a, e in zip(rots.get(b, (0, 0, 0)), d)))
    breath = math.sin(ph)
    hips = list(hips)
    if kind in ("sway", "bob", "breath", "wave"):
        add("Chest", (-1.0 * breath, 0, 0))
        add("Spine", (0.4 * breath, 0, 0))
        add("Head", (0.8 * math.sin(ph + 0.7), 0, 0.6 * math.sin(ph + 1.3)))
        add("UpperArm.L", (0, 0.8 * breath, 0))
        add("UpperArm.R", (0, -0.8 * breath, 0))
    if kind == "sway":
        add("Hips", (0, 0, 1.2 * math.sin(ph)))
        add("Spine", (0, 0.8 * math.sin(ph), 0))
        add("Chest", (0, -0.8 * math.sin(ph), 0))
        hips[0] += 0.004 * math.sin(ph)
    if kind == "bob":
        add("Head", (0, 0, 3.0 * math.sin(ph)))
        add("Chest", (0, 0, 1.5 * math.sin(ph)))
        hips[2] += 0.003 * math.sin(2 * ph)
    if kind == "wave":
        add("LowerArm.R", (0, 0, 16 * math.sin(2 * ph)))
        add("RightHand", (0, 0, 10 * math.sin(2 * ph - 0.6)))
    if kind == "run":
        s = math.sin(ph)
        c = math.cos(ph)
        for side, sg in (("L", 1), ("R", -1)):
            lift = max(0.0, sg * s)
            add("UpperLeg." + side, (-58 * lift + 14 * max(0.0, -sg * s), 0, 0))
            add("LowerLeg." + side, (90 * lift + 20 * max(0.0, -sg * s), 0, 0))
            add("Foot." + side, (22 * lift, 0, 0))
            add("UpperArm." + side, (40 * sg * s, 0, 0))
        add("Spine", (0, 0, 4 * s))
        add("Chest", (0, 0, -7 * s))
        hips[2] += 0.018 * abs(c) - 0.012
    return rots, hips


# ---------------------------------------------------------------- clips
def _rest(arm_ob):
    return {b.name: b.matrix_local.to_3x3() for b in arm_ob.data.bones}


def _local(B, e):
    q = Euler([math.radians(a) for a in e], "XYZ").to_quaternion()
    return (B.inverted() @ q.to_matrix() @ B).to_quaternion()


def _apply(arm_ob, rest, rots, curls, hips):
    for pb in arm_ob.pose.bones:
        name = pb.name
        if name in curls:
            curl, spread = curls[name]
            # Bone-local: X across the hand (curl), Z out of the back of the hand.
            sign = 1.0 if name.endswith(".L") else -1.0
            q = Quaternion((1, 0, 0), math.radians(-curl)) @ Quaternion((0, 0, 1), math.radians(spread * sign))
            pb.rotation_quaternion = q
        else:
            pb.rotation_quaternion = _local(rest[name], rots.get(name, (0, 0, 0)))
        if name == "Hips":
            pb.location = rest[name].inverted() @ Vector(hips)
        else:
            pb.location = (0, 0, 0)
        pb.scale = (1, 1, 1)


def _hips_target(spec, rots, curls, arm_ob, rest):
    h = spec.get("hips", (0, 0, 0))
    if h == "chair":
        # Thighs level on a seat, feet on the floor below the raised root.
        return _seat_hips(arm_ob, rest, rots, curls, -SIT_CHAIR_RAISE, "feet")
    if h == "floor":
        return _seat_hips(arm_ob, rest, rots, curls, -SIT_FLOOR_RAISE, "seat")
    return h


def _seat_hips(arm_ob, rest, rots, curls, floor, mode):
    """Hips offset that puts the feet (chair) or the seat (floor) on `floor`."""
    _apply(arm_ob, rest, rots, curls, (0, 0, 0))
    bpy.context.view_layer.update()
    pb = arm_ob.pose.bones
    if mode == "feet":
        low = min(pb["Foot.L"].tail.z, pb["Foot.R"].tail.z, pb["Foot.L"].head.z - 0.075)
        dz = floor - (low - 0.016)
        return (0.0, 0.03, dz)
    # Floor: the seat is about 9 cm under the hip joints' midpoint, following
    # the pelvis tilt; the heels rest on the floor too.
    hip = (pb["UpperLeg.L"].head + pb["UpperLeg.R"].head) / 2
    dz = floor - (hip.z - 0.088)
    return (0.0, 0.02, dz)


def _tiptoe(rots, standing):
    out = dict(rots)
    for s in ("L", "R"):
        f = out.get("Foot." + s, (0, 0, 0))
        out["Foot." + s] = (f[0] + TIPTOE_FOOT, f[1], f[2])
        t = out.get("Toe." + s, (0, 0, 0))
        out["Toe." + s] = (t[0] - TIPTOE_FOOT * (0.85 if standing else 0.3), t[1], t[2])
    return out


def _ball_height(arm_ob, rest, rots, curls, hips):
    _apply(arm_ob, rest, rots, curls, hips)
    bpy.context.view_layer.update()
    pb = arm_ob.pose.bones
    return min(pb["Toe.L"].head.z, pb["Toe.R"].head.z)


def build_actions(arm_ob, step_frames=6):
    """One action per pose and per tip-toe variant, each with a fake user so
    the exporter writes it as its own animation."""
    rest = _rest(arm_ob)
    if arm_ob.animation_data is None:
        arm_ob.animation_data_create()
    names = []
    for name, (seconds, spec) in POSES.items():
        frames = int(round(seconds * FPS))
        seated = spec.get("hips") in ("chair", "floor")
        base_rots = pose_rotations(spec)
        curls = finger_curls(spec)
        hips0 = _hips_target(spec, base_rots, curls, arm_ob, rest)
        for variant in ("", "@tiptoe"):
            rots0 = _tiptoe(base_rots, not seated) if variant else base_rots
            lift = 0.0
            if variant and not seated:
                lift = _ball_height(arm_ob, rest, base_rots, curls, hips0) - _ball_height(arm_ob, rest, rots0, curls, hips0)
            act = bpy.data.actions.new(name + variant)
            act.use_fake_user = True
            arm_ob.animation_data.action = act
            keys = list(range(0, frames, step_frames)) + [frames]
            for frame in keys:
                ph = 2 * math.pi * (frame % frames) / frames
                rots, hips = _motion(spec.get("motion", "sway"), ph, dict(rots0), hips0)
                hips = (hips[0], hips[1], hips[2] + lift)
                _apply(arm_ob, rest, rots, curls, hips)
                for pb in arm_ob.pose.bones:
                    pb.keyframe_insert("rotation_quaternion", frame=frame, group=pb.name)
                    pb.keyframe_insert("location", frame=frame, group=pb.name)
            for fc in act.fcurves:
                for kp in fc.keyframe_points:
                    kp.interpolation = "BEZIER"
                fc.modifiers.new("CYCLES")
            names.append(act.name)
    arm_ob.animation_data.action = None
    for pb in arm_ob.pose.bones:
        pb.rotation_quaternion = (1, 0, 0, 0)
        pb.location = (0, 0, 0)
    return names


def animator_controller():
    """The animator controller asset shared by the body and every part: one
    state per pose, each a blend of the flat-foot and the tip-toe clip by
    "Blend"."""
    states = []
    for clip in POSES:
        states.append({
            "name": clip,
            "loop": True,
            "blend": {"parameter": "Blend", "clips": [
                {"clip": clip, "threshold": 0.0},
                {"clip": clip + "@tiptoe", "threshold": 1.0},
            ]},
        })
    return {"parameters": {"Blend": 0.0}, "layers": [{"name": "Base Layer", "weight": 1.0, "states": states}]}


def write_animator_controller(path):
    with open(path, "w") as f:
        json.dump(animator_controller(), f, indent=1)
        f.write("\n")
