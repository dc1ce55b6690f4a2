// AudioSource: a component that plays one clip through the audio backend.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"

namespace engine {

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1.0f;

    // Starts the clip from its start (a playing clip restarts).
    void Play();
    void Stop();
    bool isPlaying() const;

    void Awake() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;

    // Registers the AudioClip loader (".wav", ".ogg").
    static void RegisterLoader();

private:
    int voice_ = -1;
};

}  // namespace engine
