// The shared fixture of the app tests: boots VornikaApp on the shipped
// content with the scripted platform, in a data directory of its own that is
// wiped before and after each test, records every log line, and walks from
// the first run to the play screen. One app lives at a time: the engine's
// singletons are global, so a new boot always ends the previous app first.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/glm.hpp>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/game_context.h"
#include "app/vornika_app.h"
#include "camera/camera_control.h"
#include "character/model_handler.h"
#include "engine/core/log.h"
#include "engine/media/image.h"
#include "engine/platform/scripted_platform.h"
#include "engine/scene/camera.h"
#include "persistence/save_file_codec.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

class AppFixture : public ::testing::Test {
protected:
    // Whether the test reads pixels or hit-tests: without an offscreen GL
    // context such a test is skipped rather than failed.
    enum class NeedsDrawing { No, Yes };
    using PlatformSetup = std::function<void(engine::ScriptedPlatform&)>;

    void SetUp() override { dir_ = temp_.path(); }
    void TearDown() override { app_.reset(); }

    // Boots the app on the test's data directory and runs its first frame;
    // `beforeFirstFrame` sets up the scripted platform before the title is
    // entered. An empty language is the system's.
    void Boot(const std::string& language = {}, NeedsDrawing drawing = NeedsDrawing::No,
              PlatformSetup beforeFirstFrame = {}) {
        language_ = language;
        drawing_ = drawing;
        beforeFirstFrame_ = std::move(beforeFirstFrame);
        Restart();
    }
    // Boots again as last time, on what the data directory holds now.
    void Restart() {
        app_.reset();
        AppOptions options;
        options.contentRoot = contentRoot_;
        options.dataDirectory = dir_;
        options.scripted = true;
        options.language = language_;
        options.signIn = signIn_;
        options.width = windowSize_.width;
        options.height = windowSize_.height;
        app_ = VornikaApp::Create(options);
        ASSERT_NE(app_, nullptr);
        ASSERT_NE(app_->scriptedPlatform(), nullptr);
        if (drawing_ == NeedsDrawing::Yes && !app_->window())
            GTEST_SKIP() << "no offscreen GL context on this machine";
        if (beforeFirstFrame_) beforeFirstFrame_(*app_->scriptedPlatform());
        RunFrames(1);
        ASSERT_NE(Context(), nullptr);
    }
    // Ends the app and empties the data directory: the next boot is a first run.
    void ClearData() {
        app_.reset();
        std::filesystem::remove_all(dir_);
    }
    // From the terms of a first run (declined) or the title to the play screen,
    // then `framesInPlay` frames on it.
    void ToPlay(int framesInPlay = 3) {
        if (State() == "UserAgree") {
            Message("UserAgreeNO");
            RunFrames(1);
        }
        ASSERT_EQ(State(), "Title");
        Message("PlayButton");
        RunFrames(framesInPlay);
        ASSERT_EQ(State(), "Play");
    }
    void BootToPlay() {
        ASSERT_NO_FATAL_FAILURE(Boot());
        ASSERT_NO_FATAL_FAILURE(ToPlay());
    }

    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) app_->RunFrame();
    }
    // One frame run and read back (a drawing boot only).
    engine::Image Frame() {
        auto frame = app_->RunFrameAndCapture();
        EXPECT_TRUE(frame);
        return frame ? std::move(*frame) : engine::Image();
    }
    // Where a world point lands on a captured frame (rows top-down), seen by
    // the main camera.
    static glm::vec2 OnScreen(const glm::vec3& world, int width, int height) {
        const engine::Camera* camera = engine::Camera::Main();
        const glm::vec4 clip = camera->ProjectionMatrix(float(width) / float(height)) * camera->ViewMatrix() *
                               glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {(ndc.x * 0.5f + 0.5f) * float(width), (0.5f - ndc.y * 0.5f) * float(height)};
    }
    GameContext* Context() const { return app_->context(); }
    engine::ScriptedPlatform& Platform() const { return *app_->scriptedPlatform(); }
    void Message(const std::string& msg) { Context()->HandleUIMessage(msg); }
    std::string State() const {
        auto* state = Context()->stateManager->GetCurrentState();
        return state ? state->stateName : "(none)";
    }

    // ---- the log since the test began (or since ClearLog) -------------------------------

    void ClearLog() { log_.Clear(); }
    int LogCount(std::string_view line) const { return log_.Count(line); }
    std::vector<std::string> Logged(engine::LogLevel level) const { return log_.Texts(level); }
    // The lines that start with `prefix`, without it.
    std::vector<std::string> LoggedAfter(std::string_view prefix) const { return log_.TextsAfter(prefix); }

    // The look as written to "SaveData.dat".
    SaveContext WorkingLookFile() const {
        std::ifstream in(dir_ / "SaveData.dat", std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        auto record = SaveFileCodec::DecodeSaveContext(bytes);
        EXPECT_TRUE(record) << "SaveData.dat does not decode";
        return record ? record.value() : SaveContext{};
    }

    std::filesystem::path dir_;
    // The content the app boots on: the build's, unless a test gives its own.
    std::filesystem::path contentRoot_ = VORNIKA_CONTENT_ROOT;
    std::unique_ptr<VornikaApp> app_;
    // `--sign-in` settings the app boots with.
    std::vector<std::string> signIn_;
    // The window the app boots with, in pixels.
    struct WindowSize {
        int width = 540, height = 960;
    } windowSize_;

private:
    test_support::TempDir temp_;
    test_support::LogCapture log_;

    std::string language_;
    NeedsDrawing drawing_ = NeedsDrawing::No;
    PlatformSetup beforeFirstFrame_;
};

// Drawn, on the play screen with the built character and her orbit camera.
class PlayCameraFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(Boot({}, NeedsDrawing::Yes));
        ASSERT_NO_FATAL_FAILURE(ToPlay());
        handler_ = Context()->modelHandler.get();
        ASSERT_NE(handler_, nullptr) << "the built character is missing";
        control_ = handler_->cameraControl();
        ASSERT_NE(control_, nullptr);
    }

    ModelHandler* handler_ = nullptr;
    CameraControl* control_ = nullptr;
};
