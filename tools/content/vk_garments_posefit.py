"""Pose shapes: the cloth lifted off her body where skinning alone sinks it.

Linear blend skinning collapses cloth that is weighted between two bones
which turn far apart: seated, a skirt over the lap is half on the hips and
half on a thigh raised 90 degrees and falls into the thigh; standing, her
hands hang into a wide skirt. For each pose clip that does this to a
garment, the garment gets a shape named after the clip that moves its cloth
out of the posed body: every cloth vertex at least a little off the skin
(as far as it stood off at rest, up to a limit, so that layers keep their
order), the lift spread smoothly over the cloth around it through a grid in
the rest pose, so that a button, a frill or a lining moves with the cloth
under it. The engine weights each shape as the animator weights the clip it
is named after (a tip-toe clip without a shape of its own takes its
state's).

The body is her closed body posed by the clip's first frame. Cloth gives
way to her hands and arms only where that does not push it into her trunk
(seated, her hands lie on the lap); sleeves always clear their arm."""
import bpy
import numpy as np
from mathutils import Matrix, Vector
from mathutils.bvhtree import BVHTree

import vk_garments_body as B
import vk_garments_lap as LAP
import vk_rig

DEFORM = vk_rig.DEFORM
# Least lift worth a shape, and the clearance a vertex must keep (metres).
MIN_SHAPE = 0.001
STILL = 0.0003        # a vertex moved less than this by a shape is left where it is
TOLERANCE = 0.0015
CELL = 0.012          # grid cell of the lift field
ROUNDS = 5
SPARSE = 4            # every SPARSE-th near vertex drives the field
NEAR = 0.003          # cloth this much clear of its clearance is left to the field
REACH = 0.1           # the farthest body surface that matters to a point

_POSES = {}
_BASES = {}  # {clip: {bone: (location, rotation, scale)}}: each bone's pose at the first frame
ARM_BONES = set(B.arm_bones("L") + B.arm_bones("R"))


def clearance(d0):
    """How far cloth that stood `d0` off the skin at rest must stay off it in
    a pose: all of it when close (a fitted layer keeps its gap), less as the
    cloth stood further off (a loose skirt lies on the lap when she sits),
    growing all the way so that layers keep their order."""
    d = np.maximum(d0, 0.0)
    return np.minimum(d, 0.002 + 0.6 * np.minimum(d, 0.02) + 0.1 * np.maximum(d - 0.02, 0.0))


def pose_clips(rig):
    """{clip name: skinning matrices (armature space, rest -> posed) at its
    first frame} for every pose clip of the character and its tip-toe twin."""
    if _POSES:
        return _POSES
    import vk_poses

    names = vk_poses.build_actions(rig)
    scene = bpy.context.scene
    rig.animation_data_create()
    for name in names:
        rig.animation_data.action = bpy.data.actions[name]
        scene.frame_set(0)
        bpy.context.view_layer.update()
        clip = name.split(".")[0]
        _POSES[clip] = B.skinning_matrices(rig)
        _BASES[clip] = {pb.name: pb.matrix_basis.decompose() for pb in rig.pose.bones}
    rig.animation_data.action = None
    B.drop_actions(rig, names)
    bpy.context.view_layer.update()
    return _POSES


def between(rig, a, b, t):
    """Skinning matrices of the pose the animator plays between clips a and b
    at `t` (0: a, 1: b): each bone's location and scale mixed, its rotation
    turned part way."""
    pose_clips(rig)
    for pb in rig.pose.bones:
        (la, ra, sa), (lb, rb, sb) = _BASES[a][pb.name], _BASES[b][pb.name]
        pb.matrix_basis = Matrix.LocRotScale(la.lerp(lb, t), ra.slerp(rb, t), sa.lerp(sb, t))
    bpy.context.view_layer.update()
    mats = B.skinning_matrices(rig)
    for pb in rig.pose.bones:
        pb.matrix_basis = Matrix.Identity(4)
    bpy.context.view_layer.update()
    return mats


class PosedBody:
    """Her closed body in one pose, with which of its faces belong to the
    arms and hands."""

    def __init__(self, body, mats):
        self.mats = mats
        P = B.skin_points(body.P, body.W, mats)
        arm = np.maximum(body.c["arm_L"], body.c["arm_R"]) >= 0.5
        self.arm_face = arm[body.T].all(axis=1)
        # Her trunk above the hips (seated, cloth inside it does not come out
        # through the top of it).
        cols = [DEFORM.index(n) for n in ("Spine", "Chest", "Neck", "Head") if n in DEFORM]
        trunk = body.W[:, cols].sum(axis=1) >= 0.5
        self.trunk_face = trunk[body.T].all(axis=1)
        self.tree = BVHTree.FromPolygons([Vector(p) for p in P], body.T.tolist())
        # In front of the hip joints (seated: her lap).
        self.front = np.mean([hip[1] for hip, _ in B.leg_joints(mats)]) - 0.02

    def signed(self, X, reach=REACH):
        """Signed distance (outside positive), outward normal and whether the
        nearest surface is an arm's, for each point; no nearer surface than
        `reach`: inf. (The nearest faces are kept in self.last_face, -1: none.)"""
        find = self.tree.find_nearest
        res = [find(Vector(p), reach) for p in X.tolist()]
        hit = np.array([r[0] is not None for r in res], dtype=bool)
        s = np.full(len(X), np.inf)
        n = np.zeros_like(X)
        arm = np.zeros(len(X), dtype=bool)
        self.last_face = np.full(len(X), -1, dtype=np.int64)
        if hit.any():
            got = [r for r in res if r[0] is not None]
            loc = np.array([r[0][:] for r in got])
            nrm = np.array([r[1][:] for r in got])
            face = np.array([r[2] for r in got], dtype=np.int64)
            d = np.array([r[3] for r in got])
            out = np.sum((X[hit] - loc) * nrm, axis=1) >= 0
            s[hit] = np.where(out, d, -d)
            n[hit] = nrm
            arm[hit] = self.arm_face[face]
            self.last_face[hit] = face
        return s, n, arm


_BODIES = {}


def posed_body(body, clip, mats):
    if clip not in _BODIES:
        _BODIES[clip] = PosedBody(body, mats)
    return _BODIES[clip]


def pose_between(body, clip, twin, t):
    """Her body in the pose between `clip` (t = 0) and `twin` (t = 1), posed
    and mapped once for every garment."""
    key = clip if t == 0 else twin if t == 1 else "%s~%.2f" % (clip, t)
    if key not in _BODIES:
        mats = pose_clips(body.rig)[key] if t in (0, 1) else between(body.rig, clip, twin, t)
        _BODIES[key] = PosedBody(body, mats)
    return _BODIES[key]


def rest_distance(body, V):
    """How far each point stands off her body at rest."""
    s, _, _ = posed_body(body, "rest", {n: np.eye(4) for n in DEFORM}).signed(V, 0.3)
    return np.where(np.isfinite(s), s, 0.3)


# ---------------------------------------------------------------- the lift field
class Grid:
    """A grid over points at rest: per-point values splatted into it,
    blurred, and read back at every point (trilinear)."""

    def __init__(self, V, cell=CELL):
        self.o = V.min(axis=0) - 3 * cell
        self.dims = np.ceil((V.max(axis=0) + 3 * cell - self.o) / cell).astype(int) + 1
        f = (V - self.o) / cell
        i0 = np.floor(f).astype(int)
        t = f - i0
        self.corners = []
        for dx in (0, 1):
            for dy in (0, 1):
                for dz in (0, 1):
                    w = ((t[:, 0] if dx else 1 - t[:, 0]) * (t[:, 1] if dy else 1 - t[:, 1])
                         * (t[:, 2] if dz else 1 - t[:, 2]))
                    i = i0 + np.array([dx, dy, dz])
                    self.corners.append((np.ravel_multi_index(i.T, self.dims), w))

    def splat(self, values, mask):
        """values: n x k, summed into the cells around the points in mask."""
        g = np.zeros((int(np.prod(self.dims)), values.shape[1]))
        for flat, w in self.corners:
            for k in range(values.shape[1]):
                g[:, k] += np.bincount(flat[mask], weights=w[mask] * values[mask, k], minlength=len(g))
        return g.reshape(tuple(self.dims) + (values.shape[1],))

    def read(self, g):
        flat_g = g.reshape(-1, g.shape[-1])
        out = np.zeros((len(self.corners[0][1]), g.shape[-1]))
        for flat, w in self.corners:
            out += w[:, None] * flat_g[flat]
        return out


def blur(g, passes=2):
    """[1 2 1] / 4 along each axis, `passes` times (the grid's border cells
    are empty, so the edges are left as they are)."""
    g = g.copy()
    for _ in range(passes):
        for ax in range(3):
            a = np.moveaxis(g, ax, 0)
            a[1:-1] = 0.25 * a[:-2] + 0.5 * a[1:-1] + 0.25 * a[2:]
    return g


def _push(posed, X, target, sleeve, over):
    """How far and which way each point must move to stand `target` off her:
    off the nearest surface; her hands and arms push it only where that
    keeps it off the trunk (a hand lying on the lap does not press the cloth
    into it), half way where it is squeezed between them, and sleeves (cloth
    that moves with an arm) always clear their arm. Seated, cloth sunk into
    her thighs comes out over them."""
    s, n, arm = posed.signed(X)
    trunk = (posed.last_face >= 0) & posed.trunk_face[np.maximum(posed.last_face, 0)]
    need = np.maximum(target - s, 0.0)
    push = need[:, None] * n
    if over.any():
        # Over the lap it comes out on top: not down under a thigh, nor out of
        # the side of one into the gap between them (a flap between her thighs
        # would crumple). Under her seat, behind the hip joints, and under her
        # thighs (the back of a skirt) it stays under her.
        for i in np.nonzero(over & (s < 0) & (n[:, 2] < 0.5) & ~arm & ~trunk & (X[:, 1] < posed.front))[0].tolist():
            loc, _, _, _ = posed.tree.ray_cast(Vector(X[i]), Vector((0.0, 0.0, 1.0)), 0.3)
            push[i] = (0.0, 0.0, loc[2] - X[i, 2] + target[i]) if loc is not None else 0.0
    # Cloth pressed between her trunk and an arm resting against it (her
    # upper arms lie against her sides) stays as it is.
    by_trunk = ~arm & (need > 0) & ~sleeve
    if by_trunk.any():
        st, _, arm_t = posed.signed(X[by_trunk] + push[by_trunk])
        push[np.nonzero(by_trunk)[0][arm_t & (st < 0)]] = 0.0
    by_arm = arm & (need > 0) & ~sleeve
    if by_arm.any():
        sa, _, arm_a = posed.signed(X[by_arm] + push[by_arm])
        bad = np.nonzero(by_arm)[0][(sa < target[by_arm]) & ~arm_a]
        push[bad] *= 0.5
    return push


def _around(V, idx, size):
    """Which of the points V lie in the cells of `size` holding one of the
    points idx, or next to one."""
    cell = np.floor(V / size).astype(np.int64)
    key = lambda c: (c[:, 0] * 1024 + c[:, 1]) * 1024 + c[:, 2]
    marked = set()
    for dx in (-1, 0, 1):
        for dy in (-1, 0, 1):
            for dz in (-1, 0, 1):
                marked.update(key(cell[idx] + np.array([dx, dy, dz])).tolist())
    return np.isin(key(cell), np.fromiter(marked, dtype=np.int64))


def lift(V, Q, cloth, d0, posed, sleeve, over):
    """Displacements (posed space) that take the skinned cloth Q out of the
    posed body. V: rest positions, cloth: which vertices are cloth, sleeve:
    which move with an arm, over: which come out over her thighs where they
    sink into them (seated, the cloth in front of her at rest)."""
    target = clearance(d0) - TOLERANCE
    D = np.zeros_like(Q)
    # Cloth well clear of her in the pose stays clear (the lift only moves
    # outward); the field spans the cloth near her and a margin round it,
    # found from every few vertices first.
    probe = np.nonzero(cloth)[0][::SPARSE]
    s, _, _ = posed.signed(Q[probe], 0.08)
    hit = probe[s < target[probe] + NEAR]
    if not len(hit):
        return D
    sub = np.nonzero(cloth & _around(V, hit, 3 * CELL))[0]
    s, _, _ = posed.signed(Q[sub], 0.08)
    near = np.zeros(len(V), dtype=bool)
    near[sub[s < target[sub] + NEAR]] = True
    grid = Grid(V[sub])
    Qs, ts, ns, sl, ov = Q[sub], target[sub], near[sub], sleeve[sub], over[sub]
    Ds = np.zeros_like(Qs)
    # The field is far coarser than the cloth: its rounds read every few
    # near vertices, and it is spread over every few of all.
    every = np.zeros(len(sub), dtype=bool)
    every[::SPARSE] = True
    sparse = np.nonzero(ns & every)[0]
    count = grid.splat(np.ones((len(sub), 1)), every)
    for _ in range(ROUNDS):
        push = _push(posed, Qs[sparse] + Ds[sparse], ts[sparse], sl[sparse], ov[sparse])
        pushing = np.abs(push).sum(axis=1) > 0
        if not pushing.any():
            break
        # An average over the cloth around, weighted to the vertices that need
        # it, so that a wide lift holds and a single point spreads.
        vals = np.zeros((len(sub), 4))
        vals[sparse, :3] = push
        vals[sparse, 3] = 1.0
        mask = np.zeros(len(sub), dtype=bool)
        mask[sparse[pushing]] = True
        g = blur(np.concatenate([grid.splat(vals, mask), 0.2 * count], axis=-1))
        field = g[..., :3] / np.maximum(g[..., 3] + g[..., 4], 1e-9)[..., None]
        Ds += grid.read(field)
    # What the smooth field left: straight to each vertex.
    idx = np.nonzero(ns)[0]
    Ds[idx] += _push(posed, Qs[idx] + Ds[idx], ts[idx], sl[idx], ov[idx])
    D[sub] = Ds
    return D


# ---------------------------------------------------------------- shapes
def blended(W, cols, mats):
    """Per-vertex blended 4x4 skinning matrices (n x 4 x 4)."""
    M = np.zeros((len(W), 4, 4))
    for j, name in enumerate(cols):
        w = W[:, j]
        m = w > 0
        if m.any():
            M[m] += w[m, None, None] * mats[name][None]
    return M


def pose_shapes(body, V, W, bone_names, cloth, piece, lap_waist=None, over_thighs=True, log=None):
    """{clip: per-vertex shape deltas (rest space)} for the clips whose pose
    sinks the cloth into her. bone_names: the weight columns (spring-chain
    bones move with the thigh they hang from, as at rest); piece: which
    piece of the garment each vertex is; lap_waist: for a
    skirt, the height it hangs from at rest (seated its front is
    laid over her lap, vk_garments_lap); over_thighs: whether cloth that
    seated sinks into her thighs comes out on top of them (a skirt's, not
    a sock's, which hugs her leg)."""
    cols = []
    for n in bone_names:
        if n in DEFORM:
            cols.append(n)
        else:
            cols.append("UpperLeg.L" if "_L" in n else "UpperLeg.R")
    d0 = rest_distance(body, V)
    arm_cols = [j for j, n in enumerate(cols) if n in ARM_BONES]
    sleeve = W[:, arm_cols].sum(axis=1) > 0.5
    shapes = {}
    Vh = np.concatenate([V, np.ones((len(V), 1))], axis=1)
    # Seated, the cloth in front of her at rest comes out over her thighs.
    over = (V[:, 1] < vk_rig.HIP[1] + 0.02) & over_thighs
    for clip, mats in pose_clips(body.rig).items():
        if clip.startswith("Run_"):
            continue  # the run cycle is the front screen's, not a pose of the wardrobe
        if clip.endswith("@tiptoe") and not clip.startswith("Sit_"):
            continue  # standing on tip-toe moves only her feet
        Mv = blended(W, cols, mats)
        Q = np.einsum("nij,nj->ni", Mv, Vh)[:, :3]
        posed = posed_body(body, clip, mats)
        seated = clip.startswith("Sit_")
        laid = np.zeros_like(Q)
        if lap_waist is not None and seated:
            laid = LAP.drape(V, Q, cloth & ~sleeve, piece, d0, posed, mats, lap_waist)
            laid += LAP.pin_under(V, Q + laid, cloth & ~sleeve, piece, posed, d0)
            Q = Q + laid
        D = laid + _lift_garment(V, Q, cloth, d0, posed, sleeve, over if seated else np.zeros_like(over))
        if np.linalg.norm(D, axis=1).max() < MIN_SHAPE:
            continue
        shapes[clip] = _in_rest(Mv, D)
        if log:
            log("  %s: lift up to %.1f mm" % (clip, 1000 * np.linalg.norm(D, axis=1).max()))
    # Heeled shoes play a seated clip and its tip-toe twin together (the
    # "Blend" parameter, the heel's height): her knees turn part way while
    # the shapes mix along a straight line, and cloth that clears her shins
    # in both can fall into them between. What a pose between still sinks
    # is lifted in both shapes; then each clip's own pose is checked again
    # (a lift made between can press the cloth into her at one end).
    for clip in [c for c in shapes if c.startswith("Sit_") and not c.endswith("@tiptoe")]:
        twin = clip + "@tiptoe"
        own = twin in shapes  # a twin without a shape of its own plays its flat clip's
        for t in (0.5, 0.25, 0.75, 0.0, 1.0) if own else (0.5, 0.0):
            mixed = mixed_shape(shapes, clip, t, len(V))
            posed = pose_between(body, clip, twin, t)
            Mv = blended(W, cols, posed.mats)
            Q = np.einsum("nij,nj->ni", Mv, np.concatenate([V + mixed, np.ones((len(V), 1))], axis=1))[:, :3]
            D = _lift_garment(V, Q, cloth, d0, posed, sleeve, over)
            if np.linalg.norm(D, axis=1).max() < MIN_SHAPE:
                continue
            delta = _in_rest(Mv, D)
            ends = {0.0: (clip,), 1.0: (twin,)}.get(t, (clip, twin) if own else (clip,))
            for c in ends:
                shapes[c] = shapes[c] + delta
            if log:
                log("  %s at %.2f on heels: lift up to %.1f mm" % (clip, t, 1000 * np.linalg.norm(delta, axis=1).max()))
    # A tip-toe twin that hardly differs from its flat clip uses that one's shape.
    for clip in [c for c in shapes if c.endswith("@tiptoe")]:
        flat = shapes.get(clip[: -len("@tiptoe")])
        if flat is not None and np.abs(shapes[clip] - flat).max() < MIN_SHAPE:
            del shapes[clip]
    return shapes


def mixed_shape(shapes, clip, blend, n):
    """The shapes as the engine weights them for a clip at the shoes'
    "Blend": the clip's and its tip-toe twin's mixed (a twin without a shape
    of its own plays the clip's)."""
    flat = shapes.get(clip, np.zeros((n, 3)))
    tip = shapes.get(clip + "@tiptoe")
    return flat if tip is None else (1 - blend) * flat + blend * tip


def _lift_garment(V, Q, cloth, d0, posed, sleeve, over):
    """The lift of a garment's cloth Q in one pose. Sleeves and the body of
    the garment each lift as one piece: a lift of the trunk's cloth spread
    into a sleeve would press it into the arm."""
    return (lift(V, Q, cloth & ~sleeve, d0, posed, sleeve, over)
            + lift(V, Q, cloth & sleeve, d0, posed, sleeve, over))


def _in_rest(Mv, D):
    """Posed-space moves D as shape deltas in the rest pose, through each
    vertex's skinning Mv; moves too small to see are left out (the file
    keeps the rows that move)."""
    delta = np.einsum("nij,nj->ni", np.linalg.inv(Mv[:, :3, :3]), D)
    delta[np.linalg.norm(delta, axis=1) < STILL] = 0.0
    return delta


def add_shape_keys(ob, shapes):
    """The shapes as shape keys of the built object (vertex order of its pieces)."""
    if not shapes:
        return
    ob.shape_key_add(name="Basis", from_mix=False)
    base = np.array([v.co[:] for v in ob.data.vertices])
    for clip, delta in shapes.items():
        key = ob.shape_key_add(name=clip, from_mix=False)
        key.data.foreach_set("co", (base + delta).astype(np.float32).reshape(-1))
        key.value = 0.0
