"""Builds "Character/Girl 01": the armature (root node "Girl 01"), the body
meshes, the head meshes as rigid children of "Head", the colliders, the pose
clips, and the body's pictures."""
import bpy
import numpy as np
from mathutils import Matrix, Vector
from mathutils.kdtree import KDTree

import vk_body
import vk_face
import vk_poses
import vk_rig
import vk_textures as T
from vk_common import hex_rgba, image_from_array, material, set_custom_normals, vertex_array, vertex_normals

SKIN = hex_rgba("#FBE3D6")
OUTLINE_SKIN = [0.55, 0.36, 0.34, 1.0]

COLLIDERS = [
    ("Collider_Head", "Head", (0, 0.0, 1.415), 0.105),
    ("Collider_Neck", "Neck", (0, 0.01, 1.24), 0.045),
    ("Collider_Chest", "Chest", (0, 0.0, 1.11), 0.12),
    ("Collider_Spine", "Spine", (0, 0.0, 0.99), 0.10),
    ("Collider_Hips", "Hips", (0, 0.01, 0.86), 0.13),
    ("Collider_UpperArm.L", "UpperArm.L", (0.23, 0.012, 1.08), 0.045),
    ("Collider_UpperArm.R", "UpperArm.R", (-0.23, 0.012, 1.08), 0.045),
    ("Collider_Shoulder.L", "Shoulder.L", (0.13, 0.01, 1.17), 0.055),
    ("Collider_Shoulder.R", "Shoulder.R", (-0.13, 0.01, 1.17), 0.055),
]


def skin_props(outline=2.0):
    return {
        "_Color": SKIN,
        "_ShadeColor": [0.93, 0.74, 0.74, 1.0],
        "_RimColor": [1.0, 0.93, 0.9, 1.0],
        "_ASEOutlineColor": OUTLINE_SKIN,
        "_OutlineWidth": outline,
        "_ShadeStep": 0.45,
        "_ShadeSoftness": 0.06,
    }


def face_props(outline=0.0, makeup=None):
    p = skin_props(outline)
    p.update({"_makeupColor": hex_rgba("#E8919A"), "_CheekColor": hex_rgba("#F49CA8")})
    return p


def build_materials():
    mats = {}
    mats["UpperBody"] = material("UpperBody", "toon", image_from_array("Tex_UpperBody_Skin", T.underwear_top("Basic01")), skin_props())
    mats["Mtl_BaseLowerBody"] = material("Mtl_BaseLowerBody", "toon", image_from_array("Tex_LowerBody_Underwear_img", T.lower_body(True)), skin_props())
    mats["Mtl_Face01"] = material("Mtl_Face01", "toon_face", image_from_array("Tex_Face01", T.face_diffuse()), face_props(1.6))
    mats["Mtl_Mouse01"] = material("Mtl_Mouse01", "toon_face", image_from_array("Tex_Mouse01", T.mouth_diffuse()), face_props(0.0))
    mats["Mtl_EyeShape01"] = material("Mtl_EyeShape01", "toon_face", image_from_array("Tex_EyeShape01", T.eye_shape_diffuse()), face_props(0.0))
    mats["Mtl_EyeLid01"] = material("Mtl_EyeLid01", "toon_alpha", image_from_array("Tex_EyeLid01", T.mascara("Natural01")),
                                    {"_Color": [1, 1, 1, 1], "_OutlineWidth": 0.0}, alpha=True)
    mats["Mtl_Pupil01"] = material("Mtl_Pupil01", "toon_eye", image_from_array("Tex_Pupil01", T.pupil_sheet()),
                                   {"_Color": [1, 1, 1, 1], "_OutlineWidth": 0.0})
    mats["Mtl_EyeBrow01"] = material("Mtl_EyeBrow01", "toon_alpha", image_from_array("Tex_EyeBrow01", T.eyebrow("Natural01")),
                                     {"_Color": hex_rgba("#231B1B"), "_OutlineWidth": 0.0}, alpha=True)
    return mats


def weight_and_normals(ob, src_pos, src_nrm, arm):
    """Custom normals from the closed body (no seam at the cut) and weights by position."""
    kd = KDTree(len(src_pos))
    for i, p in enumerate(src_pos):
        kd.insert(Vector(p), i)
    kd.balance()
    pos = vertex_array(ob)
    idx = [kd.find(Vector(p))[1] for p in pos]
    set_custom_normals(ob, src_nrm[idx])
    vk_rig.skin_to(ob, arm, vk_rig.compute_weights(pos))


def build_character():
    mats = build_materials()
    arm = vk_rig.build_armature("Girl 01")
    body = vk_body.build_body_mesh()
    pos = vertex_array(body)
    nrm = vertex_normals(body)
    up, lo = vk_body.split_body(body)
    bpy.data.objects.remove(body)
    for ob, is_up in ((up, True), (lo, False)):
        vk_body.body_uvs(ob, is_up)
        ob.data.materials.clear()
        ob.data.materials.append(mats["UpperBody" if is_up else "Mtl_BaseLowerBody"])
        weight_and_normals(ob, pos, nrm, arm)
    head, surf = vk_face.build_head()
    head["Face"].data.materials.append(mats["Mtl_Face01"])
    head["Face"].data.materials.append(mats["Mtl_Mouse01"])
    head["EyeShape"].data.materials.append(mats["Mtl_EyeShape01"])
    head["EyeLid"].data.materials.append(mats["Mtl_EyeLid01"])
    head["Pupil"].data.materials.append(mats["Mtl_Pupil01"])
    head["EyeBrow"].data.materials.append(mats["Mtl_EyeBrow01"])
    for name in ("Face", "EyeShape", "EyeLid", "Pupil", "EyeBrow"):
        vk_rig.parent_to_bone(head[name], arm, "Head", Matrix.Identity(4))
        if name != "Face":
            head[name]["vk_no_outline"] = True
    node_extras = {}
    for cname, bone, p, r in COLLIDERS:
        e = bpy.data.objects.new(cname, None)
        bpy.context.scene.collection.objects.link(e)
        e.empty_display_size = r
        vk_rig.parent_to_bone(e, arm, bone, Matrix.Translation(p))
        node_extras[cname] = {"collider": {"radius": r}}
    actions = vk_poses.build_actions(arm)
    return arm, {"Body_Upper": up, "Body_Lower": lo, **head}, node_extras, actions, surf
