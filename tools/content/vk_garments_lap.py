"""Seated on a chair, the front of a skirt lies over her lap.

Skinning turns the cloth in front of her with the hips and, part of the way,
with the thighs; when the thighs come up level the front panel stays bunched
at her hips, the thighs in front of it bare, and what hangs between the
thighs drops into the gap between them, so that the camera in front of her
looks up under it. A skirt that one sits in is drawn forward by the thighs:
its front runs from the waist over the thigh tops, bridges the gap between
them, and falls over the knees with what length is left.

This lays the front of the cloth that way, as a target for the chair pose's
shape: every cloth vertex in front of her hips goes as far along a path as
it hangs below the waist at rest. The path starts where skinning puts the
waist, runs a little under the taut line from there over her lap (the lap
seen from above, bridged across the gap between the thighs, under her hands
and arms), and hangs straight down from the front of the knees. Cloth that
stood further out at rest than the cloth under it (an outer tier, a frill,
a button) keeps that distance off the path, so layers keep their order."""
import numpy as np
from mathutils import Vector

import vk_rig
from vk_common import smoothstep

STEP = 0.005      # the lap map's cell (metres)
SAG = 6.0         # cloth spans a gap beside her thighs: SAG * (distance across)^2 below its edges
SAG_BETWEEN = 400.0  # and sinks into the gap between them
RESTS = 0.5       # how far the cloth sinks from the taut line toward the lap
OFF = 0.004       # the path's distance off the skin
N_THETA = 72      # bins round her for the waist line
LAYER_BIN = 0.01  # arc-length bins for the layers' order
RELIEF = 0.2      # how much of a piece's waves stand off the lap


def _leg_joints(mats):
    """Posed hip and knee joints of both legs."""
    out = []
    for s, sx in (("L", 1.0), ("R", -1.0)):
        m = mats["UpperLeg." + s]
        joint = lambda p: (m @ np.array([sx * p[0], p[1], p[2], 1.0]))[:3]
        out.append((joint(vk_rig.HIP), joint(vk_rig.KNEE)))
    return out


def is_lap_pose(mats):
    """Whether she sits with her thighs level (on a chair; on the floor her
    knees come up and the skirt falls from them)."""
    for hip, knee in _leg_joints(mats):
        d = knee - hip
        if abs(d[2]) > 0.15 * np.linalg.norm(d):
            return False
    return True


def lap_map(posed, mats, z_top):
    """Her lap from above, in front of her hips: xs, us (forward: -y) and the
    height of the body's top over each cell below z_top (the waist),
    bridged across gaps (-inf where there is no lap); and her knees' height."""
    legs = _leg_joints(mats)
    knee_z = min(k[2] for _, k in legs)
    floor = knee_z - 0.03  # below it the shins and feet, not the lap
    xs = np.arange(-0.3, 0.3 + 1e-9, STEP)
    us = np.arange(min(-h[1] for h, _ in legs) - 0.15, max(-k[1] for _, k in legs) + 0.12, STEP)
    H = np.full((len(xs), len(us)), -np.inf)
    down = Vector((0.0, 0.0, -1.0))
    for i, x in enumerate(xs.tolist()):
        for j, u in enumerate(us.tolist()):
            o = Vector((x, -u, z_top))
            for _ in range(4):
                loc, nrm, face, _ = posed.tree.ray_cast(o, down, o.z - floor)
                if loc is None:
                    break
                if posed.arm_face[face]:
                    # Under her hands and arms: the cloth goes under them.
                    o = loc + Vector((0.0, 0.0, -1e-4))
                    continue
                # Leaving the body: the start is inside her (her belly), which
                # the cloth covers at the waist's height.
                H[i, j] = loc.z if nrm.z >= 0 else z_top
                break
    # Cloth spans a gap a little lower than its edges; between the thighs
    # it sinks into the gap (a bridge at the thigh tops would leave the gap
    # under it open to the camera in front of her).
    axis = sorted(0.5 * (h[0] + k[0]) for h, k in legs)
    between = (xs > axis[0]) & (xs < axis[1])
    dx2 = np.where(between, SAG_BETWEEN, SAG)[:, None] * (xs[:, None] - xs[None, :]) ** 2
    Hb = np.max(H.T[:, None, :] - dx2[None], axis=2).T
    return xs, us, Hb, knee_z


def _column(xs, Hb, x):
    """The bridged lap along u at lateral position x (interpolated)."""
    f = np.clip((x - xs[0]) / STEP, 0, len(xs) - 1.000001)
    i = int(f)
    t = f - i
    a, b = Hb[i], Hb[i + 1]
    both = np.isfinite(a) & np.isfinite(b)
    return np.where(both, (1 - t) * np.where(both, a, 0) + t * np.where(both, b, 0), np.where(np.isfinite(a), a, b))


def _path(us, h, w, bottom):
    """The path from the waist point w = (u, z) over the lap heights h (at
    us) and down from the front of the knees to `bottom`: points (u, z)."""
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
    z = pz + (1 - RESTS) * (np.interp(pu, hu, hz) - pz)
    drop = np.arange(z[-1] - STEP, bottom, -STEP)
    u = np.concatenate([[w[0]], pu, np.full(len(drop), pu[-1])])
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
    in a chair pose. V: rest positions, cloth: which vertices are cloth,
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
    layer[moving] = np.clip(mean[inv] - low[cinv] + RELIEF * (d0[moving] - mean[inv]), 0.0, 0.05)
    # The lap below her waist at the front.
    ahead = have & (np.cos(centres) > 0.5)
    z_top = float(np.median(w_pose[ahead if ahead.any() else have, 2])) - 0.005
    xs, us, Hb, knee_z = lap_map(posed, mats, z_top)
    bottom = knee_z - 0.36  # about her ankles
    for i in moving.tolist():
        path = _path(us, _column(xs, Hb, V[i, 0]), (-wp[i, 1], wp[i, 2]), bottom)
        if path is None:
            continue
        p, n = _along(path, np.array([s[i]]))
        q = p[0] + layer[i] * n[0]
        D[i] = front[i] * (np.array([V[i, 0] + (wp[i, 0] - wr[i, 0]), -q[0], q[1]]) - Q[i])
    return D
