"""Pose clips. Each pose gives, per bone, a rotation relative to its parent in
rest-pose world axes (X: her left, Y: back, Z: up; degrees), mirrored from the
left side to the right unless the right side is given, plus a hips offset.
Every clip keys every deforming bone from frame 0 and loops over 3 s with a
gentle breath. A "@tiptoe" variant points the feet for heeled shoes."""
import math

import bpy
from mathutils import Euler, Matrix, Quaternion, Vector

import vk_rig

FRAMES = 90  # 3 s at 30 fps
TIPTOE_FOOT = 36.0
TIPTOE_LIFT = 0.046

POSES = {
    "Run_Inplace_femaleStandard01": {
        "UpperArm.L": (0, 14, 0), "LowerArm.L": (-8, 0, -6), "LeftHand": (0, 0, 0),
        "Head": (-2, 0, 0), "fingers": 25,
    },
    "Idle_Standard01": {
        "UpperArm.L": (4, 24, 0), "LowerArm.L": (-12, 0, -10), "Spine": (1, 0, 0), "Head": (-4, 3, 0),
        "UpperLeg.L": (0, 2, 0), "UpperLeg.R": (-3, 0, 0), "LowerLeg.R": (6, 0, 0), "fingers": 30,
        "hips": (0.0, 0, -0.002),
    },
    "Pose_Cute01": {
        "UpperArm.L": (-20, 30, 28), "LowerArm.L": (-80, 10, -40), "LeftHand": (0, 0, 20),
        "UpperArm.R": (-20, -30, -28), "LowerArm.R": (-80, -10, 40), "RightHand": (0, 0, -20),
        "Head": (4, -10, 0), "Neck": (0, -4, 0), "Chest": (-3, 0, 0),
        "UpperLeg.L": (0, -3, 6), "LowerLeg.L": (10, 0, 0), "UpperLeg.R": (0, 3, -6), "LowerLeg.R": (10, 0, 0),
        "Foot.L": (-8, 0, 10), "Foot.R": (-8, 0, -10), "fingers": 40, "hips": (0, 0, -0.006),
    },
    "Pose_Model01": {
        "Hips": (0, -5, 8), "Spine": (0, 5, -4), "Chest": (0, 4, -4), "Head": (-3, -6, 10),
        "UpperArm.L": (0, 22, 0), "LowerArm.L": (-75, 30, 10),
        "UpperArm.R": (0, -20, 0), "LowerArm.R": (-10, 0, 8),
        "UpperLeg.L": (-12, -4, 0), "LowerLeg.L": (18, 0, 0), "Foot.L": (-4, 0, 0),
        "UpperLeg.R": (0, 5, 0), "fingers": 20, "hips": (0.012, 0, -0.006),
    },
    "Pose_Peace01": {
        "UpperArm.R": (-60, 60, 10), "LowerArm.R": (-60, 0, 60), "RightHand": (0, 0, 10),
        "UpperArm.L": (0, 20, 0), "LowerArm.L": (-20, 0, -10),
        "Head": (0, -10, 0), "Chest": (0, 3, 0), "fingers": 30, "peace": True,
        "UpperLeg.L": (-4, 0, 4), "LowerLeg.L": (8, 0, 0),
    },
    "Pose_HandsOnHips01": {
        "UpperArm.L": (8, -8, -8), "LowerArm.L": (-40, -50, 40), "LeftHand": (0, 0, 25),
        "Chest": (-4, 0, 0), "Head": (-6, 0, 0),
        "UpperLeg.L": (0, 6, 0), "fingers": 15,
    },
    "Sit_Chair01": {
        "hips": (0, 0.04, -0.86), "Hips": (0, 0, 0), "Spine": (-4, 0, 0), "Chest": (-3, 0, 0), "Head": (4, 0, 0),
        "UpperLeg.L": (-88, 0, 4), "LowerLeg.L": (84, 0, 0), "Foot.L": (4, 0, 0),
        "UpperArm.L": (-25, 30, 10), "LowerArm.L": (-55, 0, -25), "fingers": 25,
    },
    "Sit_Floor01": {
        "hips": (0, 0.02, -0.96), "Spine": (8, 0, 0), "Chest": (4, 0, 0), "Head": (-10, 0, 0),
        "UpperLeg.L": (-82, 0, 10), "LowerLeg.L": (40, 0, 0), "Foot.L": (20, 0, 0),
        "UpperLeg.R": (-76, 0, -4), "LowerLeg.R": (24, 0, 0), "Foot.R": (25, 0, 0),
        "UpperArm.L": (30, 30, 0), "LowerArm.L": (-10, 0, 0), "fingers": 10,
    },
    "Pose_Wave01": {
        "UpperArm.R": (-10, 105, 10), "LowerArm.R": (0, 40, 0), "RightHand": (0, 0, 0),
        "UpperArm.L": (0, 22, 0), "LowerArm.L": (-15, 0, -8),
        "Head": (0, 6, 0), "Chest": (0, -3, 0), "fingers": 5, "wave": True,
    },
    "Pose_Shy01": {
        "UpperArm.L": (30, 30, -10), "LowerArm.L": (40, 20, 60),
        "Head": (16, -10, 0), "Neck": (6, 0, 0), "Chest": (6, 0, 0),
        "UpperLeg.L": (0, -6, 8), "LowerLeg.L": (12, 0, 0), "UpperLeg.R": (0, 6, -8), "LowerLeg.R": (12, 0, 0),
        "Foot.L": (0, 0, 20), "Foot.R": (0, 0, -20), "fingers": 30, "hips": (0, 0, -0.008),
    },
    "Pose_Heart01": {
        "UpperArm.L": (-10, -120, 20), "LowerArm.L": (0, -70, 0), "LeftHand": (0, 0, 30),
        "Head": (-3, 6, 0), "Chest": (-3, 0, 0), "fingers": 35,
    },
}


def _world_delta(e):
    return Euler([math.radians(a) for a in e], "XYZ").to_quaternion()


def _mirror(e):
    return (e[0], -e[1], -e[2])


def _rest(arm_ob):
    return {b.name: b.matrix_local.to_3x3() for b in arm_ob.data.bones}


def pose_rotations(spec, tiptoe):
    rots = {}
    for name, val in spec.items():
        if name in ("hips", "fingers", "peace", "wave"):
            continue
        rots[name] = val
        if name.endswith(".L") or name == "LeftHand":
            other = name[:-2] + ".R" if name.endswith(".L") else "RightHand"
            if other not in spec:
                rots[other] = _mirror(val)
    if tiptoe:
        for s in ("L", "R"):
            f = rots.get("Foot." + s, (0, 0, 0))
            rots["Foot." + s] = (f[0] + TIPTOE_FOOT, f[1], f[2])
            t = rots.get("Toe." + s, (0, 0, 0))
            rots["Toe." + s] = (t[0] - TIPTOE_FOOT * 0.9, t[1], t[2])
    return rots


def _finger_curls(spec):
    c = spec.get("fingers", 20)
    out = {}
    for s in ("L", "R"):
        for f in ("Index", "Middle", "Ring", "Little"):
            cc = c * (1.0 + 0.15 * ["Index", "Middle", "Ring", "Little"].index(f))
            if spec.get("peace") and s == "R" and f in ("Index", "Middle"):
                cc = 0
            if spec.get("peace") and s == "R" and f in ("Ring", "Little"):
                cc = 85
            out[f + "1." + s] = cc * 0.8
            out[f + "2." + s] = cc
        out["Thumb1." + s] = c * 0.3
        out["Thumb2." + s] = c * 0.5
    return out


def build_actions(arm_ob):
    rest = _rest(arm_ob)
    deform = [b.name for b in arm_ob.data.bones if b.use_deform]
    actions = []
    for clip, spec in POSES.items():
        for tiptoe in (False, True):
            name = clip + ("@tiptoe" if tiptoe else "")
            act = bpy.data.actions.new(name)
            act.use_fake_user = True
            arm_ob.animation_data_create()
            arm_ob.animation_data.action = act
            rots = pose_rotations(spec, tiptoe)
            curls = _finger_curls(spec)
            hx, hy, hz = spec.get("hips", (0, 0, 0))
            if tiptoe:
                hz += TIPTOE_LIFT
            for frame in (0, 15, 30, 45, 60, 75, 90):
                ph = 2 * math.pi * frame / FRAMES
                breath = math.sin(ph)
                for bname in deform:
                    pb = arm_ob.pose.bones[bname]
                    B = rest[bname]
                    e = list(rots.get(bname, (0, 0, 0)))
                    if bname == "Chest":
                        e[0] += -1.2 * breath
                    if bname == "Spine":
                        e[0] += 0.5 * breath
                    if bname == "Head":
                        e[0] += 0.8 * math.sin(ph + 0.6)
                    if bname.startswith("UpperArm."):
                        sgn = 1 if bname.endswith("L") else -1
                        e[1] += sgn * 1.0 * breath
                    if spec.get("wave") and bname == "LowerArm.R":
                        e[1] += 18 * math.sin(2 * ph)
                    q = _world_delta(e)
                    if bname in curls:
                        # Curl about the bone's own side axis (local X).
                        qc = Quaternion((1, 0, 0), math.radians(curls[bname]))
                        if bname.startswith("Thumb"):
                            qc = Quaternion((0, 0, 1), math.radians(curls[bname] * (1 if bname.endswith("L") else -1)))
                        local = qc
                    else:
                        local = (B.inverted() @ q.to_matrix() @ B).to_quaternion()
                    pb.rotation_quaternion = local
                    pb.keyframe_insert("rotation_quaternion", frame=frame, group=bname)
                    if bname == "Hips":
                        d = Vector((hx, hy, hz + 0.0015 * breath))
                        pb.location = B.inverted() @ d
                        pb.keyframe_insert("location", frame=frame, group=bname)
            for fc in act.fcurves:
                for kp in fc.keyframe_points:
                    kp.interpolation = "BEZIER"
            actions.append(name)
    arm_ob.animation_data.action = bpy.data.actions[list(POSES)[0]]
    return actions


def animator_json(actions):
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
    return {"parameters": {"Blend": 0.0}, "layers": [{"name": "Base Layer", "states": states}]}
