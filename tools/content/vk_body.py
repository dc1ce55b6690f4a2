"""The body: a skin-modifier armature of radii, subdivided and shaped, cut into
the upper body ("UpperBody") and the lower body ("Mtl_BaseLowerBody")."""
import bmesh
import bpy
import numpy as np

from vk_common import mesh_object, smoothstep, vertex_array, set_vertex_array

# Height where the upper body meets the lower body (just under the navel).
WAIST_CUT = 0.905


def _graph():
    """Vertices (position, radius x, radius y) and edges of the skin armature."""
    v = []
    e = []

    def add(p, rx, ry=None, link=None):
        v.append((p, rx, ry if ry is not None else rx))
        i = len(v) - 1
        if link is not None:
            e.append((link, i))
        return i

    crotch = add((0, 0.004, 0.79), 0.06, 0.05)
    hip = add((0, 0.006, 0.86), 0.118, 0.085, crotch)
    waist = add((0, 0.004, 0.965), 0.088, 0.066, hip)
    chest = add((0, 0.002, 1.075), 0.104, 0.074, waist)
    upch = add((0, 0.006, 1.145), 0.106, 0.068, chest)
    shc = add((0, 0.01, 1.185), 0.066, 0.052, upch)
    n0 = add((0, 0.012, 1.215), 0.036, 0.036, shc)
    n1 = add((0, 0.012, 1.30), 0.034, 0.033, n0)
    for s in (1, -1):
        X = lambda p: (p[0] * s, p[1], p[2])
        sh = add(X((0.125, 0.01, 1.172)), 0.046, 0.044, shc)
        ua = add(X((0.21, 0.012, 1.09)), 0.037, 0.036, sh)
        el = add(X((0.305, 0.02, 1.0)), 0.028, 0.027, ua)
        fa = add(X((0.37, 0.012, 0.93)), 0.028, 0.025, el)
        wr = add(X((0.44, 0.0, 0.855)), 0.02, 0.015, fa)
        palm = add(X((0.47, -0.004, 0.82)), 0.03, 0.012, wr)
        for a, m, t, r in [
            ((0.455, -0.022, 0.835), (0.475, -0.045, 0.80), (0.488, -0.055, 0.775), 0.0085),
            ((0.492, -0.02, 0.79), (0.515, -0.024, 0.757), (0.532, -0.026, 0.733), 0.0072),
            ((0.497, -0.004, 0.787), (0.522, -0.006, 0.750), (0.54, -0.006, 0.723), 0.0075),
            ((0.497, 0.011, 0.79), (0.52, 0.012, 0.757), (0.535, 0.013, 0.733), 0.007),
            ((0.492, 0.024, 0.795), (0.51, 0.026, 0.77), (0.522, 0.027, 0.752), 0.0062),
        ]:
            f0 = add(X(a), r * 1.05, r, palm)
            f1 = add(X(m), r * 0.95, r * 0.92, f0)
            add(X(t), r * 0.8, r * 0.78, f1)
        th = add(X((0.085, 0.0, 0.78)), 0.078, 0.074, crotch)
        th2 = add(X((0.088, -0.002, 0.62)), 0.064, 0.062, th)
        kn = add(X((0.089, -0.004, 0.455)), 0.045, 0.046, th2)
        calf = add(X((0.091, 0.008, 0.33)), 0.048, 0.049, kn)
        an = add(X((0.092, 0.012, 0.10)), 0.027, 0.028, calf)
        heel = add(X((0.092, 0.02, 0.035)), 0.028, 0.024, an)
        mid = add(X((0.094, -0.04, 0.028)), 0.034, 0.02, heel)
        ball = add(X((0.095, -0.09, 0.02)), 0.036, 0.016, mid)
        add(X((0.096, -0.135, 0.017)), 0.026, 0.012, ball)
    return v, e


def build_body_mesh():
    """One closed body mesh, skin-modifier generated then subdivided and shaped."""
    verts, edges = _graph()
    ob = mesh_object("Body_Tmp", [p for p, _, _ in verts], [])
    me = ob.data
    for a, b in edges:
        pass
    me.from_pydata([], [], [])
    me.clear_geometry()
    me.from_pydata([p for p, _, _ in verts], edges, [])
    me.update()
    sk = ob.modifiers.new("Skin", "SKIN")
    sk.use_smooth_shade = True
    sk.branch_smoothing = 0.6
    data = me.skin_vertices[0].data
    for i, (_, rx, ry) in enumerate(verts):
        # Subdivision pulls the skin's boxy sections in by about a quarter.
        k = 1.32
        data[i].radius = (rx * k, ry * k)
    data[0].use_root = True
    sub = ob.modifiers.new("Sub", "SUBSURF")
    sub.levels = 2
    sub.render_levels = 2
    bpy.context.view_layer.objects.active = ob
    for o in bpy.context.scene.objects:
        o.select_set(False)
    ob.select_set(True)
    bpy.ops.object.modifier_apply(modifier="Skin")
    bpy.ops.object.modifier_apply(modifier="Sub")
    _shape(ob)
    bm = bmesh.new()
    bm.from_mesh(ob.data)
    bmesh.ops.remove_doubles(bm, verts=bm.verts, dist=1e-5)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    bm.to_mesh(ob.data)
    bm.free()
    ob.data.update()
    return ob


def _bump(p, c, sigma, amount, axis):
    d2 = np.sum((p - np.array(c)) ** 2 / np.array(sigma) ** 2, axis=1)
    return np.exp(-d2)[:, None] * np.array(axis)[None, :] * amount


def _shape(ob):
    p = vertex_array(ob)
    out = p.copy()
    # Bust, seat and a softer waist: bumps along fixed directions.
    for s in (1, -1):
        out += _bump(p, (0.052 * s, -0.06, 1.095), (0.045, 0.05, 0.04), 0.030, (0.15 * s, -1.0, 0.05))
        out += _bump(p, (0.058 * s, 0.07, 0.835), (0.06, 0.05, 0.06), 0.022, (0.2 * s, 1.0, -0.1))
        out += _bump(p, (0.10 * s, 0.0, 0.85), (0.03, 0.06, 0.05), 0.01, (s, 0, 0))
        # Calf muscle and slimmer shin.
        out += _bump(p, (0.092 * s, 0.04, 0.33), (0.04, 0.03, 0.07), 0.008, (0, 1, 0))
    # Flatten the belly and the back a little.
    belly = smoothstep(0.02, 0.0, np.abs(p[:, 0]) - 0.07) * np.exp(-((p[:, 2] - 0.97) / 0.05) ** 2)
    out[:, 1] += belly * 0.006 * np.sign(-p[:, 1])
    set_vertex_array(ob, out)


def split_body(body):
    """Splits the weighted body into upper and lower objects (same vertices, so
    the custom normals stay continuous across the cut)."""
    up = body.copy()
    up.data = body.data.copy()
    up.name = "Body_Upper"
    lo = body.copy()
    lo.data = body.data.copy()
    lo.name = "Body_Lower"
    for o in (up, lo):
        body.users_collection[0].objects.link(o)
    for o, keep_upper in ((up, True), (lo, False)):
        bm = bmesh.new()
        bm.from_mesh(o.data)
        kill = []
        for f in bm.faces:
            zc = f.calc_center_median().z
            is_upper = zc > WAIST_CUT or (abs(f.calc_center_median().x) > 0.2 and zc > 0.6)
            if is_upper != keep_upper:
                kill.append(f)
        bmesh.ops.delete(bm, geom=kill, context="FACES")
        bm.to_mesh(o.data)
        bm.free()
        o.data.update()
    return up, lo


def body_uvs(ob, upper):
    """Per-corner UVs: front faces on the left half, back faces on the right half.
    Upper body: x in +-0.6 and z 0.85..1.35; lower body: x in +-0.2, z 0..0.96."""
    me = ob.data
    uv = me.uv_layers.new(name="UVMap") if not me.uv_layers else me.uv_layers[0]
    co = vertex_array(ob)
    for poly in me.polygons:
        back = poly.normal.y > 0.0
        for li in poly.loop_indices:
            p = co[me.loops[li].vertex_index]
            if upper:
                u = p[0] * 0.4
                v = (p[2] - 0.85) / 0.5
            else:
                u = p[0] * 1.2
                v = p[2] / 0.96
            u = 0.75 - u if back else 0.25 + u
            uv.data[li].uv = (u, min(max(v, 0.0), 1.0))


def upper_uv_of(x, z, back=False):
    u = 0.25 + x * 0.4 if not back else 0.75 - x * 0.4
    return u, (z - 0.85) / 0.5


def lower_uv_of(x, z, back=False):
    u = 0.25 + x * 1.2 if not back else 0.75 - x * 1.2
    return u, z / 0.96
