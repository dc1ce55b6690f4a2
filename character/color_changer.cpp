/*
 * Turns an equip slot and a colour or texture into writes on the materials of the character's
 * meshes. Slot, eye, hair and eyebrow operations ask modelHandler() at each call and do nothing
 * when there is none, then take the meshes from that handler. Materials are found by part of their
 * name; a colour falls back to the first material when no name matches, a texture given a material
 * name does not. Palettes are parsed by static methods that pass the results to a callback, so the
 * same mapping can serve receivers other than this component.
 */
#include "character/color_changer.h"

#include <fmt/format.h>

#include "catalogue/html_color.h"
#include "catalogue/palette_db.h"
#include "character/model_handler.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/game_object.h"

using engine::GameObject;
using engine::Material;

namespace {

// These are matched as substrings by FindMaterial, so "UpperBody" also finds a longer name that
// contains it. They must agree with the material names in the models: after a rename, colours go
// to the first material and named texture writes are skipped.
constexpr const char* kUpperBodyMaterial = "UpperBody";
constexpr const char* kLowerBodyMaterial = "Mtl_BaseLowerBody";
constexpr const char* kFaceMaterial = "Mtl_Face01";
constexpr const char* kMouthMaterial = "Mtl_Mouse01";
constexpr const char* kEyeShapeMaterial = "Mtl_EyeShape01";

// Hidden meshes count: the body's upper half is hidden under a top and must
// still take the skin colour and the underwear.
engine::MeshRenderer* FirstRenderer(GameObject* target) {
    // Accepts nullptr, so callers can pass a mesh that is not set. Only the first renderer found
    // is used; further ones below the same object stay unchanged.
    return target ? target->GetComponentInChildren<engine::MeshRenderer>(engine::IncludeInactive::Yes)
                  : nullptr;
}

}  // namespace

void ColorChanger::Awake() {
    // May find nothing if the handler is added later; modelHandler() allows for that.
    ownHandler_ = gameObject().GetComponent<ModelHandler>();
}

void ColorChanger::OnDestroy() {
    ownHandler_ = nullptr;
}

// The neighbour wins over the lookup, so an instance on a character keeps to its own meshes. The
// reference is tested at each call because the handler can go away before this component does.
ModelHandler* ColorChanger::modelHandler() const {
    if (ModelHandler* own = ownHandler_.get()) return own;
    // Added before its neighbour (code, not a prefab): look again.
    if (ModelHandler* own = gameObject().GetComponent<ModelHandler>()) return own;
    // Asked each time and not stored, so a replaced character is picked up at the next call.
    return handlerLookup ? handlerLookup() : nullptr;
}

// ---- material lookup ---------------------------------------------------------------------

Material* ColorChanger::MainMaterial(GameObject* target) {
    // Takes the first material whatever its name, which suits meshes where the name does not
    // matter.
    auto* renderer = FirstRenderer(target);
    return renderer ? renderer->material() : nullptr;
}

Material* ColorChanger::FindMaterial(GameObject* target, std::string_view materialName) {
    auto* renderer = FirstRenderer(target);
    if (!renderer) return nullptr;
    // The first match in slot order wins, and empty slots are skipped. Each name examined is
    // written to the debug log, so one slot change can produce many lines.
    for (const auto& material : renderer->materials) {
        if (!material) continue;
        engine::Log::Debug("material name :" + material->name());
        // A substring: a material named with a suffix after "Mtl_Face01" still matches.
        if (material->name().find(materialName) != std::string::npos) return material.get();
    }
    return nullptr;
}

void ColorChanger::SetColor(GameObject* target, std::string_view materialName, std::string_view colorName,
                            engine::Color color) {
    // The named material is preferred, so that on a mesh with several materials only the intended
    // part is tinted.
    Material* material = FindMaterial(target, materialName);
    if (!material) material = MainMaterial(target);
    if (material) material->SetColor(colorName, ToVec4(color));
}

void ColorChanger::ApplyTextureHelper(GameObject* target, std::string_view textureName,
                                      const std::shared_ptr<engine::Texture>& texture) {
    // A null texture leaves the present one in place; it does not clear it. This form, without a
    // material name, writes to the first material.
    if (!target || !texture) return;
    if (Material* material = MainMaterial(target)) material->SetTexture(textureName, texture);
}

void ColorChanger::ApplyTextureHelper(GameObject* target, std::string_view materialName,
                                      std::string_view textureName,
                                      const std::shared_ptr<engine::Texture>& texture) {
    // No fallback to the first material here: a texture drawn for one part would otherwise cover
    // another, such as the face's cheek texture on the mouth.
    if (!target || !texture) return;
    if (Material* material = FindMaterial(target, materialName)) material->SetTexture(textureName, texture);
}

// ---- the slot tables -----------------------------------------------------------------------

void ColorChanger::ApplyColor(EquipPosition pos, engine::Color color) {
    ModelHandler* handler = modelHandler();
    if (!handler) return;
    GameObject* eye = handler->eye.get();
    GameObject* head = handler->baseHead.get();
    switch (pos) {
        // Skin is spread over the body halves, the skin parts of worn clothes, the eye shape, the
        // face and the mouth. All have to take the colour in one call, or neighbouring parts would
        // differ in tone.
        case EquipPosition::Skin:
            // The skirt (MiddleCloth) has no skin of its own: it is not coloured.
            SetColor(handler->lowerBody.get(), kLowerBodyMaterial, "_Color", color);
            if (GameObject* upper = handler->currentUpperCloth())
                SetColor(upper, kUpperBodyMaterial, "_Color", color);
            SetColor(handler->upperBody.get(), kUpperBodyMaterial, "_Color", color);
            if (GameObject* lower = handler->currentLowerCloth())
                SetColor(lower, kLowerBodyMaterial, "_Color", color);
            SetColor(eye, kEyeShapeMaterial, "_Color", color);
            SetColor(head, kFaceMaterial, "_Color", color);
            SetColor(head, kMouthMaterial, "_Color", color);
            break;
        // Both slots write the same tint. Only Cheek has a texture as well; ApplyTexture logs
        // CheekColor as unknown.
        case EquipPosition::Cheek:
        case EquipPosition::CheekColor:
            SetColor(eye, kEyeShapeMaterial, "_CheekColor", color);
            SetColor(head, kFaceMaterial, "_CheekColor", color);
            SetColor(head, kMouthMaterial, "_CheekColor", color);
            break;
        // Lips and eyeshadow share the property name "_makeupColor" but write it to different
        // meshes, the head and the eye, so neither replaces the other.
        case EquipPosition::Lips:
            SetColor(head, kMouthMaterial, "_makeupColor", color);
            break;
        case EquipPosition::EyeshadowColor:
            SetColor(eye, kEyeShapeMaterial, "_makeupColor", color);
            break;
        // Slots without a colour are ignored quietly, unlike in ApplyTexture, which logs them.
        default:
            break;
    }
}

void ColorChanger::ApplyTexture(EquipPosition targetType, const std::shared_ptr<engine::Texture>& texture) {
    ModelHandler* handler = modelHandler();
    if (!handler) return;
    GameObject* eye = handler->eye.get();
    GameObject* head = handler->baseHead.get();
    switch (targetType) {
        case EquipPosition::UpperCloth:
            ApplyTextureHelper(handler->currentUpperCloth(), kUpperBodyMaterial, "_Diffuse", texture);
            break;
        // Written to both the body's lower half and the worn piece, so the two agree. The body
        // mesh takes its first material, while the worn piece needs the named one because it may
        // have materials of its own.
        case EquipPosition::LowerCloth:
            ApplyTextureHelper(handler->lowerBody.get(), "_Diffuse", texture);
            ApplyTextureHelper(handler->currentLowerCloth(), kLowerBodyMaterial, "_Diffuse", texture);
            break;
        case EquipPosition::Eyebrow:
            ApplyTextureHelper(handler->eyeBrow.get(), "_Diffuse", texture);
            break;
        case EquipPosition::Mascara:
            ApplyTextureHelper(handler->eyeLid.get(), "_Diffuse", texture);
            break;
        case EquipPosition::Eyeshadow:
            ApplyTextureHelper(eye, "_MakeupTex", texture);
            break;
        // The cheek area crosses three materials: the eye shape, the face and the mouth. Leaving
        // one out would cut the texture at its border; the tattoo below is written to the same
        // three.
        case EquipPosition::Cheek:
            ApplyTextureHelper(eye, "_CheekTex", texture);
            ApplyTextureHelper(head, kFaceMaterial, "_CheekTex", texture);
            ApplyTextureHelper(head, kMouthMaterial, "_CheekTex", texture);
            break;
        case EquipPosition::Lens:
            ApplyTextureHelper(handler->basePupil.get(), "_Diffuse", texture);
            break;
        case EquipPosition::Lips:
            ApplyTextureHelper(head, kMouthMaterial, "_MakeupTex", texture);
            break;
        case EquipPosition::Tatoo:
            ApplyTextureHelper(eye, "_TatooTex", texture);
            ApplyTextureHelper(head, kFaceMaterial, "_TatooTex", texture);
            ApplyTextureHelper(head, kMouthMaterial, "_TatooTex", texture);
            break;
        case EquipPosition::UnderWear: {
            // The underwear is the whole upper body's texture: the body's and the worn top's skin part.
            LookStore* look = handler->Look();
            // The worn top is written only if the look says the slot is taken and its mesh is
            // present. This is the same "_Diffuse" that the UpperCloth case writes, so whichever
            // of the two runs later decides what the top shows.
            if (look && look->IsEquipedPos(EquipPosition::UpperCloth) && handler->currentUpperCloth())
                ApplyTextureHelper(handler->currentUpperCloth(), kUpperBodyMaterial, "_Diffuse", texture);
            // Written even while a top hides this mesh, so the underwear is already right when the
            // top comes off.
            ApplyTextureHelper(handler->upperBody.get(), "_Diffuse", texture);
            break;
        }
        default:
            engine::Log::Error(
                fmt::format("ApplyTexture with unknwon type : {}", EquipPositionName(targetType)));
            break;
    }
}

// The tiling pair comes first in the parameters, the offset pair second. Both address the
// "_Diffuse" that the Lens slot fills, and both must be written, or the new cell would be read
// with the old cell's size or position.
void ColorChanger::ApplyEyeSight(float tiling_x, float tiling_y, float offset_x, float offset_y) {
    ModelHandler* handler = modelHandler();
    Material* material = handler ? MainMaterial(handler->basePupil.get()) : nullptr;
    if (!material) return;
    material->SetTextureOffset("_Diffuse", {offset_x, offset_y});
    material->SetTextureScale("_Diffuse", {tiling_x, tiling_y});
}

// ---- hair and eyebrows ---------------------------------------------------------------------

void ColorChanger::SetHairShader(const std::string& name, engine::Color color) {
    // Goes through the handler instead of writing a material here, so how hair colours are applied
    // stays in ModelHandler.
    if (ModelHandler* handler = modelHandler()) handler->SetHairShader(name, color);
}

void ColorChanger::SetHairColor1(engine::Color color) {
    SetHairShader("_Color", color);
}

void ColorChanger::SetHairColor2(engine::Color color) {
    SetHairShader("_Color2", color);
}

void ColorChanger::SetEyebrowColor(engine::Color color) {
    if (ModelHandler* handler = modelHandler()) handler->SetEyebrowColor(color);
}

// Reads back only the first material of the hair's first renderer, so a hair with several
// materials is represented by that one.
engine::Color ColorChanger::GetHairColor() const {
    ModelHandler* handler = modelHandler();
    Material* material = handler ? MainMaterial(handler->currentHair()) : nullptr;
    return material ? ToColor(material->GetColor("_Color")) : engine::Color{};
}

engine::Color ColorChanger::GetHairColor2() const {
    ModelHandler* handler = modelHandler();
    Material* material = handler ? MainMaterial(handler->currentHair()) : nullptr;
    return material ? ToColor(material->GetColor("_Color2")) : engine::Color{};
}

engine::Color ColorChanger::GetEyebrowColor() const {
    ModelHandler* handler = modelHandler();
    Material* material = handler ? MainMaterial(handler->eyeBrow.get()) : nullptr;
    return material ? ToColor(material->GetColor("_Color")) : engine::Color{};
}

// Each colour is parsed on its own, so one bad string does not keep the others from being applied.
// The setter is called during this method and not kept.
void ColorChanger::ApplyHairPalette(const PaletteDB& palette, const HairShaderSetter& setHairShader) {
    auto apply = [&](const char* property, const std::string& text) {
        if (auto color = ParseHtmlString(text)) {
            setHairShader(property, *color);
        } else {
            engine::Log::Error("Color Parsing Error : " + text);
        }
    };
    apply("_Color", palette.hair_color);
    apply("_Color2", palette.hair_color2);
    apply("_RimColor", palette.hair_rimColor);
    apply("_SpecularColor", palette.hair_specularColor);
    // Parsed a second time because `apply` does not return the colour. A failure stays quiet here,
    // as `apply` has already logged the same string.
    if (auto color2 = ParseHtmlString(palette.hair_color2)) {
        // A channel of 0.5 becomes 0.45 and one of 0 stays 0, so the outline is a slightly darker
        // shade of the second hair colour. Alpha is 1 even if the palette's colour is transparent.
        const engine::Color outline{color2->r - 0.1f * color2->r, color2->g - 0.1f * color2->g,
                                    color2->b - 0.1f * color2->b, 1.0f};
        setHairShader("_ASEOutlineColor", outline);
    }
}

void ColorChanger::ApplyBrowPalette(const PaletteDB& palette, const EyebrowSetter& setEyebrowColor) {
    // On a bad string the setter is not called, so the eyebrows keep their present colour.
    if (auto color = ParseHtmlString(palette.brow_color)) {
        setEyebrowColor(*color);
    } else {
        engine::Log::Error("Color Parsing Error : " + palette.brow_color);
    }
}

void ColorChanger::ApplyHairPalette(const PaletteDB& palette) {
    // Capturing `this` is enough, since the static form finishes with the callback before it
    // returns. Each property passes through SetHairShader and so looks up the handler again.
    ApplyHairPalette(palette,
                     [this](const std::string& name, engine::Color color) { SetHairShader(name, color); });
}

void ColorChanger::ApplyBrowPalette(const PaletteDB& palette) {
    ApplyBrowPalette(palette, [this](engine::Color color) { SetEyebrowColor(color); });
}
