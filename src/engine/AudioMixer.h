#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/AudioDevice.h"

struct Mix_Chunk;

namespace engine {

// The gain every voice is played at so that the mix cannot reach full
// scale: the headroom over the sum of what the playing voices can add at
// their loudest (each clip's peak times its volume), never more than 1. As
// the sum of the voices' peaks bounds every sample of the mix, no sample
// clips however the voices line up.
float MixGain(float sumOfPeaks);
// The loudest sample of 16-bit samples, 0..1.
float PeakOf(const std::int16_t* samples, std::size_t count);

// Sound through SDL_mixer: each voice on a mixer channel, clips decoded on
// their first play and kept. Busy moments (every effect of a battle at
// once) are kept below full scale by MixGain: when a voice starts the
// others are turned down before it sounds, and they come back up, frame by
// frame, as voices end.
class AudioMixer : public AudioDevice {
public:
    // The part of full scale the mix may reach.
    static constexpr float kHeadroom = 0.9f;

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
};

}  // namespace engine
