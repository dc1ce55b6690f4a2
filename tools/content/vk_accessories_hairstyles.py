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
                  "_ShadeStep": 0.48, "_ShadeSoftness": 0.04,
                  # The layer the brows show through.
                  "_HairLayer": 1.0})
    return C.make_material("Mtl_Hair", "toon_hair", props, _IMG["hair"])


def tie_material(hex_color):
    return C.make_material("Mtl_HairTie_" + hex_color.lstrip("#"), "toon", C.toon_props(hex_color, outline=1.0))


# ---------------------------------------------------------------- layers
# Where a clump starts: loose hair flows from a whorl at the crown or from a
# parting, so the clumps never cross on the scalp. A root function gets the
# direction where the clump leaves the head and answers where it starts.
def whorl(theta=16.0, phi=180.0, spread=8.0):
    w = direction(theta, phi)

    def root(rel):
        ang = math.degrees(math.acos(np.clip(np.dot(w, rel), -1, 1)))
        return H.slerp_dirs([w, rel], 3)[1] if ang < 1e-3 else _toward(w, rel, spread)

    return root


def parting(front=(50.0, -32.0), back=(16.0, 180.0), spread=3.0):
    """Roots along a parting from `front` back to the crown: the further a
    clump leaves the head from the parting's front end (round the head), the
    further back it starts, so later clumps lie over the roots of earlier ones."""
    line = H.slerp_dirs([direction(*front), direction(*back)], 33)
    phi0 = front[1]

    def root(rel):
        _, phi = H.to_angles(rel)
        away = abs(((phi - phi0 + 180) % 360) - 180) / 180.0
        f = float(np.clip(0.04 + 0.9 * away, 0.04, 0.95))
        return _toward(line[int(round(f * 32))], rel, spread)

    return root


def fixed(theta, fan=0.35, phi0=0.0):
    return lambda rel: direction(theta, phi0 + H.to_angles(rel)[1] * fan)


def _toward(a, b, degrees):
    ang = math.acos(np.clip(np.dot(a, b), -1, 1))
    if ang < 1e-6:
        return a
    t = min(1.0, math.radians(degrees) / ang)
    return (math.sin((1 - t) * ang) * a + math.sin(t * ang) * b) / math.sin(ang)


# Fringe lengths in the recipes are heights in hair space for brows at
# BROW_REF; they follow her brows wherever the head puts them.
BROW_REF = 0.022


def brow_height():
    try:
        import vk_face

        return float(C.head_to_world((0.0, 0.0, vk_face.BROW_Z))[2] - C.HEAD_CENTRE[2])
    except (ImportError, AttributeError):
        return BROW_REF


def bangs(hb, count, span, tip_z, root=None, width=0.032, thick=0.004, sweep=0.0, jag=0.01, lift=0.005,
          taper=0.62, bend=14.0, curl=0.0, release_up=3.0, centre=0.0, slope=0.0, tip_power=0.7, root_depth=-0.003):
    """A fringe: `count` clumps across centre +- span degrees of the forehead,
    falling to tip_z (hair space), alternating a little in length (`jag`);
    sweep: a sideways pull (+ to her left); slope: tip height change per
    unit of t from her right to her left; root_depth: how deep the roots
    start (below the scalp under loose hair; level with combed-back hair,
    which starts on the same line and runs the other way)."""
    root = root or whorl()
    tip_z = tip_z - BROW_REF + brow_height()
    for i in range(count):
        t = i / max(1, count - 1)
        phi = centre - span + 2 * span * t + hb.jit(2.0)
        rel = direction(hairline(phi) - release_up, phi)
        z = tip_z - jag * (i % 2) + hb.jit(0.004) + 0.012 * (abs(2 * t - 1) ** 2) + slope * (t - 0.5)
        sway = np.array((sweep, 0.0, 0.0)) if sweep else None
        hb.grow([root(rel), rel], tip_z=z, width=width * (1 + hb.jit(0.15)), thick=thick, lift=lift, bend=bend,
                taper=taper, tip_power=tip_power, curl=curl, sway=sway, n=8, flat=0.2, scalp_samples=14,
                margin=0.0025, root_depth=root_depth)


def tied_bangs(hb, count, span, tip_z, theta, width=0.03, sweep=0.0, **kw):
    """The fringe of a style tied back: the clumps start under the combed-back
    hair just behind its front edge (theta degrees from the top), and a
    second, shorter row lies over the gaps of the first, lifted and thicker,
    so the fringe shows strands in depth rather than one flat band."""
    kw.setdefault("root_depth", -0.002)
    kw.setdefault("jag", 0.012)
    bangs(hb, count, span, tip_z, root=fixed(theta - 12, 0.9), width=width, thick=0.006, lift=0.0075,
          sweep=sweep, **kw)
    if count < 3:
        return
    step = span / max(1, count - 1)
    kw["jag"] = 0.008
    bangs(hb, count - 1, span - step, tip_z + 0.008, root=fixed(theta - 18, 0.9), width=width * 0.85,
          thick=0.0065, lift=0.0095, sweep=sweep * 1.2, bend=12.0, taper=0.55, **kw)


def side_locks(hb, phis, tip_z, root=None, width=0.028, thick=0.007, chain=None, taper=0.5, curl=0.0,
               release_theta=None, lift=0.008, bend=12.0, flare=0.0, wave=None, cling=0.35):
    """Locks that frame the face in front of the ears (phi near +-75),
    falling in front of the shoulders."""
    root = root or whorl()
    for k, phi in enumerate(phis):
        rel_t = release_theta if release_theta is not None else hairline(phi) - 8
        rel = direction(rel_t, phi + hb.jit(2))
        key = None if chain is None else chain + ("L" if phi > 0 else "R")
        wv = None if wave is None else (wave[0], wave[1], wave[2] + k * wave[4], wave[3])
        hb.grow([root(rel), rel], tip_z=tip_z + hb.jit(0.01), width=width * (1 + hb.jit(0.12)), thick=thick,
                lift=lift, bend=bend, taper=taper, curl=curl, chain=key, flare=flare, n=8, drape=-1.0,
                scalp_samples=12, wave=wv, cling=cling)


def back_hair(hb, count, tip_z, phi_from=95.0, phi_to=265.0, root=None, release=None, width=0.036,
              thick=0.008, chains=None, taper=0.55, curl=0.0, flare=0.0, lift=0.009, bend=10.0, layers=2,
              curl_start=0.7, wave=None, jag=0.012, cling=0.8):
    """The hair over the back and sides of the head, falling to tip_z behind
    the shoulders. chains: number of spring chains across the back (None:
    rigid); layers: an inner layer, shorter and narrower, fills the gaps."""
    root = root or whorl()
    for layer in range(layers):
        inner = layer > 0
        n = count if not inner else max(3, count - 3)
        for i in range(n):
            t = (i + (0.5 if inner else 0.0)) / max(1, count - 1)
            phi = phi_from + (phi_to - phi_from) * t + hb.jit(2.5)
            if phi > phi_to:
                continue
            a = ((phi + 180) % 360) - 180
            rel_t = release(a) if release else min(hairline(a) - 6, 112.0)
            rel = direction(rel_t, phi)
            key = None
            if chains:
                key = "Back%d" % min(chains - 1, int(t * chains))
            z = tip_z + (0.02 if inner else 0.0) + hb.jit(jag)
            wv = None if wave is None else (wave[0], wave[1], wave[2] + i * wave[4], wave[3])
            hb.grow([root(rel), rel], tip_z=z, width=width * (0.8 if inner else 1.0) * (1 + hb.jit(0.12)),
                    thick=thick, lift=lift * (0.6 if inner else 1.0), bend=bend, taper=taper, curl=curl,
                    curl_start=curl_start, flare=flare, chain=key, n=8, drape=1.0, wave=wv, scalp_samples=12,
                    cling=cling)


def combed_back(hb, count, tie_dir, width=0.034, thick=0.005, lift=0.0068, phi_range=(-180.0, 180.0),
                start_up=1.5, front_start=None):
    """Hair combed from the hairline to a tie: clumps lying on the scalp.
    tie_dir: a direction, or a function of phi giving one (twin ties);
    phi_range: the part of the hairline combed (half-up styles);
    front_start: over the forehead, start this far back (theta) instead, over
    the roots of a fringe."""
    lo, hi = phi_range
    for i in range(count):
        phi = lo + (hi - lo) * (i + 0.5) / count + hb.jit(3)
        tie = tie_dir(phi) if callable(tie_dir) else tie_dir
        tie = np.asarray(tie) / np.linalg.norm(tie)
        th0 = hairline(phi) - start_up
        if front_start is not None and abs(phi) < 60:
            th0 = min(th0, front_start + (th0 - front_start) * (abs(phi) / 60.0) ** 2)
        start = direction(th0, phi)
        # Behind a fringe the starts go under the fringe's roots; elsewhere the
        # start is her hairline and stays on the scalp.
        depth = -0.003 if front_start is not None and abs(phi) < 60 else 0.0015
        route = [start, tie]
        if any(d[1] < -0.2 and d[2] < -0.3 for d in H.slerp_dirs(route, 12)):
            # The short way would run under her chin: go round the back instead.
            _, tp = H.to_angles(tie)
            back = ((phi + tp) / 2.0 + 180.0) if abs(phi - tp) < 180 else (phi + tp) / 2.0
            route = [start, direction(min(th0, H.to_angles(tie)[0]) - 8, back), tie]
        hb.grow(route, fall=0.0, width=width * (1 + hb.jit(0.1)), thick=thick, lift=lift,
                root_depth=depth, taper=0.75, tip_power=0.6, n=8, flat=0.5, scalp_samples=18)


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
# Heights in hair space (z from HEAD_CENTRE): brows 0.022, eyes -0.023,
# mouth -0.1, chin -0.15, shoulders -0.25, chest -0.35, mid-back -0.55.
# Chains over her back collide thin: the hair lies on her there, inside the
# reach of a thick chain from her spine's colliders.
LONG_CHAINS = {"*": (0.5, 0.35, 0.1, 0.018), "Back": (0.5, 0.35, 0.1, 0.005)}


def style_tied_back(hb):
    """Hair 34: everything combed off the face into a low ponytail, so the
    makeup close-up sees the whole face."""
    hb.cap = lambda phi: hairline(phi) + 0.5
    tie_dir = direction(118, 180)
    combed_back(hb, 22, tie_dir)
    tie_p = hb.col.head.point(tie_dir) + tie_dir * 0.012
    scrunchie(hb, tie_p, tie_dir)
    tail(hb, tie_p + tie_dir * 0.006, tie_dir * 0.3 + H.DOWN, 7, -0.32, width=0.03, spread=0.008, taper=0.55)
    return "#E889A4"


def style_bob(hb):
    """Hair 14: a chin-length bob with a full fringe, the ends turned in."""
    hb.cap = lambda phi: hairline(phi) - 3
    bangs(hb, 11, 50, 0.028)
    side_locks(hb, (-74, -66, 66, 74), -0.13, width=0.032, curl=0.25)
    back_hair(hb, 14, -0.15, phi_from=84, phi_to=276, width=0.046, curl=0.35, flare=0.03, curl_start=0.65,
              chains=3)
    return None


def style_long_bangs(hb):
    """Hair 12: long straight hair with a long fringe swept from a side part
    across the forehead, down beside her left eye."""
    hb.cap = lambda phi: hairline(phi) - 3
    part = parting((52, -34))
    bangs(hb, 8, 34, 0.032, root=part, centre=8, sweep=0.55, slope=-0.08, width=0.032, taper=0.5, bend=9.0,
          jag=0.012)
    bangs(hb, 3, 8, 0.04, root=part, centre=-44, width=0.03, taper=0.5)
    side_locks(hb, (-76, -68, 70, 78), -0.34, root=part, width=0.032, chain="Side")
    back_hair(hb, 15, -0.52, phi_from=86, phi_to=274, root=part, width=0.046, chains=5, flare=0.02)
    return None


def style_ponytail(hb):
    """Hair 17: a high ponytail, a light fringe and chin-length locks."""
    hb.cap = lambda phi: hairline(phi) + 0.5
    tie_dir = direction(62, 180)
    combed_back(hb, 24, tie_dir, front_start=41.0)
    tied_bangs(hb, 7, 34, 0.038, 41, jag=0.014)
    side_locks(hb, (-76, 76), -0.11, root=fixed(56, 0.8), width=0.024, chain="Side")
    tie_p = hb.col.head.point(tie_dir) + tie_dir * 0.012
    scrunchie(hb, tie_p, tie_dir, 0.018, 0.007)
    tail(hb, tie_p + tie_dir * 0.008, np.array((0, 0.75, 0.45)), 9, -0.38, width=0.036, spread=0.012, bend=9.5,
         taper=0.6)
    return "#3E5BA9"


def style_twin_tail(hb):
    """Hair 21: twin tails tied high at the sides of the back, a full fringe."""
    hb.cap = lambda phi: hairline(phi) + 0.5
    ties = {1: direction(58, 112), -1: direction(58, -112)}
    combed_back(hb, 24, lambda phi: ties[1 if phi >= 0 else -1], front_start=41.0)
    tied_bangs(hb, 9, 46, 0.03, 41)
    side_locks(hb, (-75, 75), -0.12, root=fixed(58, 0.8), width=0.022)
    for s_, key in ((1, "TailL"), (-1, "TailR")):
        d = ties[s_]
        p = hb.col.head.point(d) + d * 0.012
        scrunchie(hb, p, d, 0.016, 0.0065)
        out = np.array((d[0], d[1], 0.0))
        out /= np.linalg.norm(out)
        tail(hb, p + d * 0.006, out * 0.8 + np.array((0, 0, 0.35)), 7, -0.42, width=0.032, spread=0.011,
             chain=key, bend=10.0, taper=0.6)
    return "#E2455E"


def style_long_straight(hb):
    """Hair 26: long straight hair parted in the middle, curtain bangs."""
    hb.cap = lambda phi: hairline(phi) - 3
    part = parting((50, 0))
    for sgn in (1, -1):
        bangs(hb, 4, 16, 0.0, root=part, centre=sgn * 24, sweep=0.45 * sgn, slope=-0.06 * sgn, width=0.032,
              taper=0.55, bend=10.0, jag=0.0)
    side_locks(hb, (-77, -69, 69, 77), -0.4, root=part, width=0.032, chain="Side")
    back_hair(hb, 16, -0.56, phi_from=84, phi_to=276, root=part, width=0.046, chains=5)
    return None


def style_pixie(hb):
    """Hair 30: a short pixie: a swept fringe, the nape and the sides cropped."""
    hb.cap = lambda phi: hairline(phi) - 1
    part = parting((50, -30), spread=5)
    bangs(hb, 8, 40, 0.045, root=part, centre=6, sweep=0.7, width=0.03, taper=0.45, tip_power=0.8, jag=0.008,
          lift=0.008, bend=8.0)
    back_hair(hb, 16, -0.085, phi_from=70, phi_to=290, root=part, width=0.036, taper=0.4, lift=0.007,
              release=lambda a: min(hairline(a) - 12, 108.0), curl=0.3, layers=1)
    return None


def style_wavy_long(hb):
    """Hair 38: long waves from a side part, a soft swept fringe."""
    hb.cap = lambda phi: hairline(phi) - 3
    part = parting((52, -30))
    bangs(hb, 7, 32, 0.02, root=part, centre=6, sweep=0.5, slope=-0.06, taper=0.55, bend=8.0)
    side_locks(hb, (-76, -68, 70, 78), -0.36, root=part, width=0.034, chain="Side", wave=(0.008, 0.13, 0.0, 0.3, 0.3))
    back_hair(hb, 15, -0.5, phi_from=86, phi_to=274, root=part, width=0.048, thick=0.009, lift=0.01, chains=5,
              flare=0.05, wave=(0.009, 0.14, 0.0, 0.3, 0.25))
    return None


def style_side_braid(hb):
    """Hair 41: a loose braid over her left shoulder, a swept fringe."""
    hb.cap = lambda phi: hairline(phi) + 0.5
    tie_dir = direction(112, 118)
    combed_back(hb, 22, tie_dir, front_start=41.0)
    tied_bangs(hb, 7, 36, 0.034, 41, sweep=0.3)
    side_locks(hb, (-74,), -0.12, root=fixed(56, 0.8), width=0.022)
    tie_p = hb.col.head.point(tie_dir) + tie_dir * 0.014
    clumps, _ = H.braid_clumps(hb.col, tie_p, np.array((0.25, -0.35, -1.0)), 0.3, width=0.04, lobes=10,
                               chain="Braid")
    hb.clumps += clumps
    end = clumps[-1].path[0]
    scrunchie(hb, end, clumps[-1].path[3] - end, 0.012, 0.005)
    return "#F2C14E"


def style_bun(hb):
    """Hair 45: a high bun on the back of the crown, wispy fringe and side wisps."""
    hb.cap = lambda phi: hairline(phi) + 0.5
    bun_dir = direction(42, 180)
    combed_back(hb, 22, bun_dir, front_start=45.0)
    tied_bangs(hb, 5, 30, 0.05, 45, width=0.022, jag=0.01)
    side_locks(hb, (-78, 78), -0.1, root=fixed(60, 0.8), width=0.016, thick=0.005, chain="Wisp")
    c = hb.col.head.point(bun_dir) + bun_dir * 0.045
    hb.clumps += H.bun_clumps(hb.col, c, 0.038, turns=2.2, count=8)
    scrunchie(hb, hb.col.head.point(bun_dir) + bun_dir * 0.012, bun_dir, 0.022, 0.007)
    return "#F4F0E8"


def style_half_up(hb):
    """Hair 52: the top half tied back in a little tail, the rest falling long."""
    hb.cap = lambda phi: hairline(phi) - 3
    tie_dir = direction(78, 180)
    combed_back(hb, 12, tie_dir, phi_range=(-105, 105), width=0.036, front_start=43.0)
    tied_bangs(hb, 6, 30, 0.04, 43, width=0.026)
    side_locks(hb, (-76, 76), -0.3, root=fixed(58, 0.8), width=0.026, chain="Side")
    back_hair(hb, 12, -0.46, phi_from=108, phi_to=252, root=whorl(84, 180, 6), width=0.05, chains=4)
    tie_p = hb.col.head.point(tie_dir) + tie_dir * 0.016
    scrunchie(hb, tie_p, tie_dir, 0.014, 0.006)
    tail(hb, tie_p + tie_dir * 0.006, np.array((0, 0.6, -0.6)), 5, -0.2, width=0.028, spread=0.008, chain="Tail",
         taper=0.5)
    return "#9A7BD0"


def style_lob(hb):
    """Hair 57: a shoulder-length bob from a side part, the ends flipped out."""
    hb.cap = lambda phi: hairline(phi) - 3
    part = parting((52, -34))
    bangs(hb, 8, 36, 0.03, root=part, centre=4, sweep=0.45, slope=-0.05, taper=0.55, bend=9.0)
    side_locks(hb, (-76, -68, 68, 76), -0.2, root=part, width=0.034, curl=-0.5, chain="Side")
    back_hair(hb, 14, -0.22, phi_from=84, phi_to=276, root=part, width=0.048, curl=-0.6, curl_start=0.6,
              chains=4, flare=0.02)
    return None


def style_curly(hb):
    """Hair 63: shoulder-length curls with volume, a curly fringe."""
    hb.cap = lambda phi: hairline(phi) - 3
    for i in range(9):
        t = i / 8
        phi = -46 + 92 * t + hb.jit(3)
        rel = direction(hairline(phi) - 3, phi)
        hb.grow([whorl()(rel), rel], tip_z=0.03 + hb.jit(0.008), width=0.03, thick=0.0065, lift=0.009, bend=12.0,
                taper=0.55, n=8, wave=(0.006, 0.035, i * 1.3, 1.0), scalp_samples=14)
    back_hair(hb, 20, -0.24, phi_from=70, phi_to=290, width=0.04, thick=0.011, lift=0.014, chains=6, taper=0.6,
              flare=0.12, wave=(0.016, 0.06, 0.0, 1.0, 1.1), jag=0.025, layers=1)
    return None


def style_hime(hb):
    """Hair 68: a hime cut: a blunt fringe at the brows, blunt cheek-length
    side locks, long straight back hair cut straight across."""
    hb.cap = lambda phi: hairline(phi) - 3
    bangs(hb, 13, 52, 0.026, width=0.03, jag=0.0, taper=0.93, bend=16.0, tip_power=0.3)
    side_locks(hb, (-78, -72, -66, 66, 72, 78), -0.14, width=0.026, taper=0.94, chain="Side")
    back_hair(hb, 16, -0.55, phi_from=88, phi_to=272, width=0.046, taper=0.93, chains=5, jag=0.004)
    return None


def style_twin_bun(hb):
    """Hair 71: two buns high on the head, a full fringe and short locks."""
    hb.cap = lambda phi: hairline(phi) + 0.5
    ties = {1: direction(38, 118), -1: direction(38, -118)}
    combed_back(hb, 24, lambda phi: ties[1 if phi >= 0 else -1], front_start=44.0)
    tied_bangs(hb, 9, 46, 0.03, 44)
    side_locks(hb, (-76, 76), -0.13, root=fixed(58, 0.8), width=0.022, chain="Side")
    for s_ in (1, -1):
        d = ties[s_]
        c = hb.col.head.point(d) + d * 0.036
        hb.clumps += H.bun_clumps(hb.col, c, 0.03, turns=2.0, count=7)
        scrunchie(hb, hb.col.head.point(d) + d * 0.01, d, 0.018, 0.006)
    return "#F08CAE"


def style_shaggy(hb):
    """Hair 75: a layered shag to the neck, jagged flicked ends, messy fringe."""
    hb.cap = lambda phi: hairline(phi) - 3
    bangs(hb, 10, 52, 0.03, jag=0.016, taper=0.45, width=0.028)
    back_hair(hb, 16, -0.06, phi_from=70, phi_to=290, width=0.034, lift=0.012, bend=8.0, taper=0.45, flare=0.1,
              curl=-0.7, curl_start=0.55, layers=1, jag=0.02)
    back_hair(hb, 15, -0.2, phi_from=76, phi_to=284, width=0.04, lift=0.008, bend=8.0, taper=0.45, flare=0.1,
              curl=-0.7, curl_start=0.55, layers=1, chains=5, jag=0.02)
    return None


STYLES = {
    "Hair_TiedBack01": (style_tied_back, {"Tail": (0.45, 0.35, 0.15, 0.02)}),
    "Hair_Bob01": (style_bob, {"*": (0.8, 0.4, 0.05, 0.015)}),
    "Hair_LongBangs01": (style_long_bangs, LONG_CHAINS),
    "Hair_Ponytail01": (style_ponytail, {"Tail": (0.4, 0.3, 0.15, 0.02), "*": (0.7, 0.4, 0.05, 0.012)}),
    "Hair_TwinTail01": (style_twin_tail, {"*": (0.4, 0.3, 0.15, 0.02)}),
    "Hair_LongStraight01": (style_long_straight, LONG_CHAINS),
    "Hair_Pixie01": (style_pixie, {}),
    "Hair_WavyLong01": (style_wavy_long, LONG_CHAINS),
    "Hair_SideBraid01": (style_side_braid, {"Braid": (0.5, 0.35, 0.15, 0.025)}),
    "Hair_Bun01": (style_bun, {"*": (0.7, 0.4, 0.05, 0.01)}),
    "Hair_HalfUp01": (style_half_up, LONG_CHAINS),
    "Hair_Lob01": (style_lob, {"*": (0.75, 0.4, 0.06, 0.015)}),
    "Hair_Curly01": (style_curly, {"*": (0.7, 0.4, 0.06, 0.018)}),
    "Hair_Hime01": (style_hime, LONG_CHAINS),
    "Hair_TwinBun01": (style_twin_bun, {"*": (0.7, 0.4, 0.05, 0.01)}),
    "Hair_Shaggy01": (style_shaggy, {"*": (0.7, 0.4, 0.06, 0.015)}),
}


def build(name, collection=None):
    """Builds one style: (armature root, mesh, spring chains)."""
    recipe, chains = STYLES[name]
    hb = H.HairBuilder(seed=sum(map(ord, name)))
    tie_hex = recipe(hb)
    tie = tie_material(tie_hex) if tie_hex else None
    return H.build_hair_model(name, hb, hair_material(), tie, chains, collection=collection)
