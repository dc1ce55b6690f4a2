"""Builds every wardrobe item of vk_garments_catalog into the content root:
one skinned .glb per model under Item/<Folder>/, the pictures named by
tex_name, all in one Blender run. The items are looked at worn on her in the
engine's own renders (vornika-lookbook), not here."""
import os
import time

import bpy
import numpy as np

import vk_common
import vk_garments_body as B
import vk_garments_catalog as C
import vk_garments_export as X
import vk_garments_fabric as FB
import vk_garments_fit as F
import vk_garments_mesh as M
import vk_garments_tops as TP
import vk_garments_uv as U
import vk_rig
from vk_common import hex_rgba, image_from_array, material

SKIN = hex_rgba("#FBE3D6")


def skin_props():
    import vk_character

    return vk_character.skin_props()


def cloth_props(recipe):
    col = FB.rgb(recipe.get("outline_of", recipe["layers"][0].get("base", "#808080")))
    props = {
        "_Color": [1.0, 1.0, 1.0, 1.0],
        "_ShadeColor": recipe.get("shade", [0.78, 0.74, 0.86, 1.0]),
        "_RimColor": recipe.get("rim", [1.0, 0.97, 0.97, 0.25]),
        "_ASEOutlineColor": [float(v) for v in col * 0.45] + [1.0],
        "_OutlineWidth": recipe.get("outline", 1.6),
        "_ShadeStep": recipe.get("shade_step", 0.48),
        "_ShadeSoftness": recipe.get("shade_soft", 0.05),
    }
    return props


# ---------------------------------------------------------------- pieces
def corner_uv_of_vertices(G):
    """One UV per vertex (the first corner that names it)."""
    uv = np.zeros((len(G.V), 2))
    flat_v = G.T.reshape(-1)
    flat_uv = G.UV.reshape(-1, 2)
    uv[flat_v[::-1]] = flat_uv[::-1]
    return uv


def texture_maps(pieces, size):
    """Rasterised painter maps of several pieces sharing one texture."""
    keys = set()
    for m in pieces:
        keys |= {k for k in m.va if k.startswith("d_") or k in ("fold", "z", "theta", "u", "sole_h")}
    UV, corner = [], {k: [] for k in keys | {"pu", "pv", "island"}}
    for m in pieces:
        UV.append(m.UV)
        corner["pu"].append(m.corner["pu"])
        corner["pv"].append(m.corner["pv"])
        corner["island"].append(np.repeat(m.fa["island"][:, None], 3, axis=1).astype(np.float64))
        for k in keys:
            corner[k].append(m.va[k][m.T] if k in m.va else np.full(m.T.shape, 1.0))
    return U.rasterize(np.concatenate(UV), {k: np.concatenate(v) for k, v in corner.items()}, size)


def rim_pieces(G, loops, recipe):
    out = []
    vuv = corner_uv_of_vertices(G)
    r = recipe.get("rim", {})
    for name, ls in loops.items():
        for loop in ls:
            m = F.rim(G, loop, r.get("thick", 0.0035), G.va["N"], r.get("drop", 0.0015), r.get("facing", 0.012))
            src = m.va["rim_src"].astype(np.int64)
            m.UV = vuv[src][m.T]
            m.va["N"] = M.vertex_normals(m.V, m.T)
            out.append(m)
    return out


def make_top(body, name, recipe, folder="Cloths"):
    G, parts, comps, loops = TP.build(body, recipe)
    size = recipe.get("tex_size", 1024)
    maps, cov = texture_maps([G] + parts, size)
    img = U.dilate(FB.paint(maps, recipe["layers"], size), cov)
    banded = {"neck": "neckband", "cuff_L": "cuffband", "cuff_R": "cuffband", "hem": "hemband"}
    rim_loops = {k: v for k, v in loops.items() if banded.get(k) not in recipe.get("details", {})}
    rims = rim_pieces(G, rim_loops, recipe)
    keep = F.covered_skin(body, body.upper, comps, recipe.get("skin_margin", 0.025))
    pieces = [F.skin_piece(body.upper, keep, 0)]
    pieces += [X.piece_from_mesh(m, 1) for m in [G] + parts + rims]
    mats = [material("UpperBody", "toon", underwear_image(body), skin_props()),
            material("Mtl_" + name, "toon", image_from_array("Tex_" + name, img), cloth_props(recipe))]
    return pieces, mats, {"texture": img}


_UNDERWEAR = {}


def underwear_image(body):
    """The default underwear picture the tops carry until the app applies the worn one."""
    if "img" not in _UNDERWEAR:
        import vk_garments_underwear as UW

        _UNDERWEAR["img"] = image_from_array("Tex_UpperBody_Default", UW.picture("Basic01", 512, body.upper))
    return _UNDERWEAR["img"]


def paint_parts(parts, recipe, default_size):
    """Lays the parts out on one sheet and paints the recipe's layers on it
    (at its tex_size), grown past the islands' edges against mip seams."""
    U.layout_parts(parts)
    size = recipe.get("tex_size", default_size)
    maps, cov = texture_maps(parts, size)
    return U.dilate(FB.paint(maps, recipe["layers"], size), cov)


def make_skirt(body, name, recipe, folder="Cloths"):
    import vk_garments_skirts as SK

    parts = SK.build(body, recipe)
    img = paint_parts(parts, recipe, 1024)
    pieces = [X.piece_from_mesh(m, 0) for m in parts]
    mats = [material("Mtl_" + name, "toon", image_from_array("Tex_" + name, img), cloth_props(recipe))]
    info = {"texture": img}
    if recipe.get("tex_name"):
        info["pictures"] = {recipe["tex_name"]: img}
    return pieces, mats, info


def skirt_materials(name, recipe, img):
    return [material("Mtl_" + name, "toon", image_from_array("Tex_" + name, img), cloth_props(recipe))]


def make_socks(body, name, recipe, folder="Cloths"):
    import vk_garments_legs as LG

    parts, skin_f = LG.build(body, recipe)
    img = paint_parts(parts, recipe, 512)
    keep = F.covered_skin(body, body.lower, {"all": skin_f}, recipe.get("skin_margin", 0.02))
    if recipe.get("keep_skin"):
        # Sheer knit shows all the skin under it.
        keep = list(range(len(body.lower.polys)))
    pieces = [F.skin_piece(body.lower, keep, 0)] + [X.piece_from_mesh(m, 1) for m in parts]
    mats = [material("Mtl_BaseLowerBody", "toon", lower_body_image(body), skin_props()),
            material("Mtl_" + name, recipe.get("shader", "toon"), image_from_array("Tex_" + name, img), cloth_props(recipe),
                     alpha=recipe.get("shader") == "toon_alpha")]
    return pieces, mats, {"texture": img}


def lower_body_image(body):
    """The lower body's picture that socks carry until the app applies the
    current one (it always does when they are put on): plain skin."""
    if "lower" not in _UNDERWEAR:
        _UNDERWEAR["lower"] = image_from_array("Tex_LowerBody_Plain", np.ones((16, 16, 4)))
    return _UNDERWEAR["lower"]


def make_shoes(body, name, recipe, folder="Cloths"):
    import vk_garments_shoes as SH

    parts = SH.build(body, recipe)
    img = paint_parts(parts, recipe, 512)
    pieces = [X.piece_from_mesh(m, 0) for m in parts]
    mats = [material("Mtl_" + name, "toon", image_from_array("Tex_" + name, img), cloth_props(recipe))]
    return pieces, mats, {"texture": img}


def make_neck(body, name, recipe, folder="AttachItem"):
    import vk_garments_collars as NK

    import vk_garments_neckwear as NW

    parts = getattr(NK if hasattr(NK, recipe["style"]) else NW, recipe["style"])(body, recipe)
    img = paint_parts(parts, recipe, 512)
    pieces = [X.piece_from_mesh(m, 0) for m in parts]
    mats = [material("Mtl_" + name, "toon", image_from_array("Tex_" + name, img), cloth_props(recipe))]
    return pieces, mats, {"texture": img}


WAIST_SEAM = [(-0.011, 0.0008), (-0.006, 0.0026), (0.0, 0.0033), (0.006, 0.003), (0.011, 0.0016), (0.013, -0.0008)]


def make_onepiece(body, name, recipe, folder="Cloths"):
    """A bodice (a top cut at the waist) and a skirt hung from its bottom
    edge, joined under a waist seam band; one texture for all of it."""
    import vk_garments_skirts as SK

    bod = dict(recipe["bodice"])
    bod["hem"] = dict(bod.get("hem", {}), z=recipe["waist"])
    G, parts, comps, loops = TP.build_shape(body, bod)
    hem = max(loops["hem"], key=len)
    sk = dict(recipe["skirt"])
    # The skirt lies on the lap when she sits.
    sk.setdefault("lap", True)
    n_theta = sk.get("n_theta", 144)
    sk["top"] = float(np.mean(G.V[hem][:, 2]))
    sk["top_radius"] = SK.radius_from_loop(G.V[hem], n_theta) + 0.0005
    skirt = SK.build(body, sk)
    for m in skirt:
        m.fa["island"] = m.fa["island"] + 20
    import vk_garments_onepieces as OP

    added = OP.extras(body, G, skirt, recipe, sk)
    if recipe.get("overlay"):
        OP.drop_covered(G, recipe["overlay"])
    seam = F.band(G, hem, recipe.get("waist_profile", WAIST_SEAM))
    seam.set_fa("island", 30)
    if recipe.get("buckle"):
        added += OP.buckle(seam, recipe["buckle"])
    parts = parts + skirt + added + [seam]
    TP.layout(G, parts, bod)
    size = recipe.get("tex_size", 1024)
    maps, cov = texture_maps([G] + parts, size)
    img = U.dilate(FB.paint(maps, recipe["layers"], size), cov)
    banded = {"neck": "neckband", "cuff_L": "cuffband", "cuff_R": "cuffband", "hem": "waist"}
    rim_loops = {k: v for k, v in loops.items() if banded.get(k) not in list(bod.get("details", {})) + ["waist"]}
    rims = rim_pieces(G, rim_loops, bod)
    keep = F.covered_skin(body, body.upper, comps, recipe.get("skin_margin", 0.025))
    pieces = [F.skin_piece(body.upper, keep, 0)]
    pieces += [X.piece_from_mesh(m, 1) for m in [G] + parts + rims]
    mats = [material("UpperBody", "toon", underwear_image(body), skin_props()),
            material("Mtl_" + name, "toon", image_from_array("Tex_" + name, img), cloth_props(recipe))]
    return pieces, mats, {"texture": img}


BUILDERS = {"top": make_top, "skirt": make_skirt, "onepiece": make_onepiece, "socks": make_socks, "shoes": make_shoes, "neck": make_neck}


def build_underwear(body, row, resources):
    import vk_garments_underwear as UW

    path = os.path.join(resources, "Item", "Underwear", row["name"] + ".png")
    vk_common.save_png(UW.picture(row["style"], row.get("size", 1024), body.upper), path)


def build_item(body, row):
    name, kind, recipe = row["name"], row["kind"], row["recipe"]
    arm = vk_rig.build_armature(name)
    if kind == "skirt" and "lap" not in recipe:
        # A skirt lies on the lap when she sits, as a one-piece's skirt does.
        recipe = dict(recipe, lap=True)
    if recipe.get("builder"):
        import vk_garments_skirts_more as SKM

        pieces, mats, info = SKM.BUILDERS[recipe["builder"]](body, name, recipe, skirt_materials)
    else:
        pieces, mats, info = BUILDERS[kind](body, name, recipe)
    bone_names = None
    if recipe.get("follow_thighs"):
        import vk_garments_sway as SW

        pieces = SW.follow_thighs(pieces, recipe["follow_thighs"])
    if recipe.get("sway"):
        import vk_garments_sway as SW

        pieces, bone_names, info["node_extras"], info["objects"] = SW.add_chains(body, arm, pieces, recipe["sway"])
    ob = X.build_object(name + "_Mesh", arm, pieces, bone_names)
    for m in mats:
        ob.data.materials.append(m)
    if kind in POSE_SHAPED:
        # Skirts and a one-piece's skirt lie over her lap on a chair (shorts
        # are cut round her legs and follow them).
        lap = (recipe.get("waist", recipe.get("top"))
               if kind in ("skirt", "onepiece") and recipe.get("builder") != "shorts" else None)
        add_pose_shapes(body, ob, pieces, mats, bone_names, lap, kind != "socks")
    # Cloth is seen from inside at its edges; the skin copies are closed like the body.
    for m in mats:
        m.use_backface_culling = m.name in ("UpperBody", "Mtl_BaseLowerBody")
    return arm, ob, info


# Garments that skinning alone would sink into her in some poses. (Tops
# follow her closely already: lifted, a top's side meets the arm resting
# against it. Socks are lifted off her legs only, never over her thighs.)
POSE_SHAPED = ("skirt", "onepiece", "socks")
SKIN_MATERIALS = ("UpperBody", "Mtl_BaseLowerBody")


def add_pose_shapes(body, ob, pieces, mats, bone_names, lap_waist=None, over_thighs=True):
    """The pose shapes of vk_garments_posefit on the built object; the
    garment's copy of her skin keeps to her body as it is."""
    import vk_garments_posefit as PF

    V = np.concatenate([np.asarray(p["V"], dtype=np.float64) for p in pieces])
    W = np.concatenate([np.asarray(p["W"], dtype=np.float64) for p in pieces])
    cloth = np.concatenate([np.full(len(p["V"]), not (np.isscalar(p["mat"]) and mats[int(p["mat"])].name in SKIN_MATERIALS))
                            for p in pieces])
    piece = np.concatenate([np.full(len(p["V"]), k) for k, p in enumerate(pieces)])
    if len(V) != len(ob.data.vertices):
        raise RuntimeError("%s: %d vertices built from %d" % (ob.name, len(ob.data.vertices), len(V)))
    t = time.time()
    shapes = PF.pose_shapes(body, V, W, bone_names or X.DEFORM, cloth, piece, lap_waist, over_thighs, log=print)
    PF.add_shape_keys(ob, shapes)
    print("  pose shapes of %s (%d vertices): %.1f s" % (ob.name, len(V), time.time() - t))


def expectations(row, ob):
    """What the post-pass checks in an item's file: the skeleton copy, the
    one skinned mesh with its materials in order, and for tops the one
    node named "Head"."""
    e = {"nodes": [row["name"], ob.name] + list(row.get("need_nodes", ())) + [b[0] for b in vk_rig.BONES],
         "skinned": [ob.name], "joints": vk_rig.DEFORM,
         "materials": {ob.name: [s.material.name for s in ob.material_slots]},
         "unique": ["Head", "hairTarget", "shoeTarget"]}
    return e


# ---------------------------------------------------------------- entry points
def build_all(resources, names=None, part=None):
    """Builds the rows (the named ones), or with part = (k, n) every n-th
    row from the k-th."""
    t0 = time.time()
    vk_common.reset_scene()
    body = B.RefBody()
    for i, row in enumerate(C.rows()):
        if names and row["name"] not in names:
            continue
        if part and i % part[1] != part[0]:
            continue
        t = time.time()
        if row["kind"] == "underwear":
            build_underwear(body, row, resources)
            print("underwear %s: %.1f s" % (row["name"], time.time() - t))
            continue
        arm, ob, info = build_item(body, row)
        path = os.path.join(resources, "Item", row["folder"], row["name"] + ".glb")
        vk_common.export_glb(arm, path, expect=expectations(row, ob), node_extras=info.get("node_extras"),
                             morph_normals=False)
        for tex_name, img in info.get("pictures", {}).items():
            vk_common.save_png(img, os.path.join(resources, "Item", row["folder"], tex_name + ".png"))
        X.remove_objects(info.get("objects", []) + [ob, arm])
        print("garment %s: %.1f s" % (row["name"], time.time() - t))
    print("garments: %.1f s" % (time.time() - t0))


_CLIPS = {}


def pose_clip(src_arm, arms, name, blend, frame=0):
    """Poses the armatures in the character's clip `name` at `frame`,
    mixed with its tip-toe twin by `blend` like the engine's "Blend"."""
    import vk_poses

    if not _CLIPS:
        for n in vk_poses.build_actions(src_arm):
            _CLIPS[n.split(".")[0]] = n
    src_arm.animation_data_create()
    got = []
    for clip in (name, name + "@tiptoe"):
        src_arm.animation_data.action = bpy.data.actions[_CLIPS[clip]]
        bpy.context.scene.frame_set(frame)
        bpy.context.view_layer.update()
        got.append({pb.name: (pb.rotation_quaternion.copy(), pb.location.copy()) for pb in src_arm.pose.bones})
    src_arm.animation_data.action = None
    for a in arms:
        for pb in a.pose.bones:
            if pb.name not in got[0]:
                continue
            (q0, l0), (q1, l1) = got[0][pb.name], got[1][pb.name]
            pb.rotation_mode = "QUATERNION"
            pb.rotation_quaternion = q0.slerp(q1, blend)
            pb.location = l0.lerp(l1, blend)
    bpy.context.view_layer.update()
