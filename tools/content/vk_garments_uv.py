"""UV layouts and texture-space sampling for the garments.

Islands are given in metric parameter coordinates (metres along and across
the garment), packed at one texel density into the unit square, and the
garment's own attributes are rasterised into texture space so that the
painters (vk_garments_fabric) draw in garment coordinates: a stripe at a
height, a stitch at a distance from the hem, a fold shadow where the fold is."""
import numpy as np


def wrap_angles(ang):
    """Per-face corner angles (m x 3) made continuous across +-pi."""
    a = ang.copy()
    span = a.max(axis=1) - a.min(axis=1)
    wrap = span > np.pi
    a[wrap] = np.where(a[wrap] < 0, a[wrap] + 2 * np.pi, a[wrap])
    # Faces round a pole (where the angle is undefined) collapse to one angle.
    pole = (a.max(axis=1) - a.min(axis=1)) > 1.2
    a[pole] = np.median(a[pole], axis=1, keepdims=True)
    return a


def pack(islands, margin=0.012, size=1.0):
    """islands: list of per-corner metric coordinates (m_i x 3 x 2). Answers the
    same arrays placed in [0, 1]^2 at one common scale (shelf packing, tallest
    first), and that scale in UV units per metre."""
    boxes = []
    for c in islands:
        lo = c.reshape(-1, 2).min(axis=0)
        hi = c.reshape(-1, 2).max(axis=0)
        boxes.append((lo, hi - lo))
    order = sorted(range(len(islands)), key=lambda i: -boxes[i][1][1])

    def place(scale):
        x = y = margin
        row_h = 0.0
        pos = {}
        for i in order:
            w, h = boxes[i][1] * scale
            if x + w + margin > 1.0 and x > margin:
                x = margin
                y += row_h + margin
                row_h = 0.0
            pos[i] = (x, y)
            x += w + margin
            row_h = max(row_h, h)
        return pos, y + row_h + margin <= 1.0 and all(pos[i][0] + boxes[i][1][0] * scale <= 1.0 for i in pos)

    lo_s, hi_s = 0.01, 100.0
    for _ in range(40):
        mid = (lo_s * hi_s) ** 0.5
        _, ok = place(mid)
        lo_s, hi_s = (mid, hi_s) if ok else (lo_s, mid)
    pos, _ = place(lo_s)
    out = []
    for i, c in enumerate(islands):
        lo, _ = boxes[i]
        px, py = pos[i]
        uv = (c - lo) * lo_s + np.array([px, py])
        out.append(uv)
    return out, lo_s


def rasterize(UV, corner_attrs, size):
    """Rasterises triangles with corner UVs UV (m x 3 x 2) into a size x size
    picture (row 0 at the top, v = 1). corner_attrs: dict name -> (m x 3) or
    (m x 3 x k) values interpolated over each triangle. Answers (maps, covered)
    where maps[name] is H x W (x k) and covered a boolean mask. Small
    triangles are done together in blocks, large ones one by one."""
    H = W = size
    keys = list(corner_attrs)
    flat, dims = [], []
    for k in keys:
        a = np.asarray(corner_attrs[k], dtype=np.float64)
        a = a.reshape(a.shape[0], 3, -1)
        flat.append(a)
        dims.append(a.shape[2])
    A = np.concatenate(flat, axis=2)
    K = A.shape[2]
    out = np.zeros((H * W, K))
    cov = np.zeros(H * W, dtype=bool)
    px = UV[:, :, 0] * W - 0.5
    py = (1.0 - UV[:, :, 1]) * H - 0.5
    x0 = np.floor(px.min(axis=1)).astype(np.int64)
    y0 = np.floor(py.min(axis=1)).astype(np.int64)
    span = np.maximum(np.ceil(px.max(axis=1)).astype(np.int64) - x0, np.ceil(py.max(axis=1)).astype(np.int64) - y0) + 1
    for B in (4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048):
        sel = np.nonzero((span <= B) & (span > B // 2 if B > 4 else span <= B))[0]
        if not len(sel):
            continue
        oy, ox = np.meshgrid(np.arange(B), np.arange(B), indexing="ij")
        oy, ox = oy.reshape(-1), ox.reshape(-1)
        step = max(1, 200000 // (B * B))
        for c0 in range(0, len(sel), step):
            t = sel[c0:c0 + step]
            gx = x0[t, None] + ox[None, :]
            gy = y0[t, None] + oy[None, :]
            ax, ay = px[t, 0, None], py[t, 0, None]
            bx, by = px[t, 1, None], py[t, 1, None]
            cx, cy = px[t, 2, None], py[t, 2, None]
            den = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy)
            den = np.where(np.abs(den) < 1e-12, np.nan, den)
            l0 = ((by - cy) * (gx - cx) + (cx - bx) * (gy - cy)) / den
            l1 = ((cy - ay) * (gx - cx) + (ax - cx) * (gy - cy)) / den
            l2 = 1.0 - l0 - l1
            e = -0.02
            inside = (l0 >= e) & (l1 >= e) & (l2 >= e) & (gx >= 0) & (gx < W) & (gy >= 0) & (gy < H)
            ti, pi = np.nonzero(inside)
            if not len(ti):
                continue
            L = np.stack([l0[ti, pi], l1[ti, pi], l2[ti, pi]], axis=1)
            L = np.clip(L, 0, None)
            L /= np.maximum(L.sum(axis=1, keepdims=True), 1e-12)
            vals = np.einsum("nj,njk->nk", L, A[t[ti]])
            idx = gy[ti, pi] * W + gx[ti, pi]
            out[idx] = vals
            cov[idx] = True
    out = out.reshape(H, W, K)
    cov = cov.reshape(H, W)
    maps = {}
    o = 0
    for k, d in zip(keys, dims):
        maps[k] = out[:, :, o] if d == 1 else out[:, :, o:o + d]
        o += d
    return maps, cov


def dilate(img, covered, passes=8):
    """Spreads covered texels outward so that mip-maps do not bleed the gaps in."""
    img = img.copy()
    cov = covered.astype(np.float64)
    for _ in range(passes):
        acc = np.zeros_like(img)
        cnt = np.zeros(cov.shape)
        for dy, dx in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            sc = np.roll(cov, (dy, dx), axis=(0, 1))
            acc += np.roll(img, (dy, dx), axis=(0, 1)) * sc[..., None]
            cnt += sc
        new = (cov == 0) & (cnt > 0)
        img[new] = acc[new] / cnt[new][:, None]
        cov = np.maximum(cov, new)
    return img


def layout_parts(parts, margin=0.012):
    """Corner UVs for pieces that carry metric coordinates va["tu"], va["tv"]
    (one island per fa["island"] value and piece), at one texel density; the
    metric corner coordinates stay in .corner for the painters."""
    islands, where = [], []
    for m in parts:
        pre = getattr(m, "corner_pre", None)
        m.corner = {"pu": pre[0], "pv": pre[1]} if pre is not None else {"pu": m.va["tu"][m.T], "pv": m.va["tv"][m.T]}
        for k in np.unique(m.fa["island"]):
            f = np.nonzero(m.fa["island"] == k)[0]
            islands.append(np.stack([m.corner["pu"][f], m.corner["pv"][f]], axis=2))
            where.append((m, f))
    placed, scale = pack(islands, margin)
    for m in parts:
        m.UV = np.zeros(m.T.shape + (2,))
    for (m, f), uv in zip(where, placed):
        m.UV[f] = uv
    return scale
