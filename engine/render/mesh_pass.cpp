/*
 * Draws the active mesh renderers and contact shadows for one camera view. Draw sorts submeshes
 * into lists of items, then plays the lists back in a fixed order: opaque, stencil mark, hair,
 * outlines, contact shadows, transparent. Later steps test against the depth or stencil that
 * earlier ones left behind, so the order is part of the picture. For an item, its program is made
 * current and given BindCommon's camera and light values, then DrawItem adds the model matrix,
 * bones, material and buffers. GL names made here belong to one context and are forgotten when
 * Texture::ContextGeneration() changes.
 */
#include "engine/render/mesh_pass.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_contact_shadow.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/occlusion_focus.h"
#include "engine/render/texture.h"
#include "engine/scene/game_object.h"

namespace engine {
namespace {

// The texture unit of the bone matrices. BindMaterial hands out units from 0 upward, so a program
// may have at most seven material samplers (units 0 to 6) before one lands on the bones.
constexpr int kBoneUnit = 7;

// Spreads a flat square of corners -1..1 over the ground plane around uCenter. vLocal keeps the
// unscaled corner, so the fragment shader sees the disc's edge at distance 1 whatever the radius.
constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec2 aCorner;
uniform mat4 uViewProjection;
uniform vec3 uCenter;
uniform float uRadius;
out vec2 vLocal;
void main() {
    vLocal = aCorner;
    // A hair above the floor so the disc never fights it for depth.
    gl_Position = uViewProjection * vec4(uCenter + vec3(aCorner.x * uRadius, 0.003, aCorner.y * uRadius), 1.0);
}
)";

// r2 is the squared distance from the centre. The exponential gives the soft falloff, and the
// smoothstep takes it to exactly zero at r2 = 1, so the square's corners (r2 up to 2) do not show.
// With uColor.a = 0.45, alpha is 0.45 at the centre and about 0.12 at r2 = 0.5.
constexpr const char* kShadowFragment = R"(
in vec2 vLocal;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    float r2 = dot(vLocal, vLocal);
    float a = uColor.a * exp(-r2 * 2.6) * (1.0 - smoothstep(0.55, 1.0, r2));
    fragColor = vec4(uColor.rgb, a);
}
)";

}  // namespace

MeshPass::MeshPass() = default;

// Deletes GL names only while the context they were made in is still the live one: in a newer
// context the same numbers may name somebody else's objects. That context must be current here.
MeshPass::~MeshPass() {
    if (contextGeneration_ == Texture::ContextGeneration() && contextGeneration_ != 0) {
        GLuint textures[2] = {whiteTexture_, clearTexture_};
        // Testing one name is enough, as DefaultTexture makes both textures together.
        if (whiteTexture_) glDeleteTextures(2, textures);
        if (shadowVao_) {
            GLuint vao = shadowVao_, vbo = shadowVbo_;
            glDeleteVertexArrays(1, &vao);
            glDeleteBuffers(1, &vbo);
        }
    }
}

// Returns 0, which GL never uses for a program, when there is no program for this combination.
unsigned MeshPass::ProgramFor(std::string_view shaderName, bool skinned, MeshShaderPass pass) {
    const MeshProgram* program = shaders_.Get(shaderName, skinned, pass);
    return program ? program->shader.program() : 0;
}

// Makes both 1x1 textures on the first call, opaque white and transparent black. Making them
// changes the binding of the active unit; BindMaterial is unaffected because its own bind follows
// this call.
unsigned MeshPass::DefaultTexture(bool white) {
    if (!whiteTexture_) {
        GLuint textures[2];
        glGenTextures(2, textures);
        const std::uint8_t pixels[2][4] = {{255, 255, 255, 255}, {0, 0, 0, 0}};
        for (int i = 0; i < 2; ++i) {
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels[i]);
        }
        whiteTexture_ = textures[0];
        clearTexture_ = textures[1];
    }
    return white ? whiteTexture_ : clearTexture_;
}

// Works on a copy, so `lighting` itself is untouched and a term returns to it as soon as its Light
// is no longer active.
SceneLighting MeshPass::LightingNow() const {
    SceneLighting now = lighting;
    bool key = false, fill = false, ambient = false;
    for (const Light* light : Light::ActiveLights()) {
        switch (light->kind) {
            case LightKind::Key:
                // Leaves the switch, not the loop: a second key light is passed over while later
                // fill and ambient lights are still found.
                if (key) break;
                key = true;
                now.keyDirection = light->towardLight();
                now.keyColor = light->radiance();
                break;
            case LightKind::Fill:
                if (fill) break;
                fill = true;
                now.fillDirection = light->towardLight();
                now.fillColor = light->radiance();
                break;
            case LightKind::Ambient:
                if (ambient) break;
                ambient = true;
                now.ambient = light->radiance();
                break;
        }
    }
    return now;
}

// Sets the values that stay the same for all items of one view. glUniform calls write to the
// program in use, so the caller must have called Use() on this one first.
void MeshPass::BindCommon(const MeshProgram& program, const CameraView& view, const SceneLighting& light) {
    glUniformMatrix4fv(program.view, 1, GL_FALSE, glm::value_ptr(view.view));
    glUniformMatrix4fv(program.projection, 1, GL_FALSE, glm::value_ptr(view.projection));
    // At least 1 by 1, so a shader may divide by the viewport size.
    glUniform2f(program.viewport, float(std::max(view.width, 1)), float(std::max(view.height, 1)));
    glUniform3fv(program.cameraPos, 1, glm::value_ptr(view.position));
    // Normalises a direction, so (0, 0, 2) becomes (0, 0, 1). A zero, infinite or NaN vector would
    // spread NaN through the shading; it becomes straight up instead. NaN fails the first
    // comparison, infinity the second.
    auto direction = [](glm::vec3 d) {
        const float length = glm::length(d);
        return length > 1e-6f && std::isfinite(length) ? d / length : glm::vec3(0, 1, 0);
    };
    const glm::vec3 key = direction(light.keyDirection);
    const glm::vec3 fill = direction(light.fillDirection);
    glUniform3fv(program.keyDir, 1, glm::value_ptr(key));
    glUniform3fv(program.keyColor, 1, glm::value_ptr(light.keyColor));
    glUniform3fv(program.fillDir, 1, glm::value_ptr(fill));
    glUniform3fv(program.fillColor, 1, glm::value_ptr(light.fillColor));
    glUniform3fv(program.ambient, 1, glm::value_ptr(light.ambient));
    if (program.bones >= 0) glUniform1i(program.bones, kBoneUnit);
}

// Walks the program's uniforms rather than the material's properties. A handled uniform is
// therefore written on every draw, with a default where the material has no value, and nothing
// carries over from the material drawn before with the same program.
void MeshPass::BindMaterial(const MeshProgram& program, const Material& material) {
    int unit = 0;
    for (const auto& u : program.materialUniforms) {
        switch (u.type) {
            case GL_SAMPLER_2D: {
                auto texture = material.GetTexture(u.name);
                glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                // Hair textures are smooth shades along each lock, with no
                // pattern for anisotropic filtering to keep; and Mesa's
                // software rasterizer spins without end sampling some hair
                // anisotropically (seen on the shaggy cut).
                const unsigned handle =
                    texture ? texture->MipmappedHandle(material.shader() != "toon_hair") : 0;
                glBindTexture(GL_TEXTURE_2D,
                              handle ? handle : DefaultTexture(MeshShaders::DefaultTextureIsWhite(u.name)));
                glUniform1i(u.location, unit);
                ++unit;
                break;
            }
            case GL_FLOAT_VEC4: {
                glm::vec4 value;
                // A "_ST" uniform carries the placement of the texture named before the suffix:
                // "Base_ST" reads the scale and offset of "Base". Scale goes to xy and offset to
                // zw, for uv * scale + offset. The length check rules out a bare "_ST", which
                // names no texture.
                if (u.name.size() > 3 && u.name.ends_with("_ST")) {
                    const std::string_view texture = std::string_view(u.name).substr(0, u.name.size() - 3);
                    const glm::vec2 scale = material.GetTextureScale(texture);
                    const glm::vec2 offset = material.GetTextureOffset(texture);
                    value = {scale.x, scale.y, offset.x, offset.y};
                } else {
                    value = material.HasColor(u.name) ? material.GetColor(u.name)
                                                      : MeshShaders::DefaultColor(u.name);
                }
                glUniform4fv(u.location, 1, glm::value_ptr(value));
                break;
            }
            case GL_FLOAT:
                glUniform1f(u.location, material.HasFloat(u.name) ? material.GetFloat(u.name)
                                                                  : MeshShaders::DefaultFloat(u.name));
                break;
            default:
                break;
        }
    }
    // Unit 0 is made active again because DrawItem and DefaultTexture bind to whichever unit is
    // active.
    glActiveTexture(GL_TEXTURE0);
}

// Draws one submesh. The item's program must already be in use with BindCommon done; `boneTexture`
// matters only for a skinned item.
void MeshPass::DrawItem(const Item& item, const CameraView& view, unsigned boneTexture) {
    const Mesh& mesh = *item.renderer->mesh;
    const SubMesh& sub = mesh.subMeshes[std::size_t(item.subMesh)];
    if (sub.indexCount == 0) return;
    const glm::mat4 model = item.renderer->ModelMatrix();
    glUniformMatrix4fv(item.program->model, 1, GL_FALSE, glm::value_ptr(model));
    if (item.skinned) {
        glActiveTexture(GL_TEXTURE0 + kBoneUnit);
        glBindTexture(GL_TEXTURE_2D, boneTexture);
        glActiveTexture(GL_TEXTURE0);
    }
    BindMaterial(*item.program, *item.material);
    MeshBuffers* own = nullptr;
    // This asks for the renderer type, not item.skinned: a SkinnedMeshRenderer without usable
    // bones may still have its own blend-shaped positions. A null `own` draws from the mesh's
    // shared buffers.
    if (auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(item.renderer)) own = skinned->PrepareVertices();
    mesh.BindForDraw(own);
    // The offset into the index buffer is in bytes: firstIndex 300 starts at byte 1200.
    glDrawElements(GL_TRIANGLES, GLsizei(sub.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(std::size_t(sub.firstIndex) * sizeof(std::uint32_t)));
}

// Draws the discs with the depth test still on, so opaque things in front hide them. Leaves its
// own program and vertex array bound and culling off, which is why Draw forgets its current
// program afterwards.
void MeshPass::DrawShadows(const CameraView& view) {
    const auto& shadows = ContactShadow::ActiveShadows();
    if (shadows.empty()) return;
    if (!shadowShader_) {
        auto shader = Shader::Create(kShadowVertex, kShadowFragment);
        if (!shader) {
            Log::Error(fmt::format("contact shadow shader not built: {}", shader.error()));
            return;
        }
        shadowShader_ = std::make_unique<Shader>(std::move(*shader));
        // Two triangles covering the square from -1 to 1, shared by all the discs; centre and
        // radius come from uniforms.
        const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        GLuint vao = 0, vbo = 0;
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        shadowVao_ = vao;
        shadowVbo_ = vbo;
    }
    shadowShader_->Use();
    const glm::mat4 viewProjection = view.projection * view.view;
    glUniformMatrix4fv(shadowShader_->Uniform("uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(viewProjection));
    glDisable(GL_CULL_FACE);
    // The discs leave depth alone, so overlapping ones blend and sheer surfaces drawn later are
    // not cut by them.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Colour blends by alpha, while the target's own alpha is kept: a shadow darkens what is there
    // but adds no coverage to a target cleared to transparent.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glBindVertexArray(shadowVao_);
    for (ContactShadow* shadow : shadows) {
        const glm::vec3 center = shadow->Center();
        glUniform3fv(shadowShader_->Uniform("uCenter"), 1, glm::value_ptr(center));
        glUniform1f(shadowShader_->Uniform("uRadius"), shadow->radius);
        glUniform4f(shadowShader_->Uniform("uColor"), shadow->color.r, shadow->color.g, shadow->color.b,
                    std::clamp(shadow->strength, 0.0f, 1.0f));
        glDrawArrays(GL_TRIANGLES, 0, 6);
        ++stats_.shadows;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Writes 1 into the stencil wherever an over-hair item is visible against the opaque depth, before
// hair is drawn. Returns false, with no drawing state changed, when the target has no usable
// stencil; the items then draw as ordinary transparent ones and hair in front hides them.
bool MeshPass::MarkOverHair(const CameraView& view,
                            const std::function<unsigned(const Item&)>& boneTextureOf) {
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    // GL names the stencil differently for the default framebuffer (0) and for framebuffer
    // objects; the wrong name is a GL error.
    const GLenum attachment = drawFramebuffer == 0 ? GLenum(GL_STENCIL) : GLenum(GL_STENCIL_ATTACHMENT);
    GLint type = GL_NONE, bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // Asking for the size of an attachment that does not exist is an error as well, so its type is
    // checked first.
    if (type != GL_NONE)
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &bits);
    if (glGetError() != GL_NO_ERROR || bits <= 0) return false;

    const SceneLighting light = LightingNow();
    // glClear obeys the stencil mask, so the mask must be open before the clear.
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    // The mark is replaced only where the depth test passes; a brow behind opaque geometry leaves
    // the stencil at 0.
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    // Only the faces turned to the camera: a brow seen from behind the head
    // stays hidden by it.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (const Item& item : overHair_) {
        item.program->shader.Use();
        BindCommon(*item.program, view, light);
        DrawItem(item, view, boneTextureOf(item));
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    return true;
}

// Expects the target framebuffer and viewport to be set and colour and depth to be ready: none of
// that is done here. The items hold raw pointers to renderers and materials, so the lists are good
// for this call only.
void MeshPass::Draw(const CameraView& view) {
    stats_ = Stats{};
    if (contextGeneration_ != Texture::ContextGeneration()) {
        // A new context: every GL name made in the old one is gone.
        shaders_.Clear();
        shadowShader_.reset();
        whiteTexture_ = clearTexture_ = 0;
        shadowVao_ = shadowVbo_ = 0;
        contextGeneration_ = Texture::ContextGeneration();
    }
    opaque_.clear();
    hair_.clear();
    overHair_.clear();
    outlines_.clear();
    transparent_.clear();
    static const Material fallback("Default", "toon");

    struct Skin {
        MeshRenderer* renderer;
        unsigned texture;
    };
    // Bones are uploaded once per renderer and the texture is looked up again for its submeshes,
    // in the mark, surface and outline draws alike.
    std::vector<Skin> skins;
    for (MeshRenderer* renderer : MeshRenderer::ActiveRenderers()) {
        if (!renderer->mesh || renderer->mesh->subMeshes.empty()) continue;
        if (renderer->occlusion == MeshRenderer::Occlusion::CutAway) {
            glm::vec3 lo, hi;
            renderer->WorldBounds(lo, hi);
            // Checked before the bones are updated, so a renderer that is cut away costs no
            // upload.
            if (OcclusionFocus::IsHiddenBy(view.position, lo, hi)) {
                ++stats_.cutAway;
                continue;
            }
        }
        auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(renderer);
        const bool isSkinned = skinned && skinned->isSkinned();
        if (isSkinned) {
            skinned->UpdateBoneMatrices();
            skins.push_back({renderer, skinned->UploadBoneTexture()});
        }
        // One distance serves the whole renderer, so its transparent submeshes tie in the sort
        // below and keep their submesh order.
        const float distance = glm::length(renderer->WorldCenter() - view.position);
        for (std::size_t s = 0; s < renderer->mesh->subMeshes.size(); ++s) {
            // The last material covers the surplus submeshes: with three submeshes and two
            // materials the picks are 0, 1, 1. An empty list or a null entry uses the fallback,
            // which is static because items point to it.
            const Material* material =
                renderer->materials.empty()
                    ? &fallback
                    : renderer->materials[std::min(s, renderer->materials.size() - 1)].get();
            if (!material) material = &fallback;
            const MeshProgram* program = shaders_.Get(material->shader(), isSkinned, MeshShaderPass::Surface);
            if (!program) continue;
            Item item{renderer, material, program, int(s), distance, isSkinned};
            item.overHair = program->transparent && material->GetFloat("_OverHair", 0.0f) > 0.5f;
            // An over-hair item goes into two lists: here for its stencil mark and below for its
            // colour.
            if (item.overHair) overHair_.push_back(item);
            if (program->transparent) {
                transparent_.push_back(item);
                continue;
            }
            // Hair is kept apart from the other opaque items so that the mark can be made before
            // hair fills the depth buffer.
            if (material->GetFloat("_HairLayer", 0.0f) > 0.5f)
                hair_.push_back(item);
            else
                opaque_.push_back(item);
            if (material->GetFloat("_OutlineWidth", 0.0f) > 0.0f) {
                if (const MeshProgram* outline = shaders_.Get("toon", isSkinned, MeshShaderPass::Outline)) {
                    // The surface entry was copied into its list already, so changing the program
                    // here affects only the outline entry. The outline still takes its uniforms
                    // from the item's own material.
                    item.program = outline;
                    outlines_.push_back(item);
                }
            }
        }
    }
    auto boneTextureOf = [&](const Item& item) -> unsigned {
        if (!item.skinned) return 0;
        for (auto& skin : skins)
            if (skin.renderer == item.renderer) return skin.texture;
        return 0;
    };
    // Grouping by program saves switches. Which program comes first does not matter, since the
    // depth test settles what is seen.
    auto byProgram = [](const Item& a, const Item& b) { return a.program < b.program; };
    std::stable_sort(opaque_.begin(), opaque_.end(), byProgram);
    std::stable_sort(hair_.begin(), hair_.end(), byProgram);
    // Farthest first, as blending needs what lies behind to be there already.
    std::stable_sort(transparent_.begin(), transparent_.end(),
                     [](const Item& a, const Item& b) { return a.distance > b.distance; });

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);

    const SceneLighting light = LightingNow();
    const MeshProgram* current = nullptr;
    // Skips the switch and the uniforms when the program is already set. Code that changes the
    // program by other means must be followed by resetting `current`, or the next item would draw
    // with the wrong one.
    auto use = [&](const MeshProgram* program) {
        if (program == current) return;
        program->shader.Use();
        BindCommon(*program, view, light);
        current = program;
    };
    auto cull = [](const Material& material, bool transparent) {
        if (transparent || material.GetFloat("_DoubleSided", 0.0f) > 0.5f) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
    };

    for (const Item& item : opaque_) {
        use(item.program);
        cull(*item.material, false);
        DrawItem(item, view, boneTextureOf(item));
        ++stats_.opaque;
    }
    // Must stay between the opaque and hair loops: the depth buffer now holds what may hide a
    // brow, but not yet the hair it should show through.
    const bool marked = !overHair_.empty() && MarkOverHair(view, boneTextureOf);
    current = nullptr;
    for (const Item& item : hair_) {
        use(item.program);
        cull(*item.material, false);
        DrawItem(item, view, boneTextureOf(item));
        ++stats_.opaque;
    }
    // Outlines: the hull's back faces, pushed out in screen space.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    for (const Item& item : outlines_) {
        use(item.program);
        DrawItem(item, view, boneTextureOf(item));
        ++stats_.outlines;
    }
    glCullFace(GL_BACK);

    DrawShadows(view);
    current = nullptr;

    if (!transparent_.empty()) {
        glEnable(GL_BLEND);
        // Colour blends over; coverage adds up as "over" does, so an opaque
        // target stays opaque and a target cleared to transparent (an icon
        // card) keeps what the sheer surfaces cover.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Depth is tested but not written, so sheer surfaces are hidden by opaque ones and not by
        // one another.
        glDepthMask(GL_FALSE);
        for (const Item& item : transparent_) {
            use(item.program);
            cull(*item.material, true);
            const bool over = marked && item.overHair;
            if (over) {
                // Over the hair in front, only where the mark says it is seen.
                glDisable(GL_DEPTH_TEST);
                glEnable(GL_STENCIL_TEST);
                // Closed, so drawing reads the mark without altering it for later over-hair items.
                glStencilMask(0x00);
                glStencilFunc(GL_EQUAL, 1, 0xFF);
            }
            DrawItem(item, view, boneTextureOf(item));
            if (over) {
                glDisable(GL_STENCIL_TEST);
                // Opened again because a closed mask would also block later stencil clears.
                glStencilMask(0xFF);
                glEnable(GL_DEPTH_TEST);
            }
            ++stats_.transparent;
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // Hands the context on with depth test, culling and blending off and unit 0 active, so passes
    // that draw into the same target next do not inherit the mesh state.
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace engine
