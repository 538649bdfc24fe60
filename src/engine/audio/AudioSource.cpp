#include "engine/audio/AudioSource.h"

#include <map>

#include "engine/assets/GameResourceStore.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/ResourceStore.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"

namespace engine {

BW_COMPONENT_AS(engine::AudioSource, "AudioSource");

std::shared_ptr<AudioClip> AudioClip::FromResources(std::string_view path) {
    if (auto* game = dynamic_cast<GameResourceStore*>(Resources())) return game->LoadSound(path);
    static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> loaded;
    if (auto it = loaded.find(path); it != loaded.end()) return it->second;
    auto* files = dynamic_cast<FileResourceStore*>(Resources());
    AssetKind kind = AssetKind::None;
    auto file = files ? files->Find(path, &kind) : std::nullopt;
    std::shared_ptr<AudioClip> clip;
    if (file && kind == AssetKind::Sound) {
        std::string error;
        clip = LoadFile(*file, &error);
        if (!clip) Log(error);
    } else {
        Log("no sound \"" + std::string(path) + "\"");
    }
    if (clip) clip->name = std::string(path);
    loaded[std::string(path)] = clip;
    return clip;
}

void AudioSource::Fields(FieldVisitor& v) {
    v("clip", clip);
    v("loop", loop);
    v("volume", volume);
    v("playOnAwake", playOnAwake);
}

const std::shared_ptr<AudioClip>& AudioSource::LoadedClip() {
    if (loadedPath_ != clip) {
        loadedPath_ = clip;
        loaded_ = clip.empty() ? nullptr : AudioClip::FromResources(clip);
    }
    return loaded_;
}

void AudioSource::SetClip(const std::string& path) { clip = path; }

void AudioSource::SetClip(std::shared_ptr<AudioClip> loaded) {
    loaded_ = std::move(loaded);
    clip = loadedPath_ = loaded_ ? loaded_->name : std::string();
}

void AudioSource::Play() {
    Stop();
    if (const auto& c = LoadedClip()) voice_ = GetAudio().Play(*c, loop, volume);
}

void AudioSource::Stop() {
    if (voice_) GetAudio().Stop(voice_);
    voice_ = 0;
}

bool AudioSource::IsPlaying() const { return voice_ && GetAudio().IsPlaying(voice_); }

void AudioSource::SetVolume(float v) {
    volume = v;
    if (voice_) GetAudio().SetVolume(voice_, v);
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
