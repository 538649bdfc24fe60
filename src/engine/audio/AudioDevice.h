#pragma once
#include "engine/audio/AudioClip.h"

namespace engine {

// Where sounds play. A voice is one playing of a clip; its id stays unique,
// so a finished voice never answers for a later one. The window uses the
// SDL_mixer device; headless runs use the silent one, which keeps the same
// playing state on a clock the frame loop advances.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Plays from the start; 0 when it cannot.
    virtual int Play(const AudioClip& clip, bool loop, float volume) = 0;
    virtual void Stop(int voice) = 0;
    virtual bool IsPlaying(int voice) const = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    // Real (unscaled) seconds since the last call; the silent device's clock.
    virtual void Advance(float seconds) { (void)seconds; }
};

}  // namespace engine
