"""Counts where socks show through shoes (not part of the build): every sock
row worn with every closed shoe row, posed in every clip of the character
(frames 0 and mid-loop) at the shoe's "Blend" with the sock's pose shapes,
like the engine poses them. A sock point below a shoe's collar (less the
margin) that lies outside the shoe's upper is a poke-through.

    blender -b --factory-startup -t 1 -P tools/content/vk_garments_preview_clips.py -- [NAME ...]

With NAMEs only those socks and shoes take part."""
import os
import sys

import bpy
import numpy as np
from mathutils import Vector
from mathutils.bvhtree import BVHTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vk_common  # noqa: E402
import vk_garments_body as B  # noqa: E402
import vk_garments_build as GB  # noqa: E402
import vk_garments_catalog as C  # noqa: E402
import vk_garments_legs as LG  # noqa: E402
import vk_garments_mesh as M  # noqa: E402
import vk_garments_posefit as PF  # noqa: E402
import vk_garments_shoes as SH  # noqa: E402
import vk_poses  # noqa: E402

MARGIN = 0.006


def pose_matrices(rig, clip, blend, frame):
    GB.pose_clip(rig, [rig], clip, blend, frame)
    mats = B.skinning_matrices(rig)
    B.rest_pose(rig)
    return mats


def under_sole(P, rims):
    """Points inside a sole's outline (its top edge, a closed ring) and below that edge."""
    hidden = np.zeros(len(P), dtype=bool)
    for R in rims:
        a, b = R[:-1, :2], R[1:, :2]
        x, y = P[:, 0:1], P[:, 1:2]
        cross = ((a[:, 1] <= y) != (b[:, 1] <= y)) & (
            x < a[:, 0] + (y - a[:, 1]) * (b[:, 0] - a[:, 0]) / np.where(b[:, 1] == a[:, 1], 1e-12, b[:, 1] - a[:, 1]))
        inside = (np.sum(cross, axis=1) % 2) == 1
        near = np.argmin(np.linalg.norm(P[:, None, :2] - R[None, :, :2], axis=2), axis=1)
        hidden |= inside & (P[:, 2] < R[near, 2])
    return hidden


def main(names):
    vk_common.reset_scene()
    body = B.RefBody()
    rows = [r for r in C.rows() if r.get("kind") in ("socks", "shoes") and (not names or r["name"] in names)]
    socks = [(r, LG.build(body, r["recipe"])[0]) for r in rows if r["kind"] == "socks"]
    shoes = [(r, SH.build(body, r["recipe"])) for r in rows if r["kind"] == "shoes"
             and not r["recipe"].get("straps") and r["recipe"].get("open_back") is None]
    sock_pts = {}
    for r, parts in socks:
        V = np.concatenate([m.V for m in parts])
        # VK_CLIP_PUSH (metres) moves the socks out along their normals: the check must then find them.
        push = float(os.environ.get("VK_CLIP_PUSH", "0"))
        if push:
            V = V + np.concatenate([m.va["N"] for m in parts]) * push
        W = np.concatenate([m.va["W"] for m in parts])
        # The pose shapes the build gives the sock (lifted off her legs).
        piece = np.concatenate([np.full(len(m.V), k) for k, m in enumerate(parts)])
        shapes = PF.pose_shapes(body, V, W, B.DEFORM, np.ones(len(V), dtype=bool), piece, None, False)
        sock_pts[r["name"]] = (V, W, shapes)
    clips = list(vk_poses.POSES)
    total = 0
    for sr, parts in shoes:
        recipe = sr["recipe"]
        blend = recipe.get("blend", 0.0)
        uppers = [m for m in parts if m.fa["island"][0] in (SH.UPPER_L, SH.UPPER_R)]
        soles = [m for m in parts if m.fa["island"][0] == SH.SOLE]
        bottoms = [m for m in parts if m.fa["island"][0] == SH.SOLE_BOTTOM]
        for clip in clips:
            for frame in (0, 45):
                mats = pose_matrices(body.rig, clip, blend, frame)
                UV, UT, base = [], [], 0
                for m in uppers:
                    UV.append(B.skin_points(m.V, m.va["W"], mats))
                    UT.append(m.T + base)
                    base += len(m.V)
                UV, UT = np.concatenate(UV), np.concatenate(UT)
                UN = M.face_normals(UV, UT)
                UN /= np.maximum(np.linalg.norm(UN, axis=1, keepdims=True), 1e-12)
                tree = BVHTree.FromPolygons([Vector(p) for p in UV], UT.tolist())
                # The sole's wall hides what is below its top edge, inside its outline.
                rims = []
                for m in soles:
                    k = int(np.sum(m.va["sole_h"] == m.va["sole_h"][0]))
                    rims.append(B.skin_points(m.V[:k], m.va["W"][:k], mats))
                BV = [B.skin_points(m.V, m.va["W"], mats) for m in bottoms]
                BT, off = [], 0
                for m in bottoms:
                    BT.append(m.T + off)
                    off += len(m.V)
                BV, BT = np.concatenate(BV), np.concatenate(BT)
                BN = M.face_normals(BV, BT)
                BN /= np.maximum(np.linalg.norm(BN, axis=1, keepdims=True), 1e-12)
                btree = BVHTree.FromPolygons([Vector(p) for p in BV], BT.tolist())
                for name, (V0, W, shapes) in sock_pts.items():
                    V = V0 + PF.mixed_shape(shapes, clip, blend, len(V0))
                    bad = 0
                    for s in ("L", "R"):
                        u = SH.foot_u(body, V, s)
                        side = (V[:, 0] > 0) == (s == "L")
                        inside = side & (V[:, 2] < SH.collar_height(u, recipe) - MARGIN)
                        idx = np.nonzero(inside)[0]
                        P = B.skin_points(V[idx], W[idx], mats)
                        hid = under_sole(P, rims)
                        # Hidden by the sole's wall, but not through its tread.
                        for p in P[hid]:
                            loc, nrm, fi, d = btree.find_nearest(Vector(p))
                            if loc is not None and np.dot(p - np.array(loc), BN[fi]) > 0.0003:
                                bad += 1
                        P = P[~hid]
                        dots = []
                        for p in P:
                            loc, nrm, fi, d = tree.find_nearest(Vector(p))
                            if loc is not None:
                                dots.append(np.dot(p - np.array(loc), UN[fi]))
                        dots = np.array(dots)
                        bad += int(np.sum(dots > 0.0003))
                        if os.environ.get("VK_CLIP_DEBUG") and np.any(dots > 0.0003):
                            Pb = P[dots > 0.0003]
                            print("debug where", s, "z", np.percentile(Pb[:, 2], [0, 50, 100]), "y",
                                  np.percentile(Pb[:, 1], [0, 50, 100]))
                        if os.environ.get("VK_CLIP_DEBUG") and len(dots):
                            print("debug dots", s, np.percentile(dots, [0, 50, 100]), len(P))
                    if os.environ.get("VK_CLIP_DEBUG"):
                        print("debug", name, sr["name"], clip, frame, "inside", int(inside.sum()), "bad", bad)
                    if bad:
                        print("clip: %s in %s, %s frame %d: %d points outside" % (name, sr["name"], clip, frame, bad))
                    total += bad
    print("clip check: %d shoes x %d socks x %d clips: %d points outside" % (len(shoes), len(socks), len(clips),
                                                                            total))


if __name__ == "__main__":
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    main(argv)
