"""Triangle meshes as numpy arrays for the garment builders: cutting a mesh
along the zero line of a field, boundary loops, smoothing, normals, surface
distances, lofting rings into strips, and merging parts.

A `Mesh` holds vertex positions `V` (n x 3), triangles `T` (m x 3), per-vertex
attribute arrays in `va` (weights, body parameters) and per-face arrays in
`fa` (material slot, UV island). Corner UVs live in `UV` (m x 3 x 2) once a
layout has been made. Everything is deterministic: no random numbers without
a fixed seed."""
import heapq

import numpy as np


class Mesh:
    def __init__(self, V, T, va=None, fa=None):
        self.V = np.asarray(V, dtype=np.float64).reshape(-1, 3)
        self.T = np.asarray(T, dtype=np.int64).reshape(-1, 3)
        self.va = {k: np.asarray(v, dtype=np.float64) for k, v in (va or {}).items()}
        self.fa = {k: np.asarray(v) for k, v in (fa or {}).items()}
        self.UV = None

    def copy(self):
        m = Mesh(self.V.copy(), self.T.copy(), {k: v.copy() for k, v in self.va.items()},
                 {k: v.copy() for k, v in self.fa.items()})
        m.UV = None if self.UV is None else self.UV.copy()
        return m

    def set_fa(self, name, value):
        self.fa[name] = np.full(len(self.T), value)
        return self


# ---------------------------------------------------------------- cutting
# Per-vertex coordinates that lay out one piece's texture, not to be copied
# onto a part made from it.
LAYOUT_KEYS = ("ring_u", "ring_v", "tu", "tv")
# Per-vertex angles in (-pi, pi] (round the body, an arm, a leg): a vertex
# made between two others takes the angle between theirs the short way
# round, or one between +-pi (her spine, under an arm, inside a thigh) would
# take the opposite side's angle.
ANGLE_KEYS = ("theta", "phi_L", "phi_R", "psi_L", "psi_R")


def lerp_attribute(key, va, vb, t):
    """An attribute between two vertices' values va and vb at t (0..1)."""
    if key in ANGLE_KEYS:
        d = np.mod(vb - va + np.pi, 2 * np.pi) - np.pi
        return np.mod(va + d * t + np.pi, 2 * np.pi) - np.pi
    return va * (1 - t) + vb * t


def inherit(part, G, src):
    """Gives `part` the attributes (weights, body coordinates, normals, ...)
    of G's vertices `src` (an index per vertex of the part, or one index for
    all of them), except G's layout coordinates."""
    if np.isscalar(src):
        src = np.full(len(part.V), int(src))
    for k, v in G.va.items():
        if k not in LAYOUT_KEYS:
            part.va[k] = v[src]


def iso_cut(mesh, f, keep="inside", snap=0.18):
    """Cuts `mesh` along f = 0 (f per vertex) with new vertices on the crossing
    edges. keep="inside" keeps f <= 0; "both" keeps everything and labels
    faces in fa["side"] (0 inside, 1 outside). Values within `snap` of an
    edge's span from zero are set to zero first, so that no sliver triangle
    is made."""
    f = np.asarray(f, dtype=np.float64).copy()
    T = mesh.T
    # Snap values near zero (relative to the crossing edges they touch).
    e = np.concatenate([T[:, [0, 1]], T[:, [1, 2]], T[:, [2, 0]]])
    fa, fb = f[e[:, 0]], f[e[:, 1]]
    cross = (fa * fb) < 0
    span = np.abs(fa - fb)
    near = np.full(len(f), np.inf)
    ce = e[cross]
    sp = span[cross]
    np.minimum.at(near, ce[:, 0], sp)
    np.minimum.at(near, ce[:, 1], sp)
    near[np.isinf(near)] = 0.0
    f[np.abs(f) < snap * near] = 0.0

    n0 = len(mesh.V)
    new_pos = []
    new_src = []  # (a, b, t)
    edge_vert = {}

    def crossing(a, b):
        key = (a, b) if a < b else (b, a)
        v = edge_vert.get(key)
        if v is None:
            t = f[a] / (f[a] - f[b])
            v = n0 + len(new_src)
            edge_vert[key] = v
            new_src.append((a, b, t))
        return v

    out_t = []
    out_side = []
    out_face = []
    for fi, tri in enumerate(T.tolist()):
        s = [1 if f[i] > 0 else (-1 if f[i] < 0 else 0) for i in tri]
        if max(s) <= 0 or min(s) >= 0:
            side = 1 if max(s) > 0 else 0
            if keep == "both" or side == 0:
                out_t.append(tri)
                out_side.append(side)
                out_face.append(fi)
            continue
        # Rotate so that the polygon walk starts at vertex 0 in order.
        poly_in, poly_out = [], []
        for k in range(3):
            a, b = tri[k], tri[(k + 1) % 3]
            sa, sb = s[k], s[(k + 1) % 3]
            if sa <= 0:
                poly_in.append(a)
            if sa >= 0:
                poly_out.append(a)
            if sa * sb < 0:
                c = crossing(a, b)
                poly_in.append(c)
                poly_out.append(c)
        for poly, side in ((poly_in, 0), (poly_out, 1)):
            if side == 1 and keep != "both":
                continue
            for k in range(1, len(poly) - 1):
                out_t.append([poly[0], poly[k], poly[k + 1]])
                out_side.append(side)
                out_face.append(fi)
    m = _with_new_vertices(mesh, new_src)
    m.T = np.array(out_t, dtype=np.int64).reshape(-1, 3)
    m.fa = {k: np.asarray(v)[out_face] for k, v in mesh.fa.items()}
    m.fa["side"] = np.array(out_side, dtype=np.int64)
    if mesh.UV is not None:
        m.UV = None
    return compact(m)


def _with_new_vertices(mesh, src):
    if not src:
        return Mesh(mesh.V.copy(), mesh.T.copy(), {k: v.copy() for k, v in mesh.va.items()}, dict(mesh.fa))
    a = np.array([s[0] for s in src])
    b = np.array([s[1] for s in src])
    t = np.array([s[2] for s in src])[:, None]
    V = np.concatenate([mesh.V, mesh.V[a] * (1 - t) + mesh.V[b] * t])
    va = {}
    for k, v in mesh.va.items():
        vv = v.reshape(len(v), -1)
        nv = lerp_attribute(k, vv[a], vv[b], t)
        va[k] = np.concatenate([vv, nv]).reshape((-1,) + v.shape[1:])
    return Mesh(V, mesh.T, va)


def compact(mesh):
    """Drops unused vertices and degenerate triangles."""
    T = mesh.T
    ok = (T[:, 0] != T[:, 1]) & (T[:, 1] != T[:, 2]) & (T[:, 2] != T[:, 0])
    T = T[ok]
    used = np.zeros(len(mesh.V), dtype=bool)
    used[T.reshape(-1)] = True
    remap = -np.ones(len(mesh.V), dtype=np.int64)
    remap[used] = np.arange(used.sum())
    m = Mesh(mesh.V[used], remap[T], {k: v[used] for k, v in mesh.va.items()},
             {k: v[ok] for k, v in mesh.fa.items()})
    if mesh.UV is not None:
        m.UV = mesh.UV[ok]
    return m


def keep_faces(mesh, mask):
    m = Mesh(mesh.V, mesh.T[mask], mesh.va, {k: v[mask] for k, v in mesh.fa.items()})
    if mesh.UV is not None:
        m.UV = mesh.UV[mask]
    return compact(m)


# ---------------------------------------------------------------- topology
def edges(T):
    e = np.concatenate([T[:, [0, 1]], T[:, [1, 2]], T[:, [2, 0]]])
    e = np.sort(e, axis=1)
    n = int(e.max()) + 1 if len(e) else 1
    k = np.unique(e[:, 0] * n + e[:, 1])
    return np.stack([k // n, k % n], axis=1)


def boundary_edges(T):
    """Directed boundary edges (a, b) in the winding of their one face."""
    d = np.concatenate([T[:, [0, 1]], T[:, [1, 2]], T[:, [2, 0]]])
    key = np.sort(d, axis=1)
    n = int(key.max()) + 1 if len(key) else 1
    k = key[:, 0] * n + key[:, 1]
    _, inv, cnt = np.unique(k, return_inverse=True, return_counts=True)
    return d[cnt[inv] == 1]


def boundary_loops(T):
    """Ordered vertex loops along the boundary, longest first."""
    be = boundary_edges(T)
    nxt = {}
    for a, b in be.tolist():
        nxt.setdefault(a, []).append(b)
    seen = set()
    loops = []
    for start in sorted(nxt):
        if start in seen:
            continue
        loop = [start]
        seen.add(start)
        cur = start
        while True:
            cands = [c for c in nxt.get(cur, []) if c not in seen or c == start]
            if not cands:
                break
            cur = cands[0]
            if cur == start:
                break
            loop.append(cur)
            seen.add(cur)
        if len(loop) > 2:
            loops.append(np.array(loop))
    loops.sort(key=lambda l: -len(l))
    return loops


def neighbours(T, n):
    e = edges(T)
    return e, np.bincount(e.reshape(-1), minlength=n)


# ---------------------------------------------------------------- geometry
def face_normals(V, T):
    c = np.cross(V[T[:, 1]] - V[T[:, 0]], V[T[:, 2]] - V[T[:, 0]])
    return c


def vertex_normals(V, T):
    """Area-weighted vertex normals; vertices at one position (a loft's seam,
    a UV cut) share one normal, so that shading and outlines close over it."""
    fn = face_normals(V, T)
    key = np.round(V / 1e-6).astype(np.int64)
    _, inv = np.unique(key, axis=0, return_inverse=True)
    inv = inv.reshape(-1)
    N = np.zeros((inv.max() + 1, 3))
    for k in range(3):
        np.add.at(N, inv[T[:, k]], fn)
    N = N[inv]
    return N / np.maximum(np.linalg.norm(N, axis=1, keepdims=True), 1e-12)


def smooth(V, T, iters=10, lam=0.5, mu=-0.53, weight=None, boundary="slide"):
    """Taubin smoothing. weight (per vertex, 0..1) scales the step; boundary
    vertices move only along their boundary ("slide") or not at all ("fix")."""
    V = V.copy()
    n = len(V)
    e = edges(T)
    be = np.sort(boundary_edges(T), axis=1)
    on_b = np.zeros(n, dtype=bool)
    on_b[be.reshape(-1)] = True
    is_be = np.isin(e[:, 0] * n + e[:, 1], be[:, 0] * n + be[:, 1])
    w = np.ones(n) if weight is None else np.asarray(weight, dtype=np.float64)
    src, dst = [], []
    for a, b in ((e[:, 0], e[:, 1]), (e[:, 1], e[:, 0])):
        # Interior vertices take all neighbours, boundary ones only their
        # neighbours along the boundary.
        m = ~on_b[a] | is_be
        if boundary == "fix":
            m = ~on_b[a]
        src.append(a[m])
        dst.append(b[m])
    src, dst = np.concatenate(src), np.concatenate(dst)
    deg = np.bincount(src, minlength=n).astype(np.float64)
    has = deg > 0
    for it in range(iters * 2):
        k = lam if it % 2 == 0 else mu
        acc = np.zeros_like(V)
        np.add.at(acc, src, V[dst])
        delta = np.zeros_like(V)
        delta[has] = acc[has] / deg[has, None] - V[has]
        V += k * w[:, None] * delta
    return V


def smooth_values(values, T, iters=4, boundary_too=True):
    """Averages per-vertex values with their neighbours (weights, fields)."""
    vals = np.asarray(values, dtype=np.float64).copy()
    shape = vals.shape
    vals = vals.reshape(len(vals), -1)
    e = edges(T)
    n = len(vals)
    for _ in range(iters):
        acc = vals.copy()
        deg = np.ones(n)
        np.add.at(acc, e[:, 0], vals[e[:, 1]])
        np.add.at(acc, e[:, 1], vals[e[:, 0]])
        np.add.at(deg, e[:, 0], 1)
        np.add.at(deg, e[:, 1], 1)
        vals = acc / deg[:, None]
    return vals.reshape(shape)


def surface_distance(V, T, seeds):
    """Shortest distance along the mesh edges from any seed vertex (Dijkstra)."""
    n = len(V)
    e = edges(T)
    length = np.linalg.norm(V[e[:, 0]] - V[e[:, 1]], axis=1)
    adj = [[] for _ in range(n)]
    for (a, b), l in zip(e.tolist(), length.tolist()):
        adj[a].append((b, l))
        adj[b].append((a, l))
    dist = np.full(n, np.inf)
    heap = []
    for s in np.asarray(seeds).tolist():
        dist[s] = 0.0
        heap.append((0.0, s))
    heapq.heapify(heap)
    while heap:
        d, v = heapq.heappop(heap)
        if d > dist[v]:
            continue
        for w, l in adj[v]:
            nd = d + l
            if nd < dist[w]:
                dist[w] = nd
                heapq.heappush(heap, (nd, w))
    return dist


# ---------------------------------------------------------------- building
def merge(meshes):
    """One mesh from many; attributes missing in a part are zero-filled."""
    meshes = [m for m in meshes if m is not None and len(m.T)]
    vkeys = set().union(*[m.va.keys() for m in meshes])
    fkeys = set().union(*[m.fa.keys() for m in meshes])
    V, T, va, fa, UV = [], [], {k: [] for k in vkeys}, {k: [] for k in fkeys}, []
    base = 0
    has_uv = all(m.UV is not None for m in meshes)
    for m in meshes:
        V.append(m.V)
        T.append(m.T + base)
        for k in vkeys:
            if k in m.va:
                va[k].append(m.va[k].reshape(len(m.V), -1))
            else:
                ref = next(mm.va[k] for mm in meshes if k in mm.va)
                va[k].append(np.zeros((len(m.V),) + ref.reshape(len(ref), -1).shape[1:]))
        for k in fkeys:
            fa[k].append(m.fa[k] if k in m.fa else np.zeros(len(m.T), dtype=np.int64))
        if has_uv:
            UV.append(m.UV)
        base += len(m.V)
    out = Mesh(np.concatenate(V), np.concatenate(T), {k: np.concatenate(v) for k, v in va.items()},
               {k: np.concatenate(v) for k, v in fa.items()})
    if has_uv:
        out.UV = np.concatenate(UV)
    return out


def loft(rings, closed=True, cap_start=False, cap_end=False):
    """A strip mesh through rings of equal point counts (list of k x 3 arrays).
    va["ring_u"] is the point's index fraction around the ring, va["ring_v"]
    the ring's index fraction along the strip. With closed rings a seam column
    is duplicated so that UVs can wrap."""
    R = len(rings)
    K = len(rings[0])
    cols = K + 1 if closed else K
    V = []
    for r in rings:
        r = np.asarray(r, dtype=np.float64)
        V.append(np.concatenate([r, r[:1]]) if closed else r)
    V = np.concatenate(V)
    T = []
    for i in range(R - 1):
        for j in range(cols - 1):
            a = i * cols + j
            b = a + 1
            c = a + cols
            d = c + 1
            T.append((a, c, d))
            T.append((a, d, b))
    uu = np.tile(np.arange(cols) / (cols - 1 if not closed else K), R)
    vv = np.repeat(np.arange(R) / max(R - 1, 1), cols)
    m = Mesh(V, T, {"ring_u": uu, "ring_v": vv})
    return m


def weld_seam(mesh, tol=1e-9):
    """Merges vertices at the same position (the lofts' duplicated seam), keeping
    faces; corner UVs must already be set, since they stay per face corner."""
    key = np.round(mesh.V / 1e-7).astype(np.int64)
    _, first, inv = np.unique(key, axis=0, return_index=True, return_inverse=True)
    inv = inv.reshape(-1)
    m = Mesh(mesh.V[first], inv[mesh.T], {k: v[first] for k, v in mesh.va.items()}, mesh.fa)
    m.UV = mesh.UV
    return m


def ring_frame(points):
    """Centre and a best-fit normal of a closed loop of points."""
    c = points.mean(axis=0)
    u, s, vt = np.linalg.svd(points - c)
    return c, vt[2]


# ---------------------------------------------------------------- refining
def refine(mesh, max_edge, normals="N", passes=4):
    """Splits every edge longer than max_edge (repeatedly), placing each new
    vertex on the curved edge that the end normals describe (a cubic through
    both ends), so that a coarse smooth surface stays smooth. Attributes are
    interpolated at the middle."""
    m = mesh
    for _ in range(passes):
        e = edges(m.T)
        L = np.linalg.norm(m.V[e[:, 0]] - m.V[e[:, 1]], axis=1)
        split = L > max_edge
        if not split.any():
            break
        n = len(m.V)
        se = e[split]
        a, b = se[:, 0], se[:, 1]
        mid = {(int(x), int(y)): n + i for i, (x, y) in enumerate(se.tolist())}
        P = m.V
        Nn = m.va[normals] if normals in m.va else vertex_normals(m.V, m.T)
        pa, pb, na, nb = P[a], P[b], Nn[a], Nn[b]
        wab = np.sum((pb - pa) * na, axis=1, keepdims=True)
        wba = np.sum((pa - pb) * nb, axis=1, keepdims=True)
        bab = (2 * pa + pb - wab * na) / 3
        bba = (2 * pb + pa - wba * nb) / 3
        pm = (pa + 3 * bab + 3 * bba + pb) / 8
        va = {}
        for k, v in m.va.items():
            vv = v.reshape(len(v), -1)
            nv = lerp_attribute(k, vv[a], vv[b], 0.5)
            va[k] = np.concatenate([vv, nv]).reshape((-1,) + v.shape[1:])
        if normals in va:
            nn = va[normals]
            va[normals] = nn / np.maximum(np.linalg.norm(nn, axis=1, keepdims=True), 1e-12)
        V = np.concatenate([P, pm])
        T, F = [], []
        for fi, (i, j, k) in enumerate(m.T.tolist()):
            def mp(x, y):
                return mid.get((x, y) if x < y else (y, x))
            mij, mjk, mki = mp(i, j), mp(j, k), mp(k, i)
            cnt = (mij is not None) + (mjk is not None) + (mki is not None)
            if cnt == 0:
                T.append((i, j, k)); F.append(fi)
            elif cnt == 3:
                T += [(i, mij, mki), (mij, j, mjk), (mki, mjk, k), (mij, mjk, mki)]; F += [fi] * 4
            else:
                # Rotate so that the first split edge starts the walk.
                vs = [i, j, k]
                ms = [mij, mjk, mki]
                r = [q for q in range(3) if ms[q] is not None][0] if cnt == 1 else \
                    [q for q in range(3) if ms[q] is None][0]
                if cnt == 1:
                    x, y, z = vs[r], vs[(r + 1) % 3], vs[(r + 2) % 3]
                    mm = ms[r]
                    T += [(x, mm, z), (mm, y, z)]; F += [fi] * 2
                else:
                    # The unsplit edge is r: (vs[r], vs[r+1]).
                    x, y, z = vs[r], vs[(r + 1) % 3], vs[(r + 2) % 3]
                    m1, m2 = ms[(r + 1) % 3], ms[(r + 2) % 3]
                    T += [(x, y, m1), (x, m1, m2), (m2, m1, z)]; F += [fi] * 3
        fa = {k: np.asarray(v)[F] for k, v in m.fa.items()}
        m = Mesh(V, T, va, fa)
    return m


def fill_islands(f, T, terminals):
    """Turns every region of f > 0 that reaches no terminal vertex inside
    (f < 0), so that a garment has no holes where a bump of the body pokes
    over its edge line."""
    f = np.asarray(f, dtype=np.float64).copy()
    n = len(f)
    out = f > 0
    parent = np.arange(n)

    def find(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    for a, b in edges(T).tolist():
        if out[a] and out[b]:
            ra, rb = find(a), find(b)
            if ra != rb:
                parent[max(ra, rb)] = min(ra, rb)
    roots = np.array([find(i) for i in range(n)])
    good = set(roots[terminals & out].tolist())
    holes = out & ~np.isin(roots, list(good))
    f[holes] = -1e-3
    return f


def orient_closed(V, T):
    """Winds the triangles of a closed manifold mesh consistently (walking
    across shared edges) and outward (positive volume)."""
    T = T.copy()
    m = len(T)
    d = np.concatenate([T[:, [0, 1]], T[:, [1, 2]], T[:, [2, 0]]])
    face = np.tile(np.arange(m), 3)
    key = np.sort(d, axis=1)
    order = np.lexsort((key[:, 1], key[:, 0]))
    k2 = key[order]
    same = np.nonzero((k2[1:] == k2[:-1]).all(axis=1))[0]
    nb = [[] for _ in range(m)]
    for i in same.tolist():
        fa, fb = face[order[i]], face[order[i + 1]]
        nb[fa].append(fb)
        nb[fb].append(fa)
    done = np.zeros(m, dtype=bool)
    for start in range(m):
        if done[start]:
            continue
        done[start] = True
        todo = [start]
        comp = [start]
        while todo:
            f = todo.pop()
            ef = {(T[f, k], T[f, (k + 1) % 3]) for k in range(3)}
            for g in nb[f]:
                if done[g]:
                    continue
                eg = {(T[g, k], T[g, (k + 1) % 3]) for k in range(3)}
                if ef & eg:
                    T[g] = T[g, ::-1]
                done[g] = True
                todo.append(g)
                comp.append(g)
        c = np.array(comp)
        vol = np.sum(np.einsum("ij,ij->i", V[T[c, 0]], np.cross(V[T[c, 1]], V[T[c, 2]])))
        if vol < 0:
            T[c] = T[c][:, ::-1]
    return T


def polyline_distance(P, loops_pts, closed=True):
    """Euclidean distance from each point to the nearest segment of polylines
    (a list of k x 3 arrays, closed loops unless closed=False)."""
    best = np.full(len(P), np.inf)
    for L in loops_pts:
        A = L if closed else L[:-1]
        Bq = np.roll(L, -1, axis=0) if closed else L[1:]
        for s in range(0, len(A), 64):
            a, b = A[s:s + 64], Bq[s:s + 64]
            ab = b - a
            t = np.einsum("pik,ik->pi", P[:, None, :] - a[None], ab) / np.maximum(np.sum(ab * ab, axis=1), 1e-12)
            t = np.clip(t, 0, 1)
            q = a[None] + t[..., None] * ab[None]
            d = np.linalg.norm(P[:, None, :] - q, axis=2).min(axis=1)
            best = np.minimum(best, d)
    return best


def edge_distance(V, T, loops, near=0.05):
    """Distance from the edge loops: straight-line near the edges (smooth
    lines for stitches and trims), along the surface further away."""
    geo = surface_distance(V, T, np.concatenate(loops))
    straight = polyline_distance(V, [V[l] for l in loops])
    w = np.clip((geo - near * 0.6) / (near * 0.4), 0, 1)
    return straight * (1 - w) + geo * w
