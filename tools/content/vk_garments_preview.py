"""Preview renders of the wardrobe worn on the character (not part of the
build). Each item is built as the build builds it, put on the reference body
in one scene, and rendered front, three-quarter and from the back with a
light-independent toon look close to the engine's shader (two tones from a
fixed key direction, rim, inverted-hull outline).

    blender -b --factory-startup -t 1 -P tools/content/vk_garments_preview.py -- OUT_DIR [PREFAB ...]
"""
import math
import os
import sys

import bpy
import numpy as np
from mathutils import Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Preview against another checkout's character modules (read only), e.g. a
# newer body that is not merged yet.
if os.environ.get("VK_BODY_FROM"):
    sys.path.insert(0, os.environ["VK_BODY_FROM"])

import vk_common  # noqa: E402
from vk_common import hex_rgba, material, material_extras  # noqa: E402

KEY = Vector((-0.45, -0.75, 0.55)).normalized()


def toon(mat):
    ex = material_extras(mat)
    nt = mat.node_tree
    tex = next((n for n in nt.nodes if n.type == "TEX_IMAGE"), None)
    for n in list(nt.nodes):
        if n != tex:
            nt.nodes.remove(n)
    N, L = nt.nodes.new, nt.links.new
    out = N("ShaderNodeOutputMaterial")
    geo = N("ShaderNodeNewGeometry")
    flip = N("ShaderNodeMath")
    flip.operation = "MULTIPLY_ADD"
    flip.inputs[1].default_value = -2.0
    flip.inputs[2].default_value = 1.0
    L(geo.outputs["Backfacing"], flip.inputs[0])
    nrm = N("ShaderNodeVectorMath")
    nrm.operation = "SCALE"
    L(geo.outputs["Normal"], nrm.inputs[0])
    L(flip.outputs[0], nrm.inputs["Scale"])
    dot = N("ShaderNodeVectorMath")
    dot.operation = "DOT_PRODUCT"
    L(nrm.outputs[0], dot.inputs[0])
    dot.inputs[1].default_value = KEY
    half = N("ShaderNodeMath")
    half.operation = "MULTIPLY_ADD"
    half.inputs[1].default_value = 0.5
    half.inputs[2].default_value = 0.5
    L(dot.outputs["Value"], half.inputs[0])
    step = ex.get("_ShadeStep", 0.5)
    soft = ex.get("_ShadeSoftness", 0.04)
    lit = N("ShaderNodeMapRange")
    lit.interpolation_type = "SMOOTHSTEP"
    lit.inputs[1].default_value = step - soft
    lit.inputs[2].default_value = step + soft
    L(half.outputs[0], lit.inputs[0])
    base = N("ShaderNodeMixRGB")
    base.blend_type = "MULTIPLY"
    base.inputs[0].default_value = 1.0
    base.inputs[2].default_value = tuple(ex.get("_Color", [1, 1, 1, 1]))
    if tex is not None:
        L(tex.outputs["Color"], base.inputs[1])
        if mat.name.startswith("Mtl_Pupil"):
            # The engine shows one cell of the pupil sheet (eyeball 0).
            uv = N("ShaderNodeTexCoord")
            mp = N("ShaderNodeMapping")
            mp.inputs["Scale"].default_value = (0.25, 0.25, 1.0)
            mp.inputs["Location"].default_value = (0.0, 0.75, 0.0)
            L(uv.outputs["UV"], mp.inputs["Vector"])
            L(mp.outputs["Vector"], tex.inputs["Vector"])
    else:
        base.inputs[1].default_value = (1, 1, 1, 1)
    shade = N("ShaderNodeMixRGB")
    shade.blend_type = "MULTIPLY"
    shade.inputs[0].default_value = 1.0
    if ex.get("shader") == "toon_hair":
        shade.inputs[2].default_value = tuple(ex.get("_Color2", [0.6, 0.6, 0.6, 1]))
        if tex is not None:
            L(tex.outputs["Color"], shade.inputs[1])
    else:
        shade.inputs[2].default_value = tuple(ex.get("_ShadeColor", [0.8, 0.7, 0.82, 1]))
        L(base.outputs[0], shade.inputs[1])
    mix = N("ShaderNodeMixRGB")
    L(lit.outputs[0], mix.inputs[0])
    L(shade.outputs[0], mix.inputs[1])
    L(base.outputs[0], mix.inputs[2])
    lw = N("ShaderNodeLayerWeight")
    lw.inputs[0].default_value = 0.35
    rimc = N("ShaderNodeMixRGB")
    rimc.blend_type = "ADD"
    rc = ex.get("_RimColor", [1, 1, 1, 0.2])
    L(lw.outputs["Facing"], rimc.inputs[0])
    L(mix.outputs[0], rimc.inputs[1])
    rimc.inputs[2].default_value = (rc[0] * rc[3] * 0.5, rc[1] * rc[3] * 0.5, rc[2] * rc[3] * 0.5, 1)
    em = N("ShaderNodeEmission")
    L(rimc.outputs[0], em.inputs[0])
    shader = em
    if mat.blend_method == "BLEND" and tex is not None:
        tr = N("ShaderNodeBsdfTransparent")
        mx = N("ShaderNodeMixShader")
        L(tex.outputs["Alpha"], mx.inputs[0])
        L(tr.outputs[0], mx.inputs[1])
        L(em.outputs[0], mx.inputs[2])
        shader = mx
        mat.blend_method = "HASHED"
    L(shader.outputs[0], out.inputs[0])
    mat.use_backface_culling = False


def outline(objs, width=0.0022):
    line = bpy.data.materials.get("vk_line") or bpy.data.materials.new("vk_line")
    line.use_nodes = True
    line.use_backface_culling = True
    nt = line.node_tree
    for n in list(nt.nodes):
        nt.nodes.remove(n)
    o = nt.nodes.new("ShaderNodeOutputMaterial")
    e = nt.nodes.new("ShaderNodeEmission")
    e.inputs[0].default_value = (0.2, 0.14, 0.16, 1)
    nt.links.new(e.outputs[0], o.inputs[0])
    import bmesh

    for ob in objs:
        if ob.type != "MESH" or ob.get("vk_no_outline"):
            continue
        # Weld UV seams so that the hull closes over them (the engine pushes
        # its outline along vertex normals and needs no topology).
        bm = bmesh.new()
        bm.from_mesh(ob.data)
        bmesh.ops.remove_doubles(bm, verts=bm.verts, dist=1e-6)
        bm.to_mesh(ob.data)
        bm.free()
        ob.data.materials.append(line)
        mod = ob.modifiers.new("Outline", "SOLIDIFY")
        mod.thickness = -width
        mod.use_flip_normals = True
        mod.material_offset = len(ob.data.materials) - 1
        mod.use_rim = False
        mod.offset = 1.0


def dress(objs, line=True):
    done = set()
    for ob in objs:
        if ob.type != "MESH":
            continue
        for slot in ob.material_slots:
            if slot.material and slot.material.name not in done and slot.material.name != "vk_line":
                done.add(slot.material.name)
                toon(slot.material)
    if line:
        outline(objs)


def setup(res=(600, 800)):
    scene = bpy.context.scene
    scene.render.engine = "BLENDER_EEVEE"
    scene.render.resolution_x, scene.render.resolution_y = res
    scene.eevee.taa_render_samples = 8
    scene.view_settings.view_transform = "Standard"
    world = bpy.data.worlds.new("w")
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs[0].default_value = (0.62, 0.6, 0.64, 1)
    scene.world = world
    cam = bpy.data.objects.new("cam", bpy.data.cameras.new("cam"))
    scene.collection.objects.link(cam)
    scene.camera = cam
    floor = vk_common.mesh_object("PreviewFloor", [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)], [(0, 1, 2, 3)])
    floor.data.materials.append(material("PreviewFloorMat", "unlit", None, {"_Color": [0.5, 0.48, 0.52, 1]}))
    floor["vk_no_outline"] = True
    # Seated clips put the feet under the preview floor (the app raises her).
    floor.hide_render = bool(os.environ.get("VK_NO_FLOOR"))
    return cam


VIEWS = {
    "front": ((0, -3.0, 0.85), (0, 0, 0.78), 42),
    "three": ((1.9, -2.3, 1.05), (0, 0, 0.78), 42),
    "back": ((0, 3.0, 0.9), (0, 0, 0.78), 42),
    "upper": ((0.35, -1.5, 1.15), (0, 0, 1.03), 50),
    "upper3": ((0.95, -1.2, 1.15), (0, 0, 1.03), 50),
    "neck": ((0.25, -0.8, 1.25), (0, 0, 1.16), 50),
    "neck_top": ((0.0, -0.5, 1.6), (0, 0, 1.17), 40),
    "back_close": ((0.15, 1.2, 0.85), (0, 0, 0.82), 50),
    "legs": ((0.5, -1.6, 0.45), (0, 0, 0.4), 50),
    "feet": ((0.45, -0.9, 0.25), (0, -0.02, 0.06), 50),
    "feet_side": ((0.9, -0.25, 0.12), (0.05, -0.03, 0.06), 50),
    "low": ((0.9, -1.6, 0.25), (0, 0, 0.75), 38),
    # Seated (the chair pose lowers her by its raise): the lap from the front and the side.
    "sit": ((0.35, -2.4, 0.55), (0, -0.1, 0.35), 42),
    "sit3": ((1.7, -1.5, 0.6), (0, -0.1, 0.35), 42),
    "sit_low": ((0.15, -1.4, 0.2), (0, -0.1, 0.32), 45),
    "sit_feet": ((0.7, -1.1, 0.05), (0, -0.25, -0.1), 45),
    "sit_side": ((2.6, -0.3, 0.5), (0, -0.15, 0.35), 38),
    "sit_lap": ((0.3, -1.3, 1.05), (0, -0.2, 0.45), 55),
    "sit_gap": ((0.0, -1.2, 0.62), (0, -0.1, 0.42), 70),
    # On the chair from about the height of her lap (the seated lap test's
    # camera in the app), zoomed in on it.
    "sit_app": ((0.0, -2.3, 0.22), (0, -0.1, 0.36), 160),
    # Seated on the floor.
    "floor": ((0.3, -2.4, 0.6), (0, -0.15, 0.3), 42),
    "floor3": ((1.7, -1.5, 0.7), (0, -0.15, 0.3), 42),
}


def render(cam, path, view):
    eye, tgt, lens = VIEWS[view]
    cam.data.lens = lens
    cam.location = Vector(eye)
    cam.rotation_euler = (Vector(tgt) - Vector(eye)).to_track_quat("-Z", "Y").to_euler()
    bpy.context.scene.render.filepath = path
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.ops.render.render(write_still=True)


def montage(paths, out):
    from vk_common import save_png

    ims = []
    for p in paths:
        img = bpy.data.images.load(p)
        w, h = img.size
        ims.append(np.array(img.pixels[:], dtype=np.float32).reshape(h, w, 4)[::-1])
        bpy.data.images.remove(img)
    h = max(a.shape[0] for a in ims)
    canvas = np.ones((h, sum(a.shape[1] for a in ims), 4), dtype=np.float32)
    x = 0
    for a in ims:
        canvas[: a.shape[0], x: x + a.shape[1]] = a
        x += a.shape[1]
    save_png(canvas, out)
    if not os.environ.get("VK_KEEP"):
        for p in paths:
            os.remove(p)


def placeholder_head(arm):
    """The character's head if its builder runs, else a plain one (preview only)."""
    import vk_rig

    try:
        import vk_face

        head, _ = vk_face.build_head()
        objs = list(head.values())
        skin = material("PreviewFace", "toon", None, {"_Color": hex_rgba("#FBE3D6")})
        for o in objs:
            if not o.data.materials:
                o.data.materials.append(skin)
        return objs
    except Exception as err:  # the character's head is another module's work in progress
        print("preview: head builder failed (%s); plain head" % err)
    bpy.ops.mesh.primitive_uv_sphere_add(segments=48, ring_count=24, radius=1.0, location=(0, 0.0, 1.415))
    h = bpy.context.active_object
    h.scale = (0.095, 0.1, 0.125)
    h.data.materials.append(material("PreviewHead", "toon", None, {"_Color": hex_rgba("#FBE3D6")}))
    bpy.ops.mesh.primitive_uv_sphere_add(segments=48, ring_count=24, radius=1.0, location=(0, 0.012, 1.44))
    hair = bpy.context.active_object
    hair.scale = (0.104, 0.108, 0.118)
    hair.data.materials.append(material("PreviewHair", "toon", None, {"_Color": hex_rgba("#5A4038"),
                                                                     "_ShadeColor": [0.6, 0.55, 0.6, 1]}))
    bm_obj = hair
    # Cut the face open: drop the front lower part of the hair ball.
    import bmesh

    bm = bmesh.new()
    bm.from_mesh(bm_obj.data)
    kill = [f for f in bm.faces if (f.calc_center_median().y < -0.25 and f.calc_center_median().z < 0.45)]
    bmesh.ops.delete(bm, geom=kill, context="FACES")
    bm.to_mesh(bm_obj.data)
    bm.free()
    for o in (h, hair):
        vk_rig.parent_to_bone(o, arm, "Head", o.matrix_world.copy())
    return [h, hair]


if __name__ == "__main__":
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    import vk_garments_build

    out_dir = argv[0] if argv else "/tmp/vk_garments_preview"
    vk_garments_build.preview(out_dir, argv[1:])
