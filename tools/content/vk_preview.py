"""Preview renders for looking at the content (not part of the build): Eevee
materials that follow the engine's toon shaders (lit and shade tone by a soft
step, rim light, two-tone hair, face layers over the skin, bright eyes), an
inverted-hull outline, a floor with a contact shadow and a back wall."""
import math
import os

import bpy
import numpy as np
from mathutils import Vector

from vk_common import material_extras, save_png

KEY_DIR = Vector((0.45, -0.75, 0.55)).normalized()  # toward the light


def _node(nt, kind, **inputs):
    n = nt.nodes.new(kind)
    for k, v in inputs.items():
        n.inputs[k].default_value = v
    return n


def _lin(c):
    """sRGB component to linear (Blender's colour sockets are linear)."""
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def _lin4(c):
    return (_lin(c[0]), _lin(c[1]), _lin(c[2]), c[3] if len(c) > 3 else 1.0)


def toon_material(m):
    """Rebuilds material `m` as an emission-based toon material from its
    extras and its base-colour picture."""
    ex = material_extras(m)
    shader = ex.get("shader", "toon")
    nt = m.node_tree
    tex = next((n for n in nt.nodes if n.type == "TEX_IMAGE"), None)
    img = tex.image if tex else None
    for n in list(nt.nodes):
        nt.nodes.remove(n)
    out = nt.nodes.new("ShaderNodeOutputMaterial")
    base = _node(nt, "ShaderNodeRGB")
    base.outputs[0].default_value = _lin4(ex.get("_Color", (1, 1, 1, 1)))
    col = base.outputs[0]
    alpha = None
    if img is not None:
        t = nt.nodes.new("ShaderNodeTexImage")
        t.image = img
        t.interpolation = "Linear"
        if "_Diffuse_ST" in ex:
            st = ex["_Diffuse_ST"]
            uv = nt.nodes.new("ShaderNodeTexCoord")
            mp = nt.nodes.new("ShaderNodeMapping")
            mp.inputs["Scale"].default_value = (st[0], st[1], 1)
            mp.inputs["Location"].default_value = (st[2], st[3], 0)
            nt.links.new(uv.outputs["UV"], mp.inputs["Vector"])
            nt.links.new(mp.outputs[0], t.inputs["Vector"])
        mul = _node(nt, "ShaderNodeMixRGB", Fac=1.0)
        mul.blend_type = "MULTIPLY"
        nt.links.new(t.outputs["Color"], mul.inputs[1])
        nt.links.new(col, mul.inputs[2])
        col = mul.outputs[0]
        alpha = t.outputs["Alpha"]
    if shader in ("toon_eye", "unlit"):
        em = _node(nt, "ShaderNodeEmission", Strength=1.0)
        nt.links.new(col, em.inputs["Color"])
        surf = em.outputs[0]
    else:
        diff = _node(nt, "ShaderNodeBsdfDiffuse")
        s2r = nt.nodes.new("ShaderNodeShaderToRGB")
        nt.links.new(diff.outputs[0], s2r.inputs[0])
        bw = nt.nodes.new("ShaderNodeRGBToBW")
        nt.links.new(s2r.outputs[0], bw.inputs[0])
        ramp = nt.nodes.new("ShaderNodeValToRGB")
        step = ex.get("_ShadeStep", 0.5)
        soft = ex.get("_ShadeSoftness", 0.05)
        ramp.color_ramp.interpolation = "EASE"
        e0, e1 = ramp.color_ramp.elements
        # Diffuse output ~ max(n.l, 0) * energy; the engine steps at n.l*0.5+0.5.
        e0.position = max(0.0, (step - soft) * 2 - 1) * 0.9 + 0.02
        e1.position = max(0.0, (step + soft) * 2 - 1) * 0.9 + 0.06
        shade = ex.get("_Color2" if shader == "toon_hair" else "_ShadeColor", (0.8, 0.7, 0.82, 1))
        e0.color = _lin4(shade)
        e1.color = (1, 1, 1, 1)
        nt.links.new(bw.outputs[0], ramp.inputs[0])
        mul = _node(nt, "ShaderNodeMixRGB", Fac=1.0)
        mul.blend_type = "MULTIPLY"
        nt.links.new(ramp.outputs[0], mul.inputs[1])
        nt.links.new(col, mul.inputs[2])
        lit = mul.outputs[0]
        if shader == "toon_hair":
            # Two-tone: the shade tone replaces the colour instead of darkening it.
            mix = nt.nodes.new("ShaderNodeMixRGB")
            nt.links.new(ramp.outputs[0], mix.inputs[0])
            mix.inputs[1].default_value = _lin4(ex.get("_Color2", (0.5, 0.3, 0.2, 1)))
            nt.links.new(col, mix.inputs[2])
            # Ramp colour is shade..white: use its brightness as the mix factor.
            fac = nt.nodes.new("ShaderNodeRGBToBW")
            nt.links.new(ramp.outputs[0], fac.inputs[0])
            step_fac = nt.nodes.new("ShaderNodeMapRange")
            step_fac.inputs["From Min"].default_value = 0.55
            step_fac.inputs["From Max"].default_value = 0.95
            nt.links.new(fac.outputs[0], step_fac.inputs["Value"])
            nt.links.new(step_fac.outputs[0], mix.inputs[0])
            lit = mix.outputs[0]
        # Rim light.
        lw = _node(nt, "ShaderNodeLayerWeight", Blend=0.5)
        rr = nt.nodes.new("ShaderNodeValToRGB")
        rr.color_ramp.elements[0].position = 0.62
        rr.color_ramp.elements[1].position = 0.80
        rim = ex.get("_RimColor", (1, 1, 1, 0.2))
        rr.color_ramp.elements[1].color = (_lin(rim[0]) * rim[3], _lin(rim[1]) * rim[3], _lin(rim[2]) * rim[3], 1)
        rr.color_ramp.elements[0].color = (0, 0, 0, 1)
        nt.links.new(lw.outputs["Facing"], rr.inputs[0])
        add = _node(nt, "ShaderNodeMixRGB", Fac=1.0)
        add.blend_type = "ADD"
        nt.links.new(lit, add.inputs[1])
        nt.links.new(rr.outputs[0], add.inputs[2])
        if shader == "toon_hair":
            pose_def = ex.get("_SpecularColor", (1, 1, 1, 0.35))
            band = nt.nodes.new("ShaderNodeTexGradient")
            # A band across the hair: a soft stripe by height in object space.
            geo = nt.nodes.new("ShaderNodeNewGeometry")
            sep = nt.nodes.new("ShaderNodeSeparateXYZ")
            nt.links.new(geo.outputs["Normal"], sep.inputs[0])
            br = nt.nodes.new("ShaderNodeValToRGB")
            br.color_ramp.elements[0].position = 0.55
            br.color_ramp.elements[0].color = (0, 0, 0, 1)
            br.color_ramp.elements[1].position = 0.62
            br.color_ramp.elements[1].color = (_lin(pose_def[0]) * pose_def[3], _lin(pose_def[1]) * pose_def[3], _lin(pose_def[2]) * pose_def[3], 1)
            e = br.color_ramp.elements.new(0.72)
            e.color = (0, 0, 0, 1)
            nt.links.new(sep.outputs["Z"], br.inputs[0])
            add2 = _node(nt, "ShaderNodeMixRGB", Fac=1.0)
            add2.blend_type = "ADD"
            nt.links.new(add.outputs[0], add2.inputs[1])
            nt.links.new(br.outputs[0], add2.inputs[2])
            nt.nodes.remove(band)
            add = add2
        em = nt.nodes.new("ShaderNodeEmission")
        nt.links.new(add.outputs[0], em.inputs["Color"])
        surf = em.outputs[0]
    if shader == "toon_alpha" and alpha is not None:
        tr = nt.nodes.new("ShaderNodeBsdfTransparent")
        mix = nt.nodes.new("ShaderNodeMixShader")
        nt.links.new(alpha, mix.inputs[0])
        nt.links.new(tr.outputs[0], mix.inputs[1])
        nt.links.new(surf, mix.inputs[2])
        surf = mix.outputs[0]
        m.blend_method = "BLEND"
        m.shadow_method = "NONE"
        m.show_transparent_back = False
    nt.links.new(surf, out.inputs[0])
    m.use_backface_culling = True


def outline_material(name, rgba):
    m = bpy.data.materials.get(name) or bpy.data.materials.new(name)
    m.use_nodes = True
    nt = m.node_tree
    for n in list(nt.nodes):
        nt.nodes.remove(n)
    o = nt.nodes.new("ShaderNodeOutputMaterial")
    e = nt.nodes.new("ShaderNodeEmission")
    e.inputs[0].default_value = _lin4(rgba)
    nt.links.new(e.outputs[0], o.inputs[0])
    m.use_backface_culling = True
    return m


def toonify(objs, outline_scale=1.0):
    """Toon materials on every mesh in objs, and an outline hull (a Solidify
    with flipped normals after the armature) on those whose first material
    has an outline width."""
    seen = set()
    for ob in objs:
        if ob.type != "MESH":
            continue
        first = ob.material_slots[0].material if ob.material_slots else None
        ex = material_extras(first) if first else {}
        for slot in ob.material_slots:
            if slot.material is not None and slot.material.name not in seen:
                seen.add(slot.material.name)
                toon_material(slot.material)
        width = ex.get("_OutlineWidth", 0.0)
        if width > 0 and not ob.get("vk_no_outline"):
            line = outline_material("vk_outline_" + first.name, ex.get("_ASEOutlineColor", (0.2, 0.15, 0.15, 1)))
            _outline_hull(ob, line, width * outline_scale)


def _outline_hull(ob, line, width):
    """An inverted hull (a flipped Solidify after the armature) on the faces
    whose material has an outline, as the engine draws it: the other faces'
    vertices get no thickness, so their flipped copies face away and vanish."""
    outlined = set()
    for poly in ob.data.polygons:
        m = ob.material_slots[poly.material_index].material
        if m is not None and material_extras(m).get("_OutlineWidth", 0.0) > 0:
            outlined.update(poly.vertices)
    group = ob.vertex_groups.new(name="vk_outline")
    group.add(sorted(outlined), 1.0, "REPLACE")
    ob.data.materials.append(line)
    mod = ob.modifiers.new("Outline", "SOLIDIFY")
    mod.vertex_group = group.name
    mod.thickness_vertex_group = 0.0
    mod.thickness = -0.0014 * width
    mod.use_flip_normals = True
    mod.use_rim = False
    mod.offset = 1.0
    mod.material_offset = len(ob.data.materials) - 1
    mod.use_quality_normals = True


def add_room(floor_z=0.0, shadow_at=(0.0, 0.0), shadow_radius=0.32):
    """A floor with a soft contact shadow and a back wall."""
    scene = bpy.context.scene
    size = 256
    yy, xx = np.mgrid[0:size, 0:size]
    r = np.hypot(xx - size / 2 + 0.5, yy - size / 2 + 0.5) / (size / 2)
    floor_col = np.array((0.93, 0.88, 0.86))
    shade = np.clip(1.0 - 0.45 * np.exp(-(r / (shadow_radius / 2.0)) ** 2), 0, 1)
    img = np.ones((size, size, 4))
    img[..., :3] = floor_col * shade[..., None]
    # Fade to the plain floor colour toward the edge of the disc.
    from vk_common import image_from_array

    pic = image_from_array("vk_floor", img)
    me = bpy.data.meshes.new("vk_floor")
    s, k = 8.0, 4.0  # the plane, and how many times the shadow disc fits across it
    me.from_pydata([(-s, -s, 0), (s, -s, 0), (s, s, 0), (-s, s, 0)], [], [(0, 1, 2, 3)])
    uvl = me.uv_layers.new()
    for i, uv in enumerate([(0, 0), (1, 0), (1, 1), (0, 1)]):
        uvl.data[i].uv = (0.5 + (uv[0] - 0.5) * k, 0.5 + (uv[1] - 0.5) * k)
    floor = bpy.data.objects.new("vk_floor", me)
    floor.location = (shadow_at[0], shadow_at[1], floor_z)
    scene.collection.objects.link(floor)
    m = bpy.data.materials.new("vk_floor")
    m.use_nodes = True
    nt = m.node_tree
    for n in list(nt.nodes):
        nt.nodes.remove(n)
    o = nt.nodes.new("ShaderNodeOutputMaterial")
    e = nt.nodes.new("ShaderNodeEmission")
    t = nt.nodes.new("ShaderNodeTexImage")
    t.image = pic
    t.extension = "EXTEND"
    nt.links.new(t.outputs[0], e.inputs[0])
    nt.links.new(e.outputs[0], o.inputs[0])
    m.shadow_method = "NONE"
    me.materials.append(m)
    wall = bpy.data.meshes.new("vk_wall")
    # Walls all round (a room 4 m across), seen from inside.
    c = [(-2.2, 4.6), (2.2, 4.6), (2.2, -4.6), (-2.2, -4.6)]
    verts, faces = [], []
    for i in range(4):
        (x0, y0), (x1, y1) = c[i], c[(i + 1) % 4]
        b = len(verts)
        verts += [(x0, y0, -0.1), (x1, y1, -0.1), (x1, y1, 6.0), (x0, y0, 6.0)]
        faces.append((b + 3, b + 2, b + 1, b))
    wall.from_pydata(verts, [], faces)
    wo = bpy.data.objects.new("vk_wall", wall)
    scene.collection.objects.link(wo)
    wm = bpy.data.materials.new("vk_wall")
    wm.use_nodes = True
    nt = wm.node_tree
    for n in list(nt.nodes):
        nt.nodes.remove(n)
    o = nt.nodes.new("ShaderNodeOutputMaterial")
    e = nt.nodes.new("ShaderNodeEmission")
    g = nt.nodes.new("ShaderNodeTexCoord")
    sep = nt.nodes.new("ShaderNodeSeparateXYZ")
    ramp = nt.nodes.new("ShaderNodeValToRGB")
    ramp.color_ramp.elements[0].color = _lin4((0.80, 0.84, 0.92, 1))
    ramp.color_ramp.elements[1].color = _lin4((0.93, 0.90, 0.95, 1))
    ramp.color_ramp.elements[1].position = 0.45
    nt.links.new(g.outputs["Generated"], sep.inputs[0])
    nt.links.new(sep.outputs["Z"], ramp.inputs[0])
    nt.links.new(ramp.outputs[0], e.inputs[0])
    nt.links.new(e.outputs[0], o.inputs[0])
    wm.shadow_method = "NONE"
    wall.materials.append(wm)
    return floor


def setup_render(res=(720, 960), samples=16):
    scene = bpy.context.scene
    scene.render.engine = "BLENDER_EEVEE"
    scene.render.resolution_x, scene.render.resolution_y = res
    scene.render.film_transparent = False
    scene.eevee.taa_render_samples = samples
    scene.view_settings.view_transform = "Standard"
    world = bpy.data.worlds.new("w")
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs[0].default_value = (0.8, 0.8, 0.85, 1)
    world.node_tree.nodes["Background"].inputs[1].default_value = 0.0
    scene.world = world
    sun = bpy.data.lights.new("key", "SUN")
    sun.energy = 3.2
    sun.angle = 0.0
    so = bpy.data.objects.new("key", sun)
    so.rotation_euler = KEY_DIR.to_track_quat("Z", "Y").to_euler()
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


def render(cam, path, eye, target, lens):
    look(cam, eye, target, lens)
    bpy.context.scene.render.filepath = path
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.ops.render.render(write_still=True)


def montage(paths, out, cols=None, scale=1):
    """Joins rendered PNGs side by side (rows of `cols`) into one PNG."""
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
