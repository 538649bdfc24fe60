#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/AudioDevice.h"

struct Mix_Chunk;

namespace engine {

// Sound through SDL_mixer: each voice on a mixer channel, clips decoded on
// their first play and kept.
class AudioMixer : public AudioDevice {
public:
    // Opens the audio output; nothing, with *error set, when there is none.
    static std::unique_ptr<AudioMixer> Open(std::string* error);
    ~AudioMixer() override;

    int Play(const AudioClip& clip, bool loop, float volume) override;
    void Stop(int voice) override;
    bool IsPlaying(int voice) const override;
    void SetVolume(int voice, float volume) override;

private:
    AudioMixer() = default;
    int ChannelOf(int voice) const;

    std::unordered_map<std::uint32_t, Mix_Chunk*> chunks_;
    std::vector<int> channelVoice_;  // the voice on each channel, 0 when none
    int nextVoice_ = 1;
};

}  // namespace engine
