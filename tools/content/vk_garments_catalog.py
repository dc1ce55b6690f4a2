"""The wardrobe: one row per catalogue item that this pipeline builds, by
prefab_name (models) or tex_name (pictures), with the family that builds it
and that family's spec. A new catalogue row of a known family is one more
entry here."""

TSHIRT = {
    "hem": {"z": 0.885, "flare": 0.008, "flare_len": 0.12},
    "neck": {"type": "crew", "front": 1.168, "back": 1.2, "width": 0.056},
    "sleeve": {"length": 0.13, "ease": 0.012, "flare": 0.01},
    "ease": 0.009,
    "folds": {"hem": 0.0018, "hem_count": 6, "hem_len": 0.2, "cuff": 0.0012, "cuff_count": 3, "armpit": 0.0},
    "details": {"neckband": {}},
    "layers": [
        {"base": "#5A7FC0"}, {"weave": 0.06},
        {"knit": {"rib": 0.0025, "depth": 0.15, "islands": [3]}},
        {"stitch": {"attr": "d_hem", "dist": 0.012, "color": "#3F5F9A"}},
        {"stitch": {"attr": "d_cuff_L", "dist": 0.01, "color": "#3F5F9A"}},
        {"stitch": {"attr": "d_cuff_R", "dist": 0.01, "color": "#3F5F9A"}},
        {"stitch": {"attr": "d_seam", "dist": 0.004, "color": "#3F5F9A", "along": "pv"}},
        {"shade": {"fold": 0.12}},
    ],
}


def _top(name, spec, folder="Cloths"):
    return {"name": name, "folder": folder, "kind": "top", "slot": "upper", "spec": spec,
            "need_nodes": ("Head", "Hips", "hairTarget", "shoeTarget"), "head_once": True,
            "views": ("front", "three", "back", "upper", "upper3", "neck", "neck_top")}


SKIRT_BASIC = {
    "top": 0.955, "hem": 0.66, "ease": 0.008, "flare": 0.28, "hip_ease": 0.004,
    "waistband": {"height": 0.028},
    "waves": {"count": 9, "depth": 0.035},
    "layers": [{"base": "#3B4668"}, {"weave": 0.05},
               {"stitch": {"attr": "z", "dist": 0.0, "color": "#2A3250", "islands": [1]}},
               {"shade": {"fold": 0.1}}],
}


def _top(name, spec, folder="Cloths"):
    return {"name": name, "folder": folder, "kind": "top", "slot": "upper", "spec": spec,
            "need_nodes": ("Head", "Hips", "hairTarget", "shoeTarget"), "head_once": True,
            "views": ("front", "three", "back", "upper", "upper3", "neck", "neck_top")}


def _onepiece(name, spec, with_=()):
    return {"name": name, "folder": "Cloths", "kind": "onepiece", "slot": "upper", "spec": spec, "with": with_,
            "need_nodes": ("Head", "Hips", "hairTarget", "shoeTarget"), "head_once": True,
            "views": ("front", "three", "back", "upper3", "low")}


def _skirt(name, spec):
    return {"name": name, "folder": "Cloths", "kind": "skirt", "slot": "middle", "spec": spec,
            "need_nodes": ("Hips", "shoeTarget"), "views": ("front", "three", "back", "legs", "low")}


NAVY, WHITE = "#27345E", "#F6F4EE"
SAILOR_BODICE = {
    "neck": {"type": "v", "front": 1.085, "back": 1.205, "width": 0.06, "top": 1.222},
    "sleeve": {"length": 0.15, "ease": 0.011, "flare": 0.006},
    "ease": 0.008, "drape": {"down": 1.2},
    "folds": {"hem": 0.0, "cuff": 0.001, "cuff_count": 3, "armpit": 0.0},
    "details": {"cuffband": {"profile": [(-0.004, 0.0005), (0.0, 0.0024), (0.012, 0.0026), (0.0175, 0.0018),
                                          (0.019, 0.0), (0.016, -0.0018)]}},
}
PLEATS = {"count": 28, "depth": 0.09, "kind": "knife", "start": 0.35, "ramp": 0.25}


def _socks(name, spec):
    return {"name": name, "folder": "Cloths", "kind": "socks", "slot": "lower", "spec": spec,
            "need_nodes": ("Hips", "Foot.L", "shoeTarget"), "views": ("front", "three", "legs", "feet")}


KNIT = [{"knit": {"rib": 0.0035, "depth": 0.1}}]


def _shoes(name, spec, blend):
    spec = dict(spec, blend=blend)
    return {"name": name, "folder": "Cloths", "kind": "shoes", "slot": "shoe", "spec": spec, "blend": blend,
            "need_nodes": ("Foot.L", "Toe.R", "shoeTarget"), "views": ("front", "three", "feet", "feet_side")}


SNEAKER_COLLAR = [(0.0, 0.078), (0.15, 0.07), (0.35, 0.058), (0.5, 0.075), (0.62, 0.08), (1.0, 0.08)]
PUMP_COLLAR = [(0.0, 0.052), (0.2, 0.042), (0.45, 0.03), (0.62, 0.03), (0.78, 0.045), (1.0, 0.06)]


def _neck(name, spec):
    return {"name": name, "folder": "AttachItem", "kind": "neck", "slot": "neck", "spec": spec,
            "need_nodes": ("Chest", "Neck"), "views": ("front", "three", "back", "upper", "upper3")}


UNDERWEAR = ["Basic01", "Basic02", "Lace01", "Sport01", "Stripe01", "Dot01", "Frill01", "Pastel01", "Ribbon01",
             "Camisole01"]


def rows():
    return [{"name": "Tex_Underwear_" + k, "kind": "underwear", "style": k} for k in UNDERWEAR] + [
        _top("Shirt_TShirt01", TSHIRT),
        _skirt("Skirt_Basic01", SKIRT_BASIC),
        _socks("Socks_Crew01", {"top": 0.56, "ease": 0.0016, "layers": [{"base": "#F7F5F0"}, {"weave": 0.04}] + KNIT + [
            {"knit": {"rib": 0.004, "depth": 0.2, "islands": [2]}},
            {"band": {"attr": "d_cuff_L", "from": 0.012, "to": 0.018, "color": "#8FB3E0", "islands": [0]}},
            {"band": {"attr": "d_cuff_R", "from": 0.012, "to": 0.018, "color": "#8FB3E0", "islands": [1]}}]}),
        _socks("Socks_KneeHigh01", {"top": 0.37, "ease": 0.0016, "layers": [{"base": "#2C2A33"}, {"weave": 0.04}] + KNIT + [
            {"knit": {"rib": 0.004, "depth": 0.2, "islands": [2]}}]}),
        _shoes("Shoes_Sneakers01", {"collar": SNEAKER_COLLAR, "ease": 0.005,
                                     "sole": {"thick": 0.012, "wall": 0.016, "bulge": 0.002},
                                     "layers": [{"base": "#F3F1EC"}, {"weave": 0.04},
                                                {"base_islands": None}]}, 0.0),
        _shoes("Shoes_Heels01", {"collar": PUMP_COLLAR, "ease": 0.0035, "toe_ease": 0.003,
                                  "sole": {"thick": 0.006, "wall": 0.003, "plate": 0.003},
                                  "heel": {"tip_w": 0.0045, "tip_l": 0.005},
                                  "layers": [{"base": "#B3213B"}]}, 0.8),
        _neck("NeckKara_Sailor01", {"style": "sailor", "bodice": SAILOR_BODICE, "scarf": {"tail": 0.08},
                                     "layers": [{"base": NAVY}, {"weave": 0.05},
                                                {"band": {"attr": "d_edge", "from": 0.006, "to": 0.0095, "color": WHITE,
                                                          "islands": [0]}},
                                                {"band": {"attr": "d_edge", "from": 0.0135, "to": 0.017, "color": WHITE,
                                                          "islands": [0]}},
                                                {"fill": {"color": "#C8283E", "islands": [1, 2]}}]}),
        _onepiece("OnePiece_Sailor01", {
            "waist": 0.945, "bodice": SAILOR_BODICE,
            "skirt": {"hem": 0.6, "ease": 0.006, "flare": 0.25, "pleats": PLEATS, "n_theta": 224},
            "layers": [{"base": NAVY}, {"weave": 0.05},
                       {"band": {"attr": "d_cuff_L", "from": 0.0, "to": 0.02, "color": NAVY}},
                       {"stripes": {"axis": "v", "period": 0.006, "width": 0.28, "color": WHITE, "islands": [4],
                                    "phase": 0.15}},
                       {"stitch": {"attr": "d_seam", "dist": 0.004, "color": "#1B2546", "along": "pv"}},
                       {"shade": {"fold": 0.18}}],
        }, ("NeckKara_Sailor01",)),
        _onepiece("OnePiece_Sundress01", {
            "waist": 0.95,
            "bodice": {"neck": None, "straps": {"top": 1.125, "front_dip": 0.0, "x": 0.072, "width": 0.016},
                       "armhole": {"level": 0.35}, "ease": 0.006, "drape": {"down": 1.5},
                       "folds": {"hem": 0.0, "armpit": 0.0}},
            "skirt": {"hem": 0.52, "ease": 0.008, "flare": 0.42, "waves": {"count": 11, "depth": 0.06}},
            "layers": [{"base": "#F6E6A8"}, {"weave": 0.05},
                       {"dots": {"period": 0.03, "radius": 0.12, "color": "#FFFDF5"}},
                       {"shade": {"fold": 0.2}}],
        }),
    ]
