"""Builds the character into a content root's Resources folder:

  blender -b --factory-startup -t 1 --python-exit-code 1 \
      -P tools/content/build_character.py -- <content root>/Resources

writes Character/Girl 01.glb (model, clips), Character/Girl 01 Animator.json
(the animator controller every part shares) and the two lower-body pictures
Character/Tex_LowerBody_Underwear.png and Character/Tex_LowerBody_Naked.png."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vk_character  # noqa: E402
import vk_common  # noqa: E402
import vk_poses  # noqa: E402

CHARACTER_DIR = "Character"
MODEL = "Girl 01.glb"
CONTROLLER = "Girl 01 Animator.json"


def main(resources):
    start = time.time()
    out = os.path.join(resources, CHARACTER_DIR)
    os.makedirs(out, exist_ok=True)
    vk_common.reset_scene()
    c = vk_character.build_character()
    # The closed body served the weights; it is not part of the model.
    vk_common.remove_object(c["body"])
    for name in ("Tex_LowerBody_Underwear", "Tex_LowerBody_Naked"):
        vk_common.save_png(c["pictures"][name], os.path.join(out, name + ".png"))
    vk_common.export_glb(c["armature"], os.path.join(out, MODEL), animations=True, node_extras=c["node_extras"],
                         morph_normals=False, expect=vk_character.expectations(c["actions"]), frame_step=2)
    vk_poses.write_animator_controller(os.path.join(out, CONTROLLER))
    print("build_character: wrote %s in %.1f s" % (out, time.time() - start))


if __name__ == "__main__":
    argv = sys.argv[sys.argv.index("--") + 1 :] if "--" in sys.argv else []
    if len(argv) != 1:
        sys.exit("usage: blender -b -P build_character.py -- <content root>/Resources")
    main(argv[0])
