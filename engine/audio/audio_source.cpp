/*
 * Plays a clip through the current backend and remembers the voice id it got. Deserialize has to
 * run before Awake for the scene's playOnAwake and clip to take effect there.
 */
#include "engine/audio/audio_source.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"

namespace engine {

void AudioSource::RegisterLoader() {
    Resources::RegisterLoader<AudioClip>({".wav", ".ogg"}, [](const std::filesystem::path& file) {
        auto clip = std::make_shared<AudioClip>();
        // Only the path is stored here; no sound data is read.
        clip->file = file;
        return clip;
    });
}

void AudioSource::Play() {
    if (!clip) return;
    auto& backend = AudioBackend::Current();
    if (voice_ >= 0 && backend.IsPlaying(voice_)) backend.Stop(voice_);  // a playing clip restarts
    // A failed start stores -1, which makes isPlaying false and Stop do nothing.
    voice_ = backend.Play(*clip, loop, volume);
}

void AudioSource::Stop() {
    if (voice_ < 0) return;
    AudioBackend::Current().Stop(voice_);
    // Forgetting the id makes a repeated Stop, such as the one from OnDestroy, do nothing.
    voice_ = -1;
}

bool AudioSource::isPlaying() const {
    return voice_ >= 0 && AudioBackend::Current().IsPlaying(voice_);
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::OnDestroy() {
    Stop();
}

void AudioSource::Deserialize(const nlohmann::json& data, SceneReader&) {
    loop = data.value("loop", loop);
    playOnAwake = data.value("playOnAwake", playOnAwake);
    volume = data.value("volume", volume);
    if (auto it = data.find("clip"); it != data.end() && it->is_string()) {
        std::string path = it->get<std::string>();
        clip = Resources::Load<AudioClip>(path);
        // The clip is then null, and Play returns at once.
        if (!clip) Log::Error(fmt::format("sound {} is missing", path));
    }
}

}  // namespace engine
