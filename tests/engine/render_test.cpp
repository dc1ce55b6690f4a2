// Offscreen rendering: draws through a real GL context (SDL's offscreen
// driver, EGL) and reads the pixels back. Skips when no context can be made.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/render_target.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/window.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"

namespace {

using namespace engine;

// Gives each test its own window, GL context and sprite batch. A test binds a target, clears it,
// draws between Begin and End, and then reads pixels back. If SetUp skips or fails, GoogleTest
// leaves out the test body but still calls TearDown, which copes because resetting an empty
// pointer does nothing.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the window is made, since SDL picks its video driver when video
        // starts. The final 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowSettings settings;
        settings.width = 160;
        settings.height = 120;
        settings.headless = true;
        auto window = Window::Create(settings);
        if (!window) GTEST_SKIP() << "no GL context: " << window.error();
        window_ = std::move(*window);
        auto batch = SpriteBatch::Create();
        ASSERT_TRUE(batch) << batch.error();
        batch_ = std::move(*batch);
    }
    void TearDown() override {
        // The batch goes first, while the context it was created in still exists.
        batch_.reset();
        window_.reset();
    }

    // Acts on whichever framebuffer is bound, so bind the target before calling this.
    static void Clear(float r, float g, float b, float a) {
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // RGB of a pixel in an image read back (rows top-down, same as draw space).
    static std::array<int, 3> At(const Image& image, int x, int y) {
        const std::uint8_t* p = image.Pixel(x, y);
        return {p[0], p[1], p[2]};
    }

    // Declared before batch_, so that plain member destruction also ends the batch before the
    // window.
    std::unique_ptr<Window> window_;
    std::unique_ptr<SpriteBatch> batch_;
};

TEST_F(RenderTest, WindowReportsItsDrawableSizeHeadless) {
    EXPECT_TRUE(window_->headless());
    EXPECT_EQ(window_->drawableWidth(), 160);
    EXPECT_EQ(window_->drawableHeight(), 120);
}

TEST_F(RenderTest, RectsLandWhereDrawnWithYDownAndBlendOverTheBackground) {
    const int w = window_->drawableWidth(), h = window_->drawableHeight();
    RenderTarget::BindDefault(w, h);
    Clear(0, 0, 1, 1);
    batch_->Begin(w, h);
    batch_->DrawRect({10, 10, 40, 20}, Color{1, 0, 0, 1});      // top-left, opaque red
    batch_->DrawRect({100, 80, 30, 30}, Color{0, 1, 0, 0.5f});  // bottom-right, half green
    batch_->End();
    const Image frame = ReadPixels(0, 0, w, h);

    // The red rect covers x 10 to 50 and y 10 to 30. In a flipped frame, row 15 would come from
    // row 104 and show blue.
    EXPECT_EQ(At(frame, 20, 15), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(At(frame, 5, 5), (std::array<int, 3>{0, 0, 255}));
    // Half of green over full blue gives 0.5 * 255 = 127.5 in both channels; the tolerance of 2
    // allows for rounding in the driver.
    const auto mixed = At(frame, 115, 95);
    EXPECT_NEAR(mixed[1], 128, 2);
    EXPECT_NEAR(mixed[2], 127, 2);
    EXPECT_EQ(batch_->stats().drawCalls, 1);  // both rects share the white texel
    EXPECT_EQ(batch_->stats().quads, 2);
}

TEST_F(RenderTest, ClipRectCutsDrawingToTheScrollView) {
    const int w = window_->drawableWidth(), h = window_->drawableHeight();
    RenderTarget::BindDefault(w, h);
    Clear(0, 0, 0, 1);
    batch_->Begin(w, h);
    batch_->PushClip({0, 0, 80, 120});
    batch_->DrawRect({0, 0, 160, 120}, Color::White());
    batch_->PopClip();
    batch_->End();
    const Image frame = ReadPixels(0, 0, w, h);
    // The clip spans x 0 to 80 with the right edge excluded, so column 79 is the last one painted
    // and column 80 keeps the black background.
    EXPECT_EQ(At(frame, 79, 60)[0], 255);
    EXPECT_EQ(At(frame, 80, 60)[0], 0);
}

TEST_F(RenderTest, TextDrawsInkInsideItsRectOnly) {
    auto font = Font::FromFile(std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources/font/default.ttf");
    if (!font) GTEST_SKIP() << font.error();
    TextStyle style;
    style.font = font->get();
    style.fontSize = 24;
    style.horizontal = HorizontalAlign::Center;
    style.vertical = VerticalAlign::Middle;
    const RectF rect{20, 40, 120, 40};
    // The string mixes a Hangul syllable with Latin letters, so both scripts have to fit the one
    // rect.
    TextLayout layout = TextLayout::Build("옷 Wear", rect, style);
    ASSERT_FALSE(layout.quads().empty());

    const int w = window_->drawableWidth(), h = window_->drawableHeight();
    RenderTarget::BindDefault(w, h);
    Clear(0, 0, 0, 1);
    batch_->Begin(w, h);
    batch_->DrawQuads(layout.quads(), 0, 0, Color::White());
    batch_->End();
    const Image frame = ReadPixels(0, 0, w, h);

    int inside = 0, outside = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Faint antialiased edge pixels are left out; a pixel counts as ink from half
            // brightness up.
            if (frame.Pixel(x, y)[0] < 128) continue;
            (rect.Contains(float(x), float(y)) ? inside : outside)++;
        }
    }
    // The lower bound keeps the test from passing on a blank frame, where the outside count would
    // be 0 as well.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

TEST_F(RenderTest, MultisampledTargetResolvesAndReadsBackTopDown) {
    auto target = RenderTarget::Create(64, 32, 4);
    ASSERT_TRUE(target) << target.error();
    (*target)->Bind();
    Clear(0, 0, 0, 0);
    // Begin takes the size of the bound target, not of the window, so that one unit is one pixel
    // here.
    batch_->Begin(64, 32);
    batch_->DrawRect({0, 0, 64, 8}, Color{1, 1, 0, 1});  // a yellow band along the top
    batch_->DrawRoundedRect({20, 12, 24, 16}, 8, Color{0, 1, 1, 1});
    batch_->End();
    const Image image = (*target)->ReadAll(4);
    // The window is bound again before the ASSERTs, because a failing ASSERT returns from the test
    // at once.
    RenderTarget::BindDefault(window_->drawableWidth(), window_->drawableHeight());

    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 32);
    // The band fills rows 0 to 7. Read upside down, row 2 would show row 29, which lies below both
    // shapes and is clear.
    EXPECT_EQ(image.Pixel(10, 2)[0], 255);
    EXPECT_EQ(image.Pixel(10, 2)[3], 255);
    EXPECT_EQ(image.Pixel(10, 30)[3], 0);    // the bottom stays clear
    EXPECT_EQ(image.Pixel(32, 20)[1], 255);  // centre of the rounded rect
    // The corner arc has its centre at (28, 20) and radius 8. The middle of this pixel is 7.5 away
    // on both axes, about 10.6 in all, so it falls outside the arc.
    EXPECT_LT(image.Pixel(20, 12)[3], 128);  // its corner is cut off
}

TEST_F(RenderTest, TexturesFromAnEarlierContextUploadAgain) {
    Image red(2, 2, 4);
    // Steps by whole RGBA pixels and sets red and alpha. Green and blue keep their initial values,
    // which the final check needs to be 0.
    for (std::size_t i = 0; i < red.pixels.size(); i += 4) red.pixels[i] = red.pixels[i + 3] = 255;
    // The pixels are kept because the second round needs something to upload from once the first
    // context has gone.
    auto texture = Texture::FromImage(red, KeepPixels::Yes);
    const Sprite sprite = Sprite::FromTexture(texture);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {  // a new window, a new context: the old GL name is dead
            // Same order as TearDown. The texture and sprite are deliberately left alone, as the
            // second round has to draw with the very same objects.
            batch_.reset();
            window_.reset();
            SetUp();
        }
        const int w = window_->drawableWidth(), h = window_->drawableHeight();
        RenderTarget::BindDefault(w, h);
        Clear(0, 0, 0, 1);
        batch_->Begin(w, h);
        batch_->DrawSprite(sprite, {0, 0, 20, 20});
        batch_->End();
        EXPECT_EQ(At(ReadPixels(0, 0, w, h), 10, 10), (std::array<int, 3>{255, 0, 0}));
    }
}

// A frame far heavier for the rasteriser than for the CPU (thousands of
// blended full-window rects) is the case where a loop that never waits runs
// ahead and queues frames in the driver without bound.
TEST_F(RenderTest, AtMostTwoShownFramesAreStillBeingDrawn) {
    auto renderer = Renderer::Create(*window_);
    ASSERT_TRUE(renderer) << renderer.error();
    const float w = float(window_->drawableWidth()), h = float(window_->drawableHeight());
    RenderFrame frame;
    for (int i = 0; i < 4000; ++i) frame.overlay.AddRect({0, 0, w, h}, Color{1, 0.5f, 0.2f, 0.02f});
    auto drawn = [](GLsync fence) {
        GLint status = 0;
        glGetSynciv(fence, GL_SYNC_STATUS, 1, nullptr, &status);
        return status == GL_SIGNALED;
    };

    // The test's own fence after each frame's drawing, before the frame is shown.
    std::vector<GLsync> frames;
    for (int n = 0; n < 10; ++n) {
        (*renderer)->Submit(frame);
        frames.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
        (*renderer)->Present();
        if (n >= Renderer::kMaxFramesInFlight) {
            EXPECT_TRUE(drawn(frames[std::size_t(n - Renderer::kMaxFramesInFlight)]))
                << "frame " << n - Renderer::kMaxFramesInFlight << " is still being drawn after frame " << n
                << " was shown";
        }
    }
    const bool queued = !drawn(frames.back());
    (*renderer)->WaitForDrawnFrames();
    EXPECT_TRUE(drawn(frames.back()));
    for (GLsync fence : frames) glDeleteSync(fence);
    // A GPU that draws this as fast as it is sent leaves nothing to keep in check.
    if (!queued) GTEST_SKIP() << "the driver kept up with every frame: nothing queued";
}

}  // namespace
