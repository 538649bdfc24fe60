#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioDevice.h"

struct Mix_Chunk;

namespace engine {

// The gain every voice is played at so that the channels' sum cannot reach
// full scale inside the mixer: kVoiceGain, or less when the playing voices
// could add up to more (each clip's peak times its volume). As the sum of
// the voices' peaks bounds every sample of the sum, none saturates however
// the voices line up.
float MixGain(float sumOfPeaks);

// The limiter on the mixed output: brings the sum back up by `makeup` (the
// inverse of the voices' gain) but never past kCeiling of full scale. It
// turns down at once, for the whole buffer it sees, and comes back up
// gently (about 0.2 s), so a loud moment is quieter rather than clipped.
class Limiter {
public:
    static constexpr float kCeiling = 0.9f;
    explicit Limiter(float gain = 1) : gain_(gain) {}
    // Interleaved 16-bit samples, in place.
    void Process(std::int16_t* samples, std::size_t count, float makeup);
    float Gain() const { return gain_; }

private:
    float gain_ = 1;
};
// The loudest sample of 16-bit samples, 0..1.
float PeakOf(const std::int16_t* samples, std::size_t count);

// Sound through SDL_mixer: each voice on a mixer channel, clips decoded on
// their first play and kept. No sample of the output reaches full scale,
// even with every effect of a battle at once: the voices play turned down
// (MixGain; when a voice starts the others are turned down before it
// sounds, and they come back up, frame by frame, as voices end), and the
// limiter brings the sum back to its loudness below the ceiling.
class AudioMixer : public AudioDevice {
public:
    // The part of full scale the channels' sum may reach inside the mixer.
    static constexpr float kHeadroom = 0.9f;
    // The voices' gain while they leave room: four loud voices at once fit.
    static constexpr float kVoiceGain = 0.25f;

    // Opens the audio output; nothing, with *error set, when there is none.
    static std::unique_ptr<AudioMixer> Open(std::string* error);
    ~AudioMixer() override;

    int Play(const AudioClip& clip, bool loop, float volume) override;
    void Stop(int voice) override;
    bool IsPlaying(int voice) const override;
    void SetVolume(int voice, float volume) override;
    void Advance(float seconds) override;

    // The gain the voices play at now.
    float Gain() const { return gain_; }
    // What came out since the mixer opened: the loudest sample (0..32767)
    // and how many samples reached full scale.
    int Loudest() const;
    long FullScaleSamples() const;

private:
    AudioMixer() = default;
    int ChannelOf(int voice) const;
    // Sets every channel's mixer volume for the voices playing (and, when
    // `starting` >= 0, the one about to start there).
    void Balance(int starting = -1);
    float PeakOfChunk(const Mix_Chunk& chunk) const;

    struct Decoded {
        Mix_Chunk* chunk = nullptr;
        float peak = 1;
    };
    struct Channel {
        int voice = 0;  // 0 when none
        float volume = 0;
        float peak = 0;
    };
    std::unordered_map<std::uint32_t, Decoded> chunks_;
    std::vector<Channel> channels_;
    int nextVoice_ = 1;
    float gain_ = 1;
    bool limited_ = true;  // the limiter runs on the output
};

}  // namespace engine
