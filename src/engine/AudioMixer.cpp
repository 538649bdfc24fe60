/*
 * Plays clips on SDL_mixer channels. Each started sound gets a voice number, stored in the slot of
 * the channel it plays on; later calls search for that number to find the channel again. Decoded
 * chunks are kept by clip id until the mixer is destroyed.
 */
#include "engine/AudioMixer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>

#include "engine/Log.h"

namespace engine {

namespace {
constexpr int kChannels = 32;
// Clamps before scaling, so 0.5 gives 64 of 128 and 1.7 gives 128.
int ToMixVolume(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME); }
}  // namespace

std::unique_ptr<AudioMixer> AudioMixer::Open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (error) *error = std::string("no audio output: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<AudioMixer> mixer(new AudioMixer());
    Mix_AllocateChannels(kChannels);
    mixer->channelVoice_.assign(kChannels, 0);
    return mixer;
}

AudioMixer::~AudioMixer() {
    Mix_HaltChannel(-1);
    for (auto& [id, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int AudioMixer::Play(const AudioClip& clip, bool loop, float volume) {
    Mix_Chunk*& chunk = chunks_[clip.Id()];
    if (!chunk) {
        chunk = Mix_LoadWAV(clip.File().string().c_str());
        if (!chunk) {
            Log("cannot play sound " + clip.File().string() + ": " + Mix_GetError());
            // Drops the null entry that the lookup above inserted, so the map holds only decoded
            // chunks and a later play tries the file again.
            chunks_.erase(clip.Id());
            return 0;
        }
    }
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    // The channel is -1 when all are busy; the caller then gets 0, which is no voice.
    if (channel < 0 || channel >= static_cast<int>(channelVoice_.size())) return 0;
    Mix_Volume(channel, ToMixVolume(volume));
    int voice = nextVoice_++;
    channelVoice_[channel] = voice;
    return voice;
}

int AudioMixer::ChannelOf(int voice) const {
    // Idle slots hold 0, so searching for 0 would match one of them.
    if (voice <= 0) return -1;
    auto it = std::find(channelVoice_.begin(), channelVoice_.end(), voice);
    return it == channelVoice_.end() ? -1 : static_cast<int>(it - channelVoice_.begin());
}

void AudioMixer::Stop(int voice) {
    int channel = ChannelOf(voice);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    channelVoice_[channel] = 0;
}

bool AudioMixer::IsPlaying(int voice) const {
    int channel = ChannelOf(voice);
    // A slot keeps its voice after the clip ends by itself, so the channel must be asked too.
    return channel >= 0 && Mix_Playing(channel);
}

void AudioMixer::SetVolume(int voice, float volume) {
    int channel = ChannelOf(voice);
    if (channel >= 0) Mix_Volume(channel, ToMixVolume(volume));
}

}  // namespace engine
