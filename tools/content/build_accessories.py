"""Builds the accessories, hair, backgrounds and makeup pictures of the
catalogue in one Blender launch:

blender -b --factory-startup -t 1 --python-exit-code 1 -P tools/content/build_accessories.py -- CONTENT_ROOT/Resources [NAME ...]

Every catalogue row of the types below whose prefab_name or tex_name has a
recipe is written under Item/<folder>/; rows without one are listed at the
end (not an error: the catalogue may run ahead of the content). With NAMEs,
only those are built."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vk_accessories_bg as BG  # noqa: E402
import vk_accessories_common as C  # noqa: E402
from vk_common import WORLD_SCALE  # noqa: E402
import vk_accessories_hairstyles as HS  # noqa: E402
import vk_accessories_hats as HT  # noqa: E402
import vk_accessories_jewelry as J  # noqa: E402
import vk_accessories_makeup as M  # noqa: E402

MODEL_TYPES = ("hair", "hat", "glasses", "earring", "necklace", "left_bracelet", "right_bracelet", "bg")
TEXTURE_TYPES = ("eyebrow", "mascara", "eyeshadow", "cheek", "lens", "lips", "tatoo", "skin", "ear")


def recipes():
    """{prefab_name: (type, builder)}; builder() answers (root, node extras)."""
    out = {}
    for name in HS.STYLES:
        out[name] = ("hair", lambda n=name: _hair(n))
    for name in HT.HATS:
        out[name] = ("hat", lambda n=name: HT.build(n))
    for name in J.names():
        out[name] = ("jewelry", lambda n=name: J.build(n)[1:])
    for name in BG.ROOMS:
        out[name] = ("bg", lambda n=name: BG.build(n))
    return out


def _hair(name):
    arm, ob, springs = HS.build(name)
    inside, face = HS.H.head_intrusions(ob)
    if face:
        raise ValueError("%s: %d hair vertices inside her face" % (name, face))
    if inside:
        print("vk_accessories: %s: %d of %d vertices dip into the head shell" % (name, inside, len(ob.data.vertices)))
    return arm, {arm.name: {"springBones": springs}} if springs else {}


def build_one(name):
    kind, fn = recipes()[name]
    root, extras = fn()
    return kind, root, extras


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if not argv:
        raise SystemExit("usage: build_accessories.py -- CONTENT_ROOT/Resources [NAME ...]")
    out_root = argv[0]
    only = set(argv[1:])
    t0 = time.time()
    C.reset()
    table = recipes()
    missing = []
    built = 0
    for row in C.catalogue_rows(MODEL_TYPES):
        name = row["prefab_name"]
        if only and name not in only:
            continue
        if name not in table:
            missing.append(name)
            continue
        kind, root, extras = build_one(name)
        path = C.asset_path(out_root, row, ".glb")
        # A necklace keeps its own scale when put on her (it hangs under her
        # root, not under a bone that resets it): it carries her room scale.
        C.export_glb(root, path, extras, scale=WORLD_SCALE if row["type"] == "necklace" else 1.0)
        if row["type"] == "necklace":
            C.check_glb(path, name, forbid_nodes=(), need_nodes=("Neck", "Chest", "Hips"))
        else:
            C.check_glb(path, name)
        for ob in C.descendants(root):
            C.bpy.data.objects.remove(ob, do_unlink=True)
        built += 1
        print("vk_accessories: %s (%.1f s)" % (path, time.time() - t0))
    pictures = 0
    for row in C.catalogue_rows(TEXTURE_TYPES):
        name = row.get("tex_name") or ""
        if not name or (only and name not in only):
            continue
        img = M.paint(row)
        if img is None:
            missing.append(name)
            continue
        C.save_png(img, C.asset_path(out_root, row, ".png"))
        pictures += 1
    print("vk_accessories: %d models, %d pictures in %.1f s" % (built, pictures, time.time() - t0))
    if missing:
        print("vk_accessories: no recipe yet for " + ", ".join(missing))


if __name__ == "__main__":
    main()
