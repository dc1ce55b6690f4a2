"""The wardrobe: one row per catalogue item that this pipeline builds, by
prefab_name (models) or tex_name (pictures), with the family that builds it
and that family's recipe. A new catalogue row of a known family is one more
entry here: a recipe made from the family's pieces below, often a copy of a
sibling with other numbers and colours.

Heights and lengths are metres on the character (Blender space, rest pose);
fabric layers are those of vk_garments_fabric."""

NAVY, WHITE, RED = "#27345E", "#F6F4EE", "#C8283E"
UNDERWEAR = ["Basic01", "Basic02", "Lace01", "Sport01", "Stripe01", "Dot01", "Frill01", "Pastel01", "Ribbon01",
             "Camisole01"]

# ---------------------------------------------------------------- pieces
# Shorts under a skirt, of its own cloth, close over her hips and the tops of
# her thighs: seated, a camera low in front of her or beside her that looks in
# under the hem meets the lining, not her underwear.
LINING_SHORTS = {"leg": 0.09}
SLEEVE_SHORT = {"length": 0.13, "ease": 0.012, "flare": 0.01}
SLEEVE_LONG = {"length": 0.425, "ease": 0.011, "flare": 0.004}
CUFF_STRIPED = {"profile": [(-0.004, 0.0005), (0.0, 0.0024), (0.012, 0.0026), (0.0175, 0.0018), (0.019, 0.0),
                            (0.016, -0.0018)]}
SHIRT_CUFF = {"profile": [(-0.004, 0.0005), (0.0, 0.0026), (0.012, 0.0032), (0.022, 0.003), (0.026, 0.0015),
                          (0.026, -0.0012), (0.022, -0.0022)]}
SAILOR_BODICE = {
    "neck": {"type": "v", "front": 1.085, "back": 1.205, "width": 0.06, "top": 1.222},
    "sleeve": {"length": 0.15, "ease": 0.011, "flare": 0.006},
    "ease": 0.008, "drape": {"down": 1.2},
    "folds": {"hem": 0.0, "cuff": 0.001, "cuff_count": 3, "armpit": 0.0},
    "details": {"cuffband": CUFF_STRIPED},
}
BLOUSE_BODICE = {
    "neck": {"type": "crew", "front": 1.19, "back": 1.21, "width": 0.05, "top": 1.228},
    "sleeve": SLEEVE_LONG, "ease": 0.008, "drape": {"down": 0.8},
    "folds": {"hem": 0.0015, "hem_count": 6, "cuff": 0.0015, "cuff_count": 4, "elbow": 0.0025, "armpit": 0.0},
    "details": {"cuffband": SHIRT_CUFF, "collar": {"width": 0.042, "front_narrow": 0.0, "split": 0.006},
                "buttons": {"at": [(0.0, z) for z in (1.15, 1.09, 1.03, 0.97)]}},
}
PLEATS = {"count": 28, "depth": 0.09, "kind": "knife", "start": 0.35, "ramp": 0.25}
BOX_PLEATS = {"count": 16, "depth": 0.08, "kind": "box", "start": 0.3, "ramp": 0.3}
# Spring chains for loose skirts (vk_garments_sway); a long skirt swings slower.
SWAY = {"per_side": 5}
SWAY_LONG = {"per_side": 5, "stiffness": 0.08, "share": 0.5}


def stitches(color, attrs=("d_hem", "d_cuff_L", "d_cuff_R"), dist=0.01):
    return [{"stitch": {"attr": a, "dist": dist, "color": color}} for a in attrs]


def seam(color):
    return [{"stitch": {"attr": "d_seam", "dist": 0.004, "color": color, "along": "pv"}}]


def plaid(base, a, b, period=0.05):
    return [{"base": base}, {"check": {"period": period, "width": 0.32, "color": a, "alpha": 0.45}},
            {"check": {"period": period, "width": 0.06, "color": b, "alpha": 0.6}}, {"weave": 0.06}]


# ---------------------------------------------------------------- rows
def _top(name, recipe):
    return {"name": name, "folder": "Cloths", "kind": "top", "slot": "upper", "recipe": recipe,
            "need_nodes": ("Head", "Hips", "hairTarget", "shoeTarget"), "head_once": True,
            "views": ("front", "three", "back", "upper", "upper3")}


def _onepiece(name, recipe, with_=()):
    return {"name": name, "folder": "Cloths", "kind": "onepiece", "slot": "upper", "recipe": recipe, "with": with_,
            "need_nodes": ("Head", "Hips", "hairTarget", "shoeTarget"), "head_once": True,
            "views": ("front", "three", "back", "upper3", "low", "back_close", "sit", "sit3")}


def _skirt(name, recipe):
    return {"name": name, "folder": "Cloths", "kind": "skirt", "slot": "middle", "recipe": recipe,
            "need_nodes": ("Hips", "shoeTarget"), "views": ("front", "three", "back", "legs", "low")}


def _socks(name, recipe):
    return {"name": name, "folder": "Cloths", "kind": "socks", "slot": "lower", "recipe": recipe,
            "need_nodes": ("Hips", "Foot.L", "shoeTarget"), "views": ("front", "three", "legs", "feet")}


def _shoes(name, recipe, blend):
    recipe = dict(recipe, blend=blend)
    return {"name": name, "folder": "Cloths", "kind": "shoes", "slot": "shoe", "recipe": recipe, "blend": blend,
            "need_nodes": ("Foot.L", "Toe.R", "shoeTarget"), "views": ("front", "three", "feet", "feet_side")}


def _neck(name, recipe, with_=()):
    return {"name": name, "folder": "AttachItem", "kind": "neck", "slot": "neck", "recipe": recipe, "with": with_,
            "need_nodes": ("Chest", "Neck"), "views": ("front", "three", "back", "upper", "upper3")}


KNIT = [{"knit": {"rib": 0.0035, "depth": 0.1}}]
RIB_HEM = {"profile": [(-0.004, 0.0005), (0.0, 0.0028), (0.015, 0.0034), (0.03, 0.003), (0.034, 0.0012),
                       (0.034, -0.001), (0.03, -0.002)]}
SNEAKER_COLLAR = [(0.0, 0.075), (0.12, 0.068), (0.25, 0.064), (0.38, 0.095), (1.0, 0.095)]
PUMP_COLLAR = [(0.0, 0.052), (0.2, 0.042), (0.45, 0.03), (0.62, 0.03), (0.78, 0.045), (1.0, 0.06)]


def rows():
    out = [{"name": "Tex_Underwear_" + k, "kind": "underwear", "style": k} for k in UNDERWEAR]
    out += [
        # ---- shirts
        _top("Shirt_TShirt01", {
            "hem": {"z": 0.885, "flare": 0.008, "flare_len": 0.12},
            "neck": {"type": "crew", "front": 1.168, "back": 1.2, "width": 0.056},
            "sleeve": SLEEVE_SHORT, "ease": 0.009,
            "folds": {"hem": 0.0018, "hem_count": 6, "hem_len": 0.2, "cuff": 0.0012, "cuff_count": 3, "armpit": 0.0},
            "details": {"neckband": {}, "cuffband": {"profile": [(-0.003, 0.0004), (0.0, 0.0018), (0.008, 0.002),
                                                                 (0.0125, 0.0012), (0.0125, -0.0008), (0.01, -0.0016)]}},
            "layers": [{"base": "#F7F6F2"}, {"weave": 0.05},
                       {"fill": {"color": "#4E73B8", "islands": [3, 4]}},
                       {"knit": {"rib": 0.0025, "depth": 0.18, "islands": [3, 4]}},
                       {"print": {"shape": "heart", "at": (0.0, 1.075), "size": 0.028, "color": "#4E73B8",
                                  "inner": "#F29BB5", "islands": [0]}}]
            + stitches("#C9C4BA", ("d_hem",)) + seam("#C9C4BA") + [{"shade": {"fold": 0.14}}],
        }),
        _top("Shirt_Blouse01", dict(BLOUSE_BODICE, hem={"z": 0.9, "flare": 0.006},
                                    layers=[{"base": "#FBF8F1"}, {"weave": 0.05}]
                                    + stitches("#D8D0C2") + seam("#D8D0C2")
                                    + [{"fill": {"color": "#F3EEE4", "islands": [4, 6]}},
                                       {"fill": {"color": "#E9E2D6", "islands": [9]}},
                                       {"shade": {"fold": 0.12}}])),
        _top("Shirt_SailorTop01", dict(SAILOR_BODICE, hem={"z": 0.9, "flare": 0.008},
                                       layers=[{"base": WHITE}, {"weave": 0.05},
                                               {"fill": {"color": NAVY, "islands": [4]}},
                                               {"stripes": {"axis": "v", "period": 0.006, "width": 0.28,
                                                            "color": WHITE, "islands": [4], "phase": 0.15}}]
                                       + stitches("#CFCAC0") + seam("#CFCAC0") + [{"shade": {"fold": 0.12}}])),
        _top("Shirt_Tank01", {
            "hem": {"z": 0.9, "flare": 0.006}, "neck": {"type": "crew", "front": 1.11, "back": 1.17, "width": 0.062,
                                                       "power": 1.6, "top": 1.23},
            "armhole": {"level": 0.3, "deep": 0.04}, "ease": 0.006, "drape": {"down": 0.9},
            "folds": {"hem": 0.0015, "hem_count": 5, "armpit": 0.0},
            "details": {"neckband": {"profile": [(-0.003, 0.0004), (0.0, 0.0016), (0.006, 0.0018), (0.009, 0.001),
                                                 (0.009, -0.0008), (0.007, -0.0014)]}},
            "layers": [{"base": "#F4B6C8"}, {"weave": 0.04}, {"knit": {"rib": 0.003, "depth": 0.12}},
                       {"fill": {"color": "#EA9CB3", "islands": [3]}}]
            + stitches("#D98EA5", ("d_hem", "d_cuff_L", "d_cuff_R"), 0.006) + [{"shade": {"fold": 0.12}}],
        }),
        _top("Shirt_Stripe01", {
            "hem": {"z": 0.89, "flare": 0.008}, "neck": {"type": "crew", "front": 1.19, "back": 1.2, "width": 0.078,
                                                        "power": 3.0, "top": 1.215},
            "sleeve": dict(SLEEVE_LONG, length=0.39, ease=0.01), "ease": 0.01, "drape": {"down": 0.5},
            "folds": {"hem": 0.0018, "hem_count": 6, "cuff": 0.0012, "elbow": 0.0022, "armpit": 0.0},
            "layers": [{"base": "#FAF8F2"}, {"weave": 0.05},
                       {"stripes": {"axis": "v", "period": 0.022, "width": 0.38, "color": "#233A6E",
                                    "islands": [0]}},
                       {"stripes": {"axis": "v", "period": 0.022, "width": 0.38, "color": "#233A6E",
                                    "islands": [1, 2]}}]
            + stitches("#B9B4AA") + [{"shade": {"fold": 0.12}}],
        }),
        _top("Shirt_Sweater01", {
            "hem": {"z": 0.9, "flare": 0.004}, "neck": {"type": "crew", "front": 1.172, "back": 1.205, "width": 0.055},
            "sleeve": dict(SLEEVE_LONG, length=0.41, ease=0.02, flare=0.0), "ease": 0.016, "drape": {"down": 0.4},
            "folds": {"hem": 0.0022, "hem_count": 7, "cuff": 0.002, "cuff_count": 5, "elbow": 0.0035, "armpit": 0.0},
            "details": {"neckband": {}, "cuffband": {}, "hemband": RIB_HEM},
            "layers": [{"base": "#E9DCC4"}, {"weave": 0.06}, {"knit": {"rib": 0.0045, "depth": 0.16}},
                       {"knit": {"rib": 0.003, "depth": 0.3, "islands": [3, 4, 5]}},
                       {"shade": {"fold": 0.16}}],
        }),
        # ---- one-pieces
        _onepiece("OnePiece_Sailor01", {
            "waist": 0.945, "bodice": SAILOR_BODICE,
            "skirt": {"shorts": LINING_SHORTS, "hem": 0.6, "ease": 0.006, "flare": 0.25, "pleats": PLEATS, "n_theta": 168},
            "layers": [{"base": NAVY}, {"weave": 0.05},
                       {"stripes": {"axis": "v", "period": 0.006, "width": 0.28, "color": WHITE, "islands": [4],
                                    "phase": 0.15}}] + seam("#1B2546") + [{"shade": {"fold": 0.18}}],
        }, ("NeckKara_Sailor01",)),
        _onepiece("OnePiece_Sundress01", {
            "waist": 0.95,
            "bodice": {"neck": None, "straps": {"top": 1.125, "x": 0.072, "width": 0.016},
                       "armhole": {"level": 0.35}, "ease": 0.006, "drape": {"down": 1.5},
                       "folds": {"hem": 0.0, "armpit": 0.0}},
            "skirt": {"shorts": LINING_SHORTS, "hem": 0.52, "ease": 0.008, "flare": 0.42, "waves": {"count": 11, "depth": 0.06}},
            "layers": [{"base": "#F6E6A8"}, {"weave": 0.05},
                       {"dots": {"period": 0.03, "radius": 0.12, "color": "#FFFDF5"}},
                       {"shade": {"fold": 0.2}}],
        }),
        _onepiece("OnePiece_School01", {
            "waist": 0.95, "bodice": BLOUSE_BODICE,
            "skirt": {"shorts": LINING_SHORTS, "hem": 0.58, "ease": 0.007, "flare": 0.22, "pleats": BOX_PLEATS, "n_theta": 128},
            "layers": [{"base": "#FBF8F1"}, {"weave": 0.05},
                 {"fill": {"color": "#5B6478", "islands": [20, 22, 30]}},
                 {"check": {"period": 0.055, "width": 0.32, "color": "#3E465C", "alpha": 0.5, "islands": [20, 22]}},
                 {"check": {"period": 0.055, "width": 0.05, "color": "#C9A94B", "alpha": 0.7, "islands": [20, 22]}},
                 {"fill": {"color": "#F3EEE4", "islands": [4, 6]}},
                 {"fill": {"color": "#E9E2D6", "islands": [9]}}]
            + seam("#D8D0C2") + [{"shade": {"fold": 0.16}}],
        }, ("NeckKara_Tie01",)),
        # ---- skirts
        _skirt("Skirt_Basic01", {
            "top": 0.955, "hem": 0.66, "ease": 0.008, "flare": 0.28, "hip_ease": 0.004,
            "waistband": {"height": 0.028}, "waves": {"count": 9, "depth": 0.04}, "shorts": LINING_SHORTS,
            "follow_thighs": {"from": 0.84, "to": 0.74, "blend": 0.05, "centre": 0.85, "centre_width": 0.075},
            "layers": [{"base": "#3B4668"}, {"weave": 0.05}, {"shade": {"fold": 0.16}}],
        }),
        _skirt("Skirt_MiniPleats01", {
            "top": 0.955, "hem": 0.71, "ease": 0.007, "flare": 0.3, "pleats": BOX_PLEATS, "n_theta": 128,
            "waistband": {"height": 0.026}, "shorts": {"leg": 0.09}, "tex_name": "Tex_Skirt_MiniPleats01",
            "layers": plaid("#B8344A", "#7D1F33", "#F2E6D2", 0.06)
            + [{"fill": {"color": "#2B2630", "islands": [4]}}, {"shade": {"fold": 0.18}}],
        }),
        _skirt("Skirt_Mini01", {
            "top": 0.95, "hem": 0.715, "ease": 0.008, "flare": 0.36, "waves": {"count": 7, "depth": 0.05},
            "waistband": {"height": 0.03}, "shorts": {"leg": 0.09}, "tex_name": "Tex_Skirt_Mini01",
            "follow_thighs": {"from": 0.84, "to": 0.75, "blend": 0.05, "centre": 0.85, "centre_width": 0.075},
            "layers": [{"base": "#F2A7BE"}, {"weave": 0.05}, {"fill": {"color": "#E88EA9", "islands": [1]}},
                       {"fill": {"color": "#D98AA3", "islands": [4]}}, {"shade": {"fold": 0.16}}],
        }),
        _skirt("Skirt_Pleats01", {
            "shorts": LINING_SHORTS, "top": 0.955, "hem": 0.5, "ease": 0.007, "flare": 0.2, "pleats": PLEATS, "n_theta": 168,
            "waistband": {"height": 0.03}, "sway": SWAY,
            "layers": [{"base": "#5E6A7E"}, {"weave": 0.05}, {"shade": {"fold": 0.2}}],
        }),
        _skirt("Skirt_Flare01", {
            "shorts": LINING_SHORTS, "top": 0.95, "hem": 0.56, "ease": 0.008, "flare": 0.62, "waves": {"count": 8, "depth": 0.09},
            "waistband": {"height": 0.024}, "sway": SWAY,
            "layers": [{"base": "#C9B6E4"}, {"weave": 0.05},
                       {"dots": {"period": 0.045, "radius": 0.08, "color": "#F5F0FA"}},
                       {"fill": {"color": "#B7A0D8", "islands": [1]}}, {"shade": {"fold": 0.22}}],
        }),
        _skirt("Skirt_Long01", {
            "top": 0.95, "hem": 0.22, "ease": 0.008, "flare": 0.16, "waves": {"count": 12, "depth": 0.05},
            "waistband": {"height": 0.03}, "leg_follow": 0.55, "sway": SWAY_LONG,
            "layers": [{"base": "#6F8F6A"}, {"weave": 0.05},
                       {"check": {"period": 0.03, "width": 0.12, "color": "#55734F", "alpha": 0.5}},
                       {"shade": {"fold": 0.2}}],
        }),
        # ---- socks
        _socks("Socks_Crew01", {"top": 0.56, "ease": 0.0016, "layers": [{"base": "#F7F5F0"}, {"weave": 0.04}] + KNIT + [
            {"knit": {"rib": 0.004, "depth": 0.2, "islands": [2]}},
            {"band": {"attr": "d_cuff_L", "from": 0.012, "to": 0.018, "color": "#8FB3E0", "islands": [0]}},
            {"band": {"attr": "d_cuff_R", "from": 0.012, "to": 0.018, "color": "#8FB3E0", "islands": [1]}}]}),
        _socks("Socks_KneeHigh01", {"top": 0.405, "ease": 0.0016,
                                    "layers": [{"base": "#2C2A33"}, {"weave": 0.04}] + KNIT + [
                                        {"knit": {"rib": 0.004, "depth": 0.2, "islands": [2]}}]}),
        _socks("Socks_OverKnee01", {"top": 0.25, "ease": 0.0018,
                                    "layers": [{"base": "#26242C"}, {"weave": 0.04}] + KNIT + [
                                        {"knit": {"rib": 0.004, "depth": 0.2, "islands": [2]}},
                                        {"band": {"attr": "d_cuff_L", "from": 0.01, "to": 0.016, "color": "#F4F2EE",
                                                  "islands": [0]}},
                                        {"band": {"attr": "d_cuff_R", "from": 0.01, "to": 0.016, "color": "#F4F2EE",
                                                  "islands": [1]}}]}),
        _socks("Socks_Ankle01", {"top": 0.7, "ease": 0.0016,
                                 "layers": [{"base": "#FFFFFF"}, {"weave": 0.04}] + KNIT + [
                                     {"fill": {"color": "#F7C5D4", "islands": [2]}},
                                     {"knit": {"rib": 0.004, "depth": 0.2, "islands": [2]}}]}),
        _socks("Socks_Tights01", {"tights": True, "waist": 0.945, "ease": 0.0012,
                                  "layers": [{"base": "#2E2A35"}, {"weave": 0.03},
                                             {"fill": {"color": "#3A3542", "islands": [3]}}]}),
        # ---- shoes
        _shoes("Shoes_Sneakers01", {"collar": SNEAKER_COLLAR, "ease": 0.005,
                                     "toe": {"round": 2.2, "ext": 0.01, "widen": 0.002},
                                     "sole": {"thick": 0.012, "wall": 0.024, "bulge": 0.0035, "out": 0.003},
                                     "layers": [{"base": "#B9D4F0"}, {"weave": 0.05},
                                                {"laces": {"tops": {0: 0.055, 1: -0.055}, "color": "#FFFFFF", "from": 0.3, "to": 0.68, "half_width": 0.013, "rows": 6}},
                                                {"fill": {"color": "#FFFFFF", "islands": [2, 5]}},
                                                {"band": {"attr": "sole_h", "from": 0.007, "to": 0.0105,
                                                          "color": "#F08CA8", "islands": [2]}},
                                                {"fill": {"color": "#D9D6CF", "islands": [3]}}]}, 0.0),
        _shoes("Shoes_Heels01", {"collar": PUMP_COLLAR, "ease": 0.0035, "toe_ease": 0.003,
                                  "sole": {"thick": 0.006, "wall": 0.0015, "plate": 0.003, "out": 0.0012,
                                           "bulge": 0.0008},
                                  "heel": {"tip_w": 0.0042, "tip_l": 0.0048, "taper": 0.55},
                                  "layers": [{"base": "#B3213B"}, {"weave": 0.02},
                                             {"fill": {"color": "#E9D8C4", "islands": [5]}},
                                             {"fill": {"color": "#3A1F26", "islands": [2, 3]}},
                                             {"band": {"attr": "pv", "from": -0.01, "to": 0.006, "color": "#201418",
                                                       "islands": [4]}}]}, 0.8),
        _shoes("Shoes_Loafers01", {"collar": [(0.0, 0.06), (0.2, 0.05), (0.4, 0.042), (0.58, 0.055), (1.0, 0.07)],
                                    "ease": 0.004, "toe_ease": 0.004,
                                    "sole": {"thick": 0.007, "wall": 0.006, "plate": 0.005, "out": 0.002},
                                    "heel": {"tip_w": 0.013, "tip_l": 0.014, "top_w": 0.016, "top_l": 0.018,
                                             "taper": 1.0, "lean": 0.0},
                                    "layers": [{"base": "#5A3526"}, {"weave": 0.02},
                                               {"band": {"attr": "u", "from": 0.5, "to": 0.56, "color": "#3E2218",
                                                         "islands": [0, 1]}},
                                               {"fill": {"color": "#2A1A14", "islands": [2, 3, 4]}},
                                               {"fill": {"color": "#D9C2A3", "islands": [5]}}]}, 0.2),
        _shoes("Shoes_MaryJane01", {"collar": PUMP_COLLAR, "strap": {"u": 0.42, "width": 0.0075},
                                     "ease": 0.0038, "toe_ease": 0.005,
                                     "sole": {"thick": 0.007, "wall": 0.004, "plate": 0.004, "out": 0.0015},
                                     "heel": {"tip_w": 0.011, "tip_l": 0.012, "top_w": 0.014, "top_l": 0.016,
                                              "taper": 1.0, "lean": 0.002},
                                     "layers": [{"base": "#1E1A22"}, {"weave": 0.02},
                                                {"fill": {"color": "#7B2A3A", "islands": [5]}},
                                                {"fill": {"color": "#141116", "islands": [2, 3, 4]}}]}, 0.3),
        # ---- shoes and socks (W3)
        *shoes_and_socks(),
        # ---- neck pieces
        _neck("NeckKara_Sailor01", {
            "style": "sailor", "bodice": SAILOR_BODICE, "waist": 0.945, "scarf": {"tail": 0.08},
            "layers": [{"base": NAVY}, {"weave": 0.05},
                       {"band": {"attr": "d_edge", "from": 0.006, "to": 0.0095, "color": WHITE, "islands": [0]}},
                       {"band": {"attr": "d_edge", "from": 0.0135, "to": 0.017, "color": WHITE, "islands": [0]}},
                       {"fill": {"color": RED, "islands": [1, 2]}}]}),
        _neck("NeckKara_Tie01", {
            "style": "tie", "bodice": BLOUSE_BODICE, "waist": 0.95, "top": 1.19, "bottom": 1.0,
            "layers": [{"base": "#8E2436"}, {"weave": 0.05},
                       {"stripes": {"axis": "v", "period": 0.02, "width": 0.22, "color": "#D9B45A"}},
                       {"fill": {"color": "#7A1E2E", "islands": [1]}}]}),
    ]
    out += shirts_and_skirts_2()
    out += _onepieces_more()
    return out


# ---------------------------------------------------------------- more shirts and skirts
DENIM = "#4C6E9E"
JEAN_STITCH = "#D08A3C"
CARDIGAN_V = {"type": "v", "front": 1.06, "back": 1.2, "width": 0.055, "top": 1.222}


def _sheer(img, maps):
    import vk_garments_skirts_more as SKM

    SKM.sheer(0.42, [10, 12, 13, 15, 16, 18])["custom"](img, maps)


SKM_SHEER = {"custom": _sheer}


# Tight skirts turn with the thighs below the hips (vk_garments_sway.follow_thighs).
FOLLOW_THIGHS = {"from": 0.82, "to": 0.72, "blend": 0.035}


def denim(color=DENIM):
    return [{"denim": {"color": color}}]


def shirts_and_skirts_2():
    return [
        _top("Shirt_Cardigan01", {
            "hem": {"z": 0.875, "flare": 0.004}, "neck": CARDIGAN_V,
            "sleeve": dict(SLEEVE_LONG, length=0.41, ease=0.017, flare=0.0), "ease": 0.014, "drape": {"down": 0.5},
            "folds": {"hem": 0.0016, "hem_count": 7, "cuff": 0.0018, "cuff_count": 5, "elbow": 0.003, "armpit": 0.0},
            "details": {"neckband": {"profile": [(-0.004, 0.0006), (0.0, 0.0026), (0.01, 0.003), (0.018, 0.0026),
                                                 (0.02, 0.001), (0.02, -0.0008), (0.017, -0.0016)]},
                        "cuffband": {}, "hemband": RIB_HEM, "placket": {"width": 0.022, "lift": 0.0018},
                        "buttons": {"at": [(0.0, z) for z in (1.035, 0.99, 0.945, 0.9)], "radius": 0.0055,
                                    "lift": 0.0042, "thick": 0.0018}},
            "layers": [{"base": "#E0B85C"}, {"weave": 0.05}, {"knit": {"rib": 0.0042, "depth": 0.1}},
                       {"knit": {"rib": 0.003, "depth": 0.32, "islands": [3, 4, 5, 7]}},
                       {"fill": {"color": "#F4EAD2", "islands": [9]}}, {"shade": {"fold": 0.16}}],
        }),
        _top("Shirt_CropTop01", {
            "hem": {"z": 1.005, "flare": 0.002, "flare_len": 0.04},
            "neck": {"type": "square", "front": 1.135, "back": 1.19, "width": 0.06, "top": 1.225},
            "sleeve": {"length": 0.085, "ease": 0.004, "flare": 0.0}, "ease": 0.004, "drape": {"down": 2.0},
            "folds": {"hem": 0.0, "cuff": 0.0, "armpit": 0.0},
            "details": {"neckband": {"profile": [(-0.003, 0.0004), (0.0, 0.0015), (0.006, 0.0017), (0.009, 0.001),
                                                 (0.009, -0.0008), (0.007, -0.0014)]},
                        "hemband": {"profile": [(-0.003, 0.0004), (0.0, 0.0018), (0.01, 0.002), (0.016, 0.0012),
                                                (0.016, -0.0008), (0.013, -0.0016)]},
                        "cuffband": {"profile": [(-0.003, 0.0004), (0.0, 0.0015), (0.007, 0.0017), (0.01, 0.001),
                                                 (0.01, -0.0008), (0.008, -0.0014)]}},
            "skin_margin": 0.012,
            "layers": [{"base": "#26232C"}, {"weave": 0.04}, {"knit": {"rib": 0.0032, "depth": 0.22}},
                       {"fill": {"color": "#F2F0EC", "islands": [3, 4, 5]}},
                       {"knit": {"rib": 0.0028, "depth": 0.12, "islands": [3, 4, 5]}}],
        }),
        _top("Shirt_DenimJacket01", {
            "hem": {"z": 0.9, "flare": 0.004}, "neck": {"type": "crew", "front": 1.17, "back": 1.205, "width": 0.058,
                                                       "top": 1.226},
            "sleeve": dict(SLEEVE_LONG, length=0.42, ease=0.02, flare=0.002), "ease": 0.018, "drape": {"down": 0.7},
            "folds": {"hem": 0.0012, "hem_count": 5, "cuff": 0.0016, "cuff_count": 4, "elbow": 0.0035, "armpit": 0.0},
            "details": {"collar": {"width": 0.05, "front_narrow": 0.0, "split": 0.008, "lift": 0.004},
                        "cuffband": SHIRT_CUFF, "hemband": {"profile": [(-0.004, 0.0006), (0.0, 0.0028),
                                                                        (0.02, 0.0032), (0.036, 0.0028),
                                                                        (0.04, 0.0012), (0.04, -0.001),
                                                                        (0.036, -0.002)]},
                        "placket": {"width": 0.026, "lift": 0.002},
                        "pockets": [{"at": (sx * 0.062, 1.075), "size": (0.05, 0.052), "flap": 0.02, "taper": 0.0,
                                     "round": 0.006} for sx in (1, -1)],
                        "buttons": {"at": [(0.0, z) for z in (1.15, 1.09, 1.03, 0.97)]
                                    + [(sx * 0.062, 1.083) for sx in (1, -1)], "radius": 0.005, "lift": 0.0062,
                                    "thick": 0.002}},
            "layers": denim() + [{"fill": {"color": "#456592", "islands": [6, 7, 8, 13]}},
                                 {"denim": {"color": "#4A6B9A", "islands": [6]}},
                                 {"fill": {"color": "#B98A3E", "islands": [9]}}]
            + stitches(JEAN_STITCH, ("d_hem", "d_cuff_L", "d_cuff_R"), 0.008) + seam(JEAN_STITCH)
            + [{"stitch": {"attr": "d_seam", "dist": 0.008, "color": JEAN_STITCH, "along": "pv"}},
               {"shade": {"fold": 0.14}}],
            "outline_of": "#34507A",
        }),
        _top("Shirt_Hoodie01", {
            "hem": {"z": 0.885, "flare": 0.002}, "neck": {"type": "crew", "front": 1.175, "back": 1.215,
                                                         "width": 0.052, "top": 1.232},
            "sleeve": dict(SLEEVE_LONG, length=0.41, ease=0.022, flare=0.0), "ease": 0.02, "drape": {"down": 0.4},
            "folds": {"hem": 0.002, "hem_count": 7, "cuff": 0.0022, "cuff_count": 5, "elbow": 0.004, "armpit": 0.0},
            "details": {"cuffband": {}, "hemband": RIB_HEM,
                        "hood": {"depth": 0.15, "bulk": 0.03, "front": 55.0, "point": 0.5},
                        "drawstrings": {"x": 0.026, "length": 0.14, "radius": 0.0022},
                        "pockets": [{"at": (0.0, 0.955), "size": (0.17, 0.085), "taper": 0.28, "round": 0.0}]},
            "layers": [{"base": "#F1B7C7"}, {"weave": 0.07},
                       {"knit": {"rib": 0.0032, "depth": 0.3, "islands": [4, 5]}},
                       {"fill": {"color": "#FBF7F2", "islands": [12]}},
                       {"band": {"attr": "d_tip", "from": -1.0, "to": 0.5, "color": "#BFC3CC", "islands": [12]}},
                       {"stitch": {"attr": "d_hood", "dist": 0.0, "color": "#D998AB", "along": "pv",
                                   "islands": [11]}}]
            + seam("#D998AB") + [{"shade": {"fold": 0.16}}],
        }),
        # ---- skirts
        _skirt("Skirt_Check01", {
            "shorts": LINING_SHORTS, "top": 0.952, "hem": 0.6, "ease": 0.008, "flare": 0.34, "hip_ease": 0.003,
            "waves": {"count": 10, "depth": 0.05}, "waistband": {"height": 0.026}, "sway": SWAY,
            "layers": [{"base": "#D3B88F"},
                       {"check": {"period": 0.08, "width": 0.34, "color": "#7B5B41", "alpha": 0.42}},
                       {"check": {"period": 0.08, "width": 0.07, "color": "#27304A", "alpha": 0.6}},
                       {"check": {"period": 0.08, "width": 0.0, "color": "#27304A", "alpha": 0.0, "line": "#B23A36",
                                  "line_width": 0.012}},
                       {"weave": 0.06}, {"fill": {"color": "#3B2C24", "islands": [1]}}, {"shade": {"fold": 0.2}}],
        }),
        _skirt("Skirt_Denim01", {
            "shorts": LINING_SHORTS, "top": 0.95, "hem": 0.7, "ease": 0.008, "flare": 0.16, "hip_ease": 0.003,
            "waves": {"count": 6, "depth": 0.018}, "waistband": {"height": 0.032}, "follow_thighs": FOLLOW_THIGHS,
            "layers": denim("#5A7DAF")
            + [{"band": {"attr": "theta", "from": -0.007, "to": 0.007, "color": "#46679A", "islands": [0]}}]
            + [{"band": {"attr": "theta", "from": a, "to": a + 0.006, "color": JEAN_STITCH, "islands": [0]}}
               for a in (-0.034, 0.028, 2.95, -3.0)]
            + [{"band": {"attr": "z", "from": z, "to": z + 0.0016, "color": JEAN_STITCH, "islands": [0]}}
               for z in (0.709, 0.715)]
            + [{"band": {"attr": "pv", "from": -0.006, "to": -0.0045, "color": JEAN_STITCH, "islands": [1]}},
               {"band": {"attr": "pv", "from": -0.03, "to": -0.0285, "color": JEAN_STITCH, "islands": [1]}},
               {"shade": {"fold": 0.12}}],
            "outline_of": "#3B5682",
        }),
        _skirt("Skirt_Pencil01", {
            "top": 0.955, "hem": 0.49, "ease": 0.006, "flare": 0.0, "hip_ease": 0.002, "leg_follow": 0.95,
            "follow_thighs": FOLLOW_THIGHS,
            "waves": {"count": 5, "depth": 0.008}, "waistband": {"height": 0.034},
            "layers": [{"base": "#5B1E2D"}, {"weave": 0.04},
                       {"band": {"attr": "theta", "from": 3.12, "to": 3.2, "color": "#3F1320", "islands": [0]}},
                       {"band": {"attr": "theta", "from": -3.2, "to": -3.12, "color": "#3F1320", "islands": [0]}},
                       {"fill": {"color": "#4A1724", "islands": [1]}}, {"shade": {"fold": 0.14}}],
        }),
        _skirt("Skirt_Shorts01", {
            "builder": "shorts", "top": 0.948, "leg": 0.2, "ease": 0.007, "flare": 0.009,
            "layers": [{"base": "#CDBB92"}, {"weave": 0.06}, {"fill": {"color": "#C1AD83", "islands": [2, 3]}}]
            + stitches("#9E8A62", ("d_cuff_L", "d_cuff_R"), 0.04) + stitches("#9E8A62", ("d_waist",), 0.04)
            + [{"shade": {"fold": 0.14}}],
        }),
        _skirt("Skirt_Tulle01", {
            "builder": "tulle", "top": 0.95, "hem": 0.5, "ease": 0.008, "flare": 0.4, "waistband": {"height": 0.028},
            "n_theta": 112,
            "lining": {"shorts": LINING_SHORTS, "hem": 0.67, "flare": 0.26, "waves": {"count": 6, "depth": 0.02}},
            "tiers": [{"hem": 0.52, "ease": 0.012, "flare": 0.34, "waves": {"count": 13, "depth": 0.06}},
                      {"hem": 0.49, "ease": 0.016, "flare": 0.4, "waves": {"count": 16, "depth": 0.07, "phase": 1.3}},
                      {"hem": 0.46, "ease": 0.02, "flare": 0.46, "waves": {"count": 19, "depth": 0.08, "phase": 2.1}}],
            "sway": SWAY,
            "layers": [{"base": "#F5C6D5"}, {"weave": 0.03},
                       {"dots": {"period": 0.02, "radius": 0.06, "color": "#FFF4F8", "islands": [13, 15]}},
                       {"fill": {"color": "#EDB0C3", "islands": [1]}},
                       {"fill": {"color": "#EFB3C7", "islands": [0, 2]}}, SKM_SHEER],
        }),
        _skirt("Skirt_Wrap01", {
            "builder": "wrap", "shorts": LINING_SHORTS, "top": 0.952, "hem": 0.58, "ease": 0.008, "flare": 0.3, "hip_ease": 0.003,
            "waves": {"count": 8, "depth": 0.035}, "waistband": {"height": 0.026}, "sway": SWAY,
            "wrap": {"edge_top": 0.5, "edge_hem": 1.05, "far": -2.1, "lift": 0.005, "dip": 0.045, "tie_length": 0.15},
            "layers": [{"base": "#46705B"}, {"weave": 0.05},
                       {"dots": {"period": 0.028, "radius": 0.07, "color": "#D9CBA8"}},
                       {"fill": {"color": "#35574A", "islands": [1, 11, 12]}},
                       {"band": {"attr": "d_edge", "from": 0.004, "to": 0.0055, "color": "#E7DCC4", "islands": [10]}},
                       {"shade": {"fold": 0.18}}],
        }),
    ]


# ---------------------------------------------------------------- one-pieces and their collars (2)
def _onepieces_more():
    lace = "#FFFDF8"
    frill_bodice = {
        "neck": {"type": "crew", "front": 1.175, "back": 1.205, "width": 0.055},
        "sleeve": {"length": 0.1, "ease": 0.02, "flare": 0.03, "flare_len": 0.06}, "ease": 0.005,
        "drape": {"down": 1.0}, "folds": {"hem": 0.0, "cuff": 0.0022, "cuff_count": 6, "armpit": 0.0},
    }
    blouse = dict(BLOUSE_BODICE, details=dict(BLOUSE_BODICE["details"], buttons={"at": [(0.0, 1.155)]}))
    party_bodice = {
        "neck": {"type": "crew", "front": 1.168, "back": 1.195, "width": 0.06, "power": 2.6},
        "sleeve": {"length": 0.085, "ease": 0.026, "flare": -0.01, "flare_len": 0.03}, "ease": 0.006,
        "drape": {"down": 1.2}, "folds": {"hem": 0.0, "cuff": 0.0025, "cuff_count": 8, "armpit": 0.0},
        "details": {"cuffband": {"profile": [(-0.003, 0.0004), (0.0, 0.0016), (0.006, 0.0018), (0.009, 0.001),
                                             (0.009, -0.0008), (0.007, -0.0014)]}},
    }
    tee = {
        "neck": {"type": "crew", "front": 1.172, "back": 1.2, "width": 0.056},
        "sleeve": SLEEVE_SHORT, "ease": 0.008, "drape": {"down": 0.8},
        "folds": {"hem": 0.0, "cuff": 0.0012, "cuff_count": 3, "armpit": 0.0},
        "details": {"neckband": {}, "cuffband": {"profile": [(-0.003, 0.0004), (0.0, 0.0018), (0.008, 0.002),
                                                             (0.0125, 0.0012), (0.0125, -0.0008), (0.01, -0.0016)]}},
    }
    knit_bodice = {
        "neck": {"type": "crew", "front": 1.19, "back": 1.208, "width": 0.05, "power": 2.6},
        "sleeve": dict(SLEEVE_LONG, length=0.4, ease=0.018, flare=0.0), "ease": 0.014, "drape": {"down": 0.3},
        "folds": {"hem": 0.0, "cuff": 0.002, "cuff_count": 5, "elbow": 0.0035, "armpit": 0.0},
        "details": {"neckband": {"profile": [(-0.004, 0.0006), (0.0, 0.0026), (0.008, 0.0036), (0.016, 0.0034),
                                             (0.02, 0.0016), (0.021, -0.0004), (0.018, -0.002)]},
                    "cuffband": {"profile": [(-0.004, 0.0005), (0.0, 0.0028), (0.02, 0.0032), (0.035, 0.0028),
                                             (0.039, 0.0012), (0.039, -0.001), (0.035, -0.002)]}},
    }
    shirt_bodice = {
        "neck": {"type": "crew", "front": 1.185, "back": 1.21, "width": 0.05, "top": 1.228},
        "sleeve": {"length": 0.14, "ease": 0.013, "flare": 0.006}, "ease": 0.009, "drape": {"down": 0.7},
        "folds": {"hem": 0.0, "cuff": 0.0012, "cuff_count": 3, "armpit": 0.0},
        "details": {"cuffband": SHIRT_CUFF, "collar": {"width": 0.04, "front_narrow": 0.0, "split": 0.006},
                    "buttons": {"at": [(0.0, z) for z in (1.15, 1.09, 1.03, 0.975)]}},
    }
    return [
        _onepiece("OnePiece_Frill01", {
            "waist": 0.95, "bodice": frill_bodice,
            "skirt": {"shorts": LINING_SHORTS, "hem": 0.775, "ease": 0.008, "flare": 0.42, "waves": {"count": 13, "depth": 0.05},
                      "n_theta": 160},
            "tiers": [{"top": 0.79, "hem": 0.665, "flare": 0.55, "waves": {"count": 17, "depth": 0.06, "phase": 0.7}},
                      {"top": 0.68, "hem": 0.545, "flare": 0.62, "waves": {"count": 21, "depth": 0.07, "phase": 1.9}}],
            "layers": [{"base": "#A9C7E8"}, {"weave": 0.05},
                       {"dots": {"period": 0.028, "radius": 0.1, "color": "#EEF4FB"}},
                       {"band": {"attr": "d_hem", "from": 0.002, "to": 0.012, "color": lace,
                                 "islands": [20, 40, 50]}},
                       {"band": {"attr": "d_hem", "from": 0.004, "to": 0.0055, "color": "#C9DBF0",
                                 "islands": [20, 40, 50]}},
                       {"fill": {"color": lace, "islands": [22, 42, 52, 30]}}]
            + stitches("#8FB0D6", ("d_cuff_L", "d_cuff_R"), 0.008) + seam("#8FB0D6") + [{"shade": {"fold": 0.2}}],
        }, ("NeckKara_Frill01",)),
        _onepiece("OnePiece_Knit01", {
            "waist": 0.95, "bodice": knit_bodice,
            "skirt": {"hem": 0.6, "ease": 0.013, "flare": 0.1, "waves": {"count": 9, "depth": 0.015},
                      "n_theta": 144, "shorts": LINING_SHORTS},
            "waist_profile": [(-0.006, 0.0004), (0.0, 0.0012), (0.006, 0.0004)],
            "layers": [{"base": "#C98E95"}, {"weave": 0.06}, {"knit": {"rib": 0.0045, "depth": 0.14}},
                       {"band": {"attr": "d_hem", "from": -0.01, "to": 0.035, "color": "#B97C84",
                                 "islands": [20, 22]}},
                       {"fill": {"color": "#B97C84", "islands": [3, 4, 30]}},
                       {"knit": {"rib": 0.0028, "depth": 0.22}}, {"shade": {"fold": 0.16}}],
        }),
        _onepiece("OnePiece_Overall01", {
            "waist": 0.95, "bodice": tee,
            "skirt": {"shorts": LINING_SHORTS, "hem": 0.62, "ease": 0.01, "flare": 0.2, "waves": {"count": 6, "depth": 0.012},
                      "n_theta": 144},
            "overlay": {"front": 1.09, "back": 0.995, "width": 0.082, "back_width": 0.3, "lift": 0.005,
                        "straps": {"x": 0.064, "width": 0.03, "cross": True, "top": 1.2},
                        "buttons": [(-0.062, 1.077), (0.062, 1.077)]},
            "layers": [{"denim": {"color": "#4D6E9E", "twill": 0.005}},
                       {"fill": {"color": "#44628F", "islands": [30]}},
                       {"fill": {"color": "#FAF8F2", "islands": [0, 1, 2]}},
                       {"stripes": {"axis": "v", "period": 0.018, "width": 0.3, "color": "#D8495A",
                                    "islands": [0, 1, 2]}},
                       {"fill": {"color": "#D8495A", "islands": [3, 4]}},
                       {"fill": {"color": "#C9A24E", "islands": [9]}},
                       {"stitch": {"attr": "d_edge", "dist": 0.004, "color": "#D9A441", "islands": [11],
                                   "along": "pv"}},
                       {"stitch": {"attr": "d_hem", "dist": 0.009, "color": "#D9A441", "islands": [20]}},
                       {"shade": {"fold": 0.14}}],
        }),
        _onepiece("OnePiece_Party01", {
            "waist": 0.955, "bodice": party_bodice,
            "skirt": {"shorts": LINING_SHORTS, "hem": 0.575, "ease": 0.01, "flare": 0.85, "waves": {"count": 15, "depth": 0.08},
                      "n_theta": 176},
            "tiers": [{"top": 0.6, "hem": 0.55, "flare": 0.9, "ease": 0.008,
                       "waves": {"count": 29, "depth": 0.05, "phase": 0.4}}],
            "waist_profile": [(-0.018, 0.0008), (-0.015, 0.0034), (0.0, 0.0042), (0.015, 0.0034), (0.018, 0.0008)],
            "layers": [{"base": "#1E6B58"}, {"weave": 0.03},
                       {"fill": {"color": "#F3EAD8", "islands": [30, 4, 40, 42]}},
                       {"dots": {"period": 0.012, "radius": 0.12, "color": "#FFFFFF", "islands": [40]}},
                       {"stripes": {"axis": "v", "period": 0.01, "width": 0.2, "color": "#E2D6BE", "islands": [30]}},
                       {"shade": {"fold": 0.26}}],
            "shade": [0.7, 0.72, 0.82, 1.0],
        }, ("NeckKara_Bow01",)),
        _onepiece("OnePiece_Pinafore01", {
            "waist": 0.95, "bodice": blouse,
            "skirt": {"shorts": LINING_SHORTS, "hem": 0.6, "ease": 0.009, "flare": 0.32, "waves": {"count": 12, "depth": 0.045},
                      "n_theta": 128},
            "overlay": {"front": 1.1, "back": 1.06, "width": 0.3, "back_width": 0.3, "lift": 0.0055,
                        "drop_margin": 0.008, "straps": {"x": 0.07, "width": 0.045}, "buttons": [(-0.07, 1.085), (0.07, 1.085)]},
            "layers": plaid("#8A4B3A", "#5E2F25", "#E3C79A", 0.05)
            + [{"fill": {"color": "#FBF8F1", "islands": [0, 1, 2, 4, 6, 7]}}, {"weave": 0.05},
               {"fill": {"color": "#F3EEE4", "islands": [4, 6]}},
               {"fill": {"color": "#E9E2D6", "islands": [9]}},
               {"fill": {"color": "#3A2520", "islands": [30]}},
               {"stitch": {"attr": "d_edge", "dist": 0.004, "color": "#E3C79A", "islands": [11]}},
               {"shade": {"fold": 0.16}}],
        }, ("NeckKara_Ribbon01",)),
        _onepiece("OnePiece_Shirtdress01", {
            "waist": 0.95, "bodice": shirt_bodice,
            "skirt": {"shorts": LINING_SHORTS, "hem": 0.57, "ease": 0.01, "flare": 0.22, "waves": {"count": 8, "depth": 0.025},
                      "n_theta": 144},
            "skirt_buttons": {"at": [(0.0, z) for z in (0.905, 0.84, 0.775, 0.71, 0.645)]},
            "waist_profile": [(-0.016, 0.0008), (-0.014, 0.0036), (0.0, 0.0042), (0.014, 0.0036), (0.016, 0.0008)],
            "buckle": {"width": 0.024, "height": 0.02},
            "layers": [{"base": "#86A9CF"}, {"weave": 0.07},
                       {"fill": {"color": "#7C9FC6", "within": ("theta", -0.1, 0.1), "islands": [0, 20]}},
                       {"fill": {"color": "#EEF2F7", "within": ("theta", 0.092, 0.098), "islands": [0, 20]}},
                       {"fill": {"color": "#EEF2F7", "within": ("theta", -0.098, -0.092), "islands": [0, 20]}},
                       {"fill": {"color": "#F4F1EA", "islands": [9, 32]}},
                       {"fill": {"color": "#8A5A3B", "islands": [30]}},
                       {"fill": {"color": "#D9B45A", "islands": [31]}},
                       {"fill": {"color": "#7698C0", "islands": [6]}}]
            + stitches("#EEF2F7", ("d_cuff_L", "d_cuff_R")) + seam("#EEF2F7")
            + [{"stitch": {"attr": "d_hem", "dist": 0.01, "color": "#EEF2F7", "islands": [20]}},
               {"shade": {"fold": 0.16}}],
        }),
        _neck("NeckKara_Frill01", {
            "style": "frill", "bodice": frill_bodice, "waist": 0.95, "width": 0.042, "ruffles": 24,
            "bow": {"knot": (0.006, 0.006), "loop": (0.02, 0.014), "thick": 0.003, "tail": 0.035,
                    "tail_width": 0.006, "spread": 0.012, "lift": 0.01},
            "layers": [{"base": lace}, {"weave": 0.04},
                       {"dots": {"period": 0.01, "radius": 0.14, "color": "#E6EEF8", "islands": [0]}},
                       {"band": {"attr": "d_edge", "from": 0.003, "to": 0.0045, "color": "#A9C7E8",
                                 "islands": [0]}},
                       {"fill": {"color": "#6F98C9", "islands": [1, 2, 3]}}, {"shade": {"fold": 0.18}}]}, ("OnePiece_Frill01",)),
        _neck("NeckKara_Ribbon01", {
            "style": "ribbon", "bodice": blouse, "waist": 0.95, "z": 1.182,
            "bow": {"knot": (0.0055, 0.0055), "loop": (0.027, 0.014), "thick": 0.0025, "tilt": 0.3, "tail": 0.05,
                    "tail_width": 0.0065, "spread": 0.022, "lift": 0.009},
            "layers": [{"base": RED}, {"weave": 0.03}, {"fill": {"color": "#A81F33", "islands": [1]}}]}, ("OnePiece_Pinafore01",)),
        _neck("NeckKara_Bow01", {
            "style": "big_bow", "bodice": party_bodice, "waist": 0.955, "z": 1.158,
            "bow": {"knot": (0.01, 0.011), "loop": (0.05, 0.034), "thick": 0.0045, "tilt": 0.18, "tail": 0.05,
                    "tail_width": 0.011, "spread": 0.022, "lift": 0.01},
            "layers": [{"base": "#F3EAD8"}, {"weave": 0.03},
                       {"fill": {"color": "#E4D7BE", "islands": [1]}}]}, ("OnePiece_Party01",)),
    ]


# ---------------------------------------------------------------- shoes and socks
def shoes_and_socks():
    import vk_garments_legs as LG

    return [
        _socks("Socks_Stripe01", {"top": 0.41, "ease": 0.0016,
                                  "layers": [{"base": "#FBF9F4"}, {"weave": 0.04}] + KNIT + [
                                      {"stripes": {"axis": "v", "period": 0.028, "width": 0.5, "color": "#E97D9C",
                                                   "islands": [0, 1]}},
                                      {"stripes": {"axis": "v", "period": 0.028, "width": 0.12, "phase": 0.62,
                                                   "color": "#7FA6D9", "islands": [0, 1]}},
                                      {"fill": {"color": "#E97D9C", "islands": [2]}},
                                      {"knit": {"rib": 0.004, "depth": 0.2, "islands": [2]}}]}),
        _socks("Socks_Loose01", {"top": 0.56, "ease": 0.0018, "loose": 0.0042,
                                 "cuff_profile": [(-0.003, 0.0004), (0.0, 0.002), (0.01, 0.0026), (0.02, 0.0024),
                                                  (0.024, 0.001), (0.024, -0.0008), (0.021, -0.0016)],
                                 "layers": [{"base": "#F7F1E4"}, {"weave": 0.06},
                                            {"knit": {"rib": 0.0065, "depth": 0.14}},
                                            {"knit": {"rib": 0.004, "depth": 0.25, "islands": [2]}},
                                            {"shade": {"fold": 0.2}}]}),
        _socks("Socks_Sheer01", {"tights": True, "waist": 0.945, "ease": 0.0011, "keep_skin": True,
                                 "shader": "toon_alpha",
                                 "layers": [{"base": "#2B2530"}, {"weave": 0.02},
                                            {"fill": {"color": "#231E28", "islands": [3]}},
                                            LG.sheer(0.42, denier=0.0)]}),
        _socks("Socks_Leggings01", {"tights": True, "waist": 0.95, "ankle": 0.715, "ease": 0.0014,
                                    "layers": [{"base": "#8D8A96"}, {"weave": 0.09},
                                               {"knit": {"rib": 0.0018, "depth": 0.08}},
                                               {"fill": {"color": "#6F6C78", "islands": [2, 3]}},
                                               {"knit": {"rib": 0.003, "depth": 0.2, "islands": [2, 3]}}]}),
        _socks("Socks_Lace01", {"top": 0.64, "ease": 0.0016,
                                "frill": {"width": 0.018, "out": 0.0045, "depth": 0.0025, "waves": 24},
                                "layers": [{"base": "#FFFDF8"}, {"weave": 0.04}] + KNIT + [
                                    LG.lace("#E6DDD2", [0, 1], 0.014),
                                    {"knit": {"rib": 0.004, "depth": 0.2, "islands": [2]}},
                                    LG.lace("#D8CCBE", [4], 0.008)]}),
        _shoes("Shoes_Pumps01", {"collar": PUMP_COLLAR, "ease": 0.0035, "toe_ease": 0.003,
                                 "toe": {"round": 1.9, "ext": 0.016},
                                 "sole": {"thick": 0.006, "wall": 0.0015, "plate": 0.003, "out": 0.0012,
                                          "bulge": 0.0008},
                                 "heel": {"tip_w": 0.0055, "tip_l": 0.006, "top_w": 0.013, "top_l": 0.016,
                                          "taper": 0.6},
                                 "layers": [{"base": "#1D1B22"}, {"weave": 0.015},
                                            {"fill": {"color": "#C9A94B", "islands": [5]}},
                                            {"fill": {"color": "#141217", "islands": [2, 3]}},
                                            {"band": {"attr": "pv", "from": -0.01, "to": 0.006,
                                                      "color": "#C9A94B", "islands": [4]}}]}, 0.5),
        _shoes("Shoes_AnkleBoots01", {"collar": [(0.0, 0.17), (0.45, 0.158), (1.0, 0.158)],
                                      "ease": 0.0045, "toe_ease": 0.004, "shaft": {"ease": 0.0062},
                                      "toe": {"round": 2.2, "ext": 0.012},
                                      "sole": {"thick": 0.007, "wall": 0.006, "plate": 0.005, "out": 0.002},
                                      "heel": {"tip_w": 0.013, "tip_l": 0.014, "top_w": 0.016, "top_l": 0.02,
                                               "taper": 1.0, "lean": 0.001},
                                      "layers": [{"base": "#A8724A"}, {"weave": 0.09},
                                                 {"band": {"attr": "u", "from": 0.8, "to": 2.0,
                                                           "color": "#986541", "islands": [0, 1]}},
                                                 {"fill": {"color": "#3B2A22", "islands": [2, 3, 4]}},
                                                 {"fill": {"color": "#7A4E31", "islands": [5]}},
                                                 {"stitch": {"attr": "d_collar_L", "dist": 0.006,
                                                             "color": "#E8D2B0", "islands": [0]}},
                                                 {"stitch": {"attr": "d_collar_R", "dist": 0.006,
                                                             "color": "#E8D2B0", "islands": [1]}}]}, 0.5),
        _shoes("Shoes_Boots01", {"collar": [(-0.2, 0.392), (0.2, 0.398), (0.5, 0.41)],
                                 "ease": 0.0045, "toe_ease": 0.004,
                                 "shaft": {"ease": 0.008, "flare": 0.003, "flare_from": 0.3},
                                 "toe": {"round": 2.3, "ext": 0.012}, "max_edge": 0.01,
                                 "sole": {"thick": 0.007, "wall": 0.006, "plate": 0.005, "out": 0.002},
                                 "heel": {"tip_w": 0.012, "tip_l": 0.013, "top_w": 0.015, "top_l": 0.018,
                                          "taper": 1.0, "lean": 0.001},
                                 "layers": [{"base": "#2A2327"}, {"weave": 0.03},
                                            {"fill": {"color": "#151113", "islands": [2, 3, 4]}},
                                            {"fill": {"color": "#3A3035", "islands": [5]}},
                                            {"stitch": {"attr": "d_collar_L", "dist": 0.008,
                                                        "color": "#5A4B52", "islands": [0]}},
                                            {"stitch": {"attr": "d_collar_R", "dist": 0.008,
                                                        "color": "#5A4B52", "islands": [1]}}]}, 0.3),
        _shoes("Shoes_Platform01", {"collar": [(0.0, 0.07), (0.2, 0.06), (0.45, 0.05), (0.62, 0.05),
                                               (1.0, 0.07)],
                                    "strap": {"u": 0.38, "width": 0.008}, "ease": 0.004, "toe_ease": 0.005,
                                    "toe": {"round": 2.6, "ext": 0.012},
                                    "sole": {"thick": 0.01, "wall": 0.022, "plate": 0.02, "out": 0.004,
                                             "bulge": 0.002, "plate_end": 0.5},
                                    "heel": {"tip_w": 0.02, "tip_l": 0.024, "top_w": 0.021, "top_l": 0.026,
                                             "taper": 1.0, "lean": 0.0},
                                    "layers": [{"base": "#F2C9D6"}, {"weave": 0.03},
                                               {"fill": {"color": "#FFFFFF", "islands": [5]}},
                                               {"fill": {"color": "#F7F1E8", "islands": [2, 4]}},
                                               {"band": {"attr": "sole_h", "from": 0.012, "to": 0.016,
                                                         "color": "#E79BB4", "islands": [2]}},
                                               {"fill": {"color": "#CFC7BE", "islands": [3]}}]}, 0.6),
        _shoes("Shoes_Sandals01", {"straps": [{"u": 0.64, "width": 0.008}, {"u": 0.52, "width": 0.006},
                                              {"ankle": 0.1, "width": 0.0045}, {"counter": 0.1, "top": 0.094}],
                                   "collar": [(0.0, 0.1), (1.0, 0.1)], "ease": 0.0022, "toe_ease": 0.0, "smooth": 24,
                                   "collar_profile": [(-0.002, 0.0006), (0.0, 0.0014), (0.0018, 0.0008),
                                                      (0.0018, -0.0006)],
                                   "sole": {"thick": 0.006, "wall": 0.007, "plate": 0.005, "out": 0.005,
                                            "bulge": 0.001},
                                   "heel": {"tip_w": 0.014, "tip_l": 0.016, "top_w": 0.016, "top_l": 0.02,
                                            "taper": 1.0, "lean": 0.0},
                                   "layers": [{"base": "#C89B6A"}, {"weave": 0.04},
                                              {"fill": {"color": "#B68657", "islands": [5]}},
                                              {"fill": {"color": "#E8D7BC", "islands": [2, 3, 4]}},
                                              {"band": {"attr": "sole_h", "from": 0.009, "to": 0.014,
                                                        "color": "#C89B6A", "islands": [2]}}]}, 0.1),
        _shoes("Shoes_Slippers01", {"collar": [(0.0, 0.09), (1.0, 0.09)], "open_back": 0.4, "ease": 0.006,
                                    "toe_ease": 0.006, "toe": {"round": 2.2, "ext": 0.014},
                                    "collar_profile": [(-0.006, 0.001), (0.0, 0.0045), (0.005, 0.0035),
                                                       (0.007, 0.0), (0.004, -0.003)],
                                    "sole": {"thick": 0.01, "wall": 0.012, "out": 0.004, "bulge": 0.003},
                                    "pompom": {"radius": 0.016, "at": 0.2},
                                    "layers": [{"base": "#F6C6D4"}, {"weave": 0.25},
                                               {"fill": {"color": "#FFFFFF", "islands": [5, 6]}},
                                               {"weave": 0.35},
                                               {"fill": {"color": "#E9A9BC", "islands": [2]}},
                                               {"fill": {"color": "#D9C9CE", "islands": [3]}}]}, 0.0),
    ]
