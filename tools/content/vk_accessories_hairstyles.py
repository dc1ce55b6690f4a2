"""The hair styles of the catalogue, each a short recipe of clump layers on
the generator of vk_accessories_hair, and the shared strand picture.

A recipe gets a HairBuilder and adds clumps with the layer helpers below
(bangs, side locks, back hair, combed-back hair to a tie, tails, buns); the
table STYLES maps each row's prefab_name to its recipe and its spring-chain
settings."""
import math

import numpy as np

import vk_accessories_common as C
import vk_accessories_hair as H
from vk_accessories_hair import direction, hairline

# Palette entry 0, the colours a hair model starts with (the palette recolours it).
PALETTE0 = {"_Color": "#2E2626", "_Color2": "#161112", "_RimColor": "#6B5A5A", "_SpecularColor": "#B8A8A8"}


# ---------------------------------------------------------------- picture
def strand_picture(size=512, seed=3):
    """Greyscale strands along v (root at v=0) for the hair's _Diffuse: the
    palette colours multiply it, so it stays light; fine darker lines and a
    soft darker root give the clumps their texture."""
    rng = np.random.default_rng(seed)
    u = (np.arange(size) + 0.5) / size
    v = (np.arange(size) + 0.5) / size
    col = np.ones(size)
    for _ in range(46):
        c = rng.uniform(0, 1)
        w = rng.uniform(0.002, 0.012)
        depth = rng.uniform(0.05, 0.16)
        d = np.abs(((u - c + 0.5) % 1.0) - 0.5)
        col -= depth * np.exp(-(d / w) ** 2)
    col = np.clip(col, 0.7, 1.0)
    img = np.ones((size, size, 4))
    root = 0.88 + 0.12 * C_smooth(0.0, 0.18, v)
    # Row 0 is the top of the picture = v near 1 (the tips).
    shade = root[::-1][:, None] * col[None, :]
    img[..., 0] = shade
    img[..., 1] = shade
    img[..., 2] = shade
    return img


def C_smooth(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0, 1)
    return t * t * (3 - 2 * t)


_IMG = {}


def hair_material():
    if "hair" not in _IMG:
        _IMG["hair"] = C.image_from_array("Tex_HairStrands", strand_picture())
    props = {k: C.srgb(v) for k, v in PALETTE0.items()}
    c2 = props["_Color2"]
    props.update({"_ASEOutlineColor": [c2[0] * 0.9, c2[1] * 0.9, c2[2] * 0.9, 1.0], "_OutlineWidth": 1.1,
                  "_ShadeStep": 0.48, "_ShadeSoftness": 0.04})
    return C.make_material("Mtl_Hair", "toon_hair", props, _IMG["hair"])


def tie_material(hex_color):
    return C.make_material("Mtl_HairTie_" + hex_color.lstrip("#"), "toon", C.toon_props(hex_color, outline=1.0))


# ---------------------------------------------------------------- layers
def bangs(hb, count, span, tip_z, root_theta=26.0, part_phi=0.0, width=0.032, thick=0.0055, sweep=0.0,
          jag=0.01, lift=0.0065, taper=0.62, bend=14.0, curl=0.0, release_up=3.0, fan=0.35):
    """A fringe: `count` clumps across +-span degrees of the forehead, rooted
    near the top (`root_theta`) and falling to tip_z (hair space), alternating
    a little in length (`jag`); sweep: degrees the fringe leans sideways."""
    for i in range(count):
        t = i / max(1, count - 1)
        phi = -span + 2 * span * t + hb.jit(2.0)
        root = direction(root_theta + hb.jit(3), part_phi + phi * fan)
        rel = direction(hairline(phi) - release_up, phi + sweep * 0.5)
        z = tip_z - jag * (i % 2) + hb.jit(0.004) + 0.012 * (abs(2 * t - 1) ** 2)
        side = np.array((math.sin(math.radians(phi + sweep)), 0, 0)) * 0.0
        sway = None if not sweep else np.array((math.copysign(min(1.0, abs(sweep) / 40), sweep), 0, 0)) * 0.6
        hb.grow([root, rel], tip_z=z, width=width * (1 + hb.jit(0.15)), thick=thick, lift=lift, bend=bend,
                taper=taper, tip_power=0.7, curl=curl, sway=sway, n=8, flat=0.3)


def side_locks(hb, phis, tip_z, root_theta=30.0, width=0.028, thick=0.007, chain=None, taper=0.5, curl=0.0,
               release_theta=None, lift=0.008, bend=12.0, flare=0.0):
    """Locks that frame the face in front of the ears (phi near +-75)."""
    for phi in phis:
        root = direction(root_theta + hb.jit(3), phi * 0.6)
        rel_t = release_theta if release_theta is not None else hairline(phi) - 8
        rel = direction(rel_t, phi + hb.jit(2))
        key = None if chain is None else chain + ("L" if phi > 0 else "R")
        hb.grow([root, rel], tip_z=tip_z + hb.jit(0.01), width=width * (1 + hb.jit(0.12)), thick=thick,
                lift=lift, bend=bend, taper=taper, curl=curl, chain=key, flare=flare, n=8)


def back_hair(hb, count, tip_z, phi_from=95.0, phi_to=265.0, crown=(24.0, 180.0), release=None, width=0.036,
              thick=0.008, chains=None, taper=0.55, curl=0.0, flare=0.0, lift=0.009, bend=10.0, layers=2,
              curl_start=0.7, wave=0.0):
    """The hair from the crown over the back and sides of the head, falling to
    tip_z. chains: number of spring chains across the back (None: rigid);
    layers: an inner layer, shorter and narrower, fills the gaps."""
    for layer in range(layers):
        inner = layer > 0
        n = count if not inner else max(3, count - 3)
        for i in range(n):
            t = (i + (0.5 if inner else 0.0)) / max(1, count - 1)
            phi = phi_from + (phi_to - phi_from) * t + hb.jit(2.5)
            if phi > phi_to:
                continue
            a = ((phi + 180) % 360) - 180
            root = direction(crown[0] + hb.jit(3), crown[1] + (phi - crown[1]) * 0.25)
            rel_t = release(a) if release else min(hairline(a) - 6, 112.0)
            rel = direction(rel_t, phi)
            key = None
            if chains:
                g = min(chains - 1, int(t * chains))
                key = "Back%d" % g
            z = tip_z + (0.02 if inner else 0.0) + hb.jit(0.012)
            sway = None
            if wave:
                sway = np.array((math.cos(math.radians(phi)), 0, 0)) * 0.0
            hb.grow([root, rel], tip_z=z, width=width * (0.8 if inner else 1.0) * (1 + hb.jit(0.12)),
                    thick=thick, lift=lift * (0.6 if inner else 1.0), bend=bend, taper=taper, curl=curl,
                    curl_start=curl_start, flare=flare, chain=key, n=8)


def combed_back(hb, count, tie_dir, width=0.034, thick=0.005, lift=0.0045, phi_skip=()):
    """Hair combed from the whole hairline to a tie: clumps lying on the scalp."""
    tie = np.asarray(tie_dir) / np.linalg.norm(tie_dir)
    tt, tp = H.to_angles(tie)
    for i in range(count):
        phi = -180.0 + 360.0 * (i + 0.5) / count + hb.jit(3)
        if any(abs(((phi - s + 180) % 360) - 180) < 12 for s in phi_skip):
            continue
        start = direction(hairline(phi) - 1.5, phi)
        c = hb.grow([start, tie], fall=0.0, width=width * (1 + hb.jit(0.1)), thick=thick, lift=lift,
                    root_depth=0.0015, taper=0.75, tip_power=0.6, n=8, flat=0.5, scalp_samples=18)


def tail(hb, start, first_dir, count, tip_z, width=0.03, thick=0.008, spread=0.012, chain="Tail", bend=7.0,
         curl=0.0, taper=0.45):
    """A bundle falling from a tie point (ponytail, twin tail)."""
    start = np.asarray(start)
    d0 = np.asarray(first_dir, dtype=np.float64)
    d0 /= np.linalg.norm(d0)
    e1 = np.cross(d0, (0, 0, 1.0))
    if np.linalg.norm(e1) < 1e-6:
        e1 = np.array((1.0, 0, 0))
    e1 /= np.linalg.norm(e1)
    e2 = np.cross(d0, e1)
    for k in range(count):
        a = 2 * math.pi * k / count + hb.jit(0.3)
        off = (math.cos(a) * e1 + math.sin(a) * e2) * spread
        P0 = start + off * 0.4
        pts = [P0 - d0 * 0.01, P0]
        T = d0 + off * 8.0
        T /= np.linalg.norm(T)
        P = P0
        step = 0.008
        L = 0.0
        while P[2] > tip_z + hb.jit(0.01) and L < 0.9:
            T = T + H.DOWN * bend * step + off * 2.0 * step
            T /= np.linalg.norm(T)
            Pn = hb.col.push(P + T * step, thick + 0.004, 0.016)
            T = (Pn - P) / max(np.linalg.norm(Pn - P), 1e-9)
            P = Pn
            pts.append(P)
            L += step
        pts = np.array(pts)
        if curl:
            pts = H._curl_tip(pts, 1, curl, 0.6, None)
        seg = np.linalg.norm(np.diff(pts, axis=0), axis=1)
        s = np.concatenate([[0], np.cumsum(seg)])
        f = s / s[-1]
        prof = H.taper_profile(f, taper, 0.9, 0.15)
        bulge = 1.0 + 0.35 * np.sin(np.pi * np.clip(f / 0.5, 0, 1))
        hb.clumps.append(H.Clump(pts, width * prof * bulge, thick * np.maximum(prof, 0.25) * (prof > 0), 1, chain, 8, 0.5))


def scrunchie(hb, centre, axis, major=0.016, minor=0.0065):
    hb.ties.append(lambda mb: C.torus(mb, centre, axis, major, minor, 28, 10, mat=1, bumps=14, bump_amp=0.18,
                                      weights=[("HairRoot", 1.0)]))


def ahoge(hb, phi=10.0, height=0.05, width=0.012):
    """One springy strand standing up from the top of the head."""
    root = hb.col.head.point(direction(12, phi))
    pts = []
    for i in range(14):
        t = i / 13
        p = root + np.array((0.0, -0.025 * t, height * math.sin(t * 2.2) * (1 - 0.15 * t))) + direction(12, phi) * 0.004
        pts.append(p)
    pts = np.array(pts)
    f = np.linspace(0, 1, len(pts))
    prof = H.taper_profile(f, 0.3, 1.0, 0.2)
    hb.clumps.append(H.Clump(pts, width * prof, 0.004 * np.maximum(prof, 0.25) * (prof > 0), 0, None, 6, 0.5))


# ---------------------------------------------------------------- styles
def style_tied_back(hb):
    """Hair 34: everything combed off the face into a low ponytail, so the
    makeup close-up sees the whole face."""
    hb.cap = lambda phi: hairline(phi) + 0.5
    tie_dir = direction(118, 180)
    combed_back(hb, 22, tie_dir)
    tie_p = hb.col.head.point(tie_dir) + tie_dir * 0.012
    scrunchie(hb, tie_p, tie_dir)
    tail(hb, tie_p + tie_dir * 0.006, tie_dir * 0.4 + H.DOWN, 6, -0.32, width=0.026, spread=0.008, chain="Tail")
    return "#E889A4"


def style_bob(hb):
    """Hair 14: a chin-length bob with a full fringe, the ends turned in."""
    hb.cap = lambda phi: hairline(phi) - 3
    bangs(hb, 11, 50, 0.028)
    side_locks(hb, (-74, -66, 66, 74), -0.13, width=0.032, curl=0.25)
    back_hair(hb, 14, -0.15, phi_from=84, phi_to=276, width=0.046, curl=0.35, flare=0.03, curl_start=0.65)
    return None


STYLES = {
    "Hair_TiedBack01": (style_tied_back, {"Tail": (0.45, 0.35, 0.15, 0.02)}),
    "Hair_Bob01": (style_bob, {}),
}


def build(name, collection=None):
    """Builds one style: (armature root, mesh, spring chains)."""
    recipe, chains = STYLES[name]
    hb = H.HairBuilder(seed=sum(map(ord, name)))
    tie_hex = recipe(hb)
    tie = tie_material(tie_hex) if tie_hex else None
    return H.build_hair_model(name, hb, hair_material(), tie, chains, collection=collection)
