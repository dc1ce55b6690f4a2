// MeshShaders: the toon shader family for meshes, compiled on first use.
//
// One GLSL source, specialised by defines: the shader name of a material
// ("toon", "toon_hair", "toon_face", "toon_eye", "toon_alpha", "unlit"),
// skinned or rigid, and the surface or inverted-hull outline pass. Material
// properties reach uniforms of the same name; a texture's scale and offset
// go to "<name>_ST" (xy scale, zw offset). Properties the material lacks get
// the family's defaults (MeshShaders::Default*).
//
// The toon look: two bands split at the key light's terminator (_ShadeStep,
// _ShadeSoftness), the shade band base x _ShadeColor (the hair's _Color2),
// lifted evenly by the fill; the ambient over both; a rim screened over the
// edges. Hair adds a root-to-tip shade along v and a ring of sheen tinted
// from its own colour toward _SpecularColor.
#pragma once

#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/shader.h"

namespace engine {

enum class MeshShaderPass { Surface, Outline };

struct MeshProgram {
    Shader shader;
    struct UniformInfo {
        std::string name;
        unsigned type = 0;  // GL type enum
        int location = -1;
    };
    std::vector<UniformInfo> materialUniforms;  // the ones named like properties ("_Color", ...)
    int model = -1, view = -1, projection = -1, viewport = -1, cameraPos = -1, bones = -1;
    int keyDir = -1, keyColor = -1, fillDir = -1, fillColor = -1, ambient = -1;
    bool transparent = false;
};

class MeshShaders {
public:
    // The program for a material shader name (unknown names fall back to
    // "toon"); nullptr when it does not compile (logged once).
    const MeshProgram* Get(std::string_view shaderName, bool skinned, MeshShaderPass pass);

    // Values used for properties a material does not set.
    static glm::vec4 DefaultColor(std::string_view name);
    static float DefaultFloat(std::string_view name);
    // Whether an unset texture samples white (the base colour) or clear (layers).
    static bool DefaultTextureIsWhite(std::string_view name);

    // Drops every program (the context went away).
    void Clear() { programs_.clear(); }

private:
    std::map<std::string, std::unique_ptr<MeshProgram>> programs_;
};

}  // namespace engine
