// Sounds, synthesised: a looping background tune and two short effects,
// written as 16-bit PCM WAV by a small RIFF writer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "assetgen.h"
#include "engine/platform/file_util.h"

namespace assetgen {
namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

float Midi(int note) {
    return 440.0f * std::pow(2.0f, float(note - 69) / 12.0f);
}

engine::Status WriteWav(const std::filesystem::path& file, const std::vector<float>& mono) {
    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    const std::uint32_t dataBytes = std::uint32_t(mono.size() * 2);
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (float s : mono) u16(std::uint16_t(std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
    return engine::WriteFileAtomic(file, out);
}

// A plucked tone: a few harmonics under a fast attack and exponential decay.
void Pluck(std::vector<float>& buffer, std::size_t start, float freq, float seconds, float gain, bool wrap) {
    const std::size_t n = std::size_t(seconds * kRate);
    for (std::size_t i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        const float env = std::min(1.0f, t / 0.005f) * std::exp(-t * 4.5f);
        const float s = std::sin(kTwoPi * freq * t) +
                        0.35f * std::sin(kTwoPi * 2 * freq * t) * std::exp(-t * 8) +
                        0.12f * std::sin(kTwoPi * 3 * freq * t) * std::exp(-t * 12);
        std::size_t at = start + i;
        if (at >= buffer.size()) {
            if (!wrap) break;
            at %= buffer.size();  // tails carry over the loop point: the loop is seamless
        }
        buffer[at] += s * env * gain;
    }
}

std::vector<float> Bgm() {
    // 16 s at 90 bpm: 4 bars of 4 beats... 24 beats = 16 s, six chords of four beats.
    constexpr float kBeat = 60.0f / 90.0f;
    std::vector<float> out(std::size_t(24 * kBeat * kRate), 0.0f);
    // C major: I - vi - IV - V - I - IV (root notes), triads for the pad.
    const int chords[6][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60},
                              {55, 59, 62}, {60, 64, 67}, {53, 57, 60}};
    for (int c = 0; c < 6; ++c) {
        const std::size_t start = std::size_t(c * 4 * kBeat * kRate), length = std::size_t(4 * kBeat * kRate);
        for (std::size_t i = 0; i < length; ++i) {
            const float t = float(i) / kRate;
            // Pad: soft sines with a slow swell that crossfades into the next chord.
            const float swell = std::sin(std::numbers::pi_v<float> * float(i) / float(length));
            float s = 0;
            for (int note : chords[c]) {
                const float f = Midi(note - 12);
                s += std::sin(kTwoPi * f * t) + 0.3f * std::sin(kTwoPi * f * 2.003f * t);
            }
            out[start + i] += s * 0.045f * (0.35f + 0.65f * swell);
        }
    }
    // Melody in eighths over the chords (MIDI notes, 0 = rest).
    const int melody[] = {72, 0,  76, 79, 77, 76, 74, 0, 72, 0, 69, 72, 76, 0, 74, 72,
                          69, 0,  72, 77, 76, 74, 72, 0, 71, 0, 74, 79, 77, 0, 74, 71,
                          72, 76, 79, 84, 79, 76, 72, 0, 77, 0, 76, 74, 72, 0, 0,  0};
    for (std::size_t i = 0; i < std::size(melody); ++i) {
        if (melody[i]) Pluck(out, std::size_t(i * kBeat * 0.5f * kRate), Midi(melody[i]), 1.2f, 0.16f, true);
    }
    // A gentle bass pluck on each chord root, beats one and three.
    for (int c = 0; c < 6; ++c) {
        for (int b : {0, 2})
            Pluck(out, std::size_t((c * 4 + b) * kBeat * kRate), Midi(chords[c][0] - 24), 1.4f, 0.2f, true);
    }
    return out;
}

std::vector<float> Select() {
    std::vector<float> out(std::size_t(0.08f * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kRate;
        const float freq = 1400.0f - 6000.0f * t;  // a short downward blip: a soft pop
        out[i] = std::sin(kTwoPi * freq * t) * std::min(1.0f, t / 0.002f) * std::exp(-t * 60) * 0.6f;
    }
    return out;
}

std::vector<float> GetItem() {
    std::vector<float> out(std::size_t(0.3f * kRate), 0.0f);
    Pluck(out, 0, Midi(84), 0.3f, 0.35f, false);                            // C6
    Pluck(out, std::size_t(0.09f * kRate), Midi(91), 0.21f, 0.35f, false);  // G6
    for (std::size_t i = out.size() - 400; i < out.size(); ++i)
        out[i] *= float(out.size() - i) / 400.0f;  // no click at the end
    return out;
}

}  // namespace

engine::Status GenerateSounds(const std::filesystem::path& resources) {
    const auto dir = resources / "Sound";
    if (auto s = WriteWav(dir / "bgm.wav", Bgm()); !s) return s;
    if (auto s = WriteWav(dir / "select.wav", Select()); !s) return s;
    return WriteWav(dir / "getitem.wav", GetItem());
}

}  // namespace assetgen
