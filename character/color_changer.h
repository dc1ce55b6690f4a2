// ColorChanger: writes colours and textures into the character's materials.
// Makeup, skin, lips, eyes and underwear are textures and colour properties of
// the body's and the face's own materials; the tables of which mesh, which
// material and which property each equip slot writes live here.
//
// Two instances exist: one on the character beside ModelHandler (model
// assembly calls it), and one beside the application controller, whose hair
// and eyebrow operations reach the character through the controller's current
// ModelHandler (handed in as a lookup, so it never holds a stale character).
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "character/equip_position.h"
#include "engine/core/color.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

struct PaletteDB;
class ModelHandler;

namespace engine {
class GameObject;
class Texture;
class Material;
}  // namespace engine

inline glm::vec4 ToVec4(engine::Color c) {
    return {c.r, c.g, c.b, c.a};
}
inline engine::Color ToColor(const glm::vec4& v) {
    return {v.r, v.g, v.b, v.a};
}

class ColorChanger : public engine::Component {
public:
    // The instance beside the controller answers the controller's current
    // ModelHandler through this; the character's own uses its neighbour.
    std::function<ModelHandler*()> handlerLookup;

    // The handler whose meshes this instance colours, or nullptr.
    ModelHandler* modelHandler() const;

    // Colour `colorName` of the material of `target` whose name contains
    // `materialName`, or of its first material when none does.
    void SetColor(engine::GameObject* target, std::string_view materialName, std::string_view colorName,
                  engine::Color color);
    void ApplyColor(EquipPosition pos, engine::Color color);
    // A texture of nothing changes nothing.
    void ApplyTexture(EquipPosition targetType, const std::shared_ptr<engine::Texture>& texture);
    void ApplyTextureHelper(engine::GameObject* target, std::string_view textureName,
                            const std::shared_ptr<engine::Texture>& texture);
    // Changes nothing when no material's name contains `materialName`.
    void ApplyTextureHelper(engine::GameObject* target, std::string_view materialName,
                            std::string_view textureName, const std::shared_ptr<engine::Texture>& texture);
    // The pupil sheet's cell: offset and scale of the pupil's "_Diffuse".
    void ApplyEyeSight(float tiling_x, float tiling_y, float offset_x, float offset_y);

    void SetHairShader(const std::string& name, engine::Color color);
    void SetHairColor1(engine::Color color);
    void SetHairColor2(engine::Color color);
    void SetEyebrowColor(engine::Color color);
    // 0, 0, 0, 0 when there is no hair (or no eyebrow mesh).
    engine::Color GetHairColor() const;
    engine::Color GetHairColor2() const;
    engine::Color GetEyebrowColor() const;

    // A palette entry as the hair takes it: "_Color", "_Color2", "_RimColor",
    // "_SpecularColor", then "_ASEOutlineColor" = hair_color2 with r, g and b
    // each less a tenth of itself, alpha 1. A colour that does not parse is
    // logged and skipped.
    using HairShaderSetter = std::function<void(const std::string& name, engine::Color color)>;
    static void ApplyHairPalette(const PaletteDB& palette, const HairShaderSetter& setHairShader);
    using EyebrowSetter = std::function<void(engine::Color color)>;
    static void ApplyBrowPalette(const PaletteDB& palette, const EyebrowSetter& setEyebrowColor);
    // The same through this instance's SetHairShader and SetEyebrowColor.
    void ApplyHairPalette(const PaletteDB& palette);
    void ApplyBrowPalette(const PaletteDB& palette);

    // The first material of the first renderer in `target` or below (hidden
    // ones too), or nullptr.
    static engine::Material* MainMaterial(engine::GameObject* target);
    // The first material of that renderer whose name contains `materialName`
    // (case-sensitive), or nullptr.
    static engine::Material* FindMaterial(engine::GameObject* target, std::string_view materialName);

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Ref<ModelHandler> ownHandler_;
};
