/*
 * Keeps one process-wide device pointer, not owned here; while it is null, callers get a shared
 * silent device instead.
 */
#include "engine/AudioDevice.h"

#include "engine/AudioSilent.h"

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
