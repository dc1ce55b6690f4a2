"""Renders the character for looking at her (not part of the build):

  blender -b --factory-startup -P tools/content/preview_character.py -- OUT_DIR [what ...]

what: body (front, three-quarter, back), face (close-ups), expressions (every
row of the expression table), poses (every pose clip, and tip-toe), hands,
feet. Default: all. She wears a simple placeholder bob made here: hair is a
wardrobe item and never part of the character's file."""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bpy  # noqa: E402
import numpy as np  # noqa: E402
from mathutils import Matrix  # noqa: E402

import vk_character  # noqa: E402
import vk_common  # noqa: E402
import vk_face  # noqa: E402
import vk_poses  # noqa: E402
import vk_preview as P  # noqa: E402
import vk_rig  # noqa: E402
from vk_common import hex_rgba, material, mesh_object, set_custom_normals, smoothstep  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DB = os.path.join(ROOT, "content", "Resources", "DB")


def placeholder_hair():
    """A bob with a fringe: a shell over the cranium, hanging straight below
    its widest line and curling in at the ends, cut along the fringe, the
    jaw and the nape, with clumps. Built in the head's design frame."""
    seg, rows, fine = 128, 40, 160
    c = vk_face.SHELL_CENTRE
    hang = 1.43

    def column(ph, thetas):
        d = np.stack([np.sin(thetas) * np.sin(ph), -np.sin(thetas) * np.cos(ph), np.cos(thetas)], axis=1)
        dist = vk_face._surface_along(d, c)
        p = c + d * dist[:, None]
        clump = abs(math.sin(ph * 13)) ** 0.7
        thick = 0.011 + 0.007 * smoothstep(1.40, 1.56, p[:, 2]) + 0.0035 * clump
        p = p + d * thick[:, None]
        horiz = np.array((math.sin(ph), -math.cos(ph)))
        k = int(np.argmin(np.abs(p[:, 2] - hang)))
        rh = np.hypot(p[k, 0] - c[0], p[k, 1] - c[1]) + 0.004
        below = p[:, 2] < hang
        depth = hang - p[:, 2]
        rr = rh - 0.12 * np.clip(depth - 0.085, 0, None)
        p[below, 0] = c[0] + horiz[0] * rr[below]
        p[below, 1] = c[1] + horiz[1] * rr[below]
        if math.cos(ph) > 0.55:
            p[:, 1] -= 0.004 * smoothstep(1.50, 1.46, p[:, 2])
        return p

    def cut_of(ph):
        a = abs(math.atan2(math.sin(ph), math.cos(ph)))
        fringe = 1.457 + 0.007 * abs(math.sin(ph * 7.5)) ** 0.6 - 0.010 * smoothstep(0.2, 0.75, a)
        sides = 1.318 + 0.012 * smoothstep(1.6, 3.1, a)
        if a < 0.75:
            return float(fringe)
        t = float(smoothstep(0.75, 1.05, a))
        return float(fringe + (sides - fringe) * t) + 0.004 * abs(math.sin(ph * 21))

    verts = []
    th_all = np.linspace(0.05, math.pi * 0.85, fine)
    for s in range(seg):
        ph = 2 * math.pi * s / seg
        p = column(ph, th_all)
        z_cut = cut_of(ph)
        i = int(np.argmax(p[:, 2] < z_cut)) if np.any(p[:, 2] < z_cut) else fine - 1
        th_cut = th_all[max(i - 1, 0)] + (th_all[i] - th_all[max(i - 1, 0)]) * 0.5
        verts.append(column(ph, np.linspace(0.05, th_cut, rows)))
    P3 = np.array(verts).reshape(-1, 3)
    faces = []
    for s in range(seg):
        for r in range(rows - 1):
            a, b = s * rows + r, ((s + 1) % seg) * rows + r
            faces.append((a, b, b + 1, a + 1))
    top = len(P3)
    P3 = np.vstack([P3, P3[[s * rows for s in range(seg)]].mean(axis=0)])
    for s in range(seg):
        faces.append((top, ((s + 1) % seg) * rows, s * rows))
    faces = [f if np.cross(P3[f[1]] - P3[f[0]], P3[f[2]] - P3[f[0]]) @ (P3[f[0]] - c) > 0 else f[::-1] for f in faces]
    ob = mesh_object("PreviewHair", vk_rig.head_to_world(P3), faces)
    vk_common.set_smooth(ob)
    sol = ob.modifiers.new("Thick", "SOLIDIFY")
    sol.thickness = 0.004
    sol.offset = -1.0
    m = material("PreviewHair", "toon_hair", None, {
        "_Color": hex_rgba("#8C5A48"), "_Color2": hex_rgba("#5C372E"), "_RimColor": [1.0, 0.85, 0.78, 0.35],
        "_SpecularColor": [1.0, 0.92, 0.85, 0.5], "_ASEOutlineColor": [0.30, 0.17, 0.14, 1.0], "_OutlineWidth": 1.6,
        "_ShadeStep": 0.5, "_ShadeSoftness": 0.04})
    ob.data.materials.append(m)
    return ob


def chair(arm):
    """A plain stool under the thighs of a seated pose (preview only)."""
    pb = arm.pose.bones
    hip = arm.matrix_world @ ((pb["UpperLeg.L"].head + pb["UpperLeg.R"].head) / 2)
    top = hip.z - 0.068
    bpy.ops.mesh.primitive_cube_add(size=1.0, location=(0.0, hip.y + 0.12, top / 2))
    ob = bpy.context.active_object
    ob.scale = (0.42, 0.38, top)
    m = bpy.data.materials.new("vk_stool")
    m.diffuse_color = (0.55, 0.42, 0.36, 1)
    m.use_nodes = True
    m.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (0.35, 0.22, 0.16, 1)
    ob.data.materials.append(m)
    return ob


def expressions():
    with open(os.path.join(DB, "expression.json")) as f:
        return json.load(f)


def set_expression(meshes, row):
    """What the app's SetFacialExpressionValue does, on Blender shape keys."""
    for mesh, idx_key, val_key in (("EyeShape", "eye", "eye_value"), ("EyeLid", "eyelashes", "eyelashes_value"),
                                   ("EyeBrow", "eyebrow", "eyebrow_value"), ("Face", "mouth", "mouth_value")):
        keys = meshes[mesh].data.shape_keys.key_blocks
        for kb in keys[1:]:
            kb.value = 0.0
        i = row[idx_key]
        if i >= 0:
            keys[i + 1].value = row[val_key] / 100.0


def pose(arm, action, frame=0, raise_z=0.0):
    arm.animation_data.action = bpy.data.actions[action] if action else None
    if not action:
        for pb in arm.pose.bones:
            pb.rotation_quaternion = (1, 0, 0, 0)
            pb.location = (0, 0, 0)
    bpy.context.scene.frame_set(frame)
    arm.location = (0, 0, raise_z)
    bpy.context.view_layer.update()


def main(out, what):
    vk_common.reset_scene()
    c = vk_character.build_character()
    vk_common.remove_object(c["body"])
    arm, meshes = c["armature"], c["meshes"]
    hair = placeholder_hair()
    vk_rig.parent_to_bone(hair, arm, "Head", Matrix.Identity(4))
    objs = list(meshes.values()) + [hair]
    P.toonify(objs)
    room = P.add_room()
    cam = P.setup_render((720, 1080))
    os.makedirs(out, exist_ok=True)
    shots = []

    def shot(name, eye, tgt, lens):
        path = os.path.join(out, name + ".png")
        P.render(cam, path, eye, tgt, lens)
        shots.append(path)
        return path

    if "body" in what:
        pose(arm, "Idle_Standard01", 0)
        paths = [shot("body_front", (0, -3.6, 0.95), (0, 0, 0.80), 50),
                 shot("body_three", (1.75, -2.9, 1.1), (0, 0, 0.80), 50),
                 shot("body_back", (0, 3.6, 0.95), (0, 0, 0.80), 50)]
        P.montage(paths, os.path.join(out, "body.png"), scale=1)
    if "face" in what:
        pose(arm, None)
        set_expression(meshes, expressions()[0])
        bpy.context.scene.render.resolution_x, bpy.context.scene.render.resolution_y = (720, 720)
        paths = [shot("face_front", (0, -1.0, 1.45), (0, 0, 1.44), 85),
                 shot("face_three", (0.58, -0.82, 1.48), (0, 0, 1.44), 85)]
        P.montage(paths, os.path.join(out, "face.png"))
    if "expressions" in what:
        pose(arm, None)
        bpy.context.scene.render.resolution_x, bpy.context.scene.render.resolution_y = (360, 400)
        paths = []
        for row in expressions():
            set_expression(meshes, row)
            paths.append(shot("expr_%d" % row["index"], (0.12, -0.95, 1.46), (0, 0, 1.44), 78))
        P.montage(paths, os.path.join(out, "expressions.png"), cols=5)
        set_expression(meshes, expressions()[0])
    if "poses" in what:
        bpy.context.scene.render.resolution_x, bpy.context.scene.render.resolution_y = (360, 540)
        paths = []
        for name in list(vk_poses.POSES) + ["Idle_Standard01@tiptoe", "Sit_Chair01@tiptoe"]:
            pose_def = vk_poses.POSES[name.split("@")[0]][1]
            raise_z = {"chair": vk_poses.SIT_CHAIR_RAISE, "floor": vk_poses.SIT_FLOOR_RAISE}.get(pose_def.get("hips"), 0.0)
            pose(arm, name, 0, raise_z)
            stool = chair(arm) if pose_def.get("hips") == "chair" else None
            paths.append(shot("pose_" + name.replace("@", "_"), (1.6, -3.2, 0.95), (0, 0, 0.75), 50))
            if stool:
                vk_common.remove_object(stool)
        P.montage(paths, os.path.join(out, "poses.png"), cols=6)
    if "mouths" in what:
        pose(arm, None)
        bpy.context.scene.render.resolution_x, bpy.context.scene.render.resolution_y = (400, 300)
        paths = []
        for i in range(len(vk_face.MOUTH_SHAPES) + 1):
            set_expression(meshes, {"eye": -1, "eyelashes": -1, "eyebrow": -1, "mouth": i - 1, "mouth_value": 100,
                                    "eye_value": 0, "eyelashes_value": 0, "eyebrow_value": 0})
            paths.append(shot("mouth_%d" % i, (0.0, -0.6, 1.345), (0, 0, 1.345), 240))
        P.montage(paths, os.path.join(out, "mouths.png"), cols=4)
        set_expression(meshes, expressions()[0])
    if "hands" in what:
        pose(arm, "Idle_Standard01", 0)
        bpy.context.scene.render.resolution_x, bpy.context.scene.render.resolution_y = (540, 540)
        paths = [shot("hand_out", (0.75, -0.55, 0.80), (0.30, 0.0, 0.74), 90),
                 shot("hand_front", (0.25, -0.75, 0.78), (0.25, 0.0, 0.74), 90),
                 shot("feet", (0.40, -0.75, 0.28), (0.0, -0.03, 0.06), 80)]
        P.montage(paths, os.path.join(out, "hands_feet.png"))


if __name__ == "__main__":
    argv = sys.argv[sys.argv.index("--") + 1 :] if "--" in sys.argv else []
    if not argv:
        sys.exit("usage: blender -b -P preview_character.py -- OUT_DIR [body face expressions poses hands]")
    main(argv[0], set(argv[1:]) or {"body", "face", "expressions", "poses", "hands"})
