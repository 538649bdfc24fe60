/*
 * Tracks which voices would be playing by comparing end times with a clock that only Advance
 * moves.
 */
#include "engine/audio/AudioSilent.h"

namespace engine {

int AudioSilent::Play(const AudioClip& clip, bool loop, float) {
    int voice = nextVoice_++;
    // At clock 2, a clip of 1.5 seconds ends at 3.5, and IsPlaying is false from exactly then.
    voices_[voice] = {loop ? -1.0 : clock_ + clip.Length()};
    return voice;
}

bool AudioSilent::IsPlaying(int voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && (it->second.ends < 0 || clock_ < it->second.ends);
}

void AudioSilent::Advance(float seconds) {
    clock_ += seconds;
    for (auto it = voices_.begin(); it != voices_.end();)
        it = (it->second.ends >= 0 && clock_ >= it->second.ends) ? voices_.erase(it) : ++it;
}

}  // namespace engine
