"""Builds the garments of the wardrobe into a content root's Resources folder:

  blender -b --factory-startup -t 1 --python-exit-code 1 \
      -P tools/content/build_garments.py -- <content root>/Resources [--part K/N] [NAME ...]

writes Item/Cloths/*.glb (tops, one-pieces, skirts, socks, shoes) and the
skirts' pictures named by their tex_name, Item/AttachItem/*.glb (neck
pieces) and Item/Underwear/*.png, all made from the character's own rig and
body (vk_garments_catalog lists them). With NAMEs, builds only those items;
with --part K/N, every N-th item from the K-th (launches side by side)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vk_garments_build  # noqa: E402


def main(resources, args=()):
    args = list(args)
    part = None
    if args[:1] == ["--part"]:
        k, n = (int(v) for v in args[1].split("/"))
        part = (k, n)
        args = args[2:]
    vk_garments_build.build_all(os.path.abspath(resources), args, part)


if __name__ == "__main__":
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if not argv:
        sys.exit("usage: blender -b -P build_garments.py -- <content root>/Resources [--part K/N] [NAME ...]")
    main(argv[0], argv[1:])
