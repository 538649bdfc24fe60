#pragma once
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioDevice;

// Plays a sound of its world's resource store on its world's audio device
// (silent in headless runs; none for a world without one).
// Play always starts the clip from its beginning; a looping source goes on
// until Stop.
//
// Fields: "clip" (resource path, e.g. "Sound/ShengJi"), "loop", "volume"
// (0..1), "playOnAwake".
class AudioSource : public Component {
public:
    std::string clip;
    bool loop = false;
    float volume = 1;
    bool playOnAwake = false;

    void Play();
    void Stop();
    bool IsPlaying() const;
    // Plays another clip from now on (resource path, or a loaded clip).
    void SetClip(const std::string& path);
    void SetClip(std::shared_ptr<AudioClip> loaded);
    const std::shared_ptr<AudioClip>& LoadedClip();
    void SetVolume(float v);

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;

private:
    AudioDevice* Device() const;
    std::shared_ptr<AudioClip> loaded_;
    std::string loadedPath_;
    int voice_ = 0;
};

}  // namespace engine
