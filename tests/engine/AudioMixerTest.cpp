// The mix keeps below full scale at the loudest moment of a battle: every
// effect and the battle's music playing at once, at full volume.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdlib>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"

using namespace engine;

namespace {

const char* kBattleSounds[] = {"music/fight",    "sounds/BingDong",   "sounds/DianJi",    "sounds/ZhongDu",
                               "sounds/hit",     "sounds/pohunbiao",  "sounds/puGong",    "sounds/quxiao",
                               "sounds/ShengJi", "sounds/TianLeiYin", "sounds/XukongShi", "sounds/YuJianShu",
                               "sounds/YunShi"};

std::shared_ptr<AudioClip> Clip(const std::string& path) {
    for (const char* ext : {".wav", ".ogg"}) {
        auto clip = AudioClip::LoadFile(std::string(BW_ASSETS) + "/" + path + ext);
        if (clip) return clip;
    }
    return nullptr;
}

TEST(AudioMixer, TheVoicesLeaveHeadroomOverThePeaksOfThePlayingVoices) {
    EXPECT_FLOAT_EQ(MixGain(0), AudioMixer::kVoiceGain);
    EXPECT_FLOAT_EQ(MixGain(0.5f), AudioMixer::kVoiceGain);        // a few voices: the plain room
    EXPECT_FLOAT_EQ(MixGain(3.6f), AudioMixer::kVoiceGain);        // four at 0.9 just fit
    EXPECT_FLOAT_EQ(MixGain(9.0f) * 9.0f, AudioMixer::kHeadroom);  // many: turned down together
    const std::int16_t samples[] = {0, 1200, -32768, 300};
    EXPECT_FLOAT_EQ(PeakOf(samples, 4), 1);
    EXPECT_FLOAT_EQ(PeakOf(samples, 2), 1200 / 32767.0f);
}

TEST(AudioMixer, TheLimiterRestoresLoudnessBelowTheCeilingAndComesBackUpGently) {
    const int ceiling = static_cast<int>(Limiter::kCeiling * 32767 + 0.5f);
    auto peakAfter = [](Limiter& l, int level, float makeup) {
        std::vector<std::int16_t> buffer(2048);
        for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::int16_t>(i % 2 ? level : -level);
        l.Process(buffer.data(), buffer.size(), makeup);
        return PeakOf(buffer.data(), buffer.size()) * 32767;
    };
    Limiter l(4);
    EXPECT_NEAR(peakAfter(l, 2000, 4), 8000, 1);     // quiet: brought back up by the makeup
    EXPECT_LE(peakAfter(l, 30000, 4), ceiling + 1);  // loud: held under the ceiling at once
    EXPECT_LE(peakAfter(l, 32767, 40), ceiling + 1);
    const float after = peakAfter(l, 2000, 4);  // quiet again: not at once...
    EXPECT_LT(after, 8000);
    for (int i = 0; i < 60; ++i) peakAfter(l, 2000, 4);  // ...but within a second or so
    EXPECT_NEAR(peakAfter(l, 2000, 4), 8000, 40);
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
    // same moment, as the mixer's output counts it.
    for (auto& clip : clips) mixer->Play(*clip, false, 1.0f);
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mixer->Advance(0.02f);
    }
    EXPECT_GT(mixer->Loudest(), 16000);  // as loud as a busy battle should be...
    EXPECT_LE(mixer->Loudest(), static_cast<int>(Limiter::kCeiling * 32767 + 1));  // ...and never past the ceiling
    EXPECT_EQ(mixer->FullScaleSamples(), 0);
}

}  // namespace
