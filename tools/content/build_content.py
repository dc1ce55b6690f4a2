"""The content build's single Blender launch: runs every entry script of
tools/content (build_*.py with a main(resources) function, the character
first) one after another, each in a fresh scene:

  blender -b --factory-startup -t 1 --python-exit-code 1 \
      -P tools/content/build_content.py -- <content root>/Resources

Any failure (an exception, or a post-pass check) fails the launch."""
import glob
import importlib
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import vk_common  # noqa: E402


def entry_modules():
    names = sorted(os.path.basename(p)[:-3] for p in glob.glob(os.path.join(HERE, "build_*.py")))
    names = [n for n in names if n != "build_content"]
    if "build_character" in names:
        names.remove("build_character")
        names.insert(0, "build_character")
    return names


def main(resources):
    start = time.time()
    for name in entry_modules():
        module = importlib.import_module(name)
        if not hasattr(module, "main"):
            raise SystemExit("%s.py has no main(resources)" % name)
        vk_common.reset_scene()
        t = time.time()
        module.main(resources)
        print("build_content: %s done in %.1f s" % (name, time.time() - t))
    print("build_content: all content in %.1f s" % (time.time() - start))


if __name__ == "__main__":
    argv = sys.argv[sys.argv.index("--") + 1 :] if "--" in sys.argv else []
    if len(argv) != 1:
        sys.exit("usage: blender -b -P build_content.py -- <content root>/Resources")
    main(argv[0])
