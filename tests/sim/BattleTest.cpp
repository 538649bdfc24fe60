#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "battle/GameMainController.h"
#include "data/GameData.h"
#include "sim/PlayBattle.h"

using simtest::OneWave;
using simtest::SimTest;

namespace {

class BattleTest : public SimTest {
protected:
    BattleResult Play(std::function<void()> fixture, uint64_t seed = 3, double timeLimit = 600) {
        BattleSession::Setup setup;
        setup.chapter = 1;
        setup.seed = seed;
        setup.profile = account;
        setup.afterChapterStart = std::move(fixture);
        PlayOptions options;
        options.timeLimit = timeLimit;
        BattleResult r;
        std::string error;
        EXPECT_TRUE(PlayBattle(*store, setup, options, r, error)) << error;
        return r;
    }
};

// Real enemies of chapter 1, a few dozen of them: long enough for level-ups
// and skills, short enough for a test.
void ShortChapter() {
    GameData::WaveCount.resize(2);
    GameData::WaveCount[0]->enemy = 12;
    GameData::WaveCount[1]->enemy = 12;
    GameData::RushBoss.clear();
}

}  // namespace

// One weak wave: the bot's hero kills it and the director declares victory.
TEST_F(BattleTest, WeakWaveIsWon) {
    BattleResult r = Play([] { OneWave(3, 1, 1, 100); });
    EXPECT_TRUE(r.won);
    EXPECT_EQ(r.ended, "GameSucess");
    EXPECT_EQ(r.kills, 3);
    EXPECT_GT(r.seconds, 1.5);  // three spawns half a second apart, then the killing
    EXPECT_LT(r.seconds, 60);
    int64_t damage = 0;
    for (int64_t d : r.damage.damage) damage += d;
    EXPECT_GE(damage, 3);
    EXPECT_GE(r.frames, static_cast<int64_t>(r.seconds / 0.02));  // one physics step a frame, and the paused frames
}

// One enemy far faster and stronger than the hero: it catches the hero, whatever
// the bot does, and the hero's fall ends the battle.
TEST_F(BattleTest, OverwhelmingEnemyIsLost) {
    BattleResult r = Play([] {
        OneWave(1, 1'000'000'000, 100000, 2000, 0.2f, 0.1f);
        GameData::UserData.Hp = 50;
    });
    EXPECT_FALSE(r.won);
    EXPECT_EQ(r.ended, "GameFail");
    EXPECT_EQ(r.kills, 0);
    EXPECT_LT(r.seconds, 30);
}

// Nothing random is left to chance: the same seed and the same account give
// the same line (but for the wall time); another seed gives another battle.
TEST_F(BattleTest, SameSeedGivesTheSameLine) {
    auto line = [](const BattleResult& r) {
        std::string s = r.ToJson();
        return s.substr(0, s.find(",\"wall_seconds\""));
    };
    const BattleResult a = Play(ShortChapter, 11);
    const BattleResult b = Play(ShortChapter, 11);
    const BattleResult c = Play(ShortChapter, 12);
    EXPECT_EQ(line(a), line(b));
    EXPECT_NE(line(a), line(c));
    // The bot fought and took the level-up choices: the hero ends with skills.
    EXPECT_GT(a.kills, 0);
    EXPECT_GT(a.level, 1);
    EXPECT_FALSE(a.skills.empty());
}

// A battle that can neither be won nor lost ends at the time limit, as a loss.
TEST_F(BattleTest, EndlessBattleStopsAtTheTimeLimit) {
    BattleResult r = Play(
        [] {
            OneWave(1, 1'000'000'000, 0, 100);
            GameData::UserData.Hp = 1'000'000;
        },
        3, 20);
    EXPECT_FALSE(r.won);
    EXPECT_EQ(r.ended, "time limit");
    EXPECT_NEAR(r.seconds, 20, 0.05);
}
