"""Shared pieces of the accessory builders: the catalogue rows, the frames the
engine attaches each kind of item in, the character's surfaces that items must
sit on (head shell, body, spring-bone colliders), meshes from arrays,
materials whose shader settings go to glTF extras, and export with a small
post-pass that writes those extras into the .glb.

Frames (Blender axes: +X her left, -Y her front, +Z up; metres):
- hair and hats: the root sits at `hairTarget`'s origin (vk_rig.HEAD_CENTRE),
  a vertical bone with roll 0, so the item is the world picture shifted by
  -HEAD_CENTRE;
- glasses and earrings: under the face mesh, a child of the head bone whose
  origin is the head centre too (no rotation), so they are the world picture
  shifted by -HEAD_CENTRE like hair;
- bracelets: under the hand bone, authored at the wrist and carried into the
  bone's frame (`to_bone_frame`);
- necklaces: their own copy of the skeleton, skinned like a garment.

Sections: [catalogue] [frames] [surfaces] [meshes] [materials] [export]"""
import json
import math
import os

import bmesh
import bpy
import numpy as np
from mathutils import Matrix, Vector
from mathutils.bvhtree import BVHTree

import vk_rig
from vk_glb import read_glb, write_glb

HEAD_CENTRE = np.array(vk_rig.HEAD_CENTRE, dtype=np.float64)
HERE = os.path.dirname(os.path.abspath(__file__))
DB_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "content", "Resources", "DB"))

FOLDERS = {
    "hair": "Hair",
    "hat": "Accesary",
    "glasses": "Accesary",
    "earring": "Accesary",
    "necklace": "Accesary",
    "left_bracelet": "Accesary",
    "right_bracelet": "Accesary",
    "bg": "Background",
    "eyebrow": "Makeup",
    "mascara": "Makeup",
    "eyeshadow": "Makeup",
    "cheek": "Makeup",
    "lens": "Makeup",
    "lips": "Makeup",
    "tatoo": "Makeup",
    "skin": "Makeup",
    "ear": "Makeup",
}


# ---------------------------------------------------------------- [catalogue]
def reset():
    """An empty scene at 30 fps; drops the cached surfaces of an older scene."""
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.context.scene.render.fps = 30
    _SURFACES.clear()
    _BONE_MATRICES.clear()


def catalogue_rows(types):
    """Every catalogue row whose type is in `types`, from all tables, in file order."""
    rows = []
    for name in sorted(os.listdir(DB_DIR)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(DB_DIR, name), encoding="utf-8") as f:
            data = json.load(f)
        if isinstance(data, list):
            rows += [r for r in data if isinstance(r, dict) and r.get("type") in types and "index" in r]
    return rows


def asset_path(root, row, ext):
    name = row.get("prefab_name") or row.get("tex_name")
    return os.path.join(root, "Item", FOLDERS[row["type"]], name + ext)


# ---------------------------------------------------------------- [frames]
# Blender to glTF axes (export_yup): x stays, z becomes y, y becomes -z.
TO_GLTF = Matrix(((1, 0, 0, 0), (0, 0, 1, 0), (0, -1, 0, 0), (0, 0, 0, 1)))
_BONE_MATRICES = {}


def bone_matrices():
    """Rest matrices (Blender's bone.matrix_local) of every bone of the rig."""
    if not _BONE_MATRICES:
        arm = vk_rig.build_armature("vk_tmp_rig")
        for b in arm.data.bones:
            _BONE_MATRICES[b.name] = b.matrix_local.copy()
        data = arm.data
        bpy.data.objects.remove(arm)
        bpy.data.armatures.remove(data)
    return _BONE_MATRICES


def to_bone_frame(points, bone):
    """World rest points into the object-local coordinates of a rigid item that
    the engine puts at `bone`'s origin with identity local placement. The
    exporter writes the bone's node as TO_GLTF @ matrix_local and an item's
    vertices as TO_GLTF @ v, so v = TO_GLTF^-1 @ matrix_local^-1 @ p."""
    m = TO_GLTF.inverted() @ bone_matrices()[bone].inverted()
    m = np.array(m)
    p = np.asarray(points, dtype=np.float64)
    return p @ m[:3, :3].T + m[:3, 3]


def bone_axis(bone):
    """(head, unit direction) of a bone at rest, world space."""
    m = bone_matrices()[bone]
    return np.array(m.translation), np.array(m.col[1][:3])


# ---------------------------------------------------------------- [surfaces]
class Surface:
    """A closed surface for placing and pushing geometry: nearest points with
    outward normals, and rays from inside."""

    def __init__(self, verts, faces, centre):
        self.verts = np.asarray(verts, dtype=np.float64)
        self.faces = [tuple(f) for f in faces]
        self.centre = np.asarray(centre, dtype=np.float64)
        self.tree = BVHTree.FromPolygons([Vector(v) for v in self.verts], self.faces)

    def ray_out(self, origin, direction, far=2.0):
        """First hit from `origin` along `direction` (inside to outside)."""
        loc, _, _, _ = self.tree.ray_cast(Vector(origin), Vector(direction), far)
        return None if loc is None else np.array(loc)

    def point(self, direction):
        """The surface point seen from the centre along `direction`."""
        d = np.asarray(direction, dtype=np.float64)
        d = d / np.linalg.norm(d)
        hit = self.ray_out(self.centre, d)
        return hit if hit is not None else self.centre + d * 0.1

    def nearest(self, p):
        loc, nrm, _, dist = self.tree.find_nearest(Vector(p))
        if loc is None:
            return None, None, 1e9
        q = np.array(loc)
        n = np.array(nrm)
        if np.dot(q - self.centre, n) < 0:
            n = -n
        return q, n, dist

    def push_out(self, p, margin):
        """p moved to at least `margin` outside the surface (unchanged when clear)."""
        q, n, dist = self.nearest(p)
        if q is None or dist > margin * 4:
            return p
        side = np.dot(p - q, n)
        if side < margin:
            return q + n * margin
        return p


_SURFACES = {}


def head_to_world(p):
    """A point of the character's head design frame to her rest pose (the
    head is designed at life size and scaled up about the chin)."""
    fn = getattr(vk_rig, "head_to_world", None)
    return np.asarray(fn(p) if fn else p, dtype=np.float64)


def head_surface():
    """The character's head shell in hair space (origin at HEAD_CENTRE)."""
    if "head" not in _SURFACES:
        try:
            import vk_face

            hv, hf = vk_face.build_shell_points()
            hv = head_to_world(np.asarray(hv)) - HEAD_CENTRE
        except (ImportError, AttributeError, TypeError) as e:
            print("vk_accessories: head shell unavailable (%s); using an ellipsoid" % e)
            hv, hf = _ellipsoid((0.1, 0.11, 0.15), 48, 32)
        _SURFACES["head"] = Surface(hv, hf, (0.0, 0.0, 0.0))
    return _SURFACES["head"]


def ear_points(side):
    """Her ear's vertices (world rest), or None when the character has none."""
    try:
        import vk_face

        ev, _ = vk_face._ear(side)
        return head_to_world(np.asarray(ev))
    except (ImportError, AttributeError, TypeError):
        return None


def weights_by_distance(points, bones, sharp=6.0):
    """Up to four influences per point from its distance to the rest bones
    (segments head to tail) among `bones`, for items that only follow a few
    bones (necklaces round the neck and chest)."""
    pts = np.asarray(points, dtype=np.float64)
    table = {b[0]: b for b in vk_rig.BONES}
    names = [b for b in bones if b in table]
    d = np.zeros((len(pts), len(names)))
    for j, n in enumerate(names):
        h = np.asarray(table[n][1], dtype=np.float64)
        t = np.asarray(table[n][2], dtype=np.float64)
        ab = t - h
        u = np.clip(((pts - h) @ ab) / max(ab @ ab, 1e-12), 0, 1)
        d[:, j] = np.linalg.norm(pts - (h + u[:, None] * ab), axis=1) + 0.002
    w = 1.0 / np.power(d, sharp)
    order = np.argsort(-w, axis=1)[:, :4]
    out = []
    for i in range(len(pts)):
        top = w[i, order[i]]
        top = top / top.sum()
        keep = [(names[order[i, k]], float(top[k])) for k in range(len(top)) if top[k] > 0.02]
        tot = sum(x for _, x in keep)
        out.append([(n, x / tot) for n, x in keep])
    return out


def body_surface():
    """The closed body in world space, for necklaces, bracelets and long hair."""
    if "body" not in _SURFACES:
        import vk_body

        ob = vk_body.build_body_mesh()
        if hasattr(vk_body, "widen_neck"):
            vk_body.widen_neck(ob)  # as the character's body is
        me = ob.data
        verts = np.array([v.co[:] for v in me.vertices])
        faces = [tuple(p.vertices) for p in me.polygons]
        bpy.data.objects.remove(ob)
        bpy.data.meshes.remove(me)
        _SURFACES["body"] = Surface(verts, faces, (0.0, 0.0, 1.0))
    return _SURFACES["body"]


def body_colliders(leave_out=("Collider_Head",)):
    """(centre, radius) of the body's spring-bone spheres, world space."""
    try:
        import vk_character

        return [(np.array(p, dtype=np.float64), float(r)) for name, _, p, r in vk_character.COLLIDERS
                if name not in leave_out]
    except (ImportError, AttributeError, ValueError):
        return [(np.array((0, 0, 1.11)), 0.105)]


def _ellipsoid(radii, seg, rings):
    verts, faces = [], []
    for r in range(1, rings):
        th = math.pi * r / rings
        for s in range(seg):
            ph = 2 * math.pi * s / seg
            verts.append((radii[0] * math.sin(th) * math.sin(ph), -radii[1] * math.sin(th) * math.cos(ph),
                          radii[2] * math.cos(th)))
    verts += [(0, 0, radii[2]), (0, 0, -radii[2])]
    top, bot = len(verts) - 2, len(verts) - 1
    for r in range(rings - 2):
        for s in range(seg):
            a, b = r * seg + s, r * seg + (s + 1) % seg
            faces.append((a, a + seg, b + seg, b))
    last = (rings - 2) * seg
    for s in range(seg):
        faces.append((top, s, (s + 1) % seg))
        faces.append((bot, last + (s + 1) % seg, last + s))
    return np.array(verts), faces


# ---------------------------------------------------------------- [meshes]
class MeshBuilder:
    """Collects vertices, faces with a material index, per-corner UVs and
    optional per-vertex weights, then makes one mesh object."""

    def __init__(self):
        self.verts = []
        self.faces = []
        self.mats = []
        self.uvs = []
        self.weights = []  # per vertex: list of (bone, weight) or None
        self.smooth = []

    def add_vertices(self, pts, weights=None):
        base = len(self.verts)
        self.verts += [tuple(map(float, p)) for p in pts]
        if weights is None:
            self.weights += [None] * len(pts)
        else:
            self.weights += list(weights)
        return base

    def add_face(self, idx, uvs, mat=0, smooth=True):
        self.faces.append(tuple(int(i) for i in idx))
        self.uvs += [tuple(map(float, uv)) for uv in uvs]
        self.mats.append(mat)
        self.smooth.append(smooth)

    def add_grid(self, grid, uv_grid, mat=0, wrap_u=False, weights=None, flip=False, smooth=True):
        """grid: rows x cols x 3 points; uv_grid: rows x cols x 2. Quads between
        neighbouring rows; wrap_u joins the last column to the first."""
        rows, cols = grid.shape[:2]
        flat_w = None if weights is None else [w for row in weights for w in row]
        base = self.add_vertices(grid.reshape(-1, 3), flat_w)
        ncols = cols if wrap_u else cols - 1
        for r in range(rows - 1):
            for c in range(ncols):
                c2 = (c + 1) % cols
                q = [base + r * cols + c, base + r * cols + c2, base + (r + 1) * cols + c2, base + (r + 1) * cols + c]
                uq = [uv_grid[r, c], uv_grid[r, c2], uv_grid[r + 1, c2], uv_grid[r + 1, c]]
                if wrap_u and c2 == 0:
                    uq[1] = (uq[1][0] + 1.0, uq[1][1])
                    uq[2] = (uq[2][0] + 1.0, uq[2][1])
                if flip:
                    q, uq = q[::-1], uq[::-1]
                self.add_face(q, uq, mat, smooth)
        return base

    def build(self, name, materials, collection=None):
        me = bpy.data.meshes.new(name + "_data")
        me.from_pydata(self.verts, [], self.faces)
        uv = me.uv_layers.new(name="UVMap")
        uv.data.foreach_set("uv", np.asarray(self.uvs, dtype=np.float32).reshape(-1))
        me.polygons.foreach_set("material_index", self.mats)
        me.polygons.foreach_set("use_smooth", self.smooth)
        for m in materials:
            me.materials.append(m)
        me.update()
        ob = bpy.data.objects.new(name, me)
        (collection or bpy.context.scene.collection).objects.link(ob)
        return ob


def tube_grid(path, radii_w, radii_h, frames, n=8, profile=None):
    """Rings around a path. frames: per sample (side, up) unit vectors; the
    ring is an ellipse of half-widths radii_w (along side) and radii_h (along
    up); `profile` (n values in 0..1) flattens the underside."""
    path = np.asarray(path)
    a = np.linspace(0, 2 * math.pi, n, endpoint=False)
    ca, sa = np.cos(a), np.sin(a)
    if profile is not None:
        sa = np.where(sa < 0, sa * profile, sa)
    grid = np.zeros((len(path), n, 3))
    for i, p in enumerate(path):
        side, up = frames[i]
        grid[i] = p + np.outer(ca * radii_w[i], side) + np.outer(sa * radii_h[i], up)
    return grid


def torus(builder, centre, axis, major, minor, nu=32, nv=10, mat=0, squash=1.0, bumps=0, bump_amp=0.0,
          weights=None):
    """A ring round `axis` through `centre`; bumps: lobes round the ring (beads, gathers)."""
    axis = np.asarray(axis, dtype=np.float64)
    axis /= np.linalg.norm(axis)
    e1 = np.cross(axis, (0, 0, 1) if abs(axis[2]) < 0.9 else (1, 0, 0))
    e1 /= np.linalg.norm(e1)
    e2 = np.cross(axis, e1)
    grid = np.zeros((nu, nv, 3))
    uvs = np.zeros((nu, nv, 2))
    for i in range(nu):
        t = 2 * math.pi * i / nu
        radial = math.cos(t) * e1 + math.sin(t) * e2
        r = minor * (1.0 + bump_amp * math.cos(bumps * t)) if bumps else minor
        for j in range(nv):
            s = 2 * math.pi * j / nv
            grid[i, j] = centre + radial * (major + r * math.cos(s)) + axis * (r * math.sin(s) * squash)
            uvs[i, j] = (i / nu, j / nv)
    w = None if weights is None else [[weights] * nv for _ in range(nu)]
    return _closed_grid(builder, grid, uvs, mat, w)


def _closed_grid(builder, grid, uvs, mat, weights):
    rows, cols = grid.shape[:2]
    flat_w = None if weights is None else [w for row in weights for w in row]
    base = builder.add_vertices(grid.reshape(-1, 3), flat_w)
    for r in range(rows):
        r2 = (r + 1) % rows
        for c in range(cols):
            c2 = (c + 1) % cols
            q = [base + r * cols + c, base + r2 * cols + c, base + r2 * cols + c2, base + r * cols + c2]
            u0, u1 = uvs[r, c][0], uvs[r, c][0] + 1.0 / rows
            v0, v1 = uvs[r, c][1], uvs[r, c][1] + 1.0 / cols
            builder.add_face(q, [(u0, v0), (u1, v0), (u1, v1), (u0, v1)], mat)
    return base


def sphere(builder, centre, radii, nu=16, nv=10, mat=0, weights=None, frame=None):
    """A closed ellipsoid (poles as small rings, no degenerate fans)."""
    e = np.eye(3) if frame is None else np.asarray(frame, dtype=np.float64)
    pts, uvs = [], []
    for j in range(nv + 1):
        th = math.pi * (0.02 + 0.96 * j / nv)
        for i in range(nu):
            ph = 2 * math.pi * i / nu
            local = np.array((math.sin(th) * math.cos(ph) * radii[0], math.sin(th) * math.sin(ph) * radii[1],
                              math.cos(th) * radii[2]))
            pts.append(np.asarray(centre) + e.T @ local)
            uvs.append((i / nu, 1 - j / nv))
    base = builder.add_vertices(pts, None if weights is None else [weights] * len(pts))
    for j in range(nv):
        for i in range(nu):
            i2 = (i + 1) % nu
            # Reversed (row, col) order: the normals point out of the ellipsoid.
            q = [base + (j + 1) * nu + i, base + (j + 1) * nu + i2, base + j * nu + i2, base + j * nu + i]
            uq = [uvs[k - base] for k in q]
            if i2 == 0:
                uq[1] = (1.0, uq[1][1])
                uq[2] = (1.0, uq[2][1])
            builder.add_face(q, uq, mat)
    # Caps: a fan round each pole ring.
    for j in (0, nv):
        z = radii[2] if j == 0 else -radii[2]
        ci = builder.add_vertices([np.asarray(centre) + e.T @ np.array((0, 0, z))],
                                  None if weights is None else [weights])
        for i in range(nu):
            a, b = base + j * nu + i, base + j * nu + (i + 1) % nu
            builder.add_face([ci, a, b] if j == 0 else [ci, b, a], [(0.5, 1.0 if j == 0 else 0.0)] * 3, mat)
    return base


def clean_mesh(ob, dist=1e-6):
    bm = bmesh.new()
    bm.from_mesh(ob.data)
    bmesh.ops.remove_doubles(bm, verts=bm.verts, dist=dist)
    bmesh.ops.dissolve_degenerate(bm, dist=dist, edges=bm.edges)
    bm.to_mesh(ob.data)
    bm.free()
    ob.data.update()


def recalc_normals_outside(ob):
    bm = bmesh.new()
    bm.from_mesh(ob.data)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    bm.to_mesh(ob.data)
    bm.free()
    ob.data.update()


def apply_weights(ob, weights):
    """Vertex groups from per-vertex [(bone, w), ...] lists."""
    groups = {}
    for vi, ws in enumerate(weights):
        for bname, w in ws or ():
            g = groups.get(bname)
            if g is None:
                g = groups[bname] = ob.vertex_groups.new(name=bname)
            g.add([vi], float(w), "REPLACE")


def armature_object(name, bones, collection=None):
    """A small armature: bones = [(name, head, tail, parent)], roll 0, all deforming."""
    arm = bpy.data.armatures.new(name + "_Armature")
    ob = bpy.data.objects.new(name, arm)
    (collection or bpy.context.scene.collection).objects.link(ob)
    bpy.context.view_layer.objects.active = ob
    for o in bpy.context.scene.objects:
        o.select_set(False)
    ob.select_set(True)
    bpy.ops.object.mode_set(mode="EDIT")
    for bname, h, t, parent in bones:
        eb = arm.edit_bones.new(bname)
        eb.head = tuple(map(float, h))
        eb.tail = tuple(map(float, t))
        eb.roll = 0.0
        eb.use_deform = not bname.endswith("_end")
        if parent:
            eb.parent = arm.edit_bones[parent]
            eb.use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    return ob


def skin(mesh_ob, arm_ob):
    mesh_ob.parent = arm_ob
    mod = mesh_ob.modifiers.new("Armature", "ARMATURE")
    mod.object = arm_ob


# ---------------------------------------------------------------- [materials]
def srgb(h, a=1.0):
    h = h.lstrip("#")
    return [int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, a]


def _to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def make_material(name, shader="toon", props=None, image=None, alpha=False, double_sided=False, tiled=False):
    """A material for export: base colour (and texture) for the glTF core, the
    shader name and properties (sRGB colours) kept for the extras post-pass.
    A tiled picture repeats past its edges (boards across a floor); any other
    stops at them."""
    mat = bpy.data.materials.get(name) or bpy.data.materials.new(name)
    mat.use_nodes = True
    nt = mat.node_tree
    for n in list(nt.nodes):
        nt.nodes.remove(n)
    out = nt.nodes.new("ShaderNodeOutputMaterial")
    bsdf = nt.nodes.new("ShaderNodeBsdfPrincipled")
    nt.links.new(bsdf.outputs[0], out.inputs[0])
    for key in ("vk_toon_done",):
        if key in mat:
            del mat[key]
    bsdf.inputs["Roughness"].default_value = 1.0
    bsdf.inputs["Specular"].default_value = 0.0
    props = dict(props or {})
    col = props.get("_Color", [1, 1, 1, 1])
    bsdf.inputs["Base Color"].default_value = [_to_linear(c) for c in col[:3]] + [col[3]]
    if image is not None:
        tex = nt.nodes.new("ShaderNodeTexImage")
        tex.image = image
        tex.interpolation = "Linear"
        tex.extension = "REPEAT" if tiled else "EXTEND"
        nt.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
        if alpha:
            nt.links.new(tex.outputs["Alpha"], bsdf.inputs["Alpha"])
    if alpha:
        mat.blend_method = "BLEND"
        if image is None:
            bsdf.inputs["Alpha"].default_value = col[3]
    mat.use_backface_culling = not double_sided
    extras = {"shader": shader}
    extras.update(props)
    mat["vk_extras"] = json.dumps(extras)
    return mat


def material_extras(mat):
    """The shader settings of a material (ours as JSON, the character's as a Python literal)."""
    if "vk_extras" not in mat:
        return {}
    text = mat["vk_extras"]
    try:
        return json.loads(text)
    except ValueError:
        import ast

        return ast.literal_eval(text)


def image_from_array(name, rgba):
    """rgba: H x W x 4 floats in 0..1, row 0 at the TOP of the picture."""
    h, w = rgba.shape[:2]
    old = bpy.data.images.get(name)
    if old is not None:
        bpy.data.images.remove(old)
    img = bpy.data.images.new(name, width=w, height=h, alpha=True)
    img.colorspace_settings.name = "sRGB"
    img.pixels.foreach_set(np.ascontiguousarray(np.clip(rgba[::-1], 0, 1).astype(np.float32)).reshape(-1))
    img.pack()
    return img


def save_png(rgba, path):
    img = image_from_array("vk_acc_png", rgba)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    img.filepath_raw = os.path.abspath(path)
    img.file_format = "PNG"
    img.save()
    bpy.data.images.remove(img)


def toon_props(hex_color, shade=None, outline=1.2, outline_hex=None, rim=0.25, step=0.5, soft=0.05):
    c = srgb(hex_color)
    s = srgb(shade) if shade else [min(1.0, 0.72 + 0.1 * c[0]), min(1.0, 0.66 + 0.1 * c[1]),
                                   min(1.0, 0.74 + 0.1 * c[2]), 1.0]
    o = srgb(outline_hex) if outline_hex else [c[0] * 0.45, c[1] * 0.4, c[2] * 0.42, 1.0]
    return {"_Color": c, "_ShadeColor": s, "_RimColor": [1.0, 0.97, 0.97, rim], "_ASEOutlineColor": o,
            "_OutlineWidth": outline, "_ShadeStep": step, "_ShadeSoftness": soft}


# ---------------------------------------------------------------- [export]
def descendants(ob):
    out = [ob]
    for c in ob.children:
        out += descendants(c)
    return out


def export_glb(root, path, node_extras=None, scale=1.0):
    """Exports `root` and what hangs under it to `path`, then writes the
    materials' shader settings and `node_extras` ({node name: extras}) into
    the file. `scale` multiplies the file's root (her room scale, for a part
    that keeps its own scale when it is put on her)."""
    objs = descendants(root)
    for o in bpy.context.scene.objects:
        o.select_set(False)
    for o in objs:
        o.select_set(True)
    bpy.context.view_layer.objects.active = root
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", use_selection=True, export_apply=False, export_def_bones=False,
        export_skins=True, export_morph=True, export_morph_normal=True, export_yup=True,
        export_animations=False, export_frame_range=False, export_force_sampling=True, export_extras=False,
        export_cameras=False, export_lights=False, export_texcoords=True, export_normals=True,
        export_colors=False, export_materials="EXPORT", export_image_format="AUTO")
    mats = {}
    for ob in objs:
        if ob.type == "MESH":
            for slot in ob.material_slots:
                if slot.material is not None:
                    mats[slot.material.name] = material_extras(slot.material)
    write_extras(path, mats, node_extras or {}, scale)


def write_extras(path, materials, nodes, scale=1.0):
    gltf, rest = read_glb(path)
    if scale != 1.0:
        for scene in gltf.get("scenes", []):
            for i in scene.get("nodes", []):
                n = gltf["nodes"][i]
                n["scale"] = [float(v * scale) for v in n.get("scale", [1.0, 1.0, 1.0])]
                if "translation" in n:
                    n["translation"] = [float(v * scale) for v in n["translation"]]
    for m in gltf.get("materials", []):
        ex = materials.get(m.get("name"))
        if ex:
            m["extras"] = ex
    names = [n.get("name") for n in gltf.get("nodes", [])]
    for name, ex in nodes.items():
        if name not in names:
            raise ValueError("%s: no node %r for its extras" % (path, name))
        gltf["nodes"][names.index(name)]["extras"] = ex
    write_glb(path, gltf, rest)


def check_glb(path, root_name, forbid_nodes=("Head",), need_nodes=()):
    """Fails the build on a file the engine would misread: a wrong root, a
    node name reserved for the body's bones, a missing joint or material."""
    gltf, _ = read_glb(path)
    nodes = gltf.get("nodes", [])
    names = [n.get("name") for n in nodes]
    children = {c for n in nodes for c in n.get("children", [])}
    roots = [names[i] for i in gltf["scenes"][0]["nodes"] if i not in children]
    if roots != [root_name]:
        raise ValueError("%s: roots %r, expected [%r]" % (path, roots, root_name))
    for bad in forbid_nodes:
        if bad in names:
            raise ValueError("%s: holds a node named %r" % (path, bad))
    for need in need_nodes:
        if need not in names:
            raise ValueError("%s: lacks the node %r" % (path, need))
    for m in gltf.get("materials", []):
        if "shader" not in m.get("extras", {}):
            raise ValueError("%s: material %r has no shader extras" % (path, m.get("name")))
    for mesh in gltf.get("meshes", []):
        for prim in mesh["primitives"]:
            if "material" not in prim:
                raise ValueError("%s: mesh %r has a primitive without material" % (path, mesh.get("name")))
    return gltf
