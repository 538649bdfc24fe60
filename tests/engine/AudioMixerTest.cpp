// The mix keeps below full scale at the loudest moment of a battle: every
// effect and the battle's music playing at once, at full volume.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "engine/AudioClip.h"
#include "engine/AudioMixer.h"

using namespace engine;

namespace {

const char* kBattleSounds[] = {"music/fight", "sounds/BingDong", "sounds/DianJi", "sounds/ZhongDu", "sounds/hit",
                               "sounds/pohunbiao", "sounds/puGong", "sounds/quxiao", "sounds/ShengJi",
                               "sounds/TianLeiYin", "sounds/XukongShi", "sounds/YuJianShu", "sounds/YunShi"};

std::shared_ptr<AudioClip> Clip(const std::string& path) {
    for (const char* ext : {".wav", ".ogg"}) {
        auto clip = AudioClip::LoadFile(std::string(BW_ASSETS) + "/" + path + ext);
        if (clip) return clip;
    }
    return nullptr;
}

TEST(AudioMixer, TheGainLeavesHeadroomOverThePeaksOfThePlayingVoices) {
    EXPECT_FLOAT_EQ(MixGain(0), 1);
    EXPECT_FLOAT_EQ(MixGain(0.5f), 1);                       // one quiet voice: as it is
    EXPECT_FLOAT_EQ(MixGain(AudioMixer::kHeadroom), 1);
    EXPECT_FLOAT_EQ(MixGain(3.6f) * 3.6f, AudioMixer::kHeadroom);  // many: turned down together
    const std::int16_t samples[] = {0, 1200, -32768, 300};
    EXPECT_FLOAT_EQ(PeakOf(samples, 4), 1);
    EXPECT_FLOAT_EQ(PeakOf(samples, 2), 1200 / 32767.0f);
}

// The output as SDL_mixer mixes it, caught after the mix.
std::mutex caught;
int loudest = 0;
long fullScale = 0, samplesCaught = 0;
void Catch(void*, Uint8* stream, int len) {
    std::lock_guard lock(caught);
    const auto* s = reinterpret_cast<const std::int16_t*>(stream);
    for (int i = 0; i < len / 2; ++i) {
        const int a = std::abs(static_cast<int>(s[i]));
        loudest = std::max(loudest, a);
        if (a >= 32767) ++fullScale;
    }
    samplesCaught += len / 2;
}

TEST(AudioMixer, EveryBattleSoundAtOnceNeverReachesFullScale) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto mixer = AudioMixer::Open(&error);
    if (!mixer) GTEST_SKIP() << error;
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (const char* path : kBattleSounds) {
        clips.push_back(Clip(path));
        ASSERT_TRUE(clips.back()) << path;
    }
    // Played without the gain, the same voices would go far past full
    // scale where their peaks meet.
    float sumOfPeaks = 0;
    for (std::size_t i = 0; i < clips.size(); ++i)
        ASSERT_NE(mixer->Play(*clips[i], i == 0, 1.0f), 0) << clips[i]->File();  // the music loops
    for (int channel = 0; channel < 32; ++channel)
        if (Mix_Playing(channel)) {
            Mix_Chunk* chunk = Mix_GetChunk(channel);
            sumOfPeaks += PeakOf(reinterpret_cast<const std::int16_t*>(chunk->abuf), chunk->alen / 2);
        }
    EXPECT_GT(sumOfPeaks, 1.5f);
    // With it, the loudest the voices can add up to stays under full scale.
    EXPECT_LE(mixer->Gain() * sumOfPeaks, AudioMixer::kHeadroom + 1e-4f);

    // And the mix as it comes out: every effect again, once more at the
    // same moment, caught after mixing.
    Mix_SetPostMix(Catch, nullptr);
    for (auto& clip : clips) mixer->Play(*clip, false, 1.0f);
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mixer->Advance(0.02f);
    }
    Mix_SetPostMix(nullptr, nullptr);
    std::lock_guard lock(caught);
    EXPECT_GT(samplesCaught, 44100);  // at least half a second of stereo sound
    EXPECT_GT(loudest, 3000);         // it did sound
    EXPECT_EQ(fullScale, 0) << "loudest " << loudest;
}

}  // namespace
