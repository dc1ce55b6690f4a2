// AudioBackend: where AudioSources send their sound. SdlMixerAudio plays
// through SDL2_mixer; SilentAudio records the calls (tests, scripts, and
// machines without an audio device).
#pragma once

#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine {

class AudioClip;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts the clip from its start; answers a voice id, -1 on failure.
    virtual int Play(const AudioClip& clip, bool loop, float volume) = 0;
    virtual void Stop(int voice) = 0;
    virtual bool IsPlaying(int voice) = 0;

    static AudioBackend& Current();
    static void SetCurrent(std::unique_ptr<AudioBackend> backend);
};

class SilentAudio : public AudioBackend {
public:
    struct Call {
        std::string action;  // "play" or "stop"
        std::string clip;
        bool loop = false;
    };

    int Play(const AudioClip& clip, bool loop, float volume) override;
    void Stop(int voice) override;
    bool IsPlaying(int voice) override;

    const std::vector<Call>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

private:
    struct Voice {
        std::string clip;
        bool playing = false;
    };
    std::vector<Voice> voices_;
    std::vector<Call> calls_;
};

class SdlMixerAudio : public AudioBackend {
public:
    // Opens the audio device; nullptr (logged) when there is none.
    static std::unique_ptr<SdlMixerAudio> Open();
    ~SdlMixerAudio() override;

    int Play(const AudioClip& clip, bool loop, float volume) override;
    void Stop(int voice) override;
    bool IsPlaying(int voice) override;

private:
    SdlMixerAudio() = default;
    std::vector<std::pair<std::string, Mix_Chunk*>> chunks_;
    std::vector<std::pair<int, const AudioClip*>> channels_;
};

}  // namespace engine
