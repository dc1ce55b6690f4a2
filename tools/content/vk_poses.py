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

# name: (loop seconds, pose_def). Pose definition keys: bone names -> (x, y, z) degrees, or
# aim(direction, twist) to point the bone along a direction of the rest
# pose's world (Blender axes) turned by twist degrees about it;
# "hips" -> (x, y, z) metres, "chair" or "floor"; "hands" -> (left, right)
# hand shapes; "motion" -> a name in _motion.
def aim(direction, twist=0.0):
    return ("aim", tuple(direction), float(twist))


# A hanging arm: held out from her side, the forearm more, so that the hand
# rests outside the widest skirt (a circle skirt stands some 30 cm out at
# her hands' height) instead of hanging inside it.
ARM_DOWN_L = aim((0.37, 0.03, -0.93), -10)
FOREARM_DOWN_L = aim((0.62, -0.16, -0.77), -20)

POSES = {
    "Run_Inplace_femaleStandard01": (0.8, {
        "Spine": (5, 0, 0), "Chest": (2, 0, 0), "Head": (-4, 0, 0),
        "UpperArm.L": aim((0.22, 0.05, -1.0)), "LowerArm.L": aim((0.08, -1.0, -0.05), 0),
        "hands": (FIST, FIST), "motion": "run",
    }),
    "Idle_Standard01": (3.0, {
        "Hips": (0, 0, 2), "Spine": (1, -1, 0), "Chest": (0, -1, 0), "Neck": (0, 2, 0), "Head": (3, 4, -3),
        "Shoulder.L": (0, 4, 0),
        "UpperArm.L": ARM_DOWN_L, "LowerArm.L": FOREARM_DOWN_L,
        "UpperArm.R": aim((-0.37, 0.0, -0.93), 10), "LowerArm.R": aim((-0.60, -0.16, -0.78), 20),
        "UpperLeg.L": (-2, -3, 0), "LowerLeg.L": (6, 0, 0), "Foot.L": (-3, 0, 6),
        "UpperLeg.R": (1, 2, -4), "Foot.R": (0, 0, -4),
        "hips": (0.006, 0.0, -0.002), "hands": (RELAXED, RELAXED), "motion": "sway",
    }),
    "Pose_Cute01": (3.0, {
        "Hips": (4, 0, 0), "Spine": (-4, 0, 0), "Chest": (5, 0, 0), "Neck": (6, 0, 0), "Head": (6, 0, 10),
        "Shoulder.L": (0, 0, -4),
        "UpperArm.L": aim((0.12, -0.45, -0.88), 0), "LowerArm.L": aim((-0.30, -0.12, 0.95), -40),
        "LeftHand": (0, 0, 0),
        "UpperLeg.L": (0, -2, 12), "LowerLeg.L": (14, 0, 0), "Foot.L": (-6, 0, 14),
        "hips": (0.0, 0.004, -0.010), "hands": (FIST, FIST), "motion": "bob",
    }),
    "Pose_Model01": (3.0, {
        "Hips": (0, -2, 6), "Spine": (0, 4, -3), "Chest": (0, 3, -4), "Neck": (0, -4, 0), "Head": (-4, -6, 8),
        "UpperArm.L": aim((0.55, 0.25, -0.80), 0), "LowerArm.L": aim((-0.55, -0.15, -0.80), 40),
        "LeftHand": (0, 0, 25),
        "UpperArm.R": aim((-0.36, 0.02, -0.93), 10), "LowerArm.R": aim((-0.60, -0.16, -0.78), 20),
        "UpperLeg.L": (-4, -2, 10), "LowerLeg.L": (18, 0, 0), "Foot.L": (-6, 0, 12),
        "UpperLeg.R": (0, 3, -2),
        "hips": (-0.012, 0.0, -0.006), "hands": (FLAT, RELAXED), "motion": "sway",
    }),
    "Pose_Peace01": (3.0, {
        "Spine": (0, -2, 0), "Chest": (0, -3, 0), "Head": (4, -8, -10),
        "UpperArm.R": aim((-0.60, -0.55, -0.58), 0), "LowerArm.R": aim((0.35, -0.05, 0.94), 70),
        "RightHand": (0, 0, 0),
        "UpperArm.L": ARM_DOWN_L, "LowerArm.L": FOREARM_DOWN_L,
        "UpperLeg.L": (-3, -2, 6), "LowerLeg.L": (8, 0, 0),
        "hips": (0.006, 0.0, -0.003), "hands": (RELAXED, PEACE), "motion": "sway",
    }),
    "Pose_HandsOnHips01": (3.0, {
        "Spine": (-2, 0, 0), "Chest": (-3, 0, 0), "Head": (-5, 0, 4),
        "UpperArm.L": aim((0.55, 0.25, -0.80), 0), "LowerArm.L": aim((-0.55, -0.15, -0.80), 40),
        "LeftHand": (0, 0, 25),
        "UpperLeg.L": (0, -5, 0), "Foot.L": (0, 0, 10),
        "hips": (0.0, 0.0, -0.003), "hands": (FLAT, FLAT), "motion": "sway",
    }),
    "Sit_Chair01": (3.0, {
        "Hips": (-4, 0, 0), "Spine": (2, 0, 0), "Chest": (0, 0, 0), "Head": (6, 0, 4),
        "UpperLeg.L": aim((0.05, -1.0, -0.03)), "LowerLeg.L": aim((0.02, 0.06, -1.0)), "Foot.L": (4, 0, 4),
        # The forearms rest a little above the lap, so the hands lie on the
        # skirt of whatever she wears instead of sinking into it.
        "UpperArm.L": aim((0.21, -0.30, -0.93), -10), "LowerArm.L": aim((-0.21, -0.95, -0.18), -30),
        "hips": "chair", "hands": (SOFT, SOFT), "motion": "breath",
    }),
    "Sit_Floor01": (3.0, {
        "Hips": (-12, 0, 0), "Spine": (8, 0, 0), "Chest": (6, 0, 0), "Head": (8, 0, 6),
        "UpperLeg.L": aim((0.10, -1.0, 0.22)), "LowerLeg.L": aim((0.02, -1.0, -0.28)), "Foot.L": (10, 0, 0),
        "UpperLeg.R": aim((-0.14, -1.0, 0.30)), "LowerLeg.R": aim((-0.02, -1.0, -0.45)), "Foot.R": (16, 0, 0),
        "UpperArm.L": aim((0.30, 0.40, -0.87), 0), "LowerArm.L": aim((0.12, 0.28, -0.95), 0),
        "LeftHand": (-50, 0, 0),
        "hips": "floor", "hands": (FLAT, FLAT), "motion": "breath",
    }),
    "Pose_Wave01": (2.0, {
        "Spine": (0, 2, 0), "Chest": (0, 3, 0), "Head": (0, 4, 6),
        "UpperArm.R": aim((-0.75, -0.25, 0.45), 0), "LowerArm.R": aim((-0.10, -0.15, 1.0), 80),
        "RightHand": (0, 0, 0),
        "UpperArm.L": ARM_DOWN_L, "LowerArm.L": FOREARM_DOWN_L,
        "UpperLeg.R": (-2, 2, -6), "LowerLeg.R": (6, 0, 0),
        "hips": (-0.005, 0.0, -0.002), "hands": (RELAXED, FLAT), "motion": "wave",
    }),
    "Pose_Shy01": (3.0, {
        "Hips": (3, 0, 0), "Spine": (4, 0, 0), "Chest": (6, 0, 0), "Neck": (8, 0, 0), "Head": (14, -10, -8),
        "Shoulder.L": (0, 0, -6),
        "UpperArm.L": aim((0.08, -0.20, -1.0), 0), "LowerArm.L": aim((-0.55, -0.50, -0.60), -60),
        "UpperLeg.L": (0, -3, 14), "LowerLeg.L": (16, 0, 0), "Foot.L": (-4, 0, 18),
        "hips": (0.0, 0.006, -0.012), "hands": (SOFT, SOFT), "motion": "sway",
    }),
    "Pose_Heart01": (3.0, {
        "Spine": (-3, 0, 0), "Chest": (-4, 0, 0), "Head": (-4, 0, 6),
        "UpperArm.L": aim((0.45, -0.12, 0.89), 0), "LowerArm.L": aim((-0.60, -0.05, 0.80), 0),
        "UpperLeg.L": (-2, -2, 4), "LowerLeg.L": (5, 0, 0),
        "hips": (0.0, 0.0, -0.002), "hands": (SOFT, SOFT), "motion": "sway",
    }),
}


def _mirror(e):
    if e and e[0] == "aim":
        d = e[1]
        return ("aim", (-d[0], d[1], d[2]), -e[2])
    return (e[0], -e[1], -e[2])


def _other(name):
    if name.endswith(".L"):
        return name[:-2] + ".R"
    if name == "LeftHand":
        return "RightHand"
    return None


def pose_rotations(pose_def):
    rots = {}
    for name, val in pose_def.items():
        if name in ("hips", "hands", "motion"):
            continue
        rots[name] = val if val[0] == "aim" else tuple(val)
        other = _other(name)
        if other and other not in pose_def:
            rots[other] = _mirror(val)
    return rots


def finger_curls(pose_def):
    """Per finger bone: (curl about the bone's side axis, spread toward the
    thumb), both degrees."""
    out = {}
    left, right = pose_def.get("hands", (RELAXED, RELAXED))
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
            add("UpperArm." + side, (36 * sg * s, 0, 0))
        add("Spine", (0, 0, 4 * s))
        add("Chest", (0, 0, -7 * s))
        hips[2] += 0.018 * abs(c) - 0.012
    return rots, hips


# ---------------------------------------------------------------- clips
def _rest(arm_ob):
    return {b.name: b.matrix_local.to_3x3() for b in arm_ob.data.bones}


def _world_delta(B, e):
    """A rotation given in the rest pose's world axes, as a bone-local one."""
    q = Euler([math.radians(a) for a in e], "XYZ").to_quaternion()
    return (B.inverted() @ q.to_matrix() @ B).to_quaternion()


def _curl(name, curl, spread):
    # Bone-local: X across the hand (the curl axis), Z out of the back of the hand.
    sign = 1.0 if name.endswith(".L") else -1.0
    return Quaternion((1, 0, 0), math.radians(-curl)) @ Quaternion((0, 0, 1), math.radians(spread * sign))


def base_pose(arm_ob, rest, rots, curls):
    """Local rotations of a pose: world-axis rotations and aims resolved in
    hierarchy order (an aim depends on where its parents went)."""
    pbs = arm_ob.pose.bones
    for pb in pbs:
        pb.rotation_quaternion = (1, 0, 0, 0)
        pb.location = (0, 0, 0)
        pb.scale = (1, 1, 1)
    out = {}
    for name, *_ in vk_rig.BONES:
        pb = pbs[name]
        val = rots.get(name)
        if name in curls:
            pb.rotation_quaternion = _curl(name, *curls[name])
        elif val is not None and val[0] == "aim":
            bpy.context.view_layer.update()
            M = pb.matrix.copy()
            cur = (pb.tail - pb.head).normalized()
            target = Vector(val[1]).normalized()
            q = cur.rotation_difference(target)
            if val[2]:
                q = Quaternion(target, math.radians(val[2])) @ q
            R = (q.to_matrix() @ M.to_3x3()).to_4x4()
            R.translation = M.translation
            pb.matrix = R
        elif val is not None:
            pb.rotation_quaternion = _world_delta(rest[name], val)
        out[name] = pb.rotation_quaternion.copy()
    return out


def _apply(arm_ob, rest, base, deltas, hips):
    for pb in arm_ob.pose.bones:
        q = base[pb.name]
        d = deltas.get(pb.name)
        if d is not None:
            q = _world_delta(rest[pb.name], d) @ q
        pb.rotation_quaternion = q
        pb.location = rest[pb.name].inverted() @ Vector(hips) if pb.name == "Hips" else (0, 0, 0)


def _seat_hips(arm_ob, rest, base, floor, mode):
    """Hips offset that puts the feet (chair) or the seat (floor) on `floor`."""
    _apply(arm_ob, rest, base, {}, (0, 0, 0))
    bpy.context.view_layer.update()
    pb = arm_ob.pose.bones
    if mode == "feet":
        # The heels: a little under the ankle joints.
        low = min(pb["Foot.L"].head.z, pb["Foot.R"].head.z) - 0.072
        return (0.0, 0.03, floor - low)
    # The seat is about 9 cm under the hip joints.
    hip = (pb["UpperLeg.L"].head + pb["UpperLeg.R"].head) / 2
    return (0.0, 0.02, floor - (hip.z - 0.088))


def _tiptoe(rots, standing):
    out = dict(rots)
    for s in ("L", "R"):
        f = out.get("Foot." + s, (0, 0, 0))
        if f and f[0] == "aim":
            f = (0, 0, 0)
        out["Foot." + s] = (f[0] + TIPTOE_FOOT, f[1], f[2])
        t = out.get("Toe." + s, (0, 0, 0))
        out["Toe." + s] = (t[0] - TIPTOE_FOOT * (0.85 if standing else 0.3), t[1], t[2])
    return out


def _ball_height(arm_ob, rest, base, hips, deltas=None):
    _apply(arm_ob, rest, base, deltas or {}, hips)
    bpy.context.view_layer.update()
    pb = arm_ob.pose.bones
    return min(pb["Toe.L"].head.z, pb["Toe.R"].head.z)


BALL_Z = vk_rig.BALL[2]


def _settle_seated(arm_ob, rest, base, hips, floor, bone, sign):
    """Seated tip-toe: the pointed feet would go through the floor, so the
    knees bend (chair) or the legs rise (floor) until the balls of the feet
    are back on it. Returns the extra rotations (world axes) to key."""
    target = floor + BALL_Z
    if _ball_height(arm_ob, rest, base, hips) >= target:
        return {}
    lo, hi = 0.0, 70.0
    for _ in range(24):
        mid = (lo + hi) / 2
        d = {bone + s: (sign * mid, 0, 0) for s in (".L", ".R")}
        if _ball_height(arm_ob, rest, base, hips, d) < target:
            lo = mid
        else:
            hi = mid
    return {bone + s: (sign * hi, 0, 0) for s in (".L", ".R")}


def build_actions(arm_ob, step_frames=6):
    """One action per pose and per tip-toe variant, each with a fake user so
    the exporter writes it as its own animation."""
    rest = _rest(arm_ob)
    if arm_ob.animation_data is None:
        arm_ob.animation_data_create()
    arm_ob.animation_data.action = None
    names = []
    for name, (seconds, pose_def) in POSES.items():
        frames = int(round(seconds * FPS))
        seated = pose_def.get("hips") in ("chair", "floor")
        rots = pose_rotations(pose_def)
        curls = finger_curls(pose_def)
        flat = base_pose(arm_ob, rest, rots, curls)
        h = pose_def.get("hips", (0, 0, 0))
        if h == "chair":
            hips0 = _seat_hips(arm_ob, rest, flat, -SIT_CHAIR_RAISE, "feet")
        elif h == "floor":
            hips0 = _seat_hips(arm_ob, rest, flat, -SIT_FLOOR_RAISE, "seat")
        else:
            hips0 = h
        for variant in ("", "@tiptoe"):
            base = base_pose(arm_ob, rest, _tiptoe(rots, not seated), curls) if variant else flat
            lift = 0.0
            settle = {}
            if variant and not seated:
                lift = _ball_height(arm_ob, rest, flat, hips0) - _ball_height(arm_ob, rest, base, hips0)
            elif variant and h == "chair":
                settle = _settle_seated(arm_ob, rest, base, hips0, -SIT_CHAIR_RAISE, "LowerLeg", 1.0)
            elif variant and h == "floor":
                settle = _settle_seated(arm_ob, rest, base, hips0, -SIT_FLOOR_RAISE, "UpperLeg", -1.0)
            act = bpy.data.actions.new(name + variant)
            act.use_fake_user = True
            arm_ob.animation_data.action = act
            keys = list(range(0, frames, step_frames)) + [frames]
            for frame in keys:
                ph = 2 * math.pi * (frame % frames) / frames
                deltas, hips = _motion(pose_def.get("motion", "sway"), ph, dict(settle), hips0)
                hips = (hips[0], hips[1], hips[2] + lift)
                _apply(arm_ob, rest, base, deltas, hips)
                for pb in arm_ob.pose.bones:
                    pb.keyframe_insert("rotation_quaternion", frame=frame, group=pb.name)
                    pb.keyframe_insert("location", frame=frame, group=pb.name)
            for fc in act.fcurves:
                for kp in fc.keyframe_points:
                    kp.interpolation = "BEZIER"
                fc.modifiers.new("CYCLES")
            arm_ob.animation_data.action = None
            names.append(act.name)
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
