"""Preview renders of the accessories worn on the character (not part of the
build): Eevee with toon materials that follow the engine's shader (two tones
by a light step, rim, the hair's specular band), inverted-hull outlines.

blender -b --factory-startup -t 1 -P tools/content/vk_accessories_preview.py -- OUT_DIR NAME[,NAME...] [VIEWS] [PALETTE]
NAME is a catalogue prefab_name or tex_name; VIEWS a comma list of
front, three, back, head, head3, headback, face (default: head,head3,headback,front)."""
import math
import os
import sys

import bpy
import numpy as np
from mathutils import Matrix, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vk_accessories_common as C  # noqa: E402


# ---------------------------------------------------------------- character
def build_character():
    import vk_character

    built = vk_character.build_character()
    if isinstance(built, dict):
        arm, parts = built["armature"], built["meshes"]
        body = built.get("body")
        if body is not None and body.name in bpy.context.scene.objects and body not in parts.values():
            body.hide_render = True
    else:
        arm, parts = built[0], built[1]
    # Items are made for her rest pose: show her in it, not in a clip.
    arm.animation_data_clear()
    for pb in arm.pose.bones:
        pb.rotation_quaternion = (1, 0, 0, 0)
        pb.location = (0, 0, 0)
        pb.scale = (1, 1, 1)
    bpy.context.view_layer.update()
    return arm, parts


# ---------------------------------------------------------------- toon look
def _node_tex(nt):
    return next((n for n in nt.nodes if n.type == "TEX_IMAGE"), None)


def toon_material(m):
    ex = C.material_extras(m)
    if not ex and "vk_extras" in m:
        ex = eval(m["vk_extras"])
    if m.get("vk_toon_done"):
        return
    m["vk_toon_done"] = True
    nt = m.node_tree
    tex = _node_tex(nt)
    for n in list(nt.nodes):
        if n != tex:
            nt.nodes.remove(n)
    L = nt.links
    shader = ex.get("shader", "toon")
    col = ex.get("_Color", [1, 1, 1, 1])

    def rgb(c):
        return (c[0] ** 2.2, c[1] ** 2.2, c[2] ** 2.2, 1.0)

    out = nt.nodes.new("ShaderNodeOutputMaterial")
    base = nt.nodes.new("ShaderNodeMixRGB")
    base.blend_type = "MULTIPLY"
    base.inputs[0].default_value = 1.0
    base.inputs[2].default_value = rgb(col)
    if tex is not None:
        L.new(tex.outputs["Color"], base.inputs[1])
    else:
        base.inputs[1].default_value = (1, 1, 1, 1)
    if shader in ("unlit", "toon_eye"):
        em = nt.nodes.new("ShaderNodeEmission")
        L.new(base.outputs[0], em.inputs[0])
        final = em
    else:
        diff = nt.nodes.new("ShaderNodeBsdfDiffuse")
        s2r = nt.nodes.new("ShaderNodeShaderToRGB")
        L.new(diff.outputs[0], s2r.inputs[0])
        bw = nt.nodes.new("ShaderNodeRGBToBW")
        L.new(s2r.outputs[0], bw.inputs[0])
        ramp = nt.nodes.new("ShaderNodeValToRGB")
        ramp.color_ramp.elements[0].position = 0.16
        ramp.color_ramp.elements[1].position = 0.24
        L.new(bw.outputs[0], ramp.inputs[0])
        shade = nt.nodes.new("ShaderNodeMixRGB")
        shade.blend_type = "MULTIPLY"
        shade.inputs[0].default_value = 1.0
        if shader == "toon_hair":
            c2 = ex.get("_Color2", col)
            shade.inputs[2].default_value = rgb(c2)
            if tex is not None:
                L.new(tex.outputs["Color"], shade.inputs[1])
            else:
                shade.inputs[1].default_value = (1, 1, 1, 1)
        else:
            sc = ex.get("_ShadeColor", [0.8, 0.7, 0.82, 1])
            shade.inputs[2].default_value = rgb(sc)
            L.new(base.outputs[0], shade.inputs[1])
        mix = nt.nodes.new("ShaderNodeMixRGB")
        L.new(ramp.outputs[0], mix.inputs[0])
        L.new(shade.outputs[0], mix.inputs[1])
        L.new(base.outputs[0], mix.inputs[2])
        cur = mix
        rim = ex.get("_RimColor", [1, 0.96, 0.98, 0.22])
        lw = nt.nodes.new("ShaderNodeLayerWeight")
        lw.inputs[0].default_value = 0.5
        rr = nt.nodes.new("ShaderNodeValToRGB")
        rr.color_ramp.elements[0].position = 0.62
        rr.color_ramp.elements[1].position = 0.8
        L.new(lw.outputs["Facing"], rr.inputs[0])
        rimmul = nt.nodes.new("ShaderNodeMixRGB")
        rimmul.blend_type = "MULTIPLY"
        rimmul.inputs[0].default_value = 1.0
        L.new(rr.outputs[0], rimmul.inputs[1])
        rimmul.inputs[2].default_value = tuple(c * rim[3] for c in rgb(rim)[:3]) + (1,)
        add = nt.nodes.new("ShaderNodeMixRGB")
        add.blend_type = "ADD"
        add.inputs[0].default_value = 1.0
        L.new(cur.outputs[0], add.inputs[1])
        L.new(rimmul.outputs[0], add.inputs[2])
        cur = add
        if shader == "toon_hair":
            sp = ex.get("_SpecularColor", [1, 1, 1, 0.35])
            gl = nt.nodes.new("ShaderNodeBsdfGlossy")
            gl.inputs["Roughness"].default_value = 0.32
            g2r = nt.nodes.new("ShaderNodeShaderToRGB")
            L.new(gl.outputs[0], g2r.inputs[0])
            gbw = nt.nodes.new("ShaderNodeRGBToBW")
            L.new(g2r.outputs[0], gbw.inputs[0])
            band = nt.nodes.new("ShaderNodeValToRGB")
            # A ring, not a disc: the engine's band fades out again near the peak.
            band.color_ramp.elements[0].position = 0.6
            band.color_ramp.elements[1].position = 0.66
            e = band.color_ramp.elements.new(0.8)
            e.color = (1, 1, 1, 1)
            e = band.color_ramp.elements.new(0.9)
            e.color = (0, 0, 0, 1)
            L.new(gbw.outputs[0], band.inputs[0])
            smul = nt.nodes.new("ShaderNodeMixRGB")
            smul.blend_type = "MULTIPLY"
            smul.inputs[0].default_value = 1.0
            L.new(band.outputs[0], smul.inputs[1])
            smul.inputs[2].default_value = tuple(c * sp[3] * 0.5 for c in rgb(sp)[:3]) + (1,)
            add2 = nt.nodes.new("ShaderNodeMixRGB")
            add2.blend_type = "ADD"
            add2.inputs[0].default_value = 1.0
            L.new(cur.outputs[0], add2.inputs[1])
            L.new(smul.outputs[0], add2.inputs[2])
            cur = add2
        em = nt.nodes.new("ShaderNodeEmission")
        L.new(cur.outputs[0], em.inputs[0])
        final = em
    alpha = tex is not None and m.blend_method == "BLEND" or shader == "toon_alpha"
    if alpha:
        tr = nt.nodes.new("ShaderNodeBsdfTransparent")
        mx = nt.nodes.new("ShaderNodeMixShader")
        if tex is not None:
            L.new(tex.outputs["Alpha"], mx.inputs[0])
        else:
            mx.inputs[0].default_value = col[3]
        L.new(tr.outputs[0], mx.inputs[1])
        L.new(final.outputs[0], mx.inputs[2])
        final = mx
        m.blend_method = "HASHED"
        m.shadow_method = "NONE"
    L.new(final.outputs[0], out.inputs[0])


def outline_material(rgba):
    key = "vk_line_%02x%02x%02x" % tuple(int(c * 255) for c in rgba[:3])
    m = bpy.data.materials.get(key)
    if m is None:
        m = bpy.data.materials.new(key)
        m.use_nodes = True
        nt = m.node_tree
        for n in list(nt.nodes):
            nt.nodes.remove(n)
        o = nt.nodes.new("ShaderNodeOutputMaterial")
        e = nt.nodes.new("ShaderNodeEmission")
        e.inputs[0].default_value = tuple(c ** 2.2 for c in rgba[:3]) + (1,)
        nt.links.new(e.outputs[0], o.inputs[0])
        m.use_backface_culling = True
    return m


def toonify(objs, scale=1.0):
    for ob in objs:
        if ob.type != "MESH":
            continue
        for slot in ob.material_slots:
            if slot.material is not None:
                toon_material(slot.material)
                slot.material.use_backface_culling = True
        if ob.get("vk_no_outline") or not ob.material_slots or ob.material_slots[0].material is None:
            continue
        ex = C.material_extras(ob.material_slots[0].material)
        if not ex and "vk_extras" in ob.material_slots[0].material:
            ex = eval(ob.material_slots[0].material["vk_extras"])
        width = ex.get("_OutlineWidth", 0.0)
        # The engine outlines per material; one hull per object would draw a
        # solid plate behind a see-through lens, so such objects go without.
        if width <= 0 or any(C.material_extras(sl.material).get("shader") == "toon_alpha"
                             for sl in ob.material_slots if sl.material is not None):
            continue
        ob.data.materials.append(outline_material(ex.get("_ASEOutlineColor", [0.2, 0.15, 0.15, 1])))
        mod = ob.modifiers.new("Outline", "SOLIDIFY")
        mod.thickness = -0.0011 * width * scale
        mod.use_flip_normals = True
        mod.material_offset = len(ob.data.materials) - 1
        mod.use_rim = False
        mod.offset = 1.0


# ---------------------------------------------------------------- scene
VIEWS = {
    "front": ((0, -3.3, 0.88), (0, 0, 0.82), 45),
    "three": ((2.1, -2.5, 1.0), (0, 0, 0.82), 45),
    "back": ((0, 3.3, 0.9), (0, 0, 0.82), 45),
    "bust": ((0.0, -1.6, 1.3), (0, 0, 1.22), 50),
    "head": ((0.0, -1.0, 1.43), (0, 0, 1.39), 70),
    "head3": ((0.72, -0.72, 1.48), (0, 0, 1.38), 70),
    "headside": ((1.0, 0.0, 1.43), (0, 0, 1.38), 70),
    "headback": ((-0.55, 0.85, 1.5), (0, 0, 1.33), 60),
    "face": ((0.0, -0.7, 1.40), (0, 0, 1.39), 85),
    "brow": ((0.0, -0.55, 1.6), (0, 0, 1.49), 90),
    "earL": ((0.45, -0.35, 1.40), (0.09, 0, 1.37), 85),
    "wristL": ((0.62, -0.32, 0.95), (0.44, 0, 0.86), 60),
    "wristR": ((-0.62, -0.32, 0.95), (-0.44, 0, 0.86), 60),
    "neck": ((0.18, -0.7, 1.25), (0, 0, 1.18), 60),
    "room": ((0, -3.3, 0.9), (0, 0, 0.75), 28),
    "room3": ((-2.2, -2.4, 1.1), (0, 0, 0.8), 28),
    "roomback": ((0.6, 3.0, 1.0), (0, 0, 0.8), 28),
}


def setup(res):
    scene = bpy.context.scene
    scene.render.engine = "BLENDER_EEVEE"
    scene.render.resolution_x, scene.render.resolution_y = res
    scene.eevee.taa_render_samples = 16
    scene.view_settings.view_transform = "Standard"
    scene.render.film_transparent = True
    world = bpy.data.worlds.new("w")
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs[0].default_value = (0.42, 0.4, 0.45, 1)
    world.node_tree.nodes["Background"].inputs[1].default_value = 0.0
    scene.world = world
    sun = bpy.data.lights.new("key", "SUN")
    sun.energy = 3.0
    so = bpy.data.objects.new("key", sun)
    so.rotation_euler = (math.radians(50), 0, math.radians(-30))
    scene.collection.objects.link(so)
    cam = bpy.data.objects.new("cam", bpy.data.cameras.new("cam"))
    scene.collection.objects.link(cam)
    scene.camera = cam
    return cam


def render(cam, path, view):
    eye, tgt, lens = VIEWS[view]
    cam.data.lens = lens
    cam.data.clip_start = 0.01
    cam.location = Vector(eye)
    cam.rotation_euler = (Vector(tgt) - Vector(eye)).to_track_quat("-Z", "Y").to_euler()
    bpy.context.scene.render.filepath = path
    bpy.ops.render.render(write_still=True)


def montage(paths, out):
    ims = []
    for p in paths:
        img = bpy.data.images.load(p)
        w, h = img.size
        ims.append(np.array(img.pixels[:], dtype=np.float32).reshape(h, w, 4)[::-1])
        bpy.data.images.remove(img)
    h = max(a.shape[0] for a in ims)
    canvas = np.ones((h, sum(a.shape[1] for a in ims), 4), dtype=np.float32)
    canvas[..., :3] = (0.62, 0.6, 0.66)
    x = 0
    for a in ims:
        al = a[..., 3:4]
        canvas[: a.shape[0], x : x + a.shape[1], :3] = a[..., :3] * al + canvas[: a.shape[0], x : x + a.shape[1], :3] * (1 - al)
        x += a.shape[1]
    C.save_png(canvas, out)
    for p in paths:
        os.remove(p)


# ---------------------------------------------------------------- items
def place_item(name, arm):
    """Builds item `name` and places it on the character the way the engine
    attaches it. Answers the objects to remove afterwards."""
    import build_accessories as B

    kind, root, extra = B.build_one(name)
    objs = C.descendants(root)
    if kind != "hair":
        for ob in objs:
            ob["vk_not_hair"] = True
    if kind in ("hair", "hat") or name.startswith(("Glasses_", "Earring_")):
        root.matrix_world = Matrix.Translation(Vector(C.HEAD_CENTRE))
    elif name.startswith("Bracelet_"):
        bone = "LeftHand" if name.startswith("Bracelet_L") else "RightHand"
        root.matrix_world = C.bone_matrices()[bone] @ C.TO_GLTF
    elif kind == "bg":
        # BG_Loc's frame into hers: she faces the camera (her -Y here, its +Y there).
        import vk_accessories_bg as BG

        k = 1.0 / BG.SCENE_SCALE
        root.matrix_world = (Matrix.Translation((0, BG.BG_LOC_BEHIND * k, 0)) @ Matrix.Rotation(math.pi, 4, "Z")
                             @ Matrix.Scale(k, 4))
    return objs


# ---------------------------------------------------------------- makeup
# The tints the catalogue's defaults give the layers (eyeshadow_color 8,
# cheek_color 20); lips take their own row's colour.
TINTS = {"eyeshadow": "#C98A7E", "cheek": "#F4A6A6"}
TARGETS = {"eyeshadow": ["Mtl_EyeShape01"], "cheek": ["Mtl_EyeShape01", "Mtl_Face01", "Mtl_Mouse01"],
           "lips": ["Mtl_Mouse01"], "tatoo": ["Mtl_EyeShape01", "Mtl_Face01", "Mtl_Mouse01"],
           "eyebrow": ["Mtl_EyeBrow01"], "mascara": ["Mtl_EyeLid01"], "lens": ["Mtl_Pupil01"]}
_ORIGINAL = {}


def _image_of(mat_name):
    m = bpy.data.materials.get(mat_name)
    if m is None:
        return None
    tex = _node_tex(m.node_tree)
    return tex.image if tex is not None else None


def _pixels(img):
    w, h = img.size
    return np.array(img.pixels[:], dtype=np.float64).reshape(h, w, 4)[::-1].copy()


def _set_pixels(img, a):
    img.pixels.foreach_set(np.ascontiguousarray(a[::-1].astype(np.float32)).reshape(-1))
    img.update()


def makeup_row(tex_name):
    for row in C.catalogue_rows(("eyebrow", "mascara", "eyeshadow", "cheek", "lens", "lips", "tatoo")):
        if row.get("tex_name") == tex_name:
            return row
    return None


def apply_makeup(row):
    """Paints a makeup row onto the character's pictures the way the engine
    layers it (tinted layers over the base, or a replaced picture)."""
    import vk_accessories_makeup as M

    pic = M.paint(row)
    kind = row["type"]
    for mat_name in TARGETS[kind]:
        img = _image_of(mat_name)
        if img is None:
            continue
        if img.name not in _ORIGINAL:
            _ORIGINAL[img.name] = (img, _pixels(img))
        base = _pixels(img)
        if kind in ("eyebrow", "mascara", "lens"):
            if base.shape != pic.shape:
                img.scale(pic.shape[1], pic.shape[0])
            _set_pixels(img, pic)
            continue
        layer = pic
        if layer.shape[:2] != base.shape[:2]:
            continue
        tint = np.array(C.srgb(row.get("color") or TINTS.get(kind, "#FFFFFF"))[:3]) if kind != "tatoo" else 1.0
        a = layer[..., 3:4]
        base[..., :3] = base[..., :3] * (1 - a) + layer[..., :3] * tint * a
        _set_pixels(img, base)


def restore_makeup():
    for img, px in _ORIGINAL.values():
        if img.size[0] != px.shape[1]:
            img.scale(px.shape[1], px.shape[0])
        _set_pixels(img, px)
    _ORIGINAL.clear()


def pupil_cell(cell=0):
    """The pupil card shows one cell of the sheet, as the eyeball rows set it."""
    m = bpy.data.materials.get("Mtl_Pupil01")
    if m is None:
        return
    nt = m.node_tree
    tex = _node_tex(nt)
    if tex is None or tex.inputs[0].is_linked:
        return
    uv = nt.nodes.new("ShaderNodeTexCoord")
    mp = nt.nodes.new("ShaderNodeMapping")
    r, c = divmod(cell, 4)
    mp.inputs["Scale"].default_value = (0.25, 0.25, 1)
    mp.inputs["Location"].default_value = (0.25 * c, 0.75 - 0.25 * r, 0)
    nt.links.new(uv.outputs["UV"], mp.inputs[0])
    nt.links.new(mp.outputs[0], tex.inputs[0])


def palette(index):
    import json

    with open(os.path.join(C.DB_DIR, "Palette.json"), encoding="utf-8") as f:
        rows = json.load(f)
    row = next(r for r in rows if r["index"] == index)
    return {"_Color": C.srgb(row["hair_color"]), "_Color2": C.srgb(row["hair_color2"]),
            "_RimColor": C.srgb(row["hair_rimColor"]), "_SpecularColor": C.srgb(row["hair_specularColor"]),
            "_ASEOutlineColor": [c * 0.9 for c in C.srgb(row["hair_color2"])[:3]] + [1.0]}


def recolour_hair(objs, index):
    import json

    pal = palette(index)
    for ob in objs:
        if ob.get("vk_not_hair"):
            continue
        if ob.type == "MESH" and ob.material_slots:
            m = ob.material_slots[0].material
            ex = C.material_extras(m)
            if ex.get("shader") == "toon_hair":
                ex.update(pal)
                m["vk_extras"] = json.dumps(ex)


def main():
    argv = sys.argv[sys.argv.index("--") + 1:]
    out_dir = argv[0]
    names = argv[1].split(",")
    views = (argv[2] if len(argv) > 2 and argv[2] else "head,head3,headback,front").split(",")
    pal = int(argv[3]) if len(argv) > 3 else 2
    os.makedirs(out_dir, exist_ok=True)
    C.reset()
    arm, parts = build_character()
    cam = setup((560, 700))
    toonify(C.descendants(arm))
    pupil_cell(0)
    for entry in names:
        objs = []
        for name in entry.split("+"):
            row = makeup_row(name) if name.startswith("Tex_") else None
            if row is not None:
                apply_makeup(row)
                continue
            objs += place_item(name, arm)
        name = entry.replace("+", "_")[:80]
        recolour_hair(objs, pal)
        toonify(objs)
        shots = []
        for v in views:
            p = os.path.join(out_dir, "%s_%s.png" % (name, v))
            render(cam, p, v)
            shots.append(p)
        montage(shots, os.path.join(out_dir, name + ".png"))
        for ob in objs:
            bpy.data.objects.remove(ob, do_unlink=True)
        restore_makeup()


if __name__ == "__main__":
    main()
