"""Builds "Character/Girl 01": the armature (root node "Girl 01", the body
root), the body meshes skinned to it, the head meshes as rigid children of the
"Head" bone, the spring-bone colliders, the pose clips, and the pictures.

Node names in the file: "Girl 01" (root, carries the animator), the bones of
vk_rig, "Body_Upper" ("UpperBody"), "Body_Lower" ("Mtl_BaseLowerBody"), and
under "Head": "Face" ("Mtl_Face01", "Mtl_Mouse01"), "EyeShape"
("Mtl_EyeShape01"), "EyeLid", "Pupil", "EyeBrow", plus the colliders
"Collider_*". The head meshes' origin is hairTarget's point (vk_rig.HEAD_CENTRE)
with the world's axes, so glasses and earrings attached to "Face" are modelled
around that point."""
import bpy
import numpy as np
from mathutils import Matrix, Vector

import vk_body
import vk_face
import vk_poses
import vk_rig
import vk_textures as T
from vk_common import hex_rgba, image_from_array, material, set_custom_normals, vertex_array, vertex_normals

ROOT_NAME = "Girl 01"
SKIN = hex_rgba("#FBE3D6")
OUTLINE_SKIN = [0.50, 0.31, 0.30, 1.0]
HEAD_MESHES = ["Face", "EyeShape", "EyeLid", "Pupil", "EyeBrow"]
TEXTURE_SIZE = 1024

# Sphere colliders for hair and hats: (name, bone, centre in rest pose, radius).
# Each reaches about a centimetre past the skin, so hair rests on her back
# and shoulders instead of standing off them.
COLLIDERS = [
    ("Collider_Head", "Head", tuple(vk_rig.head_to_world((0.0, 0.004, 1.43))), 0.098 * vk_rig.HEAD_SCALE),
    ("Collider_Neck", "Neck", (0.0, 0.014, 1.262), 0.040),
    ("Collider_Chest", "Chest", (0.0, 0.0, 1.115), 0.082),
    ("Collider_UpperBack", "Chest", (0.0, 0.012, 1.19), 0.065),
    ("Collider_Spine", "Spine", (0.0, 0.0, 0.99), 0.070),
    ("Collider_Hips", "Hips", (0.0, 0.012, 0.85), 0.120),
    ("Collider_Shoulder.L", "Shoulder.L", (0.105, 0.012, 1.175), 0.048),
    ("Collider_Shoulder.R", "Shoulder.R", (-0.105, 0.012, 1.175), 0.048),
    ("Collider_UpperArm.L", "UpperArm.L", (0.20, 0.018, 1.10), 0.040),
    ("Collider_UpperArm.R", "UpperArm.R", (-0.20, 0.018, 1.10), 0.040),
]


def skin_props(outline=1.6, step=0.45):
    return {
        "_Color": SKIN,
        # A warm shade (red over green over blue): a grey or lilac one reads as bruised skin.
        "_ShadeColor": [0.93, 0.76, 0.70, 1.0],
        "_RimColor": [1.0, 0.90, 0.84, 0.25],
        "_ASEOutlineColor": OUTLINE_SKIN,
        "_OutlineWidth": outline,
        "_ShadeStep": step,
        "_ShadeSoftness": 0.05,
    }


def face_props(outline=0.0):
    # The face keeps lit to its edges: a terminator across it reads as dirt.
    p = skin_props(outline, step=0.30)
    # Makeup layers start empty (no texture): the colours are what the
    # default lips and cheek items would choose.
    p.update({"_makeupColor": hex_rgba("#E8919A"), "_CheekColor": hex_rgba("#F4A6A6")})
    return p


def build_pictures(body_upper, body_lower):
    """Every picture of the character, as arrays (row 0 at the top)."""
    pu, mu = vk_body.position_map(body_upper, TEXTURE_SIZE)
    pl, ml = vk_body.position_map(body_lower, TEXTURE_SIZE)
    return {
        "Tex_UpperBody_Skin": T.upper_body_skin(pu, mu),
        "Tex_LowerBody_Underwear": T.lower_body(pl, ml, True),
        "Tex_LowerBody_Naked": T.lower_body(pl, ml, False),
        "Tex_Face01": T.face_diffuse(TEXTURE_SIZE),
        "Tex_Mouse01": T.mouth_diffuse(TEXTURE_SIZE),
        "Tex_EyeLid01": T.mascara("Natural01"),
        "Tex_EyeBrow01": T.eyebrow("Natural01"),
        "Tex_Pupil01": T.pupil_sheet(),
    }


def build_materials(pics):
    img = lambda name: image_from_array(name, pics[name])
    mats = {}
    mats["UpperBody"] = material("UpperBody", "toon", img("Tex_UpperBody_Skin"), skin_props())
    mats["Mtl_BaseLowerBody"] = material("Mtl_BaseLowerBody", "toon", img("Tex_LowerBody_Underwear"), skin_props())
    face_img = img("Tex_Face01")
    mats["Mtl_Face01"] = material("Mtl_Face01", "toon_face", face_img, face_props(1.4))
    mats["Mtl_Mouse01"] = material("Mtl_Mouse01", "toon_face", img("Tex_Mouse01"), face_props(0.0))
    mats["Mtl_EyeShape01"] = material("Mtl_EyeShape01", "toon_face", face_img, face_props(0.0))
    mats["Mtl_EyeLid01"] = material("Mtl_EyeLid01", "toon_alpha", img("Tex_EyeLid01"),
                                    {"_Color": hex_rgba("#2A1C1E"), "_OutlineWidth": 0.0}, alpha=True)
    mats["Mtl_Pupil01"] = material("Mtl_Pupil01", "toon_eye", img("Tex_Pupil01"),
                                   {"_Color": [1, 1, 1, 1], "_OutlineWidth": 0.0,
                                    "_SpecularColor": [1.0, 1.0, 1.0, 0.0],
                                    # The first eyeball cell until an eyeball row is applied.
                                    "_Diffuse_ST": [0.25, 0.25, 0.0, 0.75]})
    mats["Mtl_EyeBrow01"] = material("Mtl_EyeBrow01", "toon_alpha", img("Tex_EyeBrow01"),
                                     # Anime brows are drawn over the fringe.
                                     {"_Color": hex_rgba("#4A3028"), "_OutlineWidth": 0.0, "_OverHair": 1.0},
                                     alpha=True)
    return mats


def set_origin(ob, point):
    """Moves the object's origin to `point` (world) without moving its surface
    or its shape keys."""
    off = np.array(point, dtype=np.float64)
    me = ob.data
    if me.shape_keys:
        for kb in me.shape_keys.key_blocks:
            a = np.zeros(len(kb.data) * 3)
            kb.data.foreach_get("co", a)
            kb.data.foreach_set("co", (a.reshape(-1, 3) - off).reshape(-1))
    a = np.zeros(len(me.vertices) * 3)
    me.vertices.foreach_get("co", a)
    me.vertices.foreach_set("co", (a.reshape(-1, 3) - off).reshape(-1))
    me.update()
    ob.location = Vector(tuple(off)) + ob.location


def build_body(arm):
    """The skinned upper and lower body (and the closed weighted body, for
    garments to take weights from: the caller removes it before export)."""
    body = vk_body.build_body_mesh()
    vk_rig.skin_with_heat(body, arm)
    vk_body.widen_neck(body)
    # Normals of the closed body, kept across the cut.
    set_custom_normals(body, vertex_normals(body))
    upper, lower = vk_body.split_body(body)
    return body, upper, lower


def body_materials():
    """"UpperBody" and "Mtl_BaseLowerBody" with the skin settings and no
    picture (a garment's copy of the skin takes its picture at run time)."""
    return {
        "UpperBody": bpy.data.materials.get("UpperBody") or material("UpperBody", "toon", None, skin_props()),
        "Mtl_BaseLowerBody": bpy.data.materials.get("Mtl_BaseLowerBody")
        or material("Mtl_BaseLowerBody", "toon", None, skin_props()),
    }


def _dress_body(arm, body, upper, lower, mats):
    for ob, mname in ((upper, "UpperBody"), (lower, "Mtl_BaseLowerBody")):
        ob.data.materials.clear()
        ob.data.materials.append(mats[mname])
        vk_rig.bind_to_armature(ob, arm)
    return upper, lower, body


def build_body_parts(arm, mats=None):
    """"Body_Upper" and "Body_Lower" exactly as the character has them
    (split at the waist, UVs, material slots, custom normals, weights, bound
    to `arm`), plus the closed weighted body they came from, for garments to
    copy skin from and to take weights from (vk_rig.transfer_weights).
    Returns (upper, lower, body); remove `body` before exporting."""
    body, upper, lower = build_body(arm)
    return _dress_body(arm, body, upper, lower, mats or body_materials())


def build_character(with_clips=True):
    arm = vk_rig.build_armature(ROOT_NAME)
    body, upper, lower = build_body(arm)
    pics = build_pictures(upper, lower)
    mats = build_materials(pics)
    upper, lower, body = _dress_body(arm, body, upper, lower, mats)
    head, surf = vk_face.build_head()
    head["Face"].data.materials.append(mats["Mtl_Face01"])
    head["Face"].data.materials.append(mats["Mtl_Mouse01"])
    head["EyeShape"].data.materials.append(mats["Mtl_EyeShape01"])
    head["EyeLid"].data.materials.append(mats["Mtl_EyeLid01"])
    head["Pupil"].data.materials.append(mats["Mtl_Pupil01"])
    head["EyeBrow"].data.materials.append(mats["Mtl_EyeBrow01"])
    for name in HEAD_MESHES:
        ob = head[name]
        set_origin(ob, vk_rig.HEAD_CENTRE)
        vk_rig.parent_to_bone(ob, arm, "Head", Matrix.Translation(vk_rig.HEAD_CENTRE))
        if name != "Face":
            ob["vk_no_outline"] = True
    node_extras = {}
    for cname, bone, p, r in COLLIDERS:
        e = bpy.data.objects.new(cname, None)
        bpy.context.scene.collection.objects.link(e)
        e.empty_display_size = r
        vk_rig.parent_to_bone(e, arm, bone, Matrix.Translation(p))
        node_extras[cname] = {"collider": {"radius": r}}
    actions = vk_poses.build_actions(arm) if with_clips else []
    return {
        "armature": arm,
        "body": body,
        "meshes": {"Body_Upper": upper, "Body_Lower": lower, **head},
        "node_extras": node_extras,
        "actions": actions,
        "pictures": pics,
        "surface": surf,
    }


def expectations(actions):
    """What the post-pass checks in the exported file."""
    return {
        "nodes": [ROOT_NAME, "Body_Upper", "Body_Lower"] + HEAD_MESHES + [c[0] for c in COLLIDERS] + vk_rig.BONE_NAMES,
        "unique": ["Head", "hairTarget", "shoeTarget", "LeftHand", "RightHand"],
        "joints": vk_rig.DEFORM,
        "skinned": ["Body_Upper", "Body_Lower"],
        "morphs": {
            "Face": vk_face.MOUTH_SHAPES,
            "EyeShape": vk_face.EYE_SHAPES,
            "EyeLid": vk_face.EYE_SHAPES,
            "EyeBrow": vk_face.BROW_SHAPES,
            "Pupil": [],
        },
        "materials": {
            "Body_Upper": ["UpperBody"],
            "Body_Lower": ["Mtl_BaseLowerBody"],
            "Face": ["Mtl_Face01", "Mtl_Mouse01"],
            "EyeShape": ["Mtl_EyeShape01"],
        },
        "animations": list(actions),
    }
