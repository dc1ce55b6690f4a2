"""The wardrobe: one row per catalogue item that this pipeline builds, by
prefab_name (models) or tex_name (pictures), with the family that builds it
and that family's spec. A new catalogue row of a known family is one more
entry here."""

TSHIRT = {
    "hem": {"z": 0.885, "flare": 0.012, "flare_len": 0.1},
    "neck": {"type": "crew", "front": 1.165, "back": 1.2, "width": 0.056},
    "sleeve": {"length": 0.13, "ease": 0.012, "flare": 0.012},
    "ease": 0.009,
    "layers": [
        {"base": "#5A7FC0"}, {"weave": 0.06},
        {"stitch": {"attr": "d_hem", "dist": 0.012, "color": "#B8B0A8"}},
        {"stitch": {"attr": "d_cuff_L", "dist": 0.01, "color": "#B8B0A8"}},
        {"stitch": {"attr": "d_cuff_R", "dist": 0.01, "color": "#B8B0A8"}},
        {"band": {"attr": "d_neck", "from": 0.0, "to": 0.012, "color": "#DDD6CC"}},
        {"shade": {"fold": 0.12}},
    ],
}


def _top(name, spec, folder="Cloths"):
    return {"name": name, "folder": folder, "kind": "top", "slot": "upper", "spec": spec,
            "need_nodes": ("Head", "Hips", "hairTarget", "shoeTarget"), "head_once": True,
            "views": ("front", "three", "back", "upper", "upper3", "neck", "neck_top")}


def rows():
    return [
        _top("Shirt_TShirt01", TSHIRT),
    ]
