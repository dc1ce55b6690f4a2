#include "engine/render/frame_fences.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <cstdint>

#include "engine/core/log.h"

namespace engine {
namespace {

// How long one frame may take to draw before the wait gives up on it: far
// beyond any real frame (a 1080x1920 frame on the software rasteriser takes
// a fraction of a second), short enough that a hung driver does not hang
// the app without a word.
constexpr std::uint64_t kWaitSliceNs = 100'000'000;  // 0.1 s
constexpr int kWaitSlices = 100;                     // 10 s

}  // namespace

FrameFences::~FrameFences() {
    for (void* fence : fences_) glDeleteSync(static_cast<GLsync>(fence));
}

void FrameFences::FrameShown() {
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) {
        // Without a fence this frame cannot be waited for: the older ones still can.
        if (!reportedNoFence_) Log::Error("a frame fence cannot be made: frames are not paced");
        reportedNoFence_ = true;
        return;
    }
    fences_.push_back(fence);
    while (int(fences_.size()) > maxInFlight_) WaitForOldest();
}

void FrameFences::WaitForAll() {
    while (!fences_.empty()) WaitForOldest();
}

void FrameFences::WaitForOldest() {
    auto fence = static_cast<GLsync>(fences_.front());
    fences_.pop_front();
    // The flush bit makes sure the fence itself reaches the driver, or the
    // wait could wait for work that was never sent.
    GLenum answer = GL_TIMEOUT_EXPIRED;
    for (int slice = 0; slice < kWaitSlices && answer == GL_TIMEOUT_EXPIRED; ++slice)
        answer = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitSliceNs);
    glDeleteSync(fence);
    if (answer == GL_WAIT_FAILED) {
        Log::Error(fmt::format("waiting for a drawn frame failed (GL error {:#x})", glGetError()));
    } else if (answer == GL_TIMEOUT_EXPIRED && !reportedStall_) {
        Log::Error(fmt::format("a frame was not drawn within {} s: the GL driver seems stalled",
                               kWaitSliceNs * kWaitSlices / 1'000'000'000));
        reportedStall_ = true;
    }
}

}  // namespace engine
