/*
 * Ties a component's clip path to at most one voice on its world's audio device. Play stops the
 * old voice, gets the clip through LoadedClip and keeps the voice number that Stop, IsPlaying and
 * SetVolume later use. Without a world or a device these calls reach no device.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/ResourceStore.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

namespace engine {

BW_COMPONENT_AS(engine::AudioSource, "AudioSource");

AudioDevice* AudioSource::Device() const {
    World* world = GetWorld();
    return world ? world->audio() : nullptr;
}

void AudioSource::Fields(FieldVisitor& v) {
    v("clip", clip);
    v("loop", loop);
    v("volume", volume);
    v("playOnAwake", playOnAwake);
}

const std::shared_ptr<AudioClip>& AudioSource::LoadedClip() {
    // Compares paths, so a direct change to the clip field is noticed too. A failed load is
    // remembered as null until the path changes.
    if (loadedPath_ != clip) {
        loadedPath_ = clip;
        loaded_ = nullptr;
        if (!clip.empty()) {
            // A sound the store cannot read it logs; a world without a store has none.
            World* world = GetWorld();
            ResourceStore* store = world ? world->Resources() : nullptr;
            if (store) loaded_ = store->LoadSound(clip);
            if (!store) Log("no sound \"" + clip + "\": no resource store");
        }
    }
    return loaded_;
}

// Loading waits for the next LoadedClip call, and a voice already playing goes on.
void AudioSource::SetClip(const std::string& path) { clip = path; }

void AudioSource::SetClip(std::shared_ptr<AudioClip> loaded) {
    loaded_ = std::move(loaded);
    // Both paths are set alike so that LoadedClip keeps this clip instead of loading by name.
    clip = loadedPath_ = loaded_ ? loaded_->name : std::string();
}

void AudioSource::Play() {
    Stop();
    AudioDevice* device = Device();
    if (const auto& c = LoadedClip(); c && device) voice_ = device->Play(*c, loop, volume);
}

void AudioSource::Stop() {
    if (AudioDevice* device = Device(); voice_ && device) device->Stop(voice_);
    voice_ = 0;
}

bool AudioSource::IsPlaying() const {
    AudioDevice* device = Device();
    return voice_ && device && device->IsPlaying(voice_);
}

void AudioSource::SetVolume(float v) {
    volume = v;
    if (AudioDevice* device = Device(); voice_ && device) device->SetVolume(voice_, v);
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
