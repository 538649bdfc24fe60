#pragma once
#include <unordered_map>

#include "engine/audio/AudioDevice.h"

namespace engine {

// No sound at all: a voice plays for its clip's length on the clock that
// Advance moves (forever when it loops).
class AudioSilent : public AudioDevice {
public:
    int Play(const AudioClip& clip, bool loop, float volume) override;
    void Stop(int voice) override { voices_.erase(voice); }
    bool IsPlaying(int voice) const override;
    void SetVolume(int, float) override {}
    void Advance(float seconds) override;

private:
    struct Voice {
        double ends;  // on the clock; negative when it loops
    };
    std::unordered_map<int, Voice> voices_;
    double clock_ = 0;
    int nextVoice_ = 1;
};

}  // namespace engine
