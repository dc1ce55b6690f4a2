"""Builds the garments of the wardrobe in one Blender run:

    blender -b --factory-startup -t 1 --python-exit-code 1 -P tools/content/build_garments.py -- <content_root>/Resources [NAME ...]

writes Item/Cloths/*.glb (tops, one-pieces, skirts, socks, shoes), the
skirts' pictures by tex_name, Item/AttachItem/*.glb (neck pieces) and
Item/Underwear/*.png, all made here from the character's own rig and body.
With NAMEs, builds only those items (for work on one of them)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vk_garments_build  # noqa: E402


def main():
    args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if not args:
        raise SystemExit("usage: build_garments.py -- <content_root>/Resources [NAME ...]")
    vk_garments_build.build_all(os.path.abspath(args[0]), args[1:])


main()
