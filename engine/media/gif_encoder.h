// Animated GIF encoding: one palette for the whole clip (libimagequant, from
// a subsample of every frame's pixels), frames remapped to it in parallel,
// each frame after the first written as the rectangle that changed with the
// unchanged pixels transparent, and the file written by giflib.
//
// EncodeGifFile runs on the calling thread; GifEncoder runs it on a worker
// and reports progress and completion on the main thread (MainThread).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/media/image.h"

namespace engine {

enum class GifResizeMode { KeepAspectRatio, Stretch };

struct GifEncodeSettings {
    int width = 0;            // the clip's size; frames of another size are
    int height = 0;           // scaled into it by resizeMode
    float frameDelay = 0.1f;  // seconds (GIF counts hundredths)
    int loopCount = 0;        // 0: repeat forever
    int quality = 100;        // 1..100, the palette's target quality
    GifResizeMode resizeMode = GifResizeMode::KeepAspectRatio;
    bool autoClear = true;  // release each frame's pixels once it is written
    int threads = 0;        // remap threads; 0: every core
};

// Encodes RGB or RGBA frames (alpha is ignored) into `file`, written
// atomically. `progress` gets the share of frames written, after each frame.
Status EncodeGifFile(std::vector<Image>& frames, const GifEncodeSettings& settings,
                     const std::filesystem::path& file, const std::function<void(float)>& progress = {});

class GifEncoder {
public:
    using Progress = std::function<void(int job, float fraction)>;
    using Written = std::function<void(int job, const std::string& path)>;
    using Failed = std::function<void(int job, const std::string& message)>;

    // Starts a job on a worker thread and answers its id (from 1). Every
    // callback runs on the main thread, at a MainThread::Drain after the call;
    // exactly one of onWritten and onFailed runs, last.
    static int Encode(std::vector<Image> frames, GifEncodeSettings settings, std::filesystem::path file,
                      Progress onProgress, Written onWritten, Failed onFailed);
    // Jobs started and not yet reported as ended on the main thread.
    static int RunningJobs();
    // Blocks until every worker has finished (their reports may still wait
    // in the main-thread queue). For shutdown and tests.
    static void JoinAll();
};

}  // namespace engine
