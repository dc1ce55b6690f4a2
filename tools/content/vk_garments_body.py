"""The reference body that every garment is cut from and fitted to.

It is the character's own body (vk_body, vk_rig), built once per run: the
closed body as a triangle mesh with skinning weights and outward normals, the
upper and lower body exactly as the character has them (the skin copies inside
tops and socks), a ray-cast tree, and per-vertex body coordinates that the
garment builders use to say where a garment starts and ends:

- `z`, `theta`: height, and the angle around the torso (0 at the front, +pi/2
  at her left, +-pi at the back);
- `arm_L`/`arm_R` (0..1): how much a point belongs to that arm (its arm-bone
  weights), `s_L`/`s_R`: distance along the arm from the shoulder joint
  (negative towards the neck), `phi_L`/`phi_R`: angle around the arm (+-pi on
  the side facing the body);
- `leg_L`/`leg_R`, `t_L`/`t_R`, `psi_L`/`psi_R`: the same for the legs, from
  the hip joint down to the toes;
- `foot_L`/`foot_R`: foot and toe weights; `hand_L`/`hand_R`: hand weights."""
import math

import bpy
import numpy as np
from mathutils import Matrix, Quaternion, Vector
from mathutils.bvhtree import BVHTree
from mathutils.kdtree import KDTree

import vk_body
import vk_rig
from vk_common import vertex_array
import vk_garments_mesh as M

DEFORM = vk_rig.DEFORM
BONE = {b[0]: b for b in vk_rig.BONES}


def side_name(base, s):
    """Bone name of one side: base "UpperArm" or "Hand" and side "L"/"R"."""
    if base == "Hand":
        return "LeftHand" if s == "L" else "RightHand"
    return base + "." + s


def _subtree(root):
    """Deforming bones at and under `root` in the bone table."""
    out, todo = [], [root]
    while todo:
        n = todo.pop()
        if BONE[n][4]:
            out.append(n)
        todo += [b[0] for b in vk_rig.BONES if b[3] == n]
    return out


def arm_bones(s):
    return _subtree(side_name("UpperArm", s))


def hand_bones(s):
    return _subtree(side_name("Hand", s))


def leg_bones(s):
    return _subtree("UpperLeg." + s)


def arm_chain(s):
    ua, la, h = BONE[side_name("UpperArm", s)], BONE[side_name("LowerArm", s)], BONE[side_name("Hand", s)]
    tips = [np.array(BONE[n][2], dtype=np.float64) for n in hand_bones(s)]
    tip = max(tips, key=lambda p: np.linalg.norm(p - np.array(ua[1])))
    return np.array([ua[1], la[1], h[1], h[2]], dtype=np.float64), tip


def leg_chain(s):
    ul, ll, ft, to = (BONE[n] for n in ("UpperLeg." + s, "LowerLeg." + s, "Foot." + s, "Toe." + s))
    pts = np.array([ul[1], ll[1], ft[1], to[1], to[2]], dtype=np.float64)
    # Run on past the toe tip, so that the tip is not where the angle folds.
    d = pts[-1] - pts[-2]
    pts[-1] = pts[-1] + d / np.linalg.norm(d) * 0.05
    return pts


def chain_coords(P, pts, side_sign):
    """Arc length along a polyline (negative before its start), distance to it
    and the angle around it (0 facing outward along side_sign * X)."""
    best = np.full(len(P), np.inf)
    s_out = np.zeros(len(P))
    ang = np.zeros(len(P))
    base = 0.0
    for k in range(len(pts) - 1):
        a, b = pts[k], pts[k + 1]
        d = b - a
        L = np.linalg.norm(d)
        d = d / L
        t = (P - a) @ d
        tc = np.clip(t, 0.0 if k > 0 else -np.inf, L if k < len(pts) - 2 else np.inf)
        q = a + tc[:, None] * d
        v = P - q
        dist = np.linalg.norm(v, axis=1)
        better = dist < best - 1e-12
        ref = np.array([side_sign, 0.0, 0.0])
        ref = ref - d * (ref @ d)
        if np.linalg.norm(ref) < 1e-6:
            ref = np.array([0.0, -1.0, 0.0]) - d * (-d[1])
        ref /= np.linalg.norm(ref)
        bb = np.cross(d, ref)
        a_k = np.arctan2(v @ bb, v @ ref)
        best = np.where(better, dist, best)
        s_out = np.where(better, base + tc, s_out)
        ang = np.where(better, a_k, ang)
        base += L
    return s_out, best, ang


def body_coords(P, W):
    """The body coordinates (see the module notes) of points P with weights W."""
    col = {n: i for i, n in enumerate(DEFORM)}
    c = {"z": P[:, 2].copy(), "theta": np.arctan2(P[:, 0], -P[:, 1])}
    for s, sign in (("L", 1.0), ("R", -1.0)):
        c["arm_" + s] = W[:, [col[n] for n in arm_bones(s)]].sum(axis=1)
        c["hand_" + s] = W[:, [col[n] for n in hand_bones(s)]].sum(axis=1)
        c["leg_" + s] = W[:, [col[n] for n in leg_bones(s)]].sum(axis=1)
        c["foot_" + s] = W[:, [col["Foot." + s], col["Toe." + s]]].sum(axis=1)
        pts, _ = arm_chain(s)
        c["s_" + s], c["ad_" + s], c["phi_" + s] = chain_coords(P, pts, sign)
        c["t_" + s], c["ld_" + s], c["psi_" + s] = chain_coords(P, leg_chain(s), sign)
    return c


def dense_weights(P):
    col = {n: i for i, n in enumerate(DEFORM)}
    W = np.zeros((len(P), len(DEFORM)))
    for i, ws in enumerate(vk_rig.compute_weights(P)):
        for n, w in ws:
            W[i, col[n]] = w
    return W


def group_weights(ob):
    """Dense weights over DEFORM from an object's vertex groups."""
    col = {n: i for i, n in enumerate(DEFORM)}
    gcol = {g.index: col.get(g.name) for g in ob.vertex_groups}
    W = np.zeros((len(ob.data.vertices), len(DEFORM)))
    for v in ob.data.vertices:
        for g in v.groups:
            j = gcol.get(g.group)
            if j is not None:
                W[v.index, j] = g.weight
    return limit_weights(W)


def limit_weights(W, k=4):
    """At most k influences per vertex, renormalised."""
    W = np.clip(W, 0.0, None)
    if W.shape[1] > k:
        idx = np.argsort(-W, axis=1)[:, k:]
        np.put_along_axis(W, idx, 0.0, axis=1)
    W[W < 0.01] = 0.0
    s = W.sum(axis=1, keepdims=True)
    return np.where(s > 0, W / np.maximum(s, 1e-12), W)


class SkinPart:
    """One body half as the character has it: polygons, per-corner UVs and
    normals, per-vertex weights. Garments copy it (minus the covered faces)
    as their skin."""

    def __init__(self, ob):
        me = ob.data
        me.calc_normals_split()
        self.V = vertex_array(ob)
        self.polys = [tuple(p.vertices) for p in me.polygons]
        loops = np.array([li for p in me.polygons for li in p.loop_indices])
        uv = np.zeros(len(me.loops) * 2)
        me.uv_layers[0].data.foreach_get("uv", uv)
        nl = np.zeros(len(me.loops) * 3)
        me.loops.foreach_get("normal", nl)
        self.loop_uv = uv.reshape(-1, 2)[loops]
        self.loop_normal = nl.reshape(-1, 3)[loops]
        self.loop_start = np.cumsum([0] + [len(p) for p in self.polys])
        self.W = group_weights(ob) if len(ob.vertex_groups) else dense_weights(self.V)


def build_body_objects():
    """The character's closed body and its two halves, made the way the
    character makes them: (rig, closed body, upper, lower)."""
    import vk_character

    rig = vk_rig.build_armature("vk_ref_rig")
    if hasattr(vk_character, "build_body"):
        body, up, lo = vk_character.build_body(rig)
        return rig, body, up, lo
    body = vk_body.build_body_mesh()
    pos = vertex_array(body)
    nrm = np.array([v.normal[:] for v in body.data.vertices])
    up, lo = vk_body.split_body(body)
    for o, is_up in ((up, True), (lo, False)):
        vk_body.body_uvs(o, is_up)
        vk_character.weight_and_normals(o, pos, nrm, rig)
    return rig, body, up, lo


class RefBody:
    def __init__(self):
        rig, ob, up, lo = build_body_objects()
        self.rig = rig
        self.body_ob = ob
        me = ob.data
        self.P = vertex_array(ob)
        tris = []
        for p in me.polygons:
            v = list(p.vertices)
            for k in range(1, len(v) - 1):
                tris.append((v[0], v[k], v[k + 1]))
        self.T = np.array(tris, dtype=np.int64)
        self.W = group_weights(ob) if len(ob.vertex_groups) else dense_weights(self.P)
        self.c = body_coords(self.P, self.W)
        # Wind every triangle consistently outward, whatever the modelling left,
        # so that offsets and normals point off the skin.
        self.T = M.orient_closed(self.P, self.T)
        self.N = M.vertex_normals(self.P, self.T)
        self.tree = BVHTree.FromPolygons([Vector(p) for p in self.P], self.T.tolist())
        self.kd = KDTree(len(self.P))
        for i, p in enumerate(self.P):
            self.kd.insert(Vector(p), i)
        self.kd.balance()
        self.upper = SkinPart(up)
        self.lower = SkinPart(lo)
        for o in (up, lo, ob):
            o.hide_render = True
            o.hide_viewport = True

    def _bone_points(self):
        """For each vertex, the nearest point on its strongest bone."""
        out = np.zeros_like(self.P)
        top = np.argmax(self.W, axis=1)
        for j, n in enumerate(DEFORM):
            m = top == j
            if not m.any():
                continue
            _, h, t, _, _ = BONE[n]
            h, t = np.array(h, float), np.array(t, float)
            d = t - h
            tt = np.clip(((self.P[m] - h) @ d) / max(d @ d, 1e-12), 0, 1)
            out[m] = h + tt[:, None] * d
        return out

    def mesh(self):
        """The closed body as a Mesh with weights, normals and body coordinates."""
        va = {"W": self.W, "N": self.N}
        for k, v in self.c.items():
            va[k] = v
        return M.Mesh(self.P, self.T, va)

    def cast(self, origin, direction, dist=1.0):
        loc, nrm, idx, d = self.tree.ray_cast(Vector(origin), Vector(direction), dist)
        return None if loc is None else (np.array(loc), np.array(nrm), d)

    def nearest(self, points):
        """Index of the nearest body vertex for each point."""
        return np.array([self.kd.find(Vector(p))[1] for p in points], dtype=np.int64)

    def closest_surface(self, points):
        out = []
        for p in points:
            loc, nrm, idx, d = self.tree.find_nearest(Vector(p))
            out.append((np.array(loc), np.array(nrm)))
        return np.array([o[0] for o in out]), np.array([o[1] for o in out])


# ---------------------------------------------------------------- posing
_TIPTOE = {}


def tiptoe_deltas(arm_ob):
    """How the character's "@tiptoe" clips differ from the flat ones: the foot
    and toe bones' local rotations and the lift of the hips, read from the
    character's own clips (the first pose, frame 0)."""
    if "d" in _TIPTOE:
        return _TIPTOE["d"]
    import vk_poses

    names = vk_poses.build_actions(arm_ob)
    # Names may carry a ".001" when the scene already holds the character's clips.
    tip = next(n for n in names if "@tiptoe" in n)
    flat = tip.replace("@tiptoe", "")
    scene = bpy.context.scene
    arm_ob.animation_data_create()
    got = {}
    for name in (flat, tip):
        arm_ob.animation_data.action = bpy.data.actions[name]
        scene.frame_set(0)
        bpy.context.view_layer.update()
        got[name] = ({pb.name: pb.rotation_quaternion.copy() for pb in arm_ob.pose.bones},
                     arm_ob.pose.bones["Hips"].location.copy())
    arm_ob.animation_data.action = None
    (qf, lf), (qt, lt) = got[flat], got[tip]
    rots = {}
    for s in ("L", "R"):
        for b in ("Foot." + s, "Toe." + s):
            rots[b] = qf[b].inverted() @ qt[b]
    Bh = arm_ob.data.bones["Hips"].matrix_local.to_3x3()
    lift = Bh @ (lt - lf)
    drop_actions(arm_ob, names)
    _TIPTOE["d"] = (rots, Vector((0.0, 0.0, lift.z)))
    return _TIPTOE["d"]


def drop_actions(arm_ob, names):
    """Removes the pose clips read for a measurement and puts the armature
    back at rest."""
    for name in names:
        act = bpy.data.actions.get(name)
        if act is not None:
            act.use_fake_user = False
            bpy.data.actions.remove(act)
    rest_pose(arm_ob, update=False)


def rest_pose(arm_ob, update=True):
    """Every pose bone of the armature back at rest."""
    for pb in arm_ob.pose.bones:
        pb.rotation_quaternion = (1, 0, 0, 0)
        pb.location = (0, 0, 0)
    if update:
        bpy.context.view_layer.update()


def skinning_matrices(arm_ob):
    """{bone: 4x4 skinning matrix (armature space, rest -> posed)} of the
    armature's current pose."""
    return {pb.name: np.array(pb.matrix @ arm_ob.data.bones[pb.name].matrix_local.inverted())
            for pb in arm_ob.pose.bones}


def tiptoe_matrices(arm_ob, blend):
    """Skinning matrices (armature space, rest -> posed) of the tip-toe foot
    pose at `blend` (0 flat .. 1 full tip-toe), as the body's "Blend" parameter
    mixes a clip with its "@tiptoe" twin: foot and toe turned, hips lifted.
    Poses the armature `arm_ob` for the measurement and puts it back at rest."""
    rots, lift = tiptoe_deltas(arm_ob)
    rest_pose(arm_ob, update=False)
    for name, q in rots.items():
        arm_ob.pose.bones[name].rotation_quaternion = Quaternion((1, 0, 0, 0)).slerp(q, blend)
    B = arm_ob.data.bones["Hips"].matrix_local.to_3x3()
    arm_ob.pose.bones["Hips"].location = B.inverted() @ (lift * blend)
    bpy.context.view_layer.update()
    mats = skinning_matrices(arm_ob)
    rest_pose(arm_ob)
    return mats


def leg_joints(mats):
    """Posed hip and knee joints of both legs (left, right) from the
    skinning matrices of a pose."""
    out = []
    for s, sx in (("L", 1.0), ("R", -1.0)):
        m = mats["UpperLeg." + s]
        joint = lambda p: (m @ np.array([sx * p[0], p[1], p[2], 1.0]))[:3]
        out.append((joint(vk_rig.HIP), joint(vk_rig.KNEE)))
    return out


def skin_points(P, W, mats):
    """Linear blend skinning of points P (weights W over DEFORM) with 4x4 matrices."""
    out = np.zeros_like(P)
    Ph = np.concatenate([P, np.ones((len(P), 1))], axis=1)
    for j, n in enumerate(DEFORM):
        w = W[:, j]
        m = w > 0
        if m.any():
            out[m] += w[m, None] * (Ph[m] @ mats[n].T)[:, :3]
    return out


def unskin_points(P, W, mats):
    """The inverse of skin_points, point by point (blended matrix inverted)."""
    out = np.zeros_like(P)
    for i in range(len(P)):
        Mv = np.zeros((4, 4))
        for j in np.nonzero(W[i])[0]:
            Mv += W[i, j] * mats[DEFORM[j]]
        out[i] = (np.linalg.inv(Mv) @ np.append(P[i], 1.0))[:3]
    return out
