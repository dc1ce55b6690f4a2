"""Preview renders for looking at the content: Eevee with a two-tone toon
material built from each material's base colour and texture, an inverted-hull
outline, a key and fill light. Not part of the build."""
import math
import os

import bpy
from mathutils import Vector

from vk_common import material_extras


def toonify(objs, outline=True):
    done = {}
    for ob in objs:
        if ob.type != "MESH":
            continue
        for slot in ob.material_slots:
            m = slot.material
            if m is None or m.name in done:
                continue
            done[m.name] = True
            ex = material_extras(m)
            nt = m.node_tree
            bsdf = nt.nodes.get("Principled BSDF")
            tex = next((n for n in nt.nodes if n.type == "TEX_IMAGE"), None)
            base = bsdf.inputs["Base Color"].default_value[:]
            tint = ex.get("_Color", [1, 1, 1, 1])
            for n in list(nt.nodes):
                if n != tex:
                    nt.nodes.remove(n)
            out = nt.nodes.new("ShaderNodeOutputMaterial")
            col = nt.nodes.new("ShaderNodeMixRGB")
            col.blend_type = "MULTIPLY"
            col.inputs[0].default_value = 1.0
            col.inputs[2].default_value = tuple(tint)
            if tex is not None:
                nt.links.new(tex.outputs["Color"], col.inputs[1])
            else:
                col.inputs[1].default_value = (1, 1, 1, 1)
            if ex.get("shader") == "toon_hair":
                c2 = nt.nodes.new("ShaderNodeMixRGB")
                c2.blend_type = "MIX"
                c2.inputs[1].default_value = tuple(ex.get("_Color2", tint))
                nt.links.new(col.outputs[0], c2.inputs[2])
                if tex is not None:
                    # The hair texture's red channel says where the second tone goes.
                    sep = nt.nodes.new("ShaderNodeSeparateColor")
                    nt.links.new(tex.outputs["Color"], sep.inputs[0])
                    inv = nt.nodes.new("ShaderNodeMath")
                    inv.operation = "SUBTRACT"
                    inv.inputs[0].default_value = 1.0
                    nt.links.new(sep.outputs[1], inv.inputs[1])
                    nt.links.new(inv.outputs[0], c2.inputs[0])
                col = c2
            if ex.get("shader") in ("unlit", "toon_eye"):
                em = nt.nodes.new("ShaderNodeEmission")
                nt.links.new(col.outputs[0], em.inputs[0])
                shader_out = em
            else:
                diff = nt.nodes.new("ShaderNodeBsdfDiffuse")
                s2r = nt.nodes.new("ShaderNodeShaderToRGB")
                nt.links.new(diff.outputs[0], s2r.inputs[0])
                ramp = nt.nodes.new("ShaderNodeValToRGB")
                ramp.color_ramp.interpolation = "EASE"
                ramp.color_ramp.elements[0].position = 0.28
                ramp.color_ramp.elements[0].color = (0.72, 0.62, 0.68, 1)
                ramp.color_ramp.elements[1].position = 0.36
                ramp.color_ramp.elements[1].color = (1, 1, 1, 1)
                nt.links.new(s2r.outputs[0], ramp.inputs[0])
                mul = nt.nodes.new("ShaderNodeMixRGB")
                mul.blend_type = "MULTIPLY"
                mul.inputs[0].default_value = 1.0
                nt.links.new(ramp.outputs[0], mul.inputs[1])
                nt.links.new(col.outputs[0], mul.inputs[2])
                em = nt.nodes.new("ShaderNodeEmission")
                nt.links.new(mul.outputs[0], em.inputs[0])
                shader_out = em
            if tex is not None and m.blend_method == "BLEND":
                tr = nt.nodes.new("ShaderNodeBsdfTransparent")
                mix = nt.nodes.new("ShaderNodeMixShader")
                nt.links.new(tex.outputs["Alpha"], mix.inputs[0])
                nt.links.new(tr.outputs[0], mix.inputs[1])
                nt.links.new(shader_out.outputs[0], mix.inputs[2])
                shader_out = mix
                m.blend_method = "HASHED"
            nt.links.new(shader_out.outputs[0], out.inputs[0])
    if outline:
        line = bpy.data.materials.get("vk_outline") or bpy.data.materials.new("vk_outline")
        line.use_nodes = True
        line.use_backface_culling = True
        nt = line.node_tree
        for n in list(nt.nodes):
            nt.nodes.remove(n)
        o = nt.nodes.new("ShaderNodeOutputMaterial")
        e = nt.nodes.new("ShaderNodeEmission")
        e.inputs[0].default_value = (0.18, 0.12, 0.13, 1)
        nt.links.new(e.outputs[0], o.inputs[0])
        for ob in objs:
            if ob.type != "MESH" or ob.get("vk_no_outline"):
                continue
            ob.data.materials.append(line)
            mod = ob.modifiers.new("Outline", "SOLIDIFY")
            mod.thickness = -0.0025 * ob.get("vk_outline_scale", 1.0)
            mod.use_flip_normals = True
            mod.material_offset = len(ob.data.materials) - 1
            mod.use_rim = False
            mod.offset = 1.0
    for m in bpy.data.materials:
        m.use_backface_culling = True


def setup_render(res=(720, 960)):
    scene = bpy.context.scene
    scene.render.engine = "BLENDER_EEVEE"
    scene.render.resolution_x, scene.render.resolution_y = res
    scene.render.film_transparent = False
    scene.eevee.taa_render_samples = 16
    scene.view_settings.view_transform = "Standard"
    world = bpy.data.worlds.new("w")
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs[0].default_value = (0.55, 0.52, 0.56, 1)
    scene.world = world
    sun = bpy.data.lights.new("key", "SUN")
    sun.energy = 2.0
    so = bpy.data.objects.new("key", sun)
    so.rotation_euler = (math.radians(55), 0, math.radians(-35))
    scene.collection.objects.link(so)
    cam = bpy.data.cameras.new("cam")
    co = bpy.data.objects.new("cam", cam)
    scene.collection.objects.link(co)
    scene.camera = co
    return co


def look(cam, eye, target, lens=50):
    cam.data.lens = lens
    cam.location = Vector(eye)
    d = Vector(target) - Vector(eye)
    cam.rotation_euler = d.to_track_quat("-Z", "Y").to_euler()


VIEWS = {
    "front": ((0, -3.2, 0.85), (0, 0, 0.80), 45),
    "three": ((2.0, -2.4, 1.0), (0, 0, 0.80), 45),
    "back": ((0, 3.2, 0.85), (0, 0, 0.80), 45),
    "face": ((0.0, -0.9, 1.42), (0, 0, 1.40), 85),
    "face3": ((0.45, -0.8, 1.45), (0, 0, 1.40), 85),
}


def render(cam, path, view):
    eye, tgt, lens = VIEWS[view] if isinstance(view, str) else view
    look(cam, eye, tgt, lens)
    bpy.context.scene.render.filepath = path
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.ops.render.render(write_still=True)


def montage(paths, out, cols=None, scale=1):
    """Joins rendered PNGs side by side (rows of `cols`) into one PNG."""
    import numpy as np

    from vk_common import save_png

    ims = []
    for p in paths:
        img = bpy.data.images.load(p)
        w, h = img.size
        a = np.array(img.pixels[:], dtype=np.float32).reshape(h, w, 4)[::-1]
        bpy.data.images.remove(img)
        if scale > 1:
            a = a[::scale, ::scale]
        ims.append(a)
    cols = cols or len(ims)
    h = max(a.shape[0] for a in ims)
    w = max(a.shape[1] for a in ims)
    rows = (len(ims) + cols - 1) // cols
    canvas = np.ones((h * rows, w * cols, 4), dtype=np.float32)
    for i, a in enumerate(ims):
        r, c = divmod(i, cols)
        canvas[r * h : r * h + a.shape[0], c * w : c * w + a.shape[1]] = a
    save_png(canvas, out)
