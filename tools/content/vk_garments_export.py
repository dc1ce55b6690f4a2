"""Turns garment pieces into one skinned Blender mesh on its own copy of the
character's skeleton (export and the post-pass are the character's:
vk_common.export_glb).

A piece is a dict: "V" (n x 3), "polys" (list of vertex index tuples),
"uv" (one (u, v) per polygon corner, in polygon order), "normals" (one per
corner, or per vertex), "W" (n x len(DEFORM) weights) and "mat" (the slot
index, or one per polygon)."""
import math

import bpy
import numpy as np

import vk_rig

DEFORM = vk_rig.DEFORM


def piece_from_mesh(m, mat, normals=None):
    """A piece from a vk_garments_mesh.Mesh with corner UVs; normals per vertex
    (default: m.va["N"])."""
    N = m.va["N"] if normals is None else normals
    return {"V": m.V, "polys": [tuple(t) for t in m.T.tolist()], "uv": m.UV.reshape(-1, 2),
            "normals": N, "W": m.va["W"], "mat": m.fa["mat"] if "mat" in m.fa and mat is None else mat}


def build_object(name, arm_ob, pieces, bone_names=None):
    """One mesh of all pieces, skinned to arm_ob; the pieces' weight columns
    are bone_names (default: DEFORM)."""
    bone_names = DEFORM if bone_names is None else bone_names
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
        if len(pn) == n:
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
    for j, bn in enumerate(bone_names):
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


def remove_objects(objs):
    for ob in objs:
        data = ob.data
        bpy.data.objects.remove(ob)
        if data is not None and data.users == 0:
            if isinstance(data, bpy.types.Mesh):
                bpy.data.meshes.remove(data)
            elif isinstance(data, bpy.types.Armature):
                bpy.data.armatures.remove(data)
