"""Seated, the front of a skirt lies over her lap.

Skinning turns the cloth in front of her with the hips and, part of the way,
with the thighs; when the thighs come up level the front panel stays bunched
at her hips, the thighs in front of it bare, and what hangs between the
thighs drops into the gap between them, so that the camera in front of her
looks up under it. A skirt that one sits in is drawn forward by the thighs:
its front runs from the waist over the thigh tops, spans the gap between
them in front of her crotch and sinks into it only further out, and falls
over the knees with what length is left. On the floor her knees stand
above her hips: the same path runs up her thighs and falls from her knees
over her shins, a tent in front of her lap rather than a slit up the middle.

This lays the front of the cloth that way, as a target for the seated poses'
shapes: every cloth vertex in front of her hips goes as far along a path as
it hangs below the waist at rest. The path starts where skinning puts the
waist, runs halfway between her lap and the taut line from there over it
(the lap seen from above, under her hands and arms; between her thighs it
lies on her), and hangs down in front of her knees and shins. Beside her
thighs it falls round their outer sides, so that the side of the skirt
closes over her hips rather than standing off them as a shelf. A piece that
stood further out at rest than the innermost piece at its place (a tier,
a petticoat, a frill, a button) keeps that distance off the path, so layers
keep their order; each piece's moves are then evened out over it."""
import numpy as np
from mathutils import Vector

import vk_garments_body as B
import vk_rig
from vk_common import smoothstep

STEP = 0.005      # the lap map's cell (metres)
SAG = 6.0         # cloth spans the gap between her thighs: SAG * (distance across)^2 below its edges
SAG_BETWEEN = 150.0  # and further out sinks into it
# Beyond her thighs it falls round their outer sides. Less leaves the side
# of a skirt standing off her hip, open to a low camera beside her; much
# more folds the side over sharply where the laid front meets the hanging back.
SAG_OUT = 25.0
# Past her crotch, how far (metres) the cloth spans the gap between her
# thighs before it sinks into it: a short skirt's hem stays across her
# thighs (sunk into the gap, its front dips into a V that opens her lap to
# the camera), a long one still hangs between her knees.
BRIDGE = (0.08, 0.2)
RESTS = 0.5       # how far the cloth sinks from the taut line toward the lap
OFF = 0.004       # the path's distance off the skin
N_THETA = 72      # bins round her for the waist line
LAYER_BIN = 0.01  # arc-length bins for the layers' order
RELIEF = 0.1      # how much of a piece's waves stand off the lap
SMOOTH_CELL = 0.01  # the grid the moves are evened out on
PIN = 0.1         # cloth this far under her (metres), seated, is pressed up against her
SPREAD = 1.5      # layers stand apart a little more than at rest (the cloth lies flatter)


def _thigh_axes(legs):
    """The lateral positions of her thighs' axes, right then left."""
    return sorted(0.5 * (h[0] + k[0]) for h, k in legs)


def _first_hit(posed, o, direction, dist):
    """The first surface of her body from o along direction within dist,
    through her hands and arms: (location, normal) or None."""
    step = direction * 1e-4
    for _ in range(4):
        loc, nrm, face, _ = posed.tree.ray_cast(o, direction, dist)
        if loc is None:
            return None
        if not posed.arm_face[face]:
            return loc, nrm
        dist -= (loc - o).length + 1e-4
        o = loc + step
    return None


def lap_map(posed, mats, z_top):
    """Her lap from above, in front of her hips: xs, us (forward: -y) and the
    height of the body's top over each cell below z_top (the waist),
    bridged across gaps (-inf where there is no lap); and her knees' height."""
    legs = B.leg_joints(mats)
    knee_z = min(k[2] for _, k in legs)
    # Below it the shins and feet, not the lap (on the floor her knees
    # stand above her hips: the lap runs up from below them).
    floor = min(knee_z, min(h[2] for h, _ in legs)) - 0.03
    xs = np.arange(-0.3, 0.3 + 1e-9, STEP)
    us = np.arange(min(-h[1] for h, _ in legs) - 0.15, max(-k[1] for _, k in legs) + 0.12, STEP)
    H = np.full((len(xs), len(us)), -np.inf)
    down = Vector((0.0, 0.0, -1.0))
    for i, x in enumerate(xs.tolist()):
        for j, u in enumerate(us.tolist()):
            # Under her hands and arms: the cloth goes under them.
            hit = _first_hit(posed, Vector((x, -u, z_top)), down, z_top - floor)
            if hit:
                # Leaving the body: the start is inside her (her belly), which
                # the cloth covers at the waist's height.
                H[i, j] = hit[0].z if hit[1].z >= 0 else z_top
    # Cloth spans a gap a little lower than its edges. Between the thighs
    # it first spans the gap in front of her crotch (sunk there, it bares
    # the tops of her inner thighs), then sinks into it further out (a
    # bridge all the way would leave the gap under its hem open to the
    # camera in front of her).
    axis = _thigh_axes(legs)
    between = (xs > axis[0]) & (xs < axis[1])
    centre = H[int(np.argmin(np.abs(xs)))]
    crotch = us[np.nonzero(np.isfinite(centre))[0].max()] if np.isfinite(centre).any() else us[0]
    sink = SAG + (SAG_BETWEEN - SAG) * smoothstep(crotch + BRIDGE[0], crotch + BRIDGE[1], us)
    outside = (xs < axis[0]) | (xs > axis[1])
    sag = np.where(between[:, None], sink[None, :], np.where(outside, SAG_OUT, SAG)[:, None])  # (x, u)
    dx2 = (xs[:, None] - xs[None, :]) ** 2  # (x, x')
    Hb = np.max(H[None, :, :] - sag[:, None, :] * dx2[:, :, None], axis=1)
    return xs, us, Hb, knee_z


def shin_front(posed, xs, zs, u_far):
    """How far forward her knees and shins reach at each lateral position xs
    and height zs (-inf: nothing there), her hands and arms left out. The
    same for every garment in a pose: kept on the posed body."""
    cached = getattr(posed, "_shin_front", None)
    if cached is not None:
        return cached
    F = np.full((len(xs), len(zs)), -np.inf)
    back = Vector((0.0, 1.0, 0.0))
    for i, x in enumerate(xs.tolist()):
        for k, z in enumerate(zs.tolist()):
            hit = _first_hit(posed, Vector((x, -u_far, z)), back, 0.6)
            if hit:
                F[i, k] = -hit[0].y
    posed._shin_front = F
    return F


def _column(xs, Hb, x):
    """The bridged lap along u at lateral position x (interpolated)."""
    f = np.clip((x - xs[0]) / STEP, 0, len(xs) - 1.000001)
    i = int(f)
    t = f - i
    a, b = Hb[i], Hb[i + 1]
    both = np.isfinite(a) & np.isfinite(b)
    return np.where(both, (1 - t) * np.where(both, a, 0) + t * np.where(both, b, 0), np.where(np.isfinite(a), a, b))


def _path(us, h, w, zs, front, rests=RESTS):
    """The path from the waist point w = (u, z) over the lap heights h (at
    us) and down the heights zs, clear of the front of her knees and shins
    there (`front`): points (u, z)."""
    ok = np.isfinite(h) & (us > w[0] + 1e-4)
    pu, pz = us[ok], h[ok] + OFF
    if not len(pu):
        return None
    # The taut line: the upper hull over the lap from the waist point.
    hu, hz = [w[0]], [w[1]]
    start = 0
    while start < len(pu):
        slope = (pz[start:] - hz[-1]) / (pu[start:] - hu[-1])
        m = start + int(np.argmax(slope))
        hu.append(pu[m])
        hz.append(pz[m])
        start = m + 1
    z = pz + (1 - rests) * (np.interp(pu, hu, hz) - pz)
    below = zs < z[-1] - 1e-6
    drop = zs[below]
    hang = np.maximum.accumulate(np.maximum(pu[-1], front[below] + OFF))
    u = np.concatenate([[w[0]], pu, hang])
    z = np.concatenate([[w[1]], z, drop])
    return np.stack([u, z], axis=1)


def _along(path, s):
    """Points at arc lengths s along a path and the path's normals there
    (up over the lap, forward where it hangs)."""
    seg = np.diff(path, axis=0)
    ln = np.linalg.norm(seg, axis=1)
    keep = ln > 1e-9
    seg, ln = seg[keep], ln[keep]
    pts = np.concatenate([path[:1], path[1:][keep]])
    cum = np.concatenate([[0.0], np.cumsum(ln)])
    s = np.clip(s, 0.0, cum[-1])
    k = np.clip(np.searchsorted(cum, s, side="right") - 1, 0, len(seg) - 1)
    t = ((s - cum[k]) / ln[k])[:, None]
    p = pts[k] + t * seg[k]
    tan = seg[k] / ln[k][:, None]
    return p, np.stack([-tan[:, 1], tan[:, 0]], axis=1)


def drape(V, Q, cloth, piece, d0, posed, mats, waist):
    """Displacements (posed space) that lay the skinned cloth Q over her lap
    in a seated pose. V: rest positions, cloth: which vertices are cloth,
    piece: which piece of the garment each is, d0: their distance off her at rest, waist: the height at which the
    skirt hangs from the garment (rest)."""
    D = np.zeros_like(Q)
    centre_y = vk_rig.HIP[1]
    theta = np.arctan2(V[:, 0], -(V[:, 1] - centre_y))
    front = smoothstep(0.15, 0.55, np.cos(theta)) * smoothstep(0.0, 0.03, waist - V[:, 2])
    front[~cloth] = 0.0
    moving = np.nonzero(front > 0)[0]
    if not len(moving):
        return D
    # The waist line round her at rest and where skinning puts it.
    bins = np.floor((theta + np.pi) / (2 * np.pi) * N_THETA).astype(np.int64) % N_THETA
    near = np.nonzero(cloth & (np.abs(V[:, 2] - waist) < 0.012))[0]
    w_rest = np.full((N_THETA, 3), np.nan)
    w_pose = np.full((N_THETA, 3), np.nan)
    for b in range(N_THETA):
        at = near[bins[near] == b]
        if len(at):
            k = at[np.argmin(np.abs(V[at, 2] - waist))]
            w_rest[b], w_pose[b] = V[k], Q[k]
    have = ~np.isnan(w_rest[:, 0])
    if have.sum() < 4:
        return D
    centres = (np.arange(N_THETA) + 0.5) / N_THETA * 2 * np.pi - np.pi
    period = lambda a: np.concatenate([a[have] for _ in range(3)])
    ct = np.concatenate([centres[have] - 2 * np.pi, centres[have], centres[have] + 2 * np.pi])
    wr = np.stack([np.interp(theta, ct, period(w_rest[:, c])) for c in range(3)], axis=1)
    wp = np.stack([np.interp(theta, ct, period(w_pose[:, c])) for c in range(3)], axis=1)
    s = np.linalg.norm(V - wr, axis=1)
    # Each piece off the innermost piece of its place (angle and length
    # down): a tier over the skirt, a frill or a button stays out on it. A
    # piece's own waves count only a little (they would lift a trough of
    # the petticoat through the skirt's).
    cell = bins * 1000 + np.floor(s / LAYER_BIN).astype(np.int64)
    key = piece.astype(np.int64) * 1000000 + cell
    keys, inv = np.unique(key[moving], return_inverse=True)
    mean = np.bincount(inv, weights=d0[moving]) / np.bincount(inv)
    cells, cinv = np.unique(cell[moving], return_inverse=True)
    low = np.full(len(cells), np.inf)
    np.minimum.at(low, cinv, mean[inv])
    layer = np.zeros(len(V))
    layer[moving] = np.clip(SPREAD * (mean[inv] - low[cinv]) + RELIEF * (d0[moving] - mean[inv]), 0.0, 0.05)
    # The lap below her waist at the front.
    ahead = have & (np.cos(centres) > 0.5)
    z_top = float(np.median(w_pose[ahead if ahead.any() else have, 2])) - 0.005
    xs, us, Hb, knee_z = lap_map(posed, mats, z_top)
    # 1 on the line between her thighs, 0 on their axes and beyond.
    axis = _thigh_axes(B.leg_joints(mats))
    half = 0.5 * (axis[1] - axis[0])
    inside = np.clip(1 - np.abs(V[:, 0] + (wp[:, 0] - wr[:, 0]) - 0.5 * (axis[0] + axis[1])) / half, 0.0, 1.0)
    # Down to about her ankles, in front of her knees and shins.
    zs = np.arange(knee_z + 0.08, knee_z - 0.36, -STEP)
    F = shin_front(posed, xs, zs, us[-1] + 0.1)
    for i in moving.tolist():
        c = int(np.clip(np.rint((V[i, 0] - xs[0]) / STEP), 1, len(xs) - 2))
        # Between her thighs it lies on her (down into the gap, in front of
        # her crotch) rather than spanning it from the waist.
        rests = RESTS + (1 - RESTS) * smoothstep(0.6, 1.0, inside[i])
        path = _path(us, _column(xs, Hb, V[i, 0]), (-wp[i, 1], wp[i, 2]), zs, F[c - 1: c + 2].max(axis=0), rests)
        if path is None:
            continue
        p, n = _along(path, np.array([s[i]]))
        q = p[0] + layer[i] * n[0]
        D[i] = front[i] * (np.array([V[i, 0] + (wp[i, 0] - wr[i, 0]), -q[0], q[1]]) - Q[i])
    return smooth(V, D, piece)


def pin_under(V, Q, cloth, piece, posed, d0):
    """Displacements (posed space) that press the cloth hanging under her
    seated body up against it: what she sits on lies between her and the
    seat, where skinning lets it hang below her thighs and seat, and a low
    camera in front of her looks in between at her underwear."""
    from vk_garments_posefit import clearance

    D = np.zeros_like(Q)
    up = Vector((0.0, 0.0, 1.0))
    gap = clearance(d0)
    for i in np.nonzero(cloth)[0].tolist():
        o = Vector(Q[i])
        loc, nrm, face, dist = posed.tree.ray_cast(o, up, PIN)
        if loc is None or posed.arm_face[face] or nrm.z > -0.3 or dist <= gap[i] + 0.002:
            continue
        D[i, 2] = dist - gap[i]
    return smooth(V, D, piece)


def smooth(V, D, piece):
    """The moves evened out over each piece in the rest pose (the lap map's
    cells and the waist line's steps leave ripples in the cloth), each piece
    apart so that the layers keep their distances."""
    from vk_garments_posefit import Grid, blur

    out = D.copy()
    for k in np.unique(piece).tolist():
        idx = np.nonzero(piece == k)[0]
        if len(idx) < 8 or not np.abs(D[idx]).max() > 0:
            continue
        grid = Grid(V[idx], SMOOTH_CELL)
        every = np.ones(len(idx), dtype=bool)
        g = blur(grid.splat(np.concatenate([D[idx], np.ones((len(idx), 1))], axis=1), every))
        field = grid.read(g)
        out[idx] = field[:, :3] / np.maximum(field[:, 3:], 1e-9)
    return out
