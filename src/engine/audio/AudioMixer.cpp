/*
 * Plays clips on SDL_mixer channels and keeps their sum from clipping. Play decodes a clip once,
 * takes a free channel and has Balance choose one gain for all the voices from their peaks and
 * volumes. Balance also publishes the inverse of that gain, which PostMix reads on the audio
 * thread to bring the mixed sound back up through the limiter. Stop, SetVolume and Advance balance
 * again, so the gain follows the voices as they change or end. The output state is shared by the
 * whole process, not held by each mixer.
 */
#include "engine/audio/AudioMixer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr int kChannels = 32;
int ToMixVolume(float v) {
    // Rounded down, so a gain never plays a voice louder than it allows.
    return static_cast<int>(std::floor(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

// A peak sum of 3.6 still gets 0.25, as 3.6 * 0.25 = 0.9. A sum of 4 gets 0.9 / 4 = 0.225. The
// first branch also covers a sum of zero, which the division could not take.
float MixGain(float sumOfPeaks) {
    if (sumOfPeaks * AudioMixer::kVoiceGain <= AudioMixer::kHeadroom) return AudioMixer::kVoiceGain;
    return AudioMixer::kHeadroom / sumOfPeaks;
}

void Limiter::Process(std::int16_t* samples, std::size_t count, float makeup) {
    int peak = 0;
    // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
    for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    const float ceiling = kCeiling * 32767.0f;
    // With makeup 4 and a peak of 8192 the ceiling of about 29490 allows only 3.6, so 3.6 is
    // wanted. A silent buffer wants the full makeup and avoids dividing by zero.
    const float wanted = peak > 0 ? std::min(makeup, ceiling / static_cast<float>(peak)) : makeup;
    // Down at once; up by a tenth of the way a buffer (about 0.2 s at 1024 frames).
    gain_ = wanted < gain_ ? wanted : gain_ + (wanted - gain_) * 0.1f;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = std::clamp(static_cast<float>(samples[i]) * gain_, -ceiling, ceiling);
        samples[i] = static_cast<std::int16_t>(std::lround(v));
    }
}

namespace {
// The mixer's output, after SDL_mixer has summed the channels (audio thread).
struct Output {
    // Starts at 4, the inverse of kVoiceGain, so the first sound needs no climb to its normal
    // loudness.
    Limiter limiter{1 / AudioMixer::kVoiceGain};
    std::atomic<float> makeup{1 / AudioMixer::kVoiceGain};
    std::atomic<int> loudest{0};
    std::atomic<long> fullScale{0};
};
Output output;

void PostMix(void*, Uint8* stream, int len) {
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    // Counts single samples, so a stereo frame counts as two.
    const std::size_t count = static_cast<std::size_t>(len) / sizeof(std::int16_t);
    output.limiter.Process(samples, count, output.makeup.load());
    int loudest = output.loudest.load();
    long full = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int a = std::abs(static_cast<int>(samples[i]));
        loudest = std::max(loudest, a);
        if (a >= 32767) ++full;
    }
    output.loudest.store(loudest);
    output.fullScale.fetch_add(full);
}
}  // namespace

int AudioMixer::Loudest() const { return output.loudest.load(); }
long AudioMixer::FullScaleSamples() const { return output.fullScale.load(); }

float PeakOf(const std::int16_t* samples, std::size_t count) {
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    // The cap is for -32768, whose magnitude is just above 32767.
    return std::min(1.0f, static_cast<float>(peak) / 32767.0f);
}

std::unique_ptr<AudioMixer> AudioMixer::Open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (error) *error = std::string("no audio output: ") + Mix_GetError();
        // No AudioMixer exists yet whose destructor would undo the subsystem start.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<AudioMixer> mixer(new AudioMixer());
    Mix_AllocateChannels(kChannels);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) && format == AUDIO_S16SYS) {
        // The limiter is not atomic, so it is reset before the hook is installed and the audio
        // thread begins to use it.
        output.limiter = Limiter(1 / kVoiceGain);
        output.loudest = 0;
        output.fullScale = 0;
        Mix_SetPostMix(PostMix, nullptr);
    } else {
        // No limiter for another format: the voices play at the plain headroom.
        mixer->limited_ = false;
    }
    mixer->channels_.assign(kChannels, Channel{});
    return mixer;
}

AudioMixer::~AudioMixer() {
    // The order matters: the hook goes first, then the channels stop, and only then are the chunks
    // they play from freed. The device closes last.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (auto& [id, decoded] : chunks_) Mix_FreeChunk(decoded.chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

float AudioMixer::PeakOfChunk(const Mix_Chunk& chunk) const {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || format != AUDIO_S16SYS)
        return 1;  // unknown: assume the worst
    // Mix_LoadWAV converts chunks to the output's format, so the output's spec tells how to read
    // the chunk's samples.
    return PeakOf(reinterpret_cast<const std::int16_t*>(chunk.abuf), chunk.alen / sizeof(std::int16_t));
}

int AudioMixer::Play(const AudioClip& clip, bool loop, float volume) {
    // Creates an empty entry on the first play. It is erased when the load fails, so a later Play
    // tries the file again.
    Decoded& decoded = chunks_[clip.Id()];
    if (!decoded.chunk) {
        decoded.chunk = Mix_LoadWAV(clip.File().string().c_str());
        if (!decoded.chunk) {
            Log("cannot play sound " + clip.File().string() + ": " + Mix_GetError());
            chunks_.erase(clip.Id());
            return 0;
        }
        decoded.peak = PeakOfChunk(*decoded.chunk);
    }
    // A free channel, chosen here so that its volume is set before it sounds.
    int channel = -1;
    for (int i = 0; i < static_cast<int>(channels_.size()); ++i) {
        if (!Mix_Playing(i)) {
            channel = i;
            break;
        }
    }
    // With all 32 channels busy the new sound is dropped; no playing voice is cut off for it.
    if (channel < 0) return 0;
    // The voice stays 0 until SDL_mixer accepts the sound; Balance counts this channel through its
    // argument instead.
    channels_[channel] = Channel{0, std::clamp(volume, 0.0f, 1.0f), decoded.peak};
    Balance(channel);
    if (Mix_PlayChannel(channel, decoded.chunk, loop ? -1 : 0) != channel) {
        channels_[channel] = Channel{};
        return 0;
    }
    // Numbers start at 1, which leaves 0 free to mean that nothing plays.
    int voice = nextVoice_++;
    channels_[channel].voice = voice;
    return voice;
}

void AudioMixer::Balance(int starting) {
    float sum = 0;
    for (int i = 0; i < static_cast<int>(channels_.size()); ++i) {
        Channel& c = channels_[i];
        if (i != starting && c.voice != 0 && !Mix_Playing(i)) c = Channel{};  // finished on its own
        if (i == starting || c.voice != 0) sum += c.peak * c.volume;
    }
    const float gain = limited_ ? MixGain(sum) : std::min(1.0f, MixGain(sum) / kVoiceGain);
    // At a gain of 0.225 the makeup is about 4.44, so the two cancel out unless the limiter holds
    // back.
    output.makeup = limited_ ? 1 / gain : 1.0f;
    // The voice about to start is set last, after the others were turned down.
    for (int i = 0; i < static_cast<int>(channels_.size()); ++i)
        if (i != starting && channels_[i].voice != 0) Mix_Volume(i, ToMixVolume(channels_[i].volume * gain));
    if (starting >= 0) Mix_Volume(starting, ToMixVolume(channels_[starting].volume * gain));
    gain_ = gain;
}

void AudioMixer::Advance(float seconds) {
    (void)seconds;
    // Clears voices that ended by themselves and lets the remaining ones rise again.
    Balance();
}

int AudioMixer::ChannelOf(int voice) const {
    // Free channels hold voice 0, so a search for 0 would wrongly match one.
    if (voice <= 0) return -1;
    for (int i = 0; i < static_cast<int>(channels_.size()); ++i)
        if (channels_[i].voice == voice) return i;
    return -1;
}

void AudioMixer::Stop(int voice) {
    int channel = ChannelOf(voice);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    channels_[channel] = Channel{};
    Balance();
}

bool AudioMixer::IsPlaying(int voice) const {
    int channel = ChannelOf(voice);
    // A voice that ended by itself keeps its channel entry until the next Balance, so the mixer is
    // asked too.
    return channel >= 0 && Mix_Playing(channel);
}

void AudioMixer::SetVolume(int voice, float volume) {
    int channel = ChannelOf(voice);
    if (channel < 0) return;
    // Balance applies the new volume, and the changed sum can shift the gain of the other voices
    // too.
    channels_[channel].volume = std::clamp(volume, 0.0f, 1.0f);
    Balance();
}

}  // namespace engine
