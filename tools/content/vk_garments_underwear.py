"""Underwear pictures ("Item/Underwear/<tex_name>.png"): the texture of the
whole upper body, drawn on the body and on the skin inside every top.

They are painted on the body itself: the upper body's own UVs are rasterised
with the 3-D position of each texel, so a cup sits on the bust and a strap
runs over the shoulder whatever the UV layout of the body is. Skin texels
stay white (the material colour gives the skin tone). Each style is a row of
STYLES: colours, the cut (bra, sports bra, camisole) and the trim."""
import numpy as np

import vk_garments_fabric as FB
import vk_garments_uv as U
from vk_common import smoothstep

# Main colours keep clear of white: the picture is multiplied by the skin
# colour, and white is the skin itself.
STYLES = {
    "Basic01": {"cut": "bra", "main": "#F5C9D6", "trim": "#E596AE", "bow": "#D9728F"},
    "Basic02": {"cut": "bra", "main": "#C9DAF3", "trim": "#8DA9DC", "bow": "#6F8ED0"},
    "Lace01": {"cut": "bra", "main": "#E6DDEE", "trim": "#F7F3FA", "lace": "#C9B8DA", "scallop": True},
    "Sport01": {"cut": "sport", "main": "#5C6577", "trim": "#F28DB0"},
    "Stripe01": {"cut": "bra", "main": "#F4F4F8", "trim": "#6F9BE0", "stripes": "#8DB4EA"},
    "Dot01": {"cut": "bra", "main": "#F9D5E0", "trim": "#E0709A", "dots": "#E0709A", "bow": "#E0709A"},
    "Frill01": {"cut": "bra", "main": "#FBDDE6", "trim": "#F0A5BE", "scallop": True, "frill": True},
    "Pastel01": {"cut": "bra", "main": "#DCCBF2", "trim": "#B9A0E6", "gradient": "#BDE8EA"},
    "Ribbon01": {"cut": "bra", "main": "#FBE3EA", "trim": "#D2567D", "bow": "#D2567D", "bows": True},
    "Camisole01": {"cut": "camisole", "main": "#EFE1C8", "trim": "#D8C29A", "scallop": True},
}

_MAPS = {}


def maps(part, size):
    """3-D position of every texel of the upper body's UV layout (cached)."""
    key = (id(part), size)
    if key not in _MAPS:
        import vk_garments_body as B

        col = {n: i for i, n in enumerate(B.DEFORM)}
        arm = np.maximum(*[part.W[:, [col[n] for n in B.arm_bones(s)]].sum(axis=1) for s in ("L", "R")])
        tris, uvs, pos, arms = [], [], [], []
        for i, poly in enumerate(part.polys):
            s = part.loop_start[i]
            for k in range(1, len(poly) - 1):
                idx = [0, k, k + 1]
                vs = [poly[j] for j in idx]
                uvs.append(part.loop_uv[s + np.array(idx)])
                pos.append(part.V[vs])
                arms.append(arm[vs])
        m, cov = U.rasterize(np.array(uvs), {"p": np.array(pos), "arm": np.array(arms)}, size)
        _MAPS[key] = (np.concatenate([m["p"], m["arm"][..., None]], axis=2), cov)
    return _MAPS[key]


def picture(kind, size, part):
    p, cov = maps(part, size)
    st = STYLES.get(kind, STYLES["Basic01"])
    x, y, z, arm = p[..., 0], p[..., 1], p[..., 2], p[..., 3]
    ax = np.abs(x)
    front = y < 0.0
    img = np.ones((size, size, 4))
    cover = np.zeros((size, size))
    trim = np.zeros((size, size))
    if st["cut"] in ("bra", "sport"):
        top = 1.15 if st["cut"] == "sport" else 1.128
        band_lo, band_hi = (1.015, 1.07) if st["cut"] == "sport" else (1.028, 1.056)
        band = smoothstep(band_lo - 0.002, band_lo, z) * smoothstep(band_hi + 0.002, band_hi, z)
        # Cups: round shapes around each bust apex on the front, a gore between.
        cup = np.zeros_like(z)
        for s in (1, -1):
            d = np.hypot((x - 0.055 * s) / 0.052, (z - 1.092) / 0.05)
            cup = np.maximum(cup, smoothstep(1.0, 0.96, d))
        cup *= front * smoothstep(band_lo, band_lo + 0.004, z)
        if st["cut"] == "sport":
            cup = np.maximum(cup, front * smoothstep(top + 0.002, top, z + 0.25 * np.maximum(ax - 0.04, 0))
                             * smoothstep(band_lo - 0.002, band_lo, z) * (ax < 0.13))
            back_panel = (~front) * smoothstep(1.2, 1.19, z + 0.6 * np.maximum(ax - 0.02, 0)) * smoothstep(band_lo - 0.002, band_lo, z)
            cup = np.maximum(cup, back_panel * (ax < 0.12))
        strap_w = 0.011 if st["cut"] == "sport" else 0.0055
        strap = smoothstep(strap_w + 0.001, strap_w, np.abs(ax - 0.068)) * smoothstep(1.09, 1.1, z)
        strap *= np.where(front, smoothstep(1.08, 1.1, z), 1.0)
        cover = np.clip(np.maximum(np.maximum(band, cup), strap), 0, 1)
        edge_z = np.abs(z - band_lo) < 0.0025
        cup_edge = np.zeros_like(z)
        for s in (1, -1):
            d = np.hypot((x - 0.055 * s) / 0.052, (z - 1.092) / 0.05)
            cup_edge = np.maximum(cup_edge, smoothstep(0.93, 0.97, d) * smoothstep(1.0, 0.97, d))
        trim = np.maximum(edge_z * cover, cup_edge * front * (z > band_hi))
        if st["cut"] == "sport":
            trim = np.maximum(trim, (np.abs(z - band_hi) < 0.003) * band)
    else:
        top = 1.13 - 0.05 * smoothstep(0.0, 0.09, ax) * 0 + 0.012 * np.cos(ax * 40)
        body = smoothstep(0.925, 0.93, z) * smoothstep(top + 0.002, top, z) * front
        back = smoothstep(0.925, 0.93, z) * smoothstep(1.1, 1.098, z) * (~front)
        strap = smoothstep(0.0055, 0.0045, np.abs(ax - 0.066)) * smoothstep(1.1, 1.11, z)
        cover = np.clip(np.maximum(np.maximum(body, back), strap), 0, 1)
        trim = (np.abs(z - top) < 0.004) * front + (np.abs(z - 1.099) < 0.003) * (~front)
    # Only the torso: the arms pass the same heights further out.
    torso = smoothstep(0.19, 0.175, ax) * smoothstep(0.6, 0.35, arm)
    cover = cover * torso
    trim = trim * torso
    col = np.broadcast_to(FB.rgb(st["main"]), img[..., :3].shape).copy()
    if "gradient" in st:
        g = smoothstep(1.03, 1.13, z)[..., None]
        col = col * (1 - g) + FB.rgb(st["gradient"]) * g
    if "stripes" in st:
        s = ((z / 0.009) % 1.0) < 0.45
        col = np.where(s[..., None], FB.rgb(st["stripes"]), col)
    if "dots" in st:
        gu, gv = x / 0.014, z / 0.014
        gu = gu + 0.5 * (np.floor(gv) % 2)
        d = np.hypot((gu % 1) - 0.5, (gv % 1) - 0.5)
        col = np.where((d < 0.22)[..., None], FB.rgb(st["dots"]), col)
    if "lace" in st:
        ph = np.sin(x * 700) * np.sin(z * 700) + 0.6 * np.sin((x + z) * 500)
        col = np.where((ph > 0.9)[..., None], FB.rgb(st["lace"]), col)
    if st.get("scallop"):
        sc = np.abs(np.sin(x * 260)) * 0.004
        trim = np.maximum(trim, cover * 0)
        col = col * (1 - 0.12 * (np.sin(x * 520) > 0.7)[..., None] * trim[..., None])
    col = col * (1 - trim[..., None]) + FB.rgb(st["trim"]) * trim[..., None]
    # Shading where cloth turns: a soft line under the cups.
    if "bow" in st:
        bow = np.zeros_like(z)
        for bx, bz in ([(0.0, 1.062)] + ([(0.068, 1.1), (-0.068, 1.1)] if st.get("bows") else [])):
            wings = np.hypot((ax - abs(bx) - 0.0) * 0 + (x - bx) / 0.007, (z - bz) / 0.0045)
            bow = np.maximum(bow, smoothstep(1.0, 0.85, wings) * front)
        cover = np.maximum(cover, bow)
        col = col * (1 - bow[..., None]) + FB.rgb(st["bow"]) * bow[..., None]
    img[..., :3] = img[..., :3] * (1 - cover[..., None]) + col * cover[..., None]
    img = U.dilate(img, cov, 6)
    return img
