"""Shared helpers for the content scripts: scene handling, meshes from arrays,
materials with shader properties, PNG writing and glTF export.

Blender is Z-up with the character facing -Y, modelled in metres; the exporter
turns that into glTF's Y-up, +Z forward, and the post-pass (vk_glb) scales
every file's root by WORLD_SCALE, the size of one metre in the room's units
(the camera presets frame a character about 8.8 units tall). Everything here is
deterministic: no random numbers without a fixed seed, no timestamps."""
import json
import math
import os

import bpy
import numpy as np

import vk_glb

WORLD_SCALE = 5.65


def reset_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.fps = 30
    scene.frame_start = 0
    scene.frame_end = 90


def smoothstep(e0, e1, x):
    t = np.clip((np.asarray(x, dtype=np.float64) - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def hex_rgba(h, a=1.0):
    h = h.lstrip("#")
    return [int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, a]


def mesh_object(name, verts, faces, uvs=None, collection=None, face_mats=None):
    """Builds a mesh object. uvs: per-loop list (one (u, v) per face corner, in face order)."""
    me = bpy.data.meshes.new(name + "_data")
    me.from_pydata([tuple(map(float, v)) for v in verts], [], [tuple(int(i) for i in f) for f in faces])
    if uvs is not None:
        layer = me.uv_layers.new(name="UVMap")
        flat = np.asarray(uvs, dtype=np.float32).reshape(-1)
        layer.data.foreach_set("uv", flat)
    if face_mats is not None:
        me.polygons.foreach_set("material_index", [int(m) for m in face_mats])
    me.update()
    ob = bpy.data.objects.new(name, me)
    (collection or bpy.context.scene.collection).objects.link(ob)
    return ob


def set_smooth(ob):
    me = ob.data
    me.polygons.foreach_set("use_smooth", [True] * len(me.polygons))
    me.update()


def set_custom_normals(ob, normals):
    """Per-vertex custom normals (kept through export as the vertex normals)."""
    me = ob.data
    set_smooth(ob)
    me.use_auto_smooth = True
    me.auto_smooth_angle = math.pi
    ns = [tuple(map(float, n / max(np.linalg.norm(n), 1e-9))) for n in normals]
    me.normals_split_custom_set_from_vertices(ns)
    me.update()


def vertex_array(ob):
    me = ob.data
    a = np.zeros(len(me.vertices) * 3, dtype=np.float64)
    me.vertices.foreach_get("co", a)
    return a.reshape(-1, 3)


def vertex_normals(ob):
    me = ob.data
    a = np.zeros(len(me.vertices) * 3, dtype=np.float64)
    me.vertices.foreach_get("normal", a)
    return a.reshape(-1, 3)


def set_vertex_array(ob, arr):
    ob.data.vertices.foreach_set("co", np.asarray(arr, dtype=np.float32).reshape(-1))
    ob.data.update()


def add_shape_keys(ob, shapes):
    """shapes: list of (name, vertex array). Adds a Basis first."""
    if ob.data.shape_keys is None:
        ob.shape_key_add(name="Basis", from_mix=False)
    for name, arr in shapes:
        key = ob.shape_key_add(name=name, from_mix=False)
        key.data.foreach_set("co", np.asarray(arr, dtype=np.float32).reshape(-1))
    ob.data.update()


def material(name, shader="toon", texture=None, props=None, file_key=None, alpha=False):
    """A material whose base colour texture is the image `texture` (a bpy image) and
    whose shader settings go to extras through the post-pass."""
    mat = bpy.data.materials.get(name)
    if mat is None:
        mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    nt = mat.node_tree
    bsdf = nt.nodes.get("Principled BSDF")
    bsdf.inputs["Roughness"].default_value = 1.0
    bsdf.inputs["Specular"].default_value = 0.0
    col = (props or {}).get("_Color", [1, 1, 1, 1])
    bsdf.inputs["Base Color"].default_value = tuple(col)
    if texture is not None:
        tex = nt.nodes.new("ShaderNodeTexImage")
        tex.image = texture
        tex.interpolation = "Linear"
        tex.extension = "EXTEND"  # the picture stops at its edges
        nt.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
        if alpha:
            nt.links.new(tex.outputs["Alpha"], bsdf.inputs["Alpha"])
    if alpha:
        mat.blend_method = "BLEND"
        mat.shadow_method = "HASHED"
    extras = {"shader": shader}
    extras.update(props or {})
    mat["vk_extras"] = json.dumps(extras)
    return mat


def material_extras(mat):
    """The shader settings the post-pass writes into the material's extras."""
    return json.loads(mat["vk_extras"]) if "vk_extras" in mat else {}


def image_from_array(name, rgba):
    """rgba: H x W x 4 float array in 0..1, row 0 at the TOP of the picture."""
    h, w = rgba.shape[:2]
    img = bpy.data.images.get(name)
    if img is not None:
        bpy.data.images.remove(img)
    img = bpy.data.images.new(name, width=w, height=h, alpha=True)
    img.colorspace_settings.name = "sRGB"
    flipped = np.ascontiguousarray(np.clip(rgba[::-1], 0.0, 1.0).astype(np.float32))
    img.pixels.foreach_set(flipped.reshape(-1))
    img.pack()
    return img


def save_png(rgba, path):
    img = image_from_array("vk_tmp_png", rgba)
    path = os.path.abspath(path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.filepath_raw = path
    img.file_format = "PNG"
    img.save()
    bpy.data.images.remove(img)


def select_only(objs):
    for ob in bpy.context.scene.objects:
        ob.select_set(False)
    for ob in objs:
        ob.select_set(True)
    bpy.context.view_layer.objects.active = objs[0]


def descendants(ob):
    out = [ob]
    for c in ob.children:
        out += descendants(c)
    return out


def export_glb(root, path, animations=False, node_extras=None, rel=None, morph_normals=True, expect=None,
               frame_step=1):
    """Exports `root` and its descendants into `path` (.glb), then runs the
    post-pass: material extras from material(), `node_extras` by node name,
    the root scaled by WORLD_SCALE, still animation channels dropped, vertex
    data quantised, and the checks of `expect` (see vk_glb.check)."""
    objs = descendants(root)
    select_only(objs)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    bpy.ops.export_scene.gltf(
        filepath=path,
        export_format="GLB",
        use_selection=True,
        export_apply=False,
        export_def_bones=False,
        export_skins=True,
        export_morph=True,
        export_morph_normal=morph_normals,
        export_yup=True,
        export_animations=animations,
        export_nla_strips=True,
        export_anim_single_armature=True,
        export_frame_range=False,
        export_frame_step=frame_step,
        export_force_sampling=True,
        export_extras=False,
        export_cameras=False,
        export_lights=False,
        export_texcoords=True,
        export_normals=True,
        export_colors=False,
        export_materials="EXPORT",
        export_image_format="AUTO",
    )
    mats = {}
    for ob in objs:
        if ob.type == "MESH":
            for slot in ob.material_slots:
                if slot.material is not None:
                    mats[slot.material.name] = material_extras(slot.material)
    return vk_glb.finish(path, node_extras=node_extras, material_extras=mats, scale=WORLD_SCALE, expect=expect)


def remove_object(ob):
    """Deletes an object and its mesh data."""
    data = ob.data if ob.type == "MESH" else None
    bpy.data.objects.remove(ob, do_unlink=True)
    if data is not None and data.users == 0:
        bpy.data.meshes.remove(data)
