// The mesh pass, drawn offscreen through a real GL context (SDL's offscreen
// driver on Mesa) into a 4x multisampled target and measured in pixels:
// toon tones, the outline ring and its screen-space width, GPU skinning and
// blend shapes, material properties reaching uniforms, a JPEG picture on
// the second UV set, the face's layers,
// two-tone hair and its tinted sheen, skin in two warm bands under the
// room's lights, a fine stripe's mip chain, alpha, the contact shadow. Every picture is also written
// under the test's temporary root ("pictures/") to be looked at.
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <set>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/engine.h"
#include "engine/engine_fixture.h"
#include "engine/media/png.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_contact_shadow.h"
#include "engine/render/mesh_pass.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_target.h"
#include "engine/render/texture.h"
#include "engine/render/window.h"
#include "engine/resources/gltf_model.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "support/model_fixtures.h"

namespace {

using namespace engine;
using namespace test_support;
using Rgb = std::array<int, 3>;

// Draws small fixture models into a 256 x 256 offscreen target and judges the result by reading
// pixels back. A test places a model, aims the camera and the key light, calls Render and then
// samples the image where Project says a world point lands, or counts pixels near an expected
// colour. The fixture owns the window, target, pass and camera in that order of need, and releases
// them so that GL objects go before their context. The last test does without the fixture and runs
// whole engine frames, to check that animation, mesh pass and UI work together.
constexpr int kSize = 256;
// Dark grey, about 26 of 255 in each channel, which is far from the tones and outline colours the
// tests look for.
const glm::vec4 kBackground{0.1f, 0.1f, 0.1f, 1.0f};

// Coordinates outside the picture are clamped to its border, so x = 300 reads column 255. Walk and
// Project can therefore run past the edge without reading outside the image.
Rgb At(const Image& image, int x, int y) {
    const std::uint8_t* p =
        image.Pixel(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
    return {p[0], p[1], p[2]};
}
// Compares channel by channel in 0..255 steps. With the default tolerance a colour value of 0.8,
// which is 204, accepts 198 to 210. One channel out of range is enough to fail.
bool Near(const Rgb& pixel, glm::vec3 color, int tolerance = 6) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[std::size_t(c)] - int(std::lround(color[c] * 255.0f))) > tolerance) return false;
    return true;
}

// A point of a file as the engine places it (x mirrored).
glm::vec3 FromGltf(glm::vec3 p) {
    // The file's (0.3, 0.3, 0) becomes (-0.3, 0.3, 0).
    return {-p.x, p.y, p.z};
}

class MeshRender : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Set before the window is created, because SDL picks its video driver when video starts
        // up.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowSettings settings;
        settings.width = 64;
        settings.height = 64;
        settings.headless = true;
        settings.api = api_;
        auto window = Window::Create(settings);
        // A machine that cannot give a context skips the test. TearDown still runs after a skip,
        // with the pass, target and window pointers still null, which reset accepts.
        if (!window) GTEST_SKIP() << "no GL context: " << window.error();
        if (api_ == GlApi::GlesOnly) {
            // Without this check a desktop context would let the GLES tests pass without having
            // tested GLES.
            ASSERT_TRUE(window.value()->isGles());
        }
        window_ = std::move(*window);
        // The picture size comes from this target, not from the 64 x 64 window. It is made after
        // the window because GL objects need a current context.
        auto target = RenderTarget::Create(kSize, kSize, 4);
        ASSERT_TRUE(target) << target.error();
        target_ = std::move(*target);
        pass_ = std::make_unique<MeshPass>();
        // Only the key light, white: a lit surface shows its colour exactly.
        pass_->lighting.fillColor = glm::vec3(0.0f);
        pass_->lighting.ambient = glm::vec3(0.0f);
        pass_->lighting.keyColor = glm::vec3(1.0f);
        GameObject* eye = GameObject::Create("Camera");
        camera_ = eye->AddComponent<Camera>();
        LookFrom({0, 0, 5}, {0, 0, 0});
    }
    void TearDown() override {
        // The pass and the target give up their GL objects first, while window_ still holds the
        // context they belong to.
        pass_.reset();
        target_.reset();
        EngineTest::TearDown();  // renderers and their buffers go while the context lives
        window_.reset();
    }

    void LookFrom(glm::vec3 position, glm::vec3 at) {
        camera_->transform().SetPosition(position);
        // Looking straight down or up makes +y parallel to the view and useless as an up vector,
        // so +z takes its place. The test is on the horizontal offset: a camera at (0, 3, 0.001)
        // over the origin has 0.001, above 1e-4, and keeps +y.
        camera_->transform().LookAt(at, std::abs(at.x - position.x) + std::abs(at.z - position.z) < 1e-4f
                                            ? glm::vec3(0, 0, 1)
                                            : glm::vec3(0, 1, 0));
    }
    // The key light from the viewer's upper left, a little from the front.
    void KeyFromUpperLeft() {
        const Transform& t = camera_->transform();
        // keyDirection points from the surface toward the light, so minus forward means back
        // toward the viewer. It is taken from the camera as it stands now: call this after
        // LookFrom, or the light stays where the old view had it.
        pass_->lighting.keyDirection = glm::normalize(t.up() - t.right() - t.forward() * 0.6f);
    }
    // Lights what faces the camera head on, so flat quads show their lit colour without a shade
    // tone.
    void KeyFromViewer() { pass_->lighting.keyDirection = -camera_->transform().forward(); }

    // Clears colour and depth, draws the active scene through the pass and reads the target back.
    // Each call starts from a clean target, so a test can render several pictures in a row and
    // compare them.
    Image Render(const std::string& picture, glm::vec4 background = kBackground) {
        target_->Bind();
        glClearColor(background.r, background.g, background.b, background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pass_->Draw(camera_->View(kSize, kSize));
        // Fails the test on a GL error but goes on, so the picture is still written and can be
        // looked at.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        Image image = target_->ReadAll();
        const auto dir = std::filesystem::path(VORNIKA_TEST_TMPDIR) / "pictures";
        std::filesystem::create_directories(dir);
        (void)SavePngFile(dir / (picture + ".png"), image);
        return image;
    }
    // Where a world point lands in the picture (x right, y down).
    glm::vec2 Project(glm::vec3 world) const {
        const CameraView view = camera_->View(kSize, kSize);
        const glm::vec4 clip = view.projection * view.view * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        // Clip space has y up and the picture has y down, hence the minus: the centre (0, 0) lands
        // on (128, 128), and y = 1 lands on row 0.
        return {(ndc.x * 0.5f + 0.5f) * kSize, (0.5f - ndc.y * 0.5f) * kSize};
    }
    // Loads a binary glTF from memory and puts an instance into the scene. A failed load is
    // recorded and gives null, so callers assert on the result before they use it.
    GameObject* Place(const std::vector<std::uint8_t>& glb) {
        auto model = ModelAsset::LoadBytes(glb, "fixture");
        EXPECT_TRUE(model) << model.error();
        if (!model) return nullptr;
        // Holds a reference to the asset for as long as the fixture lives, so it does not depend
        // on what the instance itself keeps.
        models_.push_back(*model);
        return (*model)->Instantiate();
    }
    // Pixels from the centre outward along `direction` until `stop` holds.
    static int Walk(const Image& image, glm::vec2 from, glm::vec2 direction, int start,
                    const std::function<bool(const Rgb&)>& stop) {
        // Steps one pixel at a time and returns the radius of the first match, with `start` itself
        // included. No match gives kSize, which is larger than a real radius in this picture, so
        // the comparisons that follow fail.
        for (int r = start; r < kSize; ++r) {
            const glm::vec2 p = from + direction * float(r);
            if (stop(At(image, int(p.x), int(p.y)))) return r;
        }
        return kSize;
    }

    GlApi api_ = GlApi::DesktopFirst;
    std::unique_ptr<Window> window_;
    std::unique_ptr<RenderTarget> target_;
    std::unique_ptr<MeshPass> pass_;
    Camera* camera_ = nullptr;
    std::vector<std::shared_ptr<ModelAsset>> models_;
};

// A sphere whose lit tone, shade tone and outline are three plain colours.
nlohmann::json ToonSphere(double outlineWidth) {
    // The tests expect the lit tone to be exactly _Color and the shade tone exactly _Color x
    // _ShadeColor, so the rim gets alpha 0. The narrow softness keeps the zone between the tones
    // small, and most of the sphere falls into one or the other.
    return {{"shader", "toon"},
            {"_Color", {1.0, 0.8, 0.6, 1.0}},
            {"_ShadeColor", {0.5, 0.5, 0.8, 1.0}},
            {"_RimColor", {1.0, 1.0, 1.0, 0.0}},
            {"_ShadeStep", 0.5},
            {"_ShadeSoftness", 0.03},
            {"_ASEOutlineColor", {0.0, 0.6, 0.0, 1.0}},
            {"_OutlineWidth", outlineWidth}};
}
const glm::vec3 kLit{1.0f, 0.8f, 0.6f};
const glm::vec3 kShade{0.5f, 0.4f, 0.48f};  // _Color x _ShadeColor
const glm::vec3 kOutline{0.0f, 0.6f, 0.0f};

TEST_F(MeshRender, ToonSphereShowsLitAndShadeTonesInsideAnOutlineRing) {
    ASSERT_TRUE(Place(SphereGlb(ToonSphere(20.0))));  // 20 px at 1080 high: 4.7 px here
    KeyFromUpperLeft();
    const Image image = Render("toon_sphere");
    EXPECT_EQ(pass_->stats().opaque, 1);
    EXPECT_EQ(pass_->stats().outlines, 1);

    int lit = 0, shade = 0, outline = 0;
    glm::vec2 litCentre(0.0f), shadeCentre(0.0f);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Rgb p = At(image, x, y);
            // The comma keeps the count and the sum under the same condition. The three colours
            // differ by far more than the tolerance, so a pixel counts for one of them at most.
            if (Near(p, kLit)) ++lit, litCentre += glm::vec2(x, y);
            if (Near(p, kShade)) ++shade, shadeCentre += glm::vec2(x, y);
            if (Near(p, kOutline)) ++outline;
        }
    // With no matching pixel this divides by 1 and gives (0, 0) instead of NaN; the count checks
    // below then report the real cause.
    litCentre /= float(std::max(lit, 1));
    shadeCentre /= float(std::max(shade, 1));
    // The silhouette of a unit sphere 5 m away with a 30 degree field:
    // tan(asin(1/5)) / tan(15 degrees) of the half height, 97.5 px.
    const float radius = std::tan(std::asin(0.2f)) / std::tan(glm::radians(15.0f)) * kSize / 2;
    // About 29870 pixels, so the bounds below ask for some 7470 lit and 5970 shaded ones. The rest
    // is room for the soft step between the tones and the blended edge.
    const float disc = 3.14159f * radius * radius;
    EXPECT_GT(lit, disc * 0.25f);
    EXPECT_GT(shade, disc * 0.2f);
    // Lit toward the light (upper left), shaded away from it.
    EXPECT_LT(litCentre.x, kSize / 2.0f - 10);
    EXPECT_LT(litCentre.y, kSize / 2.0f - 10);
    EXPECT_GT(shadeCentre.x, kSize / 2.0f + 10);
    EXPECT_GT(shadeCentre.y, kSize / 2.0f + 10);
    // A ring 3 px wide round the silhouette, about 1840 pixels. The real one is nearer 4.7, but
    // its multisampled border pixels do not match the plain outline colour.
    EXPECT_GT(outline, 2 * 3.14159f * radius * 3.0f);

    // All the way round: sphere, then about 4.7 px of outline, then background.
    const glm::vec2 centre(kSize / 2.0f);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const float a = 2 * 3.14159f * float(i) / 16;
        const glm::vec2 dir(std::cos(a), std::sin(a));
        // The wide tolerance of 40 lets slightly blended pixels count as outline. The sphere's
        // tones and the background stay well outside it: the shade tone has red 128 where the
        // outline has 0.
        const int edge = Walk(image, centre, dir, 0, [](const Rgb& p) { return Near(p, kOutline, 40); });
        // Starts at the inner edge, so out - edge is the ring's width along this direction.
        const int out = Walk(image, centre, dir, edge, [](const Rgb& p) { return !Near(p, kOutline, 40); });
        EXPECT_NEAR(float(edge), radius, 2.5f);
        EXPECT_NEAR(float(out - edge), 20.0f * kSize / 1080.0f, 1.5f);
        // Three pixels beyond the ring, to be clear of the blended ones.
        EXPECT_TRUE(
            Near(At(image, int(centre.x + dir.x * float(out + 3)), int(centre.y + dir.y * float(out + 3))),
                 glm::vec3(kBackground), 2));
    }
    // 4x multisampling: the ring's outer edge blends into the background.
    int blended = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Rgb p = At(image, x, y);
            // Half outline and half background is about (13, 90, 13). The low red limit leaves out
            // the ring's inner side, where the sphere's tones mix in: half shade and half outline
            // already has red 64.
            if (p[1] > 40 && p[1] < 140 && p[0] < 30 && !Near(p, kOutline, 10)) ++blended;
        }
    EXPECT_GT(blended, 100);
}

TEST_F(MeshRender, ALightInTheSceneTakesOverFromThePassLighting) {
    ASSERT_TRUE(Place(SphereGlb(ToonSphere(0.0))));
    KeyFromUpperLeft();  // the pass's own key
    // The average position of the lit pixels shows which side the light comes from: right of and
    // below the centre for the lamp, left of and above it for the pass's own key.
    auto litCentre = [&](const Image& image) {
        glm::vec2 sum(0.0f);
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (Near(At(image, x, y), kLit)) sum += glm::vec2(x, y), ++n;
        return sum / float(std::max(n, 1));
    };
    // A key light in the scene shining from the viewer's lower right.
    GameObject* lamp = GameObject::Create("Key Light");
    const Transform& eye = camera_->transform();
    // KeyFromUpperLeft with up and right reversed, so the two lights cannot be mistaken for each
    // other.
    const glm::vec3 toward = glm::normalize(-eye.up() + eye.right() - eye.forward() * 0.6f);
    // A light shines along its forward axis. The lamp stands at the origin, so looking at -toward
    // makes its light travel away from the viewer's lower right.
    lamp->transform().LookAt(-toward);
    lamp->AddComponent<Light>()->kind = LightKind::Key;
    const glm::vec2 fromScene = litCentre(Render("scene_key_light"));
    EXPECT_GT(fromScene.x, kSize / 2.0f + 10);
    EXPECT_GT(fromScene.y, kSize / 2.0f + 10);

    // An inactive lamp no longer counts, and the key set at the top of the test must come back
    // without being set again.
    lamp->SetActive(false);
    const glm::vec2 fromPass = litCentre(Render("pass_key_light"));
    EXPECT_LT(fromPass.x, kSize / 2.0f - 10);
    EXPECT_LT(fromPass.y, kSize / 2.0f - 10);
}

TEST_F(MeshRender, TheOutlineKeepsItsWidthOnScreenAtAnyDistance) {
    GameObject* sphere = Place(SphereGlb(ToonSphere(30.0)));
    ASSERT_TRUE(sphere);
    KeyFromViewer();
    std::vector<float> widths;
    // The sphere's radius shrinks from about 81 px to 34 px between these distances. An outline of
    // fixed width in the world would go from 7.1 px to about 3, which the last check would catch.
    for (float distance : {6.0f, 14.0f}) {
        SCOPED_TRACE(distance);
        LookFrom({0, 0, distance}, {0, 0, 0});
        const Image image = Render(fmt::format("outline_at_{}m", int(distance)));
        const glm::vec2 centre(kSize / 2.0f);
        const int edge = Walk(image, centre, {1, 0}, 0, [](const Rgb& p) { return Near(p, kOutline, 40); });
        const int out =
            Walk(image, centre, {1, 0}, edge, [](const Rgb& p) { return !Near(p, kOutline, 40); });
        widths.push_back(float(out - edge));
    }
    // 30 px on a picture 1080 high is 30 x 256 / 1080 = 7.1 px here.
    EXPECT_NEAR(widths[0], 30.0f * kSize / 1080.0f, 1.5f);
    EXPECT_NEAR(widths[0], widths[1], 1.0f);
}

TEST_F(MeshRender, TheSkinnedStripBendsOnTheGpuWhereItsBonesSay) {
    GameObject* strip = Place(StripGlb());
    ASSERT_TRUE(strip);
    auto controller = AnimatorController::Parse(
        R"({"layers": [{"states": [{"name": "Bend", "loop": false, "clip": "Bend"}]}]})");
    ASSERT_TRUE(controller);
    auto* animator = strip->GetComponent<Animator>();
    animator->MakeController(*controller);
    LookFrom({0, 1, 6}, {0, 1, 0});
    auto* renderer = strip->Find("StripMesh")->GetComponent<SkinnedMeshRenderer>();
    const glm::vec3 red(1, 0, 0);

    animator->Play("Bend", 0, 0.0f);
    // A step of zero puts the bones into the pose of the chosen moment without moving time on.
    animator->Update(0.0f);
    const Image straight = Render("strip_straight");
    // A point near the top of the upright strip: red while it stands straight, background once the
    // upper part has swung away.
    const glm::vec2 top = Project({0, 1.8f, 0});
    EXPECT_TRUE(Near(At(straight, int(top.x), int(top.y)), red));

    // Time 1 is the end of the clip. The state does not loop, so it stays there and does not wrap
    // round to the straight pose.
    animator->Play("Bend", 0, 1.0f);
    animator->Update(0.0f);
    const Image bent = Render("strip_bent");
    EXPECT_TRUE(Near(At(bent, int(top.x), int(top.y)), glm::vec3(kBackground), 2));
    // The tip went where the skinning on the CPU puts it: the file's -x, the
    // engine's +x, which this camera (looking down -z) shows on the left.
    renderer->UpdateBoneMatrices();
    std::vector<glm::vec3> baked;
    renderer->BakeMesh(baked);
    // The middle between two of the strip's end vertices, moved 0.1 back along the bent part so
    // that the sampled pixel lies inside it and not on its edge.
    const glm::vec3 tipMiddle = 0.5f * (baked[16] + baked[17]) - glm::vec3(0.1f, 0, 0);
    const glm::vec2 tip = Project(tipMiddle);
    EXPECT_LT(tip.x, kSize / 2.0f - 20);
    EXPECT_TRUE(Near(At(bent, int(tip.x), int(tip.y)), red));
    const glm::vec2 lower = Project({0, 0.5f, 0});
    EXPECT_TRUE(Near(At(bent, int(lower.x), int(lower.y)), red));  // the lower bone stays
}

TEST_F(MeshRender, ABlendShapeMovesItsVerticesByWeight) {
    GameObject* quad = Place(MorphQuadGlb());
    ASSERT_TRUE(quad);
    auto* renderer = quad->GetComponent<SkinnedMeshRenderer>();
    LookFrom({0, 0.25f, 4}, {0, 0.25f, 0});
    const glm::vec3 green(0, 1, 0);
    // The height 0.75 lies between the top edges of the weights 40 and 60, so a picture shows
    // whether the weight is applied in proportion.
    const glm::vec2 above = Project({0, 0.75f, 0});  // above the quad's top edge at rest

    // The shape lifts the top edge by 0.5 at weight 100. Weight 40 gives 0.5 + 0.4 x 0.5 = 0.7,
    // just below the sampled point at 0.75, and 60 gives 0.8, just above it.
    struct Case {
        float weight;
        float topY;  // of the top edge
        bool covers;
    };
    for (const Case& c :
         {Case{0, 0.5f, false}, Case{100, 1.0f, true}, Case{40, 0.7f, false}, Case{60, 0.8f, true}}) {
        SCOPED_TRACE(c.weight);
        renderer->SetBlendShapeWeight(renderer->mesh->GetBlendShapeIndex("Smile"), c.weight);
        std::vector<glm::vec3> baked;
        // The CPU bake and the GPU picture are checked for the same weight, so a difference
        // between the two ways of morphing shows up.
        renderer->BakeMesh(baked);
        EXPECT_NEAR(baked[2].y, c.topY, 1e-5f);
        // A vertex of the bottom edge, which the shape must leave alone.
        EXPECT_NEAR(baked[0].y, -0.5f, 1e-5f);
        const Image image = Render(fmt::format("morph_{}", int(c.weight)));
        EXPECT_EQ(Near(At(image, int(above.x), int(above.y)), green), c.covers);
    }
    renderer->SetBlendShapeWeight(7, 100.0f);  // no such shape: ignored
    EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(7), 0.0f);
    // Shape 0 still has the weight of the last case, so the bad index did not spill over into it.
    EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(0), 60.0f);
}

TEST_F(MeshRender, MaterialPropertiesSetByNameReachTheShadersUniforms) {
    GameObject* sphere = Place(SphereGlb({{"shader", "toon_face"}}));
    ASSERT_TRUE(sphere);
    Material* material = sphere->GetComponent<MeshRenderer>()->material();
    material->SetColor("_Color", {0.9f, 0.7f, 0.6f, 1.0f});
    material->SetColor("_makeupColor", {0.8f, 0.1f, 0.2f, 1.0f});
    material->SetColor("_CheekColor", {1.0f, 0.5f, 0.5f, 0.7f});
    material->SetFloat("_ShadeStep", 0.37f);
    material->SetTextureScale("_Diffuse", {0.25f, 0.5f});
    material->SetTextureOffset("_Diffuse", {0.75f, 0.0f});
    material->SetColor("_NotInAnyShader", {1, 2, 3, 4});  // harmless
    material->SetTexture("_NoSuchTexture", nullptr);
    // Drawing is what sends the material's values to the program; read before this, the uniforms
    // would not hold them.
    Render("uniforms");

    // The sphere has no bones, so the unskinned program is the one the draw used. Uniform values
    // live in the program object and can still be read after the draw.
    const GLuint program = pass_->ProgramFor("toon_face", false);
    ASSERT_NE(program, 0u);
    auto uniform = [&](const char* name) {
        // GL never gets to fill these when the name is missing, and -1 then differs from the
        // expected values. A scalar uniform fills only the first element, which is why _ShadeStep
        // is compared by [0].
        std::array<float, 4> v{-1, -1, -1, -1};
        const GLint location = glGetUniformLocation(program, name);
        EXPECT_GE(location, 0) << name;
        if (location >= 0) glGetUniformfv(program, location, v.data());
        return v;
    };
    EXPECT_EQ(uniform("_Color"), (std::array<float, 4>{0.9f, 0.7f, 0.6f, 1.0f}));
    EXPECT_EQ(uniform("_makeupColor"), (std::array<float, 4>{0.8f, 0.1f, 0.2f, 1.0f}));
    EXPECT_EQ(uniform("_CheekColor"), (std::array<float, 4>{1.0f, 0.5f, 0.5f, 0.7f}));
    // Scale and offset travel in one vector: scale in the first two numbers, offset in the last
    // two.
    EXPECT_EQ(uniform("_Diffuse_ST"), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 0.0f}));
    EXPECT_FLOAT_EQ(uniform("_ShadeStep")[0], 0.37f);
    // What the material leaves unset takes the family's default.
    const glm::vec4 rim = MeshShaders::DefaultColor("_RimColor");
    EXPECT_EQ(uniform("_RimColor"), (std::array<float, 4>{rim.r, rim.g, rim.b, rim.a}));
    // The unknown colour and the null texture above must not have logged an error either.
    EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(MeshRender, TheFaceLayersSkinMakeupCheekAndTattooInThatOrder) {
    // Textures: makeup on the left half, cheek on the top half, a tattoo in
    // the middle; all clear elsewhere.
    auto texture = [](auto covers) {
        // Covered texels are opaque white, so a layer shows its tint colour unchanged. The others
        // have alpha 0 and let the layer below through.
        Image image(64, 64, 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                std::uint8_t* p = image.Pixel(x, y);
                const bool on = covers(x, y);
                p[0] = p[1] = p[2] = on ? 255 : 0;
                p[3] = on ? 255 : 0;
            }
        return Texture::FromImage(std::move(image));
    };
    GameObject* quad = Place(MorphQuadGlb({{"shader", "toon_face"}}));
    ASSERT_TRUE(quad);
    Material* face = quad->GetComponent<MeshRenderer>()->material();
    face->SetColor("_Color", {0.9f, 0.8f, 0.7f, 1.0f});  // skin
    face->SetColor("_RimColor", {0, 0, 0, 0});
    face->SetTexture("_MakeupTex", texture([](int x, int) { return x < 32; }));
    face->SetColor("_makeupColor", {1.0f, 0.0f, 0.0f, 1.0f});
    face->SetTexture("_CheekTex", texture([](int, int y) { return y < 32; }));
    // Alpha 0.5 mixes the cheek half and half with what lies under it: skin (0.9, 0.8, 0.7)
    // becomes (0.45, 0.4, 0.85), and red makeup becomes (0.5, 0, 0.5). Another layer order would
    // give other numbers.
    face->SetColor("_CheekColor", {0.0f, 0.0f, 1.0f, 0.5f});
    auto tattoo = texture([](int x, int y) { return std::abs(x - 32) < 6 && std::abs(y - 32) < 6; });
    {
        // Works on a copy of the image and makes a new texture from it. The loop steps over every
        // fourth byte, the alpha, so the tattoo keeps its shape while its colour turns to dark
        // grey.
        Image dark = *tattoo->image();
        for (std::size_t i = 0; i < dark.pixels.size(); i += 4)
            dark.pixels[i] = dark.pixels[i + 1] = dark.pixels[i + 2] = 20;
        tattoo = Texture::FromImage(std::move(dark));
    }
    face->SetTexture("_TatooTex", tattoo);
    // At 2.2 m half the picture's height covers about 0.59 m, so the quad with its half side of
    // 0.5 fits in and fills most of it.
    LookFrom({0, 0, 2.2f}, {0, 0, 0});
    KeyFromViewer();
    const Image image = Render("face_layers");

    struct Case {
        const char* where;
        glm::vec3 world;
        glm::vec3 color;
    };
    // The camera looks down -z: the quad's left half (texture x < 32) is on
    // the right of the picture, mirrored like everything from the file.
    const Case cases[] = {
        {"skin", {-0.3f, -0.3f, 0}, {0.9f, 0.8f, 0.7f}},
        {"makeup", {0.3f, -0.3f, 0}, {1.0f, 0.0f, 0.0f}},
        {"cheek over skin", {-0.3f, 0.3f, 0}, {0.45f, 0.4f, 0.85f}},
        {"cheek over makeup", {0.3f, 0.3f, 0}, {0.5f, 0.0f, 0.5f}},
        {"tattoo over all", {0.0f, 0.0f, 0}, {20 / 255.0f, 20 / 255.0f, 20 / 255.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const glm::vec2 p = Project(c.world);
        const Rgb pixel = At(image, int(p.x), int(p.y));
        EXPECT_TRUE(Near(pixel, c.color, 8)) << pixel[0] << " " << pixel[1] << " " << pixel[2];
    }
}

TEST_F(MeshRender, EachPrimitiveDrawsWithItsOwnMaterialAndATextureCellIsPickedByScaleAndOffset) {
    // Two triangles of one quad, one primitive each: the lower-left one
    // names material 1, the upper-right one material 0.
    GltfBuilder b;
    const std::vector<glm::vec3> corners{
        {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    const int positions = b.Vec3(corners);
    // glTF counts v from the top, so the lower corners get v = 1.
    const int uvs = b.Vec2({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    // The first material added has index 0, and "Mtl_White" after it gets 1. The first primitive
    // below names 1, the second names this one.
    const int sheet = b.Material("Mtl_Pupil01", {{"shader", "unlit"}});
    b.Material("Mtl_White", {{"shader", "unlit"}});
    const int mesh = b.Mesh("Quad", {GltfBuilder::Triangles({{"POSITION", positions}, {"TEXCOORD_0", uvs}},
                                                            b.Indices({0, 1, 3}), 1),
                                     GltfBuilder::Triangles({{"POSITION", positions}, {"TEXCOORD_0", uvs}},
                                                            b.Indices({1, 2, 3}), sheet)});
    b.model.nodes[std::size_t(b.Node("Quad"))].mesh = mesh;
    GameObject* quad = Place(b.Glb());
    ASSERT_TRUE(quad);
    auto* renderer = quad->GetComponent<MeshRenderer>();
    ASSERT_EQ(renderer->materials.size(), 2u);
    // The renderer lists its materials in the order of the primitives, not in that of the file,
    // where the pupil comes first.
    EXPECT_EQ(renderer->materials[0]->name(), "Mtl_White");
    EXPECT_EQ(renderer->materials[1]->name(), "Mtl_Pupil01");

    // A sheet of four cells: top-left red, top-right green, bottom-left
    // blue, bottom-right yellow. Scale 1/2 and offset (1/2, 1/2) pick the
    // top-right cell (uv counts from the bottom left).
    Image cells(64, 64, 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = cells.Pixel(x, y);
            const bool right = x >= 32, bottom = y >= 32;
            // Yellow is red plus green, so the bottom-right cell appears in both this line and the
            // next.
            p[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
            p[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
            p[2] = bottom && !right ? 255 : 0;
            p[3] = 255;
        }
    Material* pupil = renderer->materials[1].get();
    pupil->SetTexture("_Diffuse", Texture::FromImage(std::move(cells)));
    // The point sampled in the upper-right triangle has uv (0.8, 0.8) from the bottom left. Scaled
    // and offset it becomes (0.9, 0.9), inside the top-right cell; with offset 0 it is (0.4, 0.4),
    // inside the bottom-left one.
    pupil->SetTextureScale("_Diffuse", {0.5f, 0.5f});
    pupil->SetTextureOffset("_Diffuse", {0.5f, 0.5f});
    LookFrom({0, 0, 2.2f}, {0, 0, 0});
    const Image image = Render("primitives_and_cells");
    EXPECT_EQ(pass_->stats().opaque, 2);
    // Mirrored once by the import and once more by this camera, the file's lower left is also the
    // picture's lower left.
    const glm::vec2 lowerLeft = Project(FromGltf({-0.3f, -0.3f, 0}));
    const glm::vec2 upperRight = Project(FromGltf({0.3f, 0.3f, 0}));
    EXPECT_TRUE(Near(At(image, int(lowerLeft.x), int(lowerLeft.y)), {1, 1, 1}));
    EXPECT_TRUE(Near(At(image, int(upperRight.x), int(upperRight.y)), {0, 1, 0}));

    // The second picture shows that a change to a material already drawn once still reaches the
    // next draw.
    pupil->SetTextureOffset("_Diffuse", {0.0f, 0.0f});  // the bottom-left cell
    const Image moved = Render("primitives_and_cells_moved");
    EXPECT_TRUE(Near(At(moved, int(upperRight.x), int(upperRight.y)), {0, 0, 1}));
}

TEST_F(MeshRender, AJpegPictureOnTheSecondUvSetIsDrawnWhereThatSetSays) {
    // A quad whose first UV set points every corner at the picture's right
    // half, and whose second spans it; the material samples the second.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            pixels.insert(pixels.end(), {std::uint8_t(x < 16 ? 240 : 20), std::uint8_t(x < 16 ? 140 : 60),
                                         std::uint8_t(x < 16 ? 20 : 220)});
    GltfBuilder b;
    b.model.textures.push_back({});
    b.model.textures[0].source = b.Picture(GltfBuilder::Jpeg(32, 16, 3, pixels), "image/jpeg");
    const int material = b.Material("Mtl_Photo", {{"shader", "unlit"}});
    b.model.materials[0].pbrMetallicRoughness.baseColorTexture.index = 0;
    b.model.materials[0].pbrMetallicRoughness.baseColorTexture.texCoord = 1;
    const int mesh = b.Mesh(
        "Quad",
        {GltfBuilder::Triangles(
            {{"POSITION", b.Vec3({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}})},
             {"TEXCOORD_0", b.Vec2({{0.9f, 0.5f}, {0.9f, 0.5f}, {0.9f, 0.5f}, {0.9f, 0.5f}})},
             {"TEXCOORD_1", b.Vec2({{0, 1}, {1, 1}, {1, 0}, {0, 0}})}},
            b.Indices({0, 1, 2, 0, 2, 3}), material)});
    b.model.nodes[std::size_t(b.Node("Quad"))].mesh = mesh;
    ASSERT_TRUE(Place(b.Glb()));
    LookFrom({0, 0, 2.2f}, {0, 0, 0});
    const Image image = Render("jpeg_on_second_uv_set");
    const glm::vec2 left = Project(FromGltf({-0.3f, 0, 0}));
    const glm::vec2 right = Project(FromGltf({0.3f, 0, 0}));
    EXPECT_TRUE(Near(At(image, int(left.x), int(left.y)), {240 / 255.0f, 140 / 255.0f, 20 / 255.0f}, 16));
    EXPECT_TRUE(Near(At(image, int(right.x), int(right.y)), {20 / 255.0f, 60 / 255.0f, 220 / 255.0f}, 16));
}

TEST_F(MeshRender, HairShowsTwoTonesAndASpecularBand) {
    ASSERT_TRUE(Place(SphereGlb({{"shader", "toon_hair"},
                                 {"_Color", {0.9, 0.6, 0.3, 1.0}},
                                 {"_Color2", {0.3, 0.15, 0.4, 1.0}},
                                 {"_SpecularColor", {1.0, 1.0, 1.0, 1.0}},
                                 {"_RimColor", {0.0, 0.0, 0.0, 0.0}},
                                 {"_ShadeSoftness", 0.03}})));
    KeyFromUpperLeft();
    const Image image = Render("hair_sphere");
    int lit = 0, shade = 0, band = 0;
    std::set<int> bandColumns;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Rgb p = At(image, x, y);
            if (Near(p, {0.9f, 0.6f, 0.3f})) ++lit;
            if (Near(p, {0.3f, 0.15f, 0.4f})) ++shade;
            // The sheen: the lit colour lifted halfway to the specular white.
            if (p[0] > 235 && p[1] > 185 && p[2] > 140) ++band, bandColumns.insert(x);
        }
    EXPECT_GT(lit, 3000);
    EXPECT_GT(shade, 1500);  // the sphere's lower part is the locks' roots, darker
    EXPECT_LT(band, lit);
    // A band across the hair: wide, and thin in every column it crosses.
    EXPECT_GT(bandColumns.size(), 60u);
    EXPECT_LT(float(band) / float(std::max<std::size_t>(bandColumns.size(), 1)), 24.0f);
}

// The room's lights (content/Resources/scenes/RoomScene.json), key from the
// viewer's upper left.
void RoomLighting(MeshPass& pass) {
    pass.lighting.keyColor = glm::vec3(1.0f, 0.96f, 0.92f) * 0.86f;
    pass.lighting.fillColor = glm::vec3(0.62f, 0.68f, 0.86f) * 0.3f;
    pass.lighting.ambient = glm::vec3(0.56f, 0.5f, 0.58f) * 0.22f;
}

glm::vec4 Hex(unsigned rgb) {
    return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f,
            1.0f};
}

TEST_F(MeshRender, TheHairsHighlightIsTintedFromItsColourNotAWhiteBand) {
    // Palette rows (content/Resources/DB/Palette.json): black, blonde, pink.
    struct Case {
        const char* name;
        unsigned color, color2, rim, specular;
    };
    const Case cases[] = {{"black", 0x2E2626, 0x161112, 0x6B5A5A, 0xB8A8A8},
                          {"blonde", 0xD1A262, 0x9A6C35, 0xF2D39B, 0xFFF1D6},
                          {"pink", 0xF291B2, 0xC45A80, 0xFFC4D7, 0xFFEAF1}};
    GameObject* sphere = Place(SphereGlb({{"shader", "toon_hair"}}));
    ASSERT_TRUE(sphere);
    Material* hair = sphere->GetComponent<MeshRenderer>()->material();
    RoomLighting(*pass_);
    KeyFromUpperLeft();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hair->SetColor("_Color", Hex(c.color));
        hair->SetColor("_Color2", Hex(c.color2));
        hair->SetColor("_RimColor", Hex(c.rim));
        hair->SetColor("_SpecularColor", Hex(c.specular));
        const Image image = Render(fmt::format("hair_highlight_{}", c.name));

        // The brightest 1% of the hair's pixels, inside the rim.
        const glm::vec2 centre(kSize / 2.0f);
        const float radius = std::tan(std::asin(0.2f)) / std::tan(glm::radians(15.0f)) * kSize / 2;
        std::vector<Rgb> pixels;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (glm::length(glm::vec2(x, y) - centre) < radius * 0.8f) pixels.push_back(At(image, x, y));
        auto luma = [](const Rgb& p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; };
        std::sort(pixels.begin(), pixels.end(),
                  [&](const Rgb& a, const Rgb& b) { return luma(a) > luma(b); });
        const std::size_t top = pixels.size() / 100;
        glm::vec3 bright(0.0f);
        for (std::size_t i = 0; i < top; ++i) bright += glm::vec3(pixels[i][0], pixels[i][1], pixels[i][2]);
        bright /= float(std::max<std::size_t>(top, 1));

        const glm::vec3 lit = glm::vec3(Hex(c.color)) * 255.0f * 0.9f;
        EXPECT_GT(luma({int(bright.r), int(bright.g), int(bright.b)}),
                  0.299f * lit.r + 0.587f * lit.g + 0.114f * lit.b + 10.0f)
            << "a highlight shows";
        // Not near-white: its darkest channel stays well down, and it keeps
        // the hair's hue (red over green over blue for these three).
        EXPECT_LT(std::min({bright.r, bright.g, bright.b}), 190.0f)
            << bright.r << " " << bright.g << " " << bright.b;
        EXPECT_GT(bright.r, std::max(bright.g, bright.b) + 8.0f);
        const float hairChroma = (std::max({lit.r, lit.g, lit.b}) - std::min({lit.r, lit.g, lit.b}));
        EXPECT_GT(std::max({bright.r, bright.g, bright.b}) - std::min({bright.r, bright.g, bright.b}),
                  0.35f * hairChroma);
    }
}

TEST_F(MeshRender, SkinFallsInTwoWarmBandsUnderTheRoomsLights) {
    // Her skin as the built character carries it (the upper body's material).
    const auto file = std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources" / "Character" / "Girl 01.glb";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "the character is not built";
    auto character = ModelAsset::LoadFile(file);
    ASSERT_TRUE(character) << character.error();
    const Material* skin = nullptr;
    for (const MeshRenderer* renderer :
         (*character)->root().GetComponentsInChildren<MeshRenderer>(IncludeInactive::Yes))
        for (const auto& material : renderer->materials)
            if (material && material->name() == "UpperBody") skin = material.get();
    ASSERT_TRUE(skin);
    GameObject* sphere = Place(SphereGlb({{"shader", skin->shader()}}));
    ASSERT_TRUE(sphere);
    Material* ball = sphere->GetComponent<MeshRenderer>()->material();
    for (const auto& [name, color] : skin->colors()) ball->SetColor(name, color);
    for (const auto& [name, value] : skin->floats()) ball->SetFloat(name, value);
    ball->SetFloat("_OutlineWidth", 0.0f);
    RoomLighting(*pass_);
    // The key from the upper left, the fill from the right: both halves of
    // the fill's side are in the picture.
    KeyFromUpperLeft();
    pass_->lighting.fillDirection =
        glm::normalize(camera_->transform().right() - camera_->transform().forward());
    const Image image = Render("skin_sphere");

    const glm::vec3 base = glm::vec3(skin->GetColor("_Color")) * 255.0f;
    const glm::vec2 centre(kSize / 2.0f);
    const float radius = std::tan(std::asin(0.2f)) / std::tan(glm::radians(15.0f)) * kSize / 2;
    std::map<int, int> levels;  // luma -> pixels
    std::vector<Rgb> pixels;
    int brighterThanSkin = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (glm::length(glm::vec2(x, y) - centre) > radius * 0.8f) continue;
            const Rgb p = At(image, x, y);
            pixels.push_back(p);
            ++levels[int(std::lround(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]))];
            // Light never sums past the skin's own colour: that is the white
            // that streaked down her legs.
            if (p[0] > base.r + 3 || p[1] > base.g + 3 || p[2] > base.b + 3) ++brighterThanSkin;
        }
    EXPECT_EQ(brighterThanSkin, 0);
    // Two bands: the two most common tones (and their neighbours) are
    // nearly every pixel, and they lie apart.
    std::vector<std::pair<int, int>> byCount(levels.begin(), levels.end());
    std::sort(byCount.begin(), byCount.end(), [](auto a, auto b) { return a.second > b.second; });
    ASSERT_GE(byCount.size(), 2u);
    const int first = byCount[0].first;
    int second = -1;
    for (const auto& [level, count] : byCount)
        if (std::abs(level - first) > 6) {
            second = level;
            break;
        }
    ASSERT_GE(second, 0) << "a shade band";
    int inBands = 0;
    for (const auto& [level, count] : levels)
        if (std::abs(level - first) <= 2 || std::abs(level - second) <= 2) inBands += count;
    EXPECT_GT(float(inBands), 0.9f * float(pixels.size())) << first << " and " << second;

    // The shade band is warm: red over green over blue, clearly.
    const int shadeLevel = std::min(first, second);
    glm::vec3 shade(0.0f);
    int n = 0;
    for (const Rgb& p : pixels)
        if (std::abs(int(std::lround(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2])) - shadeLevel) <= 2)
            shade += glm::vec3(p[0], p[1], p[2]), ++n;
    shade /= float(std::max(n, 1));
    EXPECT_GT(shade.r, shade.g + 12.0f) << shade.r << " " << shade.g << " " << shade.b;
    EXPECT_GT(shade.g, shade.b + 8.0f) << shade.r << " " << shade.g << " " << shade.b;
}

TEST_F(MeshRender, AFineStripeSeenSmallIsMipmappedAndReadsAsAnEvenTone) {
    // One-texel stripes, black and white, on a quad a sixth of their size
    // on screen: without a mip chain they beat into moire bands.
    Image stripes(256, 256, 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* p = stripes.Pixel(x, y);
            p[0] = p[1] = p[2] = (x + y / 3) % 2 ? 255 : 0;
            p[3] = 255;
        }
    auto texture = Texture::FromImage(std::move(stripes));
    GameObject* quad = Place(MorphQuadGlb({{"shader", "unlit"}}));
    ASSERT_TRUE(quad);
    quad->GetComponent<MeshRenderer>()->material()->SetTexture("_Diffuse", texture);
    LookFrom({0, -1.2f, 7.0f}, {0, 0, 0});  // from below: the quad at a slant
    const Image image = Render("stripes_small");

    GLint filter = 0, levelWidth = 0;
    glBindTexture(GL_TEXTURE_2D, texture->handle());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
    if (!window_->isGles()) {
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 8, GL_TEXTURE_WIDTH, &levelWidth);
        EXPECT_EQ(levelWidth, 1) << "the chain runs down to 1 x 1";
    }
    if (Texture::Anisotropy() > 1.0f) {
        GLfloat anisotropy = 0.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_GE(anisotropy, 2.0f);
    }
    // An even grey across the quad's middle: no band of dark or light.
    const glm::vec2 a = Project({-0.25f, -0.2f, 0}), b = Project({0.25f, 0.2f, 0});
    int lowest = 255, highest = 0;
    for (int y = int(std::min(a.y, b.y)); y <= int(std::max(a.y, b.y)); ++y)
        for (int x = int(std::min(a.x, b.x)); x <= int(std::max(a.x, b.x)); ++x) {
            const int v = At(image, x, y)[0];
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    EXPECT_LT(highest - lowest, 40) << lowest << ".." << highest;
    EXPECT_NEAR((lowest + highest) / 2, 128, 30);
}

TEST_F(MeshRender, AlphaMaterialsBlendOverWhatIsBehindThem) {
    GameObject* back = Place(MorphQuadGlb({{"shader", "unlit"}, {"_Color", {1.0, 0.0, 0.0, 1.0}}}));
    GameObject* front = Place(MorphQuadGlb({{"shader", "toon_alpha"}, {"_Color", {0.0, 1.0, 0.0, 0.5}}}));
    ASSERT_TRUE(back && front);
    // The front quad now spans x from -0.25 to 0.75 and the back one from -0.5 to 0.5. They
    // overlap at x = 0.1, while at 0.6 the front one has the background behind it.
    front->transform().SetPosition({0.25f, 0, 0.2f});
    KeyFromViewer();
    const Image image = Render("alpha_over");
    EXPECT_EQ(pass_->stats().transparent, 1);
    const glm::vec2 both = Project({0.1f, 0, 0.2f});
    const glm::vec2 frontOnly = Project({0.6f, 0, 0.2f});
    // Half green over red. Beside the back quad the same green over the 0.1 grey gives (0.05,
    // 0.55, 0.05). Both need the opaque quad and the background in place before the front one
    // blends.
    EXPECT_TRUE(Near(At(image, int(both.x), int(both.y)), {0.5f, 0.5f, 0.0f}, 4));
    EXPECT_TRUE(Near(At(image, int(frontOnly.x), int(frontOnly.y)), {0.05f, 0.55f, 0.05f}, 4));
}

// Brows drawn over the fringe: seen through hair, hidden by the face they
// lie on and by anything in front that is not hair (a hat's brim).
TEST_F(MeshRender, OverHairMaterialsShowThroughHairOnlyWhereNothingElseHidesThem) {
    GameObject* face = Place(MorphQuadGlb({{"shader", "unlit"}, {"_Color", {1.0, 0.0, 0.0, 1.0}}}));
    GameObject* brow =
        Place(MorphQuadGlb({{"shader", "toon_alpha"}, {"_Color", {0.0, 1.0, 0.0, 1.0}}, {"_OverHair", 1.0}}));
    GameObject* hidden =
        Place(MorphQuadGlb({{"shader", "toon_alpha"}, {"_Color", {1.0, 1.0, 0.0, 1.0}}, {"_OverHair", 1.0}}));
    GameObject* hair =
        Place(MorphQuadGlb({{"shader", "unlit"}, {"_Color", {0.0, 0.0, 1.0, 1.0}}, {"_HairLayer", 1.0}}));
    GameObject* brim = Place(MorphQuadGlb({{"shader", "unlit"}, {"_Color", {1.0, 1.0, 1.0, 1.0}}}));
    ASSERT_TRUE(face && brow && hidden && hair && brim);
    // Left half: the brow on the face; right half: a brow behind the face.
    brow->transform().SetPosition({-0.35f, 0, 0.01f});
    brow->transform().SetLocalScale({0.4f, 0.4f, 1.0f});
    hidden->transform().SetPosition({0.35f, 0, -0.05f});
    hidden->transform().SetLocalScale({0.4f, 0.4f, 1.0f});
    // The fringe covers both; a brim covers the top of the left one.
    hair->transform().SetPosition({0, 0, 0.2f});
    hair->transform().SetLocalScale({1.2f, 0.7f, 1.0f});
    brim->transform().SetPosition({-0.35f, 0.3f, 0.3f});
    brim->transform().SetLocalScale({0.6f, 0.4f, 1.0f});
    KeyFromViewer();
    const Image image = Render("over_hair");
    auto at = [&](glm::vec3 p) {
        const glm::vec2 q = Project(p);
        return At(image, int(q.x), int(q.y));
    };
    EXPECT_TRUE(Near(at({-0.35f, -0.1f, 0.2f}), {0, 1, 0})) << "the brow shows over the fringe";
    EXPECT_TRUE(Near(at({-0.35f, 0.15f, 0.3f}), {1, 1, 1})) << "the brim hides the brow";
    EXPECT_TRUE(Near(at({0.35f, 0.0f, 0.2f}), {0, 0, 1})) << "a brow behind the face stays hidden";
    EXPECT_TRUE(Near(at({0.0f, -0.3f, 0.2f}), {0, 0, 1})) << "the fringe elsewhere";
    EXPECT_TRUE(Near(at({-0.45f, -0.42f, 0.0f}), {1, 0, 0})) << "the face under the fringe's edge";
}

TEST_F(MeshRender, AContactShadowDarkensTheFloorUnderHerFeet) {
    GameObject* feet = GameObject::Create("Feet");
    auto* shadow = feet->AddComponent<ContactShadow>();
    shadow->radius = 0.5f;
    shadow->strength = 0.6f;
    shadow->color = {0, 0, 0};
    LookFrom({0, 3, 0.001f}, {0, 0, 0});
    const Image image = Render("contact_shadow");
    EXPECT_EQ(pass_->stats().shadows, 1);
    const glm::vec2 centre = Project({0, 0, 0});
    int previous = 0;
    // Four samples within the radius of 0.5 and one outside it, going outward from the centre
    // along x.
    for (float r : {0.0f, 0.15f, 0.3f, 0.45f, 0.6f}) {
        const glm::vec2 p = Project({r, 0, 0});
        const int value = At(image, int(p.x), int(p.y))[0];
        if (r > 0) {
            EXPECT_GE(value, previous) << r;  // lighter outward
        }
        previous = value;
    }
    // A strength of 0.6 with black leaves 0.4 of the floor: 0.4 x 0.1 x 255 is about 10.
    EXPECT_NEAR(At(image, int(centre.x), int(centre.y))[0], 0.4f * kBackground.r * 255, 2);
    // A corner of the picture, more than the shadow's radius from its centre, must keep the
    // background.
    EXPECT_TRUE(Near(At(image, 4, 4), glm::vec3(kBackground), 1));
}

TEST_F(MeshRender, TheTestSceneSphereAndBentStripWithOutlinesAndShadows) {
    GameObject* sphere = Place(SphereGlb(ToonSphere(12.0)));
    StripOptions options;
    options.tube = true;  // closed, so the inverted hull has a back to show
    options.material = {{"shader", "toon"},
                        {"_Color", {0.95, 0.75, 0.8, 1.0}},
                        {"_ShadeColor", {0.75, 0.7, 0.9, 1.0}},
                        {"_ASEOutlineColor", {0.3, 0.15, 0.25, 1.0}},
                        {"_OutlineWidth", 12.0}};
    GameObject* strip = Place(StripGlb(options));
    ASSERT_TRUE(sphere && strip);
    sphere->transform().SetPosition({-0.9f, 0.6f, 0});
    // A unit sphere scaled to 0.6 and raised by 0.6 just touches the floor at y = 0, where its
    // shadow lies.
    sphere->transform().SetLocalScale(glm::vec3(0.6f));
    strip->transform().SetPosition({0.6f, 0, 0});
    auto controller =
        AnimatorController::Parse(R"({"layers": [{"states": [{"name": "Bend", "clip": "Bend"}]}]})");
    ASSERT_TRUE(controller);
    strip->GetComponent<Animator>()->MakeController(*controller);
    strip->GetComponent<Animator>()->Play("Bend", 0, 0.5f);
    strip->GetComponent<Animator>()->Update(0.0f);
    for (GameObject* on : {sphere, strip}) {
        GameObject* floor = GameObject::Create("Shadow");
        // Takes over just the x of the object and stays on the floor, since the sphere's own
        // centre is at 0.6.
        floor->transform().SetPosition({on->transform().position().x, 0, 0});
        floor->AddComponent<ContactShadow>()->radius = 0.55f;
    }
    LookFrom({0, 1.8f, 5.5f}, {0, 0.8f, 0});
    // With fill and ambient light the tones are no longer plain material colours, so the checks
    // below only ask whether something differs from the room.
    pass_->lighting = SceneLighting{};  // the default rig: key, fill and ambient
    const glm::vec4 room{0.93f, 0.90f, 0.96f, 1.0f};
    const Image image = Render("test_scene", room);
    EXPECT_EQ(pass_->stats().opaque, 2);
    EXPECT_EQ(pass_->stats().outlines, 2);
    EXPECT_EQ(pass_->stats().shadows, 2);
    for (glm::vec3 on : {glm::vec3(-0.9f, 0.6f, 0), glm::vec3(0.6f, 0.5f, 0)}) {
        const glm::vec2 p = Project(on);
        EXPECT_FALSE(Near(At(image, int(p.x), int(p.y)), glm::vec3(room), 10));
    }
    // The floor darkens beside the sphere's foot, under its shadow.
    const glm::vec2 beside = Project({-0.9f - 0.3f, 0, 0.1f});
    // The sampled point is about 0.32 from the shadow's centre, within its radius of 0.55. The
    // bare floor has red 237, so this asks for less than 229.
    EXPECT_LT(At(image, int(beside.x), int(beside.y))[0], int(room.r * 255) - 8);
}

// The phone's GL: the same shaders as GLES 3.0, the same pictures.
class MeshRenderGles : public MeshRender {
protected:
    void SetUp() override {
        // Set before the base SetUp, which reads it when it creates the window.
        api_ = GlApi::GlesOnly;
        MeshRender::SetUp();
    }
};

TEST_F(MeshRenderGles, EveryShaderBuildsAndTheToonSphereAndSkinnedStripDrawAsOnDesktop) {
    // Six shaders, each skinned and unskinned, each for the surface and the outline pass, make 24
    // programs. Asking for them by name also builds those that the two pictures below do not use.
    for (const char* shader : {"toon", "toon_hair", "toon_face", "toon_eye", "toon_alpha", "unlit"})
        for (bool skinned : {false, true}) {
            SCOPED_TRACE(fmt::format("{} skinned {}", shader, skinned));
            EXPECT_NE(pass_->ProgramFor(shader, skinned), 0u);
            EXPECT_NE(pass_->ProgramFor(shader, skinned, MeshShaderPass::Outline), 0u);
        }
    EXPECT_EQ(ErrorCount(), 0u);

    GameObject* sphere = Place(SphereGlb(ToonSphere(20.0)));
    ASSERT_TRUE(sphere);
    KeyFromUpperLeft();
    Image image = Render("gles_toon_sphere");
    int lit = 0, shade = 0, outline = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Rgb p = At(image, x, y);
            // A match adds 1 and a miss adds 0.
            lit += Near(p, kLit);
            shade += Near(p, kShade);
            outline += Near(p, kOutline);
        }
    // Fixed numbers close to the desktop test's bounds, which come to about 7470, 5970 and 1840
    // pixels.
    EXPECT_GT(lit, 7000);
    EXPECT_GT(shade, 6000);
    EXPECT_GT(outline, 1800);
    GameObject::Destroy(sphere);
    // Destroyed objects leave at the end of a frame. Without this one the sphere would still stand
    // in the strip's picture.
    RunFrames(1);

    GameObject* strip = Place(StripGlb());
    ASSERT_TRUE(strip);
    auto controller = AnimatorController::Parse(
        R"({"layers": [{"states": [{"name": "Bend", "loop": false, "clip": "Bend"}]}]})");
    ASSERT_TRUE(controller);
    strip->GetComponent<Animator>()->MakeController(*controller);
    strip->GetComponent<Animator>()->Play("Bend", 0, 1.0f);
    strip->GetComponent<Animator>()->Update(0.0f);
    LookFrom({0, 1, 6}, {0, 1, 0});
    image = Render("gles_strip_bent");
    const glm::vec2 tip = Project({0.9f, 1.0f, 0});
    const glm::vec2 top = Project({0, 1.8f, 0});
    EXPECT_TRUE(Near(At(image, int(tip.x), int(tip.y)), {1, 0, 0}));
    EXPECT_TRUE(Near(At(image, int(top.x), int(top.y)), glm::vec3(kBackground), 2));
}

}  // namespace

namespace {

using namespace engine;
using namespace test_support;

// The whole frame, as the app gets it: an engine with a headless window, the
// room camera drawing the 3D scene through the engine's mesh pass, the UI
// over it, and the engine's animation phase moving the bones.
TEST(MeshFrame, TheCameraDrawsTheMeshesAndTheUiGoesOverThem) {
    EngineSettings settings;
    settings.window = WindowSettings{200, 100, "test", true, false};
    auto engine = Engine::Create(std::move(settings));
    ASSERT_TRUE(engine);
    // The engine comes up without a renderer when there is no GL context, and there is then no
    // picture to test.
    if (!engine->renderer()) GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(engine->meshPass());

    auto strip = ModelAsset::LoadBytes(StripGlb(), "strip");
    ASSERT_TRUE(strip);
    GameObject* bender = (*strip)->Instantiate();
    bender->transform().SetPosition({1, 0, 0});  // on the window's left, clear of the panel
    auto controller = AnimatorController::Parse(
        R"({"layers": [{"states": [{"name": "Bend", "loop": false, "clip": "Bend"}]}]})");
    ASSERT_TRUE(controller);
    bender->GetComponent<Animator>()->MakeController(*controller);
    // Starts the clip without choosing a time; here the engine's own frames have to move it on,
    // unlike in the tests above.
    bender->GetComponent<Animator>()->Play("Bend");
    GameObject* eye = GameObject::Create("Room Camera");
    auto* camera = eye->AddComponent<Camera>();
    // Blue sky, red strip and green panel: each sampled pixel then tells which part of the frame
    // drew it.
    camera->clearColor = {0, 0, 1, 1};
    eye->transform().SetPosition({0, 1, 6});
    eye->transform().LookAt({0, 1, 0});

    // A UI panel over the right half of the window.
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<ui::Canvas>()->referenceResolution = {200, 100};
    canvas->AddComponent<ui::RectTransform>();
    auto* panel = GameObject::Create("Panel", canvas);
    auto* rect = panel->AddComponent<ui::RectTransform>();
    rect->anchorMin = {0.5f, 0.0f};
    rect->anchorMax = {1.0f, 1.0f};
    // With no extra size the panel is exactly its anchors' area, columns 100 to 200 of the window.
    rect->sizeDelta = {0, 0};
    panel->AddComponent<ui::Image>()->color = Color{0, 1, 0, 1};

    // Where the strip's lower half is, and where its tip is once bent (the
    // file's -x: the window's left, seen from +z).
    const CameraView view = camera->View(200, 100);
    // The same mapping as the fixture's Project, but for 200 x 100 pixels; the view was taken for
    // that size too, so the wider shape is accounted for.
    auto pixel = [&](glm::vec3 world) {
        const glm::vec4 clip = view.projection * view.view * glm::vec4(world, 1.0f);
        return glm::ivec2(int((clip.x / clip.w * 0.5f + 0.5f) * 200),
                          int((0.5f - clip.y / clip.w * 0.5f) * 100));
    };
    const auto red = [](const Image& image, glm::ivec2 p) {
        const std::uint8_t* c = image.Pixel(p.x, p.y);
        return c[0] > 200 && c[1] < 40 && c[2] < 40;
    };
    // The clip has hardly begun: the strip still stands upright, and the place its tip will reach
    // is not red yet.
    auto first = engine->RunFrameAndCapture();
    ASSERT_TRUE(first);
    EXPECT_TRUE(red(*first, pixel({1, 0.5f, 0})));
    EXPECT_FALSE(red(*first, pixel({1.9f, 1.0f, 0})));
    const std::uint8_t* ui = first->Pixel(150, 50);
    EXPECT_TRUE(ui[0] < 10 && ui[1] > 245 && ui[2] < 10);  // the panel, over the camera's picture
    // A corner that neither the strip nor the panel covers, so it shows the camera's clear colour.
    const std::uint8_t* sky = first->Pixel(5, 5);
    EXPECT_TRUE(sky[0] < 10 && sky[2] > 245);

    // A second of frames at 30 fps: the clip has run to its end.
    for (int i = 0; i < 30; ++i) engine->RunFrame();
    // The state does not loop, so frames beyond the clip's end hold the bent pose, and the exact
    // number of frames does not matter.
    auto bent = engine->RunFrameAndCapture();
    ASSERT_TRUE(bent);
    EXPECT_TRUE(red(*bent, pixel({1.9f, 1.0f, 0})));
    // The upright strip's top has gone from here, so the bones really moved and the strip was not
    // just drawn in both places.
    EXPECT_FALSE(red(*bent, pixel({1, 1.8f, 0})));
    (void)SavePngFile(std::filesystem::path(VORNIKA_TEST_TMPDIR) / "pictures/engine_frame.png", *bent);
}

}  // namespace
