"""The post-pass over every exported .glb: reads the binary, adds what the
exporter does not write (material and node extras, the scene scale), drops
animation channels no clip moves, quantises vertex data so repeated builds
give identical bytes, packs the buffer afresh and checks the result.

Needs only numpy; runs inside Blender right after each export and can be run
alone (`python3 vk_glb.py FILE.glb` prints a summary and checks the file)."""
import json
import struct
import sys

import numpy as np

COMPONENT = {5120: np.int8, 5121: np.uint8, 5122: np.int16, 5123: np.uint16, 5125: np.uint32, 5126: np.float32}
WIDTH = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT2": 4, "MAT3": 9, "MAT4": 16}
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963


class GlbError(Exception):
    pass


# ---------------------------------------------------------------- reading and writing
def read_glb(path):
    data = open(path, "rb").read()
    if len(data) < 20 or data[:4] != b"glTF":
        raise GlbError("%s is not a glTF binary" % path)
    version, length = struct.unpack_from("<II", data, 4)
    if version != 2 or length != len(data):
        raise GlbError("%s: bad header (version %d, length %d of %d)" % (path, version, length, len(data)))
    off = 12
    doc, binary = None, b""
    while off < len(data):
        clen, ctype = struct.unpack_from("<II", data, off)
        chunk = data[off + 8 : off + 8 + clen]
        if ctype == 0x4E4F534A:
            doc = json.loads(chunk.decode("utf-8"))
        elif ctype == 0x004E4942:
            binary = bytes(chunk)
        off += 8 + clen
    if doc is None:
        raise GlbError("%s has no JSON chunk" % path)
    return doc, binary


def accessor_array(doc, binary, index):
    acc = doc["accessors"][index]
    if "sparse" in acc:
        raise GlbError("accessor %d is sparse; the post-pass does not read sparse accessors" % index)
    dtype = np.dtype(COMPONENT[acc["componentType"]])
    width = WIDTH[acc["type"]]
    count = acc["count"]
    if "bufferView" not in acc:
        return np.zeros((count, width), dtype=dtype)
    view = doc["bufferViews"][acc["bufferView"]]
    start = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
    elem = dtype.itemsize * width
    stride = view.get("byteStride", elem)
    if start + stride * (count - 1) + elem > view.get("byteOffset", 0) + view["byteLength"]:
        raise GlbError("accessor %d reads past its buffer view" % index)
    raw = np.frombuffer(binary, dtype=np.uint8, count=stride * (count - 1) + elem, offset=start)
    if stride == elem:
        return np.frombuffer(raw.tobytes(), dtype=dtype).reshape(count, width).copy()
    rows = np.lib.stride_tricks.as_strided(raw, shape=(count, elem), strides=(stride, 1))
    return np.frombuffer(rows.tobytes(), dtype=dtype).reshape(count, width).copy()


def write_glb(path, doc, binary):
    js = json.dumps(doc, separators=(",", ":"), sort_keys=False).encode("utf-8")
    js += b" " * ((4 - len(js) % 4) % 4)
    binary += b"\0" * ((4 - len(binary) % 4) % 4)
    total = 12 + 8 + len(js) + (8 + len(binary) if binary else 0)
    out = struct.pack("<4sII", b"glTF", 2, total) + struct.pack("<II", len(js), 0x4E4F534A) + js
    if binary:
        out += struct.pack("<II", len(binary), 0x004E4942) + binary
    with open(path, "wb") as f:
        f.write(out)


def repack(doc, binary, arrays):
    """New buffer: every accessor in `arrays` (index -> array) gets its own
    tight buffer view; images keep their bytes. Unused accessors must already
    be gone from `arrays` and renumbered by the caller."""
    views, chunks, size = [], [], 0

    def add(raw, target=None):
        nonlocal size
        pad = (4 - size % 4) % 4
        if pad:
            chunks.append(b"\0" * pad)
            size += pad
        view = {"buffer": 0, "byteOffset": size, "byteLength": len(raw)}
        if target:
            view["target"] = target
        views.append(view)
        chunks.append(raw)
        size += len(raw)
        return len(views) - 1

    targets = {}
    for mesh in doc.get("meshes", []):
        for prim in mesh["primitives"]:
            for a in prim["attributes"].values():
                targets[a] = ARRAY_BUFFER
            for t in prim.get("targets", []):
                for a in t.values():
                    targets[a] = ARRAY_BUFFER
            if "indices" in prim:
                targets[prim["indices"]] = ELEMENT_ARRAY_BUFFER
    morphs = {a for mesh in doc.get("meshes", []) for prim in mesh["primitives"]
              for t in prim.get("targets", []) for a in t.values()}
    for i, acc in enumerate(doc.get("accessors", [])):
        acc.pop("byteOffset", None)
        if i in morphs and _sparse(acc, arrays[i], add):
            continue
        acc["bufferView"] = add(np.ascontiguousarray(arrays[i]).tobytes(), targets.get(i))
    for img in doc.get("images", []):
        if "bufferView" in img:
            old = img["_view"]
            img["bufferView"] = add(old)
            del img["_view"]
    doc["bufferViews"] = views
    doc["buffers"] = [{"byteLength": size}] if size else []
    return b"".join(chunks)


def _sparse(acc, values, add):
    """Writes a morph target's accessor as the rows that move (a pose shape
    moves part of a garment) when that is smaller; answers whether it did.
    A target that moves no vertex of this primitive gets no data at all: an
    accessor without a buffer view reads as zeros, while a sparse one must
    name at least one row. The target itself stays, so the target indices
    keep matching the mesh's target names."""
    rows = np.asarray(values).reshape(acc["count"], -1)
    moving = np.nonzero(np.any(rows != 0, axis=1))[0]
    if len(moving) == 0:
        acc.pop("bufferView", None)
        acc.pop("sparse", None)
        return True
    if len(moving) * 2 > len(rows):
        return False
    wide = acc["count"] > 65535
    indices = moving.astype(np.uint32 if wide else np.uint16)
    acc.pop("bufferView", None)
    acc["sparse"] = {"count": int(len(moving)),
                     "indices": {"bufferView": add(indices.tobytes()), "componentType": 5125 if wide else 5123},
                     "values": {"bufferView": add(np.ascontiguousarray(rows[moving]).tobytes())}}
    return True


# ---------------------------------------------------------------- passes
def _drop_still_channels(doc, arrays, rest):
    """Drops channels that no animation moves off the node's rest value, and
    every scale channel (the app scales the head itself; clips never do)."""
    anims = doc.get("animations", [])
    moving = set()
    for anim in anims:
        for ch in anim["channels"]:
            node, path = ch["target"].get("node"), ch["target"]["path"]
            if path not in ("translation", "rotation"):
                continue
            vals = arrays[anim["samplers"][ch["sampler"]]["output"]]
            r = np.asarray(rest[node][path])
            if path == "rotation":
                d = 1.0 - np.abs(vals.astype(np.float64) @ r)
            else:
                d = np.max(np.abs(vals - r), axis=1)
            if np.max(d) > 1e-6:
                moving.add((node, path))
    for anim in anims:
        keep = [ch for ch in anim["channels"] if (ch["target"].get("node"), ch["target"]["path"]) in moving]
        used = sorted({ch["sampler"] for ch in keep})
        remap = {s: i for i, s in enumerate(used)}
        anim["samplers"] = [anim["samplers"][s] for s in used]
        for ch in keep:
            ch["sampler"] = remap[ch["sampler"]]
        anim["channels"] = keep
    # Objects that only follow their parent get clips with nothing left in them.
    doc["animations"] = [a for a in anims if a["channels"]]
    if not doc["animations"]:
        del doc["animations"]


def _renumber_accessors(doc, arrays):
    used = set()

    def mark(i):
        used.add(i)

    for mesh in doc.get("meshes", []):
        for prim in mesh["primitives"]:
            for a in prim["attributes"].values():
                mark(a)
            for t in prim.get("targets", []):
                for a in t.values():
                    mark(a)
            if "indices" in prim:
                mark(prim["indices"])
    for skin in doc.get("skins", []):
        if "inverseBindMatrices" in skin:
            mark(skin["inverseBindMatrices"])
    for anim in doc.get("animations", []):
        for s in anim["samplers"]:
            mark(s["input"])
            mark(s["output"])
    order = sorted(used)
    remap = {old: new for new, old in enumerate(order)}
    for mesh in doc.get("meshes", []):
        for prim in mesh["primitives"]:
            prim["attributes"] = {k: remap[v] for k, v in prim["attributes"].items()}
            if "targets" in prim:
                prim["targets"] = [{k: remap[v] for k, v in t.items()} for t in prim["targets"]]
            if "indices" in prim:
                prim["indices"] = remap[prim["indices"]]
    for skin in doc.get("skins", []):
        if "inverseBindMatrices" in skin:
            skin["inverseBindMatrices"] = remap[skin["inverseBindMatrices"]]
    for anim in doc.get("animations", []):
        for s in anim["samplers"]:
            s["input"] = remap[s["input"]]
            s["output"] = remap[s["output"]]
    doc["accessors"] = [doc["accessors"][i] for i in order]
    return {remap[i]: arrays[i] for i in order}


def _quantise(doc, arrays):
    """Rounds float vertex data to a fixed grid so that last-bit differences
    between runs vanish; positions get fresh bounds."""
    kinds = {}
    for mesh in doc.get("meshes", []):
        for prim in mesh["primitives"]:
            for name, a in prim["attributes"].items():
                kinds[a] = name
            for t in prim.get("targets", []):
                for name, a in t.items():
                    kinds[a] = "T_" + name
    for i, kind in kinds.items():
        arr = arrays[i]
        if arr.dtype != np.float32:
            continue
        step = {"POSITION": 1e-6, "T_POSITION": 1e-6, "NORMAL": 1e-4, "T_NORMAL": 1e-4, "TEXCOORD_0": 1e-6,
                "WEIGHTS_0": 1e-5}.get(kind, 1e-6)
        q = np.round(arr.astype(np.float64) / step) * step
        if kind == "NORMAL":
            q /= np.maximum(np.linalg.norm(q, axis=1, keepdims=True), 1e-12)
            q = np.round(q / step) * step
        if kind == "WEIGHTS_0":
            q /= np.maximum(q.sum(axis=1, keepdims=True), 1e-12)
        q[np.abs(q) < step * 0.5] = 0.0
        arrays[i] = q.astype(np.float32)
        acc = doc["accessors"][i]
        if kind in ("POSITION", "T_POSITION"):
            acc["min"] = [float(v) for v in arrays[i].min(axis=0)]
            acc["max"] = [float(v) for v in arrays[i].max(axis=0)]


def _node_rest(doc):
    rest = {}
    for i, n in enumerate(doc.get("nodes", [])):
        rest[i] = {"translation": n.get("translation", [0.0, 0.0, 0.0]), "rotation": n.get("rotation", [0.0, 0.0, 0.0, 1.0]),
                   "scale": n.get("scale", [1.0, 1.0, 1.0])}
    return rest


def finish(path, node_extras=None, material_extras=None, mesh_extras=None, scale=1.0, expect=None):
    """The post-pass over one exported file, in place. Raises GlbError when a
    check fails."""
    doc, binary = read_glb(path)
    arrays = {i: accessor_array(doc, binary, i) for i in range(len(doc.get("accessors", [])))}
    for img in doc.get("images", []):
        if "bufferView" in img:
            v = doc["bufferViews"][img["bufferView"]]
            img["_view"] = binary[v.get("byteOffset", 0) : v.get("byteOffset", 0) + v["byteLength"]]
    names = {n.get("name"): i for i, n in enumerate(doc.get("nodes", []))}
    for name, extras in (node_extras or {}).items():
        if name not in names:
            raise GlbError("%s: no node \"%s\" for its extras" % (path, name))
        doc["nodes"][names[name]].setdefault("extras", {}).update(extras)
    mats = {m.get("name"): m for m in doc.get("materials", [])}
    for name, extras in (material_extras or {}).items():
        if name in mats:
            mats[name].setdefault("extras", {}).update(extras)
    for name, extras in (mesh_extras or {}).items():
        for mesh in doc.get("meshes", []):
            if mesh.get("name") == name:
                mesh.setdefault("extras", {}).update(extras)
    if scale != 1.0:
        for scene in doc.get("scenes", []):
            for root in scene.get("nodes", []):
                n = doc["nodes"][root]
                s = n.get("scale", [1.0, 1.0, 1.0])
                n["scale"] = [float(v * scale) for v in s]
                if "translation" in n:
                    n["translation"] = [float(v * scale) for v in n["translation"]]
    if doc.get("animations"):
        _drop_still_channels(doc, arrays, _node_rest(doc))
    arrays = _renumber_accessors(doc, arrays)
    _quantise(doc, arrays)
    doc.get("asset", {}).pop("extras", None)
    doc["asset"] = {"version": "2.0", "generator": "Vornika content pipeline"}
    binary = repack(doc, binary, arrays)
    check(doc, arrays, expect or {}, path)
    write_glb(path, doc, binary)
    return doc


# ---------------------------------------------------------------- checks
def check(doc, arrays, expect, path="glb"):
    """Structural checks on a (post-passed) document; raises GlbError."""
    problems = []
    nodes = doc.get("nodes", [])
    names = [n.get("name", "") for n in nodes]
    for i, arr in arrays.items():
        if arr.dtype.kind == "f" and not np.all(np.isfinite(arr)):
            problems.append("accessor %d holds a NaN or an infinity" % i)
    for mi, mesh in enumerate(doc.get("meshes", [])):
        tn = mesh.get("extras", {}).get("targetNames", [])
        for prim in mesh["primitives"]:
            attrs = prim["attributes"]
            for need in ("POSITION", "NORMAL", "TEXCOORD_0"):
                if need not in attrs:
                    problems.append("mesh %s lacks %s" % (mesh.get("name"), need))
            if "POSITION" not in attrs:
                continue
            n = len(arrays[attrs["POSITION"]])
            if "indices" in prim:
                idx = arrays[prim["indices"]]
                if idx.size and int(idx.max()) >= n:
                    problems.append("mesh %s indexes past its %d vertices" % (mesh.get("name"), n))
                if idx.size % 3:
                    problems.append("mesh %s: index count is not a multiple of 3" % mesh.get("name"))
            if "WEIGHTS_0" in attrs:
                w = arrays[attrs["WEIGHTS_0"]].astype(np.float64)
                if np.max(np.abs(w.sum(axis=1) - 1.0)) > 2e-3:
                    problems.append("mesh %s: skin weights do not sum to 1" % mesh.get("name"))
            if len(prim.get("targets", [])) != len(tn):
                problems.append("mesh %s: %d morph targets, %d target names" % (mesh.get("name"), len(prim.get("targets", [])), len(tn)))
    for si, skin in enumerate(doc.get("skins", [])):
        joints = skin["joints"]
        if any(j < 0 or j >= len(nodes) for j in joints):
            problems.append("skin %d names a missing joint" % si)
        if "inverseBindMatrices" in skin and len(arrays[skin["inverseBindMatrices"]]) != len(joints):
            problems.append("skin %d: inverse bind matrices and joints differ in count" % si)
        for mi, n in enumerate(nodes):
            if n.get("skin") == si and "mesh" in n:
                for prim in doc["meshes"][n["mesh"]]["primitives"]:
                    if "JOINTS_0" in prim["attributes"]:
                        j = arrays[prim["attributes"]["JOINTS_0"]]
                        if j.size and int(j.max()) >= len(joints):
                            problems.append("mesh of node %s uses joint %d of %d" % (n.get("name"), int(j.max()), len(joints)))
    for name in expect.get("nodes", []):
        if name not in names:
            problems.append("node \"%s\" is missing" % name)
    for name in expect.get("unique", []):
        if names.count(name) != 1:
            problems.append("%d nodes are named \"%s\", one expected" % (names.count(name), name))
    mesh_of = {n.get("name"): n.get("mesh") for n in nodes if "mesh" in n}
    for node_name, targets in expect.get("morphs", {}).items():
        if node_name not in mesh_of:
            problems.append("no mesh node \"%s\"" % node_name)
            continue
        tn = doc["meshes"][mesh_of[node_name]].get("extras", {}).get("targetNames", [])
        if list(tn) != list(targets):
            problems.append("mesh \"%s\" has targets %s, expected %s" % (node_name, tn, list(targets)))
    for node_name, mats in expect.get("materials", {}).items():
        if node_name not in mesh_of:
            problems.append("no mesh node \"%s\"" % node_name)
            continue
        got = [doc["materials"][p["material"]]["name"] for p in doc["meshes"][mesh_of[node_name]]["primitives"] if "material" in p]
        if got != list(mats):
            problems.append("mesh \"%s\" has materials %s, expected %s" % (node_name, got, list(mats)))
    for node_name in expect.get("skinned", []):
        n = nodes[names.index(node_name)] if node_name in names else None
        if n is None or "skin" not in n:
            problems.append("mesh node \"%s\" is not skinned" % node_name)
    if "joints" in expect:
        for si, skin in enumerate(doc.get("skins", [])):
            got = [names[j] for j in skin["joints"]]
            missing = [b for b in expect["joints"] if b not in got]
            if missing:
                problems.append("skin %d lacks joints %s" % (si, missing))
    anims = [a.get("name") for a in doc.get("animations", [])]
    for name in expect.get("animations", []):
        if name not in anims:
            problems.append("animation \"%s\" is missing" % name)
    for a in doc.get("animations", []):
        for s in a["samplers"]:
            t = arrays[s["input"]].reshape(-1)
            if t.size and (t[0] != 0.0 or np.any(np.diff(t) <= 0)):
                problems.append("animation %s: key times must start at 0 and increase" % a.get("name"))
                break
    if problems:
        raise GlbError("%s:\n  " % path + "\n  ".join(problems))


def summary(path):
    doc, binary = read_glb(path)
    arrays = {i: accessor_array(doc, binary, i) for i in range(len(doc.get("accessors", [])))}
    check(doc, arrays, {}, path)
    tris = 0
    for mesh in doc.get("meshes", []):
        for prim in mesh["primitives"]:
            if "indices" in prim:
                tris += doc["accessors"][prim["indices"]]["count"] // 3
    return {"nodes": len(doc.get("nodes", [])), "meshes": len(doc.get("meshes", [])), "triangles": tris,
            "materials": [m.get("name") for m in doc.get("materials", [])],
            "animations": len(doc.get("animations", [])), "bytes": len(binary)}


if __name__ == "__main__":
    for p in sys.argv[1:]:
        print(p, summary(p))
