"""The glTF post-pass on a small garment with two pose shapes: one lifts a
single vertex, one moves none (as a pose shape does on a garment it does not
reach). The still shape must keep its place among the targets, with no data
written for it, and the file must pass the Khronos validator.

Run by ctest: vk_glb_test.py NODE VALIDATOR_JS"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "content"))
import vk_glb  # noqa: E402

NODE, VALIDATOR = "node", None


def garment_glb(path):
    """Four vertices, two triangles, targets "Still" (moves nothing) and
    "Lift" (moves vertex 2), each a POSITION and a NORMAL delta."""
    pos = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], np.float32)
    nrm = np.tile(np.array([[0, 0, 1]], np.float32), (4, 1))
    uv = np.array([[0, 0], [1, 0], [1, 1], [0, 1]], np.float32)
    idx = np.array([0, 1, 2, 0, 2, 3], np.uint16)
    still = np.zeros((4, 3), np.float32)
    lift = np.zeros((4, 3), np.float32)
    lift[2] = [0.0, 0.0, 0.25]
    arrays = [pos, nrm, uv, idx, still, still, lift, still]
    kinds = ["VEC3", "VEC3", "VEC2", "SCALAR", "VEC3", "VEC3", "VEC3", "VEC3"]
    binary, views, accessors = b"", [], []
    for arr, kind in zip(arrays, kinds):
        views.append({"buffer": 0, "byteOffset": len(binary), "byteLength": arr.nbytes})
        acc = {"bufferView": len(views) - 1, "componentType": 5123 if arr.dtype == np.uint16 else 5126,
               "count": len(arr), "type": kind}
        if kind == "VEC3" and len(accessors) in (0, 4, 6):
            acc["min"] = [float(v) for v in arr.min(axis=0)]
            acc["max"] = [float(v) for v in arr.max(axis=0)]
        accessors.append(acc)
        binary += arr.tobytes()
        binary += b"\0" * ((4 - len(binary) % 4) % 4)
    doc = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Skirt", "mesh": 0}],
        "meshes": [{"name": "Skirt", "extras": {"targetNames": ["Still", "Lift"]}, "weights": [0.0, 0.0],
                    "primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, "indices": 3,
                                    "targets": [{"POSITION": 4, "NORMAL": 5}, {"POSITION": 6, "NORMAL": 7}]}]}],
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"byteLength": len(binary)}],
    }
    vk_glb.write_glb(path, doc, binary)


class PostPassTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "Skirt.glb")
        garment_glb(self.path)
        vk_glb.finish(self.path, expect={"morphs": {"Skirt": ["Still", "Lift"]}})
        self.doc, self.binary = vk_glb.read_glb(self.path)

    def tearDown(self):
        self.dir.cleanup()

    def target(self, index, attribute):
        prim = self.doc["meshes"][0]["primitives"][0]
        return prim["targets"][index][attribute]

    def test_a_still_shape_keeps_its_place_with_no_data(self):
        self.assertEqual(self.doc["meshes"][0]["extras"]["targetNames"], ["Still", "Lift"])
        for attribute in ("POSITION", "NORMAL"):
            acc = self.doc["accessors"][self.target(0, attribute)]
            self.assertNotIn("sparse", acc, attribute)
            self.assertNotIn("bufferView", acc, attribute)
            self.assertEqual(acc["count"], 4)
        # The still normal of the moving shape is no data either.
        self.assertNotIn("sparse", self.doc["accessors"][self.target(1, "NORMAL")])

    def test_a_moving_shape_keeps_the_rows_it_moves(self):
        acc = self.doc["accessors"][self.target(1, "POSITION")]
        self.assertEqual(acc["sparse"]["count"], 1)
        view = self.doc["bufferViews"][acc["sparse"]["values"]["bufferView"]]
        values = np.frombuffer(self.binary, np.float32, 3, view.get("byteOffset", 0))
        np.testing.assert_allclose(values, [0.0, 0.0, 0.25])

    def test_the_file_passes_the_validator(self):
        run = subprocess.run([NODE, VALIDATOR, self.path], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn(" 0 errors", run.stdout)


if __name__ == "__main__":
    NODE, VALIDATOR = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
