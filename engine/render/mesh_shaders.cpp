/*
 * Builds the GL programs that draw meshes and keeps them by variant. One vertex and one fragment
 * source hold all variants behind #ifdef blocks; Get turns a shader name, the skinning flag and
 * the pass into macros, compiles on first request and records where the uniforms are. The
 * functions at the end give fallback values by uniform name, chosen to suit the arithmetic in the
 * fragment source, so the two have to be changed together.
 */
#include "engine/render/mesh_shaders.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include "engine/core/log.h"

namespace engine {
namespace {

// With SKINNED, uModel is unused: the weighted bone matrices place the vertex, joint i being read
// as columns from texels 4i to 4i+3, the layout UploadBoneTexture writes. The outline offset goes
// from pixels to clip units: width 2 in a view 540 pixels high is 1 pixel, times 2 / 540 because
// the visible range spans 2, times clip.w to cancel the perspective divide. A normal along the
// view axis has no screen direction and leaves the vertex unmoved.
constexpr const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
#ifdef SKINNED
layout(location = 3) in uvec4 aJoints;
layout(location = 4) in vec4 aWeights;
uniform highp sampler2D uBones;
mat4 Bone(uint i) {
    int x = int(i) * 4;
    return mat4(texelFetch(uBones, ivec2(x, 0), 0), texelFetch(uBones, ivec2(x + 1, 0), 0),
                texelFetch(uBones, ivec2(x + 2, 0), 0), texelFetch(uBones, ivec2(x + 3, 0), 0));
}
#endif
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProjection;
uniform vec2 uViewport;
#ifdef OUTLINE
uniform float _OutlineWidth;
#endif
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;

void main() {
    mat4 model = uModel;
#ifdef SKINNED
    model = Bone(aJoints.x) * aWeights.x + Bone(aJoints.y) * aWeights.y + Bone(aJoints.z) * aWeights.z +
            Bone(aJoints.w) * aWeights.w;
#endif
    vec4 world = model * vec4(aPosition, 1.0);
    vec3 normal = normalize(mat3(model) * aNormal);
    vWorldPos = world.xyz;
    vNormal = normal;
    vUv = aUv;
    vec4 clip = uProjection * uView * world;
#ifdef OUTLINE
    // Inverted hull: push the vertex out along its screen-space normal by a
    // width in pixels (given at 1080 px height), the same at any distance.
    vec2 direction = (uProjection * vec4(mat3(uView) * normal, 0.0)).xy;
    float len = length(direction);
    direction = len > 1e-6 ? direction / len : vec2(0.0);
    float pixels = _OutlineWidth * uViewport.y / 1080.0;
    clip.xy += direction * pixels * 2.0 / uViewport * clip.w;
#endif
    gl_Position = clip;
}
)";

// The surface colour and its cutoff come first, then the light. With _ShadeStep 0.5 and
// _ShadeSoftness 0.04 the band edge runs from 0.46 to 0.54 of the wrapped dot product, which is
// -0.08 to 0.08 of dot(N, uKeyDir). The EYE block must follow the shading, because it replaces the
// colour and keeps only base and lit. With ALPHA the cutoff is at least 0.004, about one 8-bit
// step, so practically invisible pixels are dropped.
constexpr const char* kFragment = R"(
// Lighting works from world positions: GLES's mediump default is too coarse.
precision highp float;
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
out vec4 fragColor;

#ifdef OUTLINE
uniform vec4 _ASEOutlineColor;
void main() { fragColor = vec4(_ASEOutlineColor.rgb, 1.0); }
#else
uniform vec3 uCameraPos;
uniform vec3 uKeyDir;
uniform vec3 uKeyColor;
uniform vec3 uFillDir;
uniform vec3 uFillColor;
uniform vec3 uAmbient;

uniform sampler2D _Diffuse;
uniform vec4 _Diffuse_ST;
uniform vec4 _Color;
uniform vec4 _Color2;
uniform vec4 _ShadeColor;
uniform vec4 _RimColor;
uniform vec4 _SpecularColor;
uniform float _ShadeStep;
uniform float _ShadeSoftness;
uniform float _Cutoff;
#ifdef HAIR
uniform float _SpecularShift;
uniform float _SpecularWidth;
#endif
#ifdef FACE
uniform sampler2D _MakeupTex;
uniform vec4 _MakeupTex_ST;
uniform vec4 _makeupColor;
uniform sampler2D _CheekTex;
uniform vec4 _CheekTex_ST;
uniform vec4 _CheekColor;
uniform sampler2D _TatooTex;
uniform vec4 _TatooTex_ST;
#endif

// uv has its origin bottom-left; textures are stored top row first.
vec4 Sample(sampler2D tex, vec4 st, vec2 uv) {
    vec2 c = uv * st.xy + st.zw;
    return texture(tex, vec2(c.x, 1.0 - c.y));
}

void main() {
    vec3 N = normalize(vNormal);
    if (!gl_FrontFacing) N = -N;
    vec3 V = normalize(uCameraPos - vWorldPos);
    vec4 tex = Sample(_Diffuse, _Diffuse_ST, vUv);
    vec4 base = tex * _Color;
#ifdef FACE
    // Skin x base, then makeup, cheek, and the tattoo over all.
    vec4 makeup = Sample(_MakeupTex, _MakeupTex_ST, vUv);
    base.rgb = mix(base.rgb, makeup.rgb * _makeupColor.rgb, makeup.a * _makeupColor.a);
    vec4 cheek = Sample(_CheekTex, _CheekTex_ST, vUv);
    base.rgb = mix(base.rgb, cheek.rgb * _CheekColor.rgb, cheek.a * _CheekColor.a);
    vec4 tattoo = Sample(_TatooTex, _TatooTex_ST, vUv);
    base.rgb = mix(base.rgb, tattoo.rgb, tattoo.a);
#endif
#ifdef ALPHA
    if (base.a < max(_Cutoff, 0.004)) discard;
#else
    if (base.a < _Cutoff) discard;
#endif
#ifdef UNLIT
    fragColor = vec4(base.rgb, 1.0);
#else
#ifdef HAIR
    // Root to tip: v runs from the root (0) down each lock, which starts in
    // the darker tone and clears to _Color, so the layers part visibly.
    float rootToTip = smoothstep(0.0, 0.4, vUv.y);
    base.rgb = mix(mix(base.rgb, tex.rgb * _Color2.rgb, 0.45), base.rgb, rootToTip);
#endif
    // Two bands: the key light's terminator is the only edge. The fill only
    // lifts the shade band, evenly, and the ambient lifts both: a fill
    // gradient across the shade would be a third tone, and added to the lit
    // band it would wash pale colours (skin) out to white.
    float ndl = dot(N, uKeyDir);
    float lit = smoothstep(_ShadeStep - _ShadeSoftness, _ShadeStep + _ShadeSoftness, ndl * 0.5 + 0.5);
#ifdef HAIR
    // Two-tone hair: _Color on the lit side, _Color2 in the shade.
    vec3 shadeTone = tex.rgb * _Color2.rgb;
#else
    vec3 shadeTone = base.rgb * _ShadeColor.rgb;
#endif
    vec3 color = mix(shadeTone * (uKeyColor + 0.5 * uFillColor), base.rgb * uKeyColor, lit);
    color += base.rgb * uAmbient;
    // The rim screens over the colour: it lifts dark edges and leaves light
    // ones (lit skin) as they are, never adding up to a white line.
    float facing = max(dot(N, V), 0.0);
    float rim = smoothstep(0.6, 0.85, 1.0 - facing) * _RimColor.a * (0.35 + 0.65 * lit);
#ifdef HAIR
    // Every lock has an edge of its own: at full strength the rims would
    // outline each one in light.
    rim *= 0.55;
#endif
    color += (1.0 - clamp(color, 0.0, 1.0)) * _RimColor.rgb * rim;
#ifdef HAIR
    // The ring of light across the hair: strands run down the surface, so
    // light glints where a strand lies across the half vector. The strand is
    // world up projected onto the surface. The ring takes the hair's own
    // colour lifted toward _SpecularColor (a tinted sheen, not a white band),
    // fades out softly at its edges and toward the tips.
    vec3 H = normalize(uKeyDir + V);
    vec3 strand = vec3(0.0, 1.0, 0.0) - N * N.y;
    float strandLength = length(strand);
    strand = strandLength > 1e-4 ? strand / strandLength : vec3(0.0, 0.0, 1.0);
    float across = abs(dot(strand, H) - _SpecularShift);
    float band = 1.0 - smoothstep(0.0, _SpecularWidth, across);
    band *= band * (3.0 - 2.0 * band);
    band *= smoothstep(0.0, 0.45, dot(N, V)) * smoothstep(0.0, 0.3, dot(N, uKeyDir));
    band *= 1.0 - 0.6 * smoothstep(0.5, 1.0, vUv.y);
    vec3 sheen = mix(base.rgb, _SpecularColor.rgb, 0.5) * (uKeyColor + uAmbient);
    color = mix(color, max(color, sheen), band * _SpecularColor.a * (0.3 + 0.7 * lit));
#endif
#ifdef EYE
    // Eyes stay bright: a touch of the key light, no dark shade.
    color = base.rgb * (0.88 + 0.12 * lit);
    vec3 H2 = normalize(uKeyDir + V);
    color += _SpecularColor.rgb * _SpecularColor.a * smoothstep(0.985, 0.995, dot(N, H2));
#endif
#ifdef ALPHA
    fragColor = vec4(color, base.a);
#else
    fragColor = vec4(color, 1.0);
#endif
#endif
}
#endif
)";

// The macros go in front of both sources, so the vertex and fragment stages agree on the variant.
// "toon" adds none of its own.
std::string Defines(std::string_view shaderName, bool skinned, MeshShaderPass pass) {
    std::string defines;
    if (skinned) defines += "#define SKINNED\n";
    if (pass == MeshShaderPass::Outline) defines += "#define OUTLINE\n";
    if (shaderName == "toon_hair") defines += "#define HAIR\n";
    if (shaderName == "toon_face") defines += "#define FACE\n";
    if (shaderName == "toon_eye") defines += "#define EYE\n";
    if (shaderName == "toon_alpha") defines += "#define ALPHA\n";
    if (shaderName == "unlit") defines += "#define UNLIT\n";
    return defines;
}

// Folds unknown names into "toon", so they share its program instead of compiling one each. The
// returned view points at a literal and does not depend on the caller's string.
std::string_view Known(std::string_view name) {
    for (std::string_view known : {"toon", "toon_hair", "toon_face", "toon_eye", "toon_alpha", "unlit"})
        if (name == known) return known;
    return "toon";
}

}  // namespace

const MeshProgram* MeshShaders::Get(std::string_view shaderName, bool skinned, MeshShaderPass pass) {
    shaderName = Known(shaderName);
    // The outline does not depend on the surface shader.
    const std::string key = pass == MeshShaderPass::Outline ? fmt::format("outline/{}", skinned)
                                                            : fmt::format("{}/{}", shaderName, skinned);
    // A null entry counts as found, so a variant that failed to build is neither compiled nor
    // logged again.
    if (auto it = programs_.find(key); it != programs_.end()) return it->second.get();

    // "toon" adds no macro, so the shared outline program comes out the same whichever surface
    // shader asks first.
    const std::string defines = Defines(pass == MeshShaderPass::Outline ? "toon" : shaderName, skinned, pass);
    auto shader = Shader::Create(defines + kVertex, defines + kFragment);
    if (!shader) {
        Log::Error(fmt::format("mesh shader \"{}\" not built: {}", key, shader.error()));
        programs_[key] = nullptr;
        return nullptr;
    }
    auto program = std::make_unique<MeshProgram>();
    program->shader = std::move(*shader);
    // The outline program is shared by all surface shaders, so its flag must not depend on the
    // name that happened to create it.
    program->transparent = shaderName == "toon_alpha" && pass == MeshShaderPass::Surface;
    const GLuint id = program->shader.program();
    // A variant may lack some of these, as uBones without SKINNED; GL reports a missing uniform as
    // location -1 and ignores values set there.
    program->model = program->shader.Uniform("uModel");
    program->view = program->shader.Uniform("uView");
    program->projection = program->shader.Uniform("uProjection");
    program->viewport = program->shader.Uniform("uViewport");
    program->cameraPos = program->shader.Uniform("uCameraPos");
    program->bones = program->shader.Uniform("uBones");
    program->keyDir = program->shader.Uniform("uKeyDir");
    program->keyColor = program->shader.Uniform("uKeyColor");
    program->fillDir = program->shader.Uniform("uFillDir");
    program->fillColor = program->shader.Uniform("uFillColor");
    program->ambient = program->shader.Uniform("uAmbient");

    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    // GL lists only uniforms the linked variant uses, so _SpecularShift turns up for hair and not
    // for plain toon. A new material uniform needs the leading underscore to be found here; names
    // starting with u are looked up one by one above.
    for (GLint i = 0; i < count; ++i) {
        char name[128];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, GLuint(i), sizeof(name), &length, &size, &type, name);
        std::string uniform(name, std::size_t(length));
        if (uniform.empty() || uniform[0] != '_') continue;
        program->materialUniforms.push_back({uniform, type, glGetUniformLocation(id, uniform.c_str())});
    }
    // The map owns the program through a pointer, so this address stays valid as more entries are
    // added.
    const MeshProgram* raw = program.get();
    programs_[key] = std::move(program);
    return raw;
}

// Alpha is the strength of rim and sheen: _RimColor's 0.22 gives a full edge 0.22 on the lit side
// and 0.22 * 0.35 = 0.077 in the shade, before hair reduces it. The white fallback leaves what it
// multiplies unchanged.
glm::vec4 MeshShaders::DefaultColor(std::string_view name) {
    if (name == "_Color2") return {0.72f, 0.62f, 0.74f, 1.0f};
    if (name == "_ShadeColor") return {0.80f, 0.70f, 0.82f, 1.0f};
    if (name == "_RimColor") return {1.0f, 0.96f, 0.98f, 0.22f};
    if (name == "_SpecularColor") return {1.0f, 1.0f, 1.0f, 0.35f};
    if (name == "_ASEOutlineColor") return {0.24f, 0.16f, 0.2f, 1.0f};
    return glm::vec4(1.0f);  // _Color, _makeupColor, _CheekColor
}

// A _ShadeStep of 0.5 puts the shade edge at a right angle to the key light, since a dot product
// of 0 wraps to 0.5. A _SpecularWidth of 0.14 ends the hair band 0.14 from its centre, with half
// strength at 0.07.
float MeshShaders::DefaultFloat(std::string_view name) {
    if (name == "_ShadeStep") return 0.5f;
    if (name == "_ShadeSoftness") return 0.04f;
    if (name == "_SpecularWidth") return 0.14f;  // hair band, in units of strand . half vector
    if (name == "_SpecularShift") return 0.0f;
    return 0.0f;  // _OutlineWidth (no outline), _Cutoff
}

// White times _Color is just _Color. The face layers are mixed in by their own alpha, so white
// there would cover the skin: a tattoo texture with alpha 1 replaces the base colour outright.
bool MeshShaders::DefaultTextureIsWhite(std::string_view name) {
    return name == "_Diffuse";
}

}  // namespace engine
