"""Fitting cloth to the reference body: a garment region is cut out of the
body surface along the zero line of a field, lifted off the skin by its ease,
draped over the hollows it would not follow (between and under the bust,
down the back), given folds, hem edges and surface distances from each edge,
and the skin that it covers is taken out of the garment's copy of the body.

Fields are built from the body coordinates of vk_garments_body; a region is
where every field component is <= 0, and each boundary loop is named after
the component that cuts it ("hem", "neck", "cuff_L", ...)."""
import numpy as np

import vk_garments_mesh as M
from vk_common import smoothstep


def cut(body, comps, max_edge=0.0105, terminals=None):
    """The part of the body surface where every component of `comps` (name ->
    per-vertex values) is <= 0, as a Mesh that keeps the body's attributes and
    the components (va["f_" + name]). The region is refined to edges of at
    most max_edge first. Outside patches that reach none of the terminal
    vertices (default: the top of the neck, the finger tips and the feet)
    count as inside, so the garment has no holes."""
    bm = body.mesh()
    names = sorted(comps)
    for n in names:
        bm.va["f_" + n] = np.asarray(comps[n], dtype=np.float64)
    f = np.max(np.stack([bm.va["f_" + n] for n in names]), axis=0)
    if terminals is None:
        terminals = default_terminals(body)
    f = M.fill_islands(f, bm.T, terminals)
    bm.va["f_all"] = f
    region = M.iso_cut(bm, f - 0.02)
    region = M.refine(region, max_edge)
    G = M.iso_cut(region, region.va["f_all"])
    G = largest_component(G)
    G.va["W"] = renormalise(G.va["W"])
    G.va["N"] = G.va["N"] / np.linalg.norm(G.va["N"], axis=1, keepdims=True)
    G.comp_names = names
    return G


def default_terminals(body):
    c = body.c
    z = c["z"]
    t = (z > z.max() - 0.015) | (z < 0.03)
    for s in ("L", "R"):
        hand = c["hand_" + s] > 0.5
        if hand.any():
            t |= hand & (c["s_" + s] > c["s_" + s][hand].max() - 0.02)
    return t


def renormalise(W):
    s = W.sum(axis=1, keepdims=True)
    return W / np.maximum(s, 1e-12)


def largest_component(m):
    parent = np.arange(len(m.V))

    def find(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    for a, b in M.edges(m.T).tolist():
        ra, rb = find(a), find(b)
        if ra != rb:
            parent[max(ra, rb)] = min(ra, rb)
    roots = np.array([find(i) for i in range(len(m.V))])
    face_root = roots[m.T[:, 0]]
    vals, counts = np.unique(face_root, return_counts=True)
    return M.keep_faces(m, face_root == vals[np.argmax(counts)])


def named_loops(G):
    """Boundary loops as {name: [loop, ...]}, named after the field component
    closest to zero along each loop."""
    out = {}
    for loop in M.boundary_loops(G.T):
        vals = np.stack([np.abs(G.va["f_" + n][loop]) for n in G.comp_names])
        best = np.bincount(np.argmin(vals, axis=0), minlength=len(G.comp_names))
        name = G.comp_names[int(np.argmax(best))]
        out.setdefault(name, []).append(loop)
    return out


def edge_distances(G, loops):
    """va["d_<name>"]: distance along the surface from the named edges."""
    for name, ls in loops.items():
        G.va["d_" + name] = M.edge_distance(G.V, G.T, ls)


# ---------------------------------------------------------------- shape
def drape_torso(V, c, weight, slope_down=0.35, slope_up=0.9, hull=1.0, bins=128, dz=0.004):
    """Pushes torso points outward to the envelope that cloth would take:
    across the hollows of each horizontal section (convex hull, `hull` = how
    taut) and hanging from every bump with at most `slope_down` inward per
    metre below it and `slope_up` above it. weight: per point 0..1."""
    x, y, z = V[:, 0], V[:, 1], V[:, 2]
    r = np.hypot(x, y)
    th = np.arctan2(x, -y)
    sel = weight > 0.01
    if not sel.any():
        return V
    z0, z1 = z[sel].min() - dz, z[sel].max() + dz
    nz = int(np.ceil((z1 - z0) / dz)) + 1
    ti = np.clip(((th + np.pi) / (2 * np.pi) * bins).astype(int), 0, bins - 1)
    zi = np.clip(((z - z0) / dz).astype(int), 0, nz - 1)
    grid = np.full((nz, bins), np.nan)
    for k in np.nonzero(sel)[0]:
        g = grid[zi[k], ti[k]]
        if np.isnan(g) or r[k] > g:
            grid[zi[k], ti[k]] = r[k]
    angles = (np.arange(bins) + 0.5) / bins * 2 * np.pi - np.pi
    # Fill holes around each row, then the rows that are empty.
    for j in range(nz):
        row = grid[j]
        ok = ~np.isnan(row)
        if ok.sum() >= 3:
            xs = np.concatenate([angles[ok] - 2 * np.pi, angles[ok], angles[ok] + 2 * np.pi])
            ys = np.tile(row[ok], 3)
            grid[j] = np.interp(angles, xs, ys)
    good = ~np.isnan(grid).any(axis=1)
    if good.sum() < 2:
        return V
    for b in range(bins):
        grid[:, b] = np.interp(np.arange(nz), np.nonzero(good)[0], grid[good, b])
    # Across: each row's convex hull, as a radius per angle.
    if hull > 0:
        for j in range(nz):
            hr = _hull_radius(grid[j], angles)
            grid[j] = grid[j] + hull * (hr - grid[j])
    env = grid.copy()
    for j in range(nz - 2, -1, -1):
        env[j] = np.maximum(env[j], env[j + 1] - slope_down * dz)
    up = grid.copy()
    for j in range(1, nz):
        up[j] = np.maximum(up[j], up[j - 1] - slope_up * dz)
    env = np.maximum(env, up)
    # Soften the envelope (it is made of cells), then read it bilinearly.
    for _ in range(3):
        env = (np.roll(env, 1, axis=1) + 2 * env + np.roll(env, -1, axis=1)) / 4
        env[1:-1] = (env[:-2] + 2 * env[1:-1] + env[2:]) / 4
    ft = (th + np.pi) / (2 * np.pi) * bins - 0.5
    fz = np.clip((z - z0) / dz - 0.5, 0, nz - 1.001)
    t0 = np.floor(ft).astype(int)
    z0i = np.floor(fz).astype(int)
    wt, wz = ft - t0, fz - z0i
    t0m, t1m = t0 % bins, (t0 + 1) % bins
    z1i = np.minimum(z0i + 1, nz - 1)
    target = ((env[z0i, t0m] * (1 - wt) + env[z0i, t1m] * wt) * (1 - wz)
              + (env[z1i, t0m] * (1 - wt) + env[z1i, t1m] * wt) * wz)
    push = np.clip(target - r, 0, None) * weight
    d = np.stack([np.sin(th), -np.cos(th), np.zeros_like(th)], axis=1)
    return V + d * push[:, None]


def _hull_radius(radii, angles):
    pts = np.stack([radii * np.sin(angles), -radii * np.cos(angles)], axis=1)
    hull = _convex_hull(pts)
    out = radii.copy()
    dirs = np.stack([np.sin(angles), -np.cos(angles)], axis=1)
    for i in range(len(hull)):
        a, b = hull[i], hull[(i + 1) % len(hull)]
        e = b - a
        # Ray t*dir hits a + s*e: solve [dir, -e] [t, s] = a.
        det = dirs[:, 0] * (-e[1]) - dirs[:, 1] * (-e[0])
        ok = np.abs(det) > 1e-12
        t = np.where(ok, (a[0] * (-e[1]) - a[1] * (-e[0])) / np.where(ok, det, 1), -1)
        s = np.where(ok, (dirs[:, 0] * a[1] - dirs[:, 1] * a[0]) / np.where(ok, det, 1), -1)
        hit = ok & (t > 0) & (s >= -1e-9) & (s <= 1 + 1e-9)
        out = np.where(hit, np.maximum(out, t), out)
    return out


def _convex_hull(pts):
    order = np.lexsort((pts[:, 1], pts[:, 0]))
    P = pts[order]

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    lower, upper = [], []
    for p in P:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in P[::-1]:
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return np.array(lower[:-1] + upper[:-1])


def ridges(x, sharp=1.6):
    """Cloth-like folds from a phase: rounded ridges, narrower valleys (-1..1)."""
    s = 0.5 + 0.5 * np.sin(x)
    return 2.0 * np.power(s, sharp) - 1.0


# ---------------------------------------------------------------- edges
def rim(G, loop, thick, normals, drop=0.0, facing=0.012):
    """The visible thickness of a hem: a strip from the edge inward by `thick`
    (towards the body), and an inside facing that turns back up the garment
    for `facing` metres. Answers a Mesh with the loop vertices' weights and
    attributes; its corner UVs copy the edge's (set by the caller)."""
    idx = np.asarray(loop)
    P0 = G.V[idx]
    Nn = normals[idx]
    n = len(idx)
    # Direction into the garment, along the surface: from the edge towards
    # the mean of each edge vertex's inner neighbours.
    inward = _inward_dirs(G, idx, Nn)
    P1 = P0 - Nn * thick - inward * drop
    P2 = P1 + inward * facing
    rings = [P0, P1, P2]
    m = M.loft(rings, closed=True)
    src = np.concatenate([idx, idx[:1]])
    src = np.tile(src, 3)
    m.va.update({k: v[src] for k, v in G.va.items() if k not in ("ring_u", "ring_v")})
    m.va["rim_src"] = src.astype(np.float64)
    # Keep the strip's winding facing outward-down.
    return m


def _inward_dirs(G, idx, Nn):
    e = M.edges(G.T)
    pos = {int(v): i for i, v in enumerate(idx)}
    acc = np.zeros((len(idx), 3))
    cnt = np.zeros(len(idx))
    on = np.zeros(len(G.V), dtype=bool)
    on[idx] = True
    for a, b in e.tolist():
        for p, q in ((a, b), (b, a)):
            if p in pos and not on[q]:
                acc[pos[p]] += G.V[q] - G.V[p]
                cnt[pos[p]] += 1
    d = acc / np.maximum(cnt, 1)[:, None]
    d -= Nn * np.sum(d * Nn, axis=1, keepdims=True)
    L = np.linalg.norm(d, axis=1, keepdims=True)
    d = np.where(L > 1e-9, d / np.maximum(L, 1e-12), 0.0)
    # Smooth along the loop.
    for _ in range(3):
        d = (np.roll(d, 1, axis=0) + 2 * d + np.roll(d, -1, axis=0)) / 4
    return d / np.maximum(np.linalg.norm(d, axis=1, keepdims=True), 1e-12)


# ---------------------------------------------------------------- skin
def covered_skin(body, part, comps, margin=0.025):
    """Polygons of a skin part (vk_garments_body.SkinPart) that stay visible
    when a garment with field components `comps` (per body vertex) is worn:
    those not deep inside the garment (more than `margin` from its edge)."""
    f = np.max(np.stack([np.asarray(v, dtype=np.float64) for v in comps.values()]), axis=0)
    # Body vertices next to the garment's edge seed a distance field.
    e = M.edges(body.T)
    cross = (f[e[:, 0]] <= 0) != (f[e[:, 1]] <= 0)
    seeds = np.unique(e[cross].reshape(-1))
    d = M.surface_distance(body.P, body.T, seeds) if len(seeds) else np.full(len(f), np.inf)
    deep = (f <= 0) & (d > margin)
    idx = body.nearest(part.V)
    vdeep = deep[idx]
    keep = [i for i, poly in enumerate(part.polys) if not all(vdeep[list(poly)])]
    return keep


def skin_piece(part, keep, mat):
    """A piece for vk_garments_export from the kept polygons of a skin part."""
    polys = [part.polys[i] for i in keep]
    uv = np.concatenate([part.loop_uv[part.loop_start[i]:part.loop_start[i + 1]] for i in keep])
    nrm = np.concatenate([part.loop_normal[part.loop_start[i]:part.loop_start[i + 1]] for i in keep])
    used = sorted(set(v for p in polys for v in p))
    remap = {v: i for i, v in enumerate(used)}
    return {"V": part.V[used], "polys": [tuple(remap[v] for v in p) for p in polys], "uv": uv,
            "normals": nrm, "W": part.W[used], "mat": mat}


# ---------------------------------------------------------------- details
def edge_frame(G, loop, normals=None):
    """Positions, outward normals, and the direction across the edge away
    from the garment ("out of the cloth") along an edge loop."""
    idx = np.asarray(loop)
    Nn = (G.va["N"] if normals is None else normals)[idx]
    away = -_inward_dirs(G, idx, Nn)
    return G.V[idx], Nn, away


def smooth_loop(G, loop, step=0.004, passes=6):
    """A closed edge loop smoothed and resampled at about `step` metres:
    (positions, normals, across-directions, source vertex per sample)."""
    idx = np.asarray(loop)
    P = G.V[idx].copy()
    Nn = G.va["N"][idx].copy()
    away = -_inward_dirs(G, idx, Nn)
    for _ in range(passes):
        P = (np.roll(P, 1, axis=0) + 2 * P + np.roll(P, -1, axis=0)) / 4
        Nn = (np.roll(Nn, 1, axis=0) + 2 * Nn + np.roll(Nn, -1, axis=0)) / 4
        away = (np.roll(away, 1, axis=0) + 2 * away + np.roll(away, -1, axis=0)) / 4
    seg = np.linalg.norm(np.roll(P, -1, axis=0) - P, axis=1)
    arc = np.concatenate([[0.0], np.cumsum(seg)])
    n = max(int(round(arc[-1] / step)), 8)
    t = np.linspace(0, arc[-1], n, endpoint=False)

    def resample(a):
        ext = np.concatenate([a, a[:1]])
        return np.stack([np.interp(t, arc, ext[:, k]) for k in range(a.shape[1])], axis=1)

    P, Nn, away = resample(P), resample(Nn), resample(away)
    Nn /= np.linalg.norm(Nn, axis=1, keepdims=True)
    away -= Nn * np.sum(away * Nn, axis=1, keepdims=True)
    away /= np.linalg.norm(away, axis=1, keepdims=True)
    src = idx[np.clip(np.searchsorted(arc, t, side="right") - 1, 0, len(idx) - 1)]
    return P, Nn, away, src


def band(G, loop, profile, width_scale=1.0):
    """A strip along an edge loop whose cross-section is `profile`: a list of
    (across, up) offsets in metres, across = away from the cloth over the edge
    (negative: back over the cloth), up = along the surface normal. Answers
    a Mesh with the loop's weights and body coordinates, and metric
    coordinates va["tu"] (along the loop) and va["tv"] (along the profile)."""
    P, Nn, away, src0 = smooth_loop(G, loop)
    rings = [P + away * (a * width_scale) + Nn * b for a, b in profile]
    m = M.loft(rings, closed=True)
    src = np.tile(np.concatenate([src0, src0[:1]]), len(profile))
    M.inherit(m, G, src)
    seg = np.linalg.norm(np.diff(np.concatenate([P, P[:1]]), axis=0), axis=1)
    arc = np.concatenate([[0.0], np.cumsum(seg)])
    prof = np.array(profile)
    parc = np.concatenate([[0.0], np.cumsum(np.linalg.norm(np.diff(prof, axis=0), axis=1))])
    m.va["tu"] = np.tile(arc, len(profile))
    m.va["tv"] = np.repeat(parc, len(P) + 1)
    m.va["N"] = M.vertex_normals(m.V, m.T)
    return m


def patch(G, field, lift, rim_depth=0.003, smooth=2):
    """A piece of cloth lying on the garment where `field` (per vertex of G)
    is <= 0, lifted by `lift` (scalar or per vertex of G), with a rim down to
    the garment at its edges. Keeps G's attributes; the caller lays out UVs.
    Answers (patch, [rim meshes])."""
    H = G.copy()
    H.va["f_patch"] = np.asarray(field, dtype=np.float64)
    H.va["lift"] = np.broadcast_to(np.asarray(lift, dtype=np.float64), (len(G.V),)).copy()
    P = largest_component(M.iso_cut(H, H.va["f_patch"]))
    P.V = P.V + P.va["N"] * P.va["lift"][:, None]
    if smooth:
        P.V = M.smooth(P.V, P.T, iters=smooth, lam=0.4, mu=-0.42)
    P.va["N"] = M.vertex_normals(P.V, P.T)
    rims = [rim(P, loop, rim_depth, P.va["N"], 0.0, 0.004) for loop in M.boundary_loops(P.T)]
    return P, rims
