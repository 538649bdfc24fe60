/*
 * Holds the current audio device as an unowned pointer; GetAudio falls back to a shared silent
 * device while it is null.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioSilent.h"

namespace engine {

namespace {
AudioDevice*& Current() {
    static AudioDevice* device = nullptr;
    return device;
}
}  // namespace

AudioDevice& GetAudio() {
    static AudioSilent silent;
    return Current() ? *Current() : silent;
}

void SetAudio(AudioDevice* device) { Current() = device; }

}  // namespace engine
