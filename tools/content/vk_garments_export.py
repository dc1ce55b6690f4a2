"""Turns garment pieces into one skinned Blender mesh on its own copy of the
character's skeleton, exports it as .glb and writes the shader settings of its
materials (and any node extras) into the file's JSON.

A piece is a dict: "V" (n x 3), "polys" (list of vertex index tuples),
"uv" (one (u, v) per polygon corner, in polygon order), "normals" (one per
corner, or per vertex), "W" (n x len(DEFORM) weights) and "mat" (the slot
index, or one per polygon)."""
import json
import math
import os
import struct

import bpy
import numpy as np

import vk_rig
from vk_common import material_extras, select_only

DEFORM = vk_rig.DEFORM


def piece_from_mesh(m, mat, normals=None):
    """A piece from a vk_garments_mesh.Mesh with corner UVs; normals per vertex
    (default: m.va["N"])."""
    N = m.va["N"] if normals is None else normals
    return {"V": m.V, "polys": [tuple(t) for t in m.T.tolist()], "uv": m.UV.reshape(-1, 2),
            "normals": N, "W": m.va["W"], "mat": m.fa["mat"] if "mat" in m.fa and mat is None else mat}


def build_object(name, arm_ob, pieces):
    V, polys, uvs, nrm, W, mats = [], [], [], [], [], []
    base = 0
    for p in pieces:
        n = len(p["V"])
        V.append(np.asarray(p["V"], dtype=np.float64))
        W.append(np.asarray(p["W"], dtype=np.float64))
        pv = [tuple(int(i) + base for i in poly) for poly in p["polys"]]
        polys += pv
        uvs.append(np.asarray(p["uv"], dtype=np.float64).reshape(-1, 2))
        pn = np.asarray(p["normals"], dtype=np.float64)
        corners = np.array([i for poly in p["polys"] for i in poly], dtype=np.int64)
        if len(pn) == n and len(pn) != len(corners):
            pn = pn[corners]
        elif len(pn) == n and len(corners) == n:
            pn = pn[corners]
        nrm.append(pn)
        mi = p["mat"]
        mats.append(np.full(len(pv), mi) if np.isscalar(mi) else np.asarray(mi))
        base += n
    V, W = np.concatenate(V), np.concatenate(W)
    uvs, nrm, mats = np.concatenate(uvs), np.concatenate(nrm), np.concatenate(mats)
    me = bpy.data.meshes.new(name + "_data")
    me.from_pydata([tuple(v) for v in V.tolist()], [], polys)
    me.polygons.foreach_set("material_index", mats.astype(np.int32))
    layer = me.uv_layers.new(name="UVMap")
    layer.data.foreach_set("uv", uvs.astype(np.float32).reshape(-1))
    me.polygons.foreach_set("use_smooth", [True] * len(me.polygons))
    me.use_auto_smooth = True
    me.auto_smooth_angle = math.pi
    nrm = nrm / np.maximum(np.linalg.norm(nrm, axis=1, keepdims=True), 1e-12)
    me.normals_split_custom_set([tuple(v) for v in nrm.tolist()])
    me.validate(clean_customdata=False)
    me.update()
    ob = bpy.data.objects.new(name, me)
    bpy.context.scene.collection.objects.link(ob)
    groups = {}
    for j, bn in enumerate(DEFORM):
        idx = np.nonzero(W[:, j] > 0)[0]
        if not len(idx):
            continue
        g = ob.vertex_groups.new(name=bn)
        for i in idx.tolist():
            g.add([i], float(W[i, j]), "REPLACE")
        groups[bn] = g
    ob.parent = arm_ob
    mod = ob.modifiers.new("Armature", "ARMATURE")
    mod.object = arm_ob
    return ob


def _descendants(ob):
    out = [ob]
    for c in ob.children:
        out += _descendants(c)
    return out


def export(root, path, node_extras=None, double_sided=()):
    """Writes root and its descendants to `path` (.glb), then puts each
    material's shader settings (vk_extras) and the given node extras into the
    file. Answers the file's JSON for checking."""
    objs = _descendants(root)
    select_only(objs)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", use_selection=True, export_apply=False,
        export_def_bones=False, export_skins=True, export_morph=True, export_morph_normal=True,
        export_yup=True, export_animations=False, export_extras=False, export_cameras=False,
        export_lights=False, export_texcoords=True, export_normals=True, export_colors=False,
        export_materials="EXPORT", export_image_format="AUTO")
    mats = {}
    for ob in objs:
        if ob.type == "MESH":
            for slot in ob.material_slots:
                if slot.material is not None:
                    mats[slot.material.name] = material_extras(slot.material)
    return patch_glb(path, mats, node_extras or {}, set(double_sided))


def patch_glb(path, material_extras_by_name, node_extras, double_sided):
    with open(path, "rb") as fh:
        data = fh.read()
    magic, version, total = struct.unpack_from("<III", data, 0)
    if magic != 0x46546C67:
        raise RuntimeError(path + " is not a glTF binary")
    jlen, jtype = struct.unpack_from("<II", data, 12)
    doc = json.loads(data[20:20 + jlen].decode("utf-8"))
    rest = data[20 + jlen:]
    for m in doc.get("materials", []):
        ex = material_extras_by_name.get(m.get("name"))
        if ex:
            m["extras"] = ex
        if m.get("name") in double_sided:
            m["doubleSided"] = True
        else:
            m.pop("doubleSided", None)
    for n in doc.get("nodes", []):
        if n.get("name") in node_extras:
            n["extras"] = node_extras[n["name"]]
    text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode("utf-8")
    text += b" " * ((4 - len(text) % 4) % 4)
    out = struct.pack("<III", magic, version, 12 + 8 + len(text) + len(rest))
    out += struct.pack("<II", len(text), jtype) + text + rest
    with open(path, "wb") as fh:
        fh.write(out)
    return doc


def check_doc(doc, path, need_nodes=(), materials=(), head_once=False):
    """Fails the build when the exported file lacks what the app relies on."""
    names = [n.get("name", "") for n in doc.get("nodes", [])]
    problems = []
    for n in need_nodes:
        if n not in names:
            problems.append("no node " + n)
    if head_once and names.count("Head") != 1:
        problems.append("%d nodes named Head" % names.count("Head"))
    mnames = [m.get("name") for m in doc.get("materials", [])]
    for m in materials:
        if m not in mnames:
            problems.append("no material " + m)
    for m in doc.get("materials", []):
        if "extras" not in m or "shader" not in m["extras"]:
            problems.append("material %s without shader settings" % m.get("name"))
    skins = doc.get("skins", [])
    if len(skins) != 1:
        problems.append("%d skins" % len(skins))
    elif len(skins[0]["joints"]) != len(vk_rig.BONES):
        problems.append("skin has %d joints, the rig %d" % (len(skins[0]["joints"]), len(vk_rig.BONES)))
    if len(set(names)) != len(names):
        problems.append("duplicate node names")
    if problems:
        raise RuntimeError("%s: %s" % (path, "; ".join(problems)))


def remove_objects(objs):
    for ob in objs:
        data = ob.data
        bpy.data.objects.remove(ob)
        if data is not None and data.users == 0:
            if isinstance(data, bpy.types.Mesh):
                bpy.data.meshes.remove(data)
            elif isinstance(data, bpy.types.Armature):
                bpy.data.armatures.remove(data)
