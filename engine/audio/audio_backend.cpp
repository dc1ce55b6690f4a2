/*
 * Holds the one current audio backend and its two implementations. Callers fetch it through
 * Current, start a clip with Play and keep the returned voice id for Stop and IsPlaying. An id
 * means something only to the backend that gave it: a list index in SilentAudio, a mixer channel
 * in SdlMixerAudio.
 */
#include "engine/audio/audio_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fmt/format.h>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

namespace engine {
namespace {
std::unique_ptr<AudioBackend>& Instance() {
    static std::unique_ptr<AudioBackend> instance;
    return instance;
}
}  // namespace

AudioBackend& AudioBackend::Current() {
    if (!Instance()) Instance() = std::make_unique<SilentAudio>();
    return *Instance();
}

// Destroys the previous backend, so references from Current must not be kept across this call.
// After a null, the next Current makes a new SilentAudio.
void AudioBackend::SetCurrent(std::unique_ptr<AudioBackend> backend) {
    Instance() = std::move(backend);
}

// ---- SilentAudio ----------------------------------------------------------------

int SilentAudio::Play(const AudioClip& clip, bool loop, float) {
    calls_.push_back({"play", clip.path(), loop});
    voices_.push_back({clip.path(), loop});  // a one-shot has ended by the next query
    // Voices are never removed, so an id stays valid after ClearCalls.
    return static_cast<int>(voices_.size()) - 1;
}

void SilentAudio::Stop(int voice) {
    if (voice < 0 || voice >= static_cast<int>(voices_.size())) return;
    calls_.push_back({"stop", voices_[static_cast<std::size_t>(voice)].clip, false});
    voices_[static_cast<std::size_t>(voice)].playing = false;
}

bool SilentAudio::IsPlaying(int voice) {
    if (voice < 0 || voice >= static_cast<int>(voices_.size())) return false;
    return voices_[static_cast<std::size_t>(voice)].playing;
}

// ---- SdlMixerAudio --------------------------------------------------------------

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(fmt::format("no audio device: {}", SDL_GetError()));
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Warning(fmt::format("no audio device: {}", Mix_GetError()));
        // Undoes the init above, since no object exists whose destructor would do it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(16);
    return std::unique_ptr<SdlMixerAudio>(new SdlMixerAudio());
}

SdlMixerAudio::~SdlMixerAudio() {
    // Playback stops before the chunks it reads are freed, and the device closes after that.
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlMixerAudio::Play(const AudioClip& clip, bool loop, float volume) {
    Mix_Chunk* chunk = nullptr;
    for (auto& [name, loaded] : chunks_) {
        if (name == clip.path()) chunk = loaded;
    }
    if (!chunk) {
        chunk = Mix_LoadWAV(clip.file.c_str());
        if (!chunk) {
            Log::Error(fmt::format("sound {} cannot be decoded: {}", clip.path(), Mix_GetError()));
            return -1;
        }
        // Only successful loads are cached, so a clip that fails is tried and logged again on each
        // Play.
        chunks_.emplace_back(clip.path(), chunk);
    }
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) return -1;
    // The channel is known only once playback starts. A volume of 0.5 becomes 64 of 128.
    Mix_Volume(channel, static_cast<int>(volume * MIX_MAX_VOLUME));
    return channel;
}

void SdlMixerAudio::Stop(int voice) {
    // The mixer takes -1 as every channel, so a failed Play's id must not get through.
    if (voice >= 0) Mix_HaltChannel(voice);
}

bool SdlMixerAudio::IsPlaying(int voice) {
    return voice >= 0 && Mix_Playing(voice) != 0;
}

}  // namespace engine
