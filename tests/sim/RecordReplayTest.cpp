// A battle the bot plays is recorded as it goes; the record plays the same
// battle again headless, and a tampered record is refused or ends otherwise.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "battle/BattleInput.h"
#include "data/GameData.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "record/BattleRecord.h"
#include "sim/AutoplayBot.h"
#include "sim/BattleSession.h"
#include "sim/Replay.h"
#include "sim/StateHash.h"

using simtest::SimTest;

namespace {

struct Live {
    bool won = false;
    int32_t kills = 0, heroLevel = 0;
    int64_t frames = 0;
    double seconds = 0;
    uint64_t hash = 0;
    BattleRecord record;
    std::vector<uint8_t> bytes;
};

class RecordReplayTest : public SimTest {
protected:
    // The bot plays chapter `chapter` with `seed` until the battle is won or
    // lost (or `maxSeconds` of battle time pass), frames of `frame` seconds.
    Live PlayRecorded(int32_t chapter, uint64_t seed, float frame = 1.0f / 60, double maxSeconds = 1800) {
        Live live;
        BattleSession session(*store);
        BattleSession::Setup setup;
        setup.chapter = chapter;
        setup.seed = seed;
        setup.profile = account;
        std::string error;
        EXPECT_TRUE(session.Open(setup, error)) << error;
        session.World().CreateObject("AutoplayBot")->AddComponent<AutoplayBot>();
        while (!session.Ended() && session.GameSeconds() < maxSeconds) session.Frame(frame);
        live.won = session.Won();
        live.kills = GameData::KillEnemyCount;
        live.heroLevel = GameData::CurExpLv;
        live.frames = session.Frames();
        live.seconds = session.GameSeconds();
        live.hash = BattleStateHash(session.World());
        BattleInput* input = BattleInput::Of(session.World());
        EXPECT_NE(input, nullptr);
        if (input) live.record = input->Record();
        live.bytes = EncodeRecord(live.record);
        return live;
    }
    ReplayResult Replay(std::vector<uint8_t> bytes, uint64_t seed, int32_t level) {
        ReplayJob job;
        job.seed = seed;
        job.level = level;
        job.start = account;
        job.tables = &tables;
        job.record = std::move(bytes);
        return ReplayBattle(*store, job);
    }
};

// The bot's chapter-1 win, recorded, replays to the very same end; the
// record stays small. Then every kind of tampering: each is refused with its
// code, or plays a different battle that is not a win.
TEST_F(RecordReplayTest, ABotWinReplaysToTheSameEndAndTamperingNeverWins) {
    const uint64_t seed = 11;
    Live live = PlayRecorded(1, seed);
    ASSERT_TRUE(live.won) << "the bot should win chapter 1";
    EXPECT_EQ(live.record.seed, seed);
    EXPECT_EQ(live.record.level, 2) << "the level a first win of chapter 1 reports";
    EXPECT_EQ(static_cast<int64_t>(live.record.frames.size()), live.frames);
    EXPECT_LT(live.bytes.size(), 20u * 1024) << "a chapter-1 record should stay under 20 KB";
    std::cout << "chapter 1 record: " << live.bytes.size() << " bytes for " << live.frames << " frames\n";

    BattleRecord back;
    std::string detail;
    ASSERT_EQ(DecodeRecord(live.bytes, back, detail), RecordError::None) << detail;
    EXPECT_EQ(back, live.record);

    ReplayResult r = Replay(live.bytes, seed, 2);
    ASSERT_TRUE(r.win) << r.code << ": " << r.detail;
    EXPECT_EQ(r.hash, live.hash);
    EXPECT_EQ(r.kills, live.kills);
    EXPECT_EQ(r.heroLevel, live.heroLevel);
    EXPECT_EQ(r.frames, live.frames);
    EXPECT_DOUBLE_EQ(r.seconds, live.seconds);

    // Where the first choice is, and the first frame that steers.
    size_t firstChoice = 0, firstSteer = 0;
    while (firstChoice < live.record.frames.size() && live.record.frames[firstChoice].choices.empty()) ++firstChoice;
    while (firstSteer < live.record.frames.size() && live.record.frames[firstSteer].dx == 0 &&
           live.record.frames[firstSteer].dy == 0)
        ++firstSteer;
    ASSERT_LT(firstChoice, live.record.frames.size());
    ASSERT_LT(firstSteer, live.record.frames.size());

    struct Case {
        const char* name;
        std::function<void(BattleRecord&)> change;         // on the decoded record, re-encoded after
        std::function<void(std::vector<uint8_t>&)> bytes;  // or on the bytes
        uint64_t seed;
        // The refusal; "played" where the tampered battle plays on to another
        // end: it meets a choice its own battle never offered (the level-up
        // comes at another moment) or it is not won by the record's end.
        const char* code;
    };
    const std::vector<Case> cases = {
        {"the hero steered the other way for a second",
         [&](BattleRecord& b) {
             for (size_t i = firstSteer; i < firstSteer + 60 && i < b.frames.size(); ++i) {
                 b.frames[i].dx = static_cast<int8_t>(-b.frames[i].dx);
                 b.frames[i].dy = static_cast<int8_t>(-b.frames[i].dy);
             }
         },
         nullptr, seed, "played"},
        {"the last second of frames dropped", [](BattleRecord& b) { b.frames.resize(b.frames.size() - 60); }, nullptr,
         seed, "record_not_won"},
        {"frames dropped before the first choice",
         [&](BattleRecord& b) {
             b.frames.erase(b.frames.begin() + static_cast<std::ptrdiff_t>(firstChoice / 2),
                            b.frames.begin() + static_cast<std::ptrdiff_t>(firstChoice / 2 + 30));
         },
         nullptr, seed, "played"},
        {"every time step stretched by half",
         [](BattleRecord& b) {
             for (auto& f : b.frames) f.micros += f.micros / 2;
         },
         nullptr, seed, "played"},
        {"time steps stretched beyond any battle",
         [](BattleRecord& b) {
             for (auto& f : b.frames) f.micros = 900000;
         },
         nullptr, seed, "record_too_long"},
        {"a choice the game never offered",
         [&](BattleRecord& b) {
             b.frames[0].choices.push_back({RecordChoice::Kind::Button, {0, 0, 0}});
         },
         nullptr, seed, "record_diverged"},
        {"the first choice moved a frame early",
         [&](BattleRecord& b) {
             if (firstChoice == 0) return;
             b.frames[firstChoice - 1].choices = b.frames[firstChoice].choices;
             b.frames[firstChoice].choices.clear();
         },
         nullptr, seed, "record_diverged"},
        {"a developer key",
         [](BattleRecord& b) {
             b.frames[5].choices.push_back({RecordChoice::Kind::DeveloperKey, {'a'}});
         },
         nullptr, seed, "record_diverged"},
        {"the seed swapped in the header", [](BattleRecord& b) { b.seed ^= 1; }, nullptr, seed, "record_mismatch"},
        {"replayed with another seed", nullptr, nullptr, seed + 1, "record_mismatch"},
        {"the seed swapped on both sides", [](BattleRecord& b) { b.seed ^= 1; }, nullptr, seed ^ 1, "played"},
        {"cut short", nullptr, [](std::vector<uint8_t>& v) { v.resize(v.size() * 2 / 3); }, seed, "record_malformed"},
        {"garbage", nullptr,
         [](std::vector<uint8_t>& v) {
             for (size_t i = 40; i < v.size(); i += 7) v[i] ^= 0x5a;
         },
         seed, "record_malformed"},
        {"a version from elsewhere", nullptr, [](std::vector<uint8_t>& v) { v[3] = 9; }, seed, "record_version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleRecord b = live.record;
        if (c.change) c.change(b);
        std::vector<uint8_t> bytes = EncodeRecord(b);
        if (c.bytes) c.bytes(bytes);
        const ReplayResult t = Replay(bytes, c.seed, 2);
        EXPECT_FALSE(t.win) << "kills " << t.kills;
        if (std::string(c.code) == "played")
            EXPECT_TRUE(t.code == "record_diverged" || t.code == "record_not_won") << t.code << ": " << t.detail;
        else EXPECT_EQ(t.code, c.code) << t.detail;
        std::cout << c.name << ": " << t.code << " (" << t.detail << ")\n";
    }
}

}  // namespace

namespace {

// A battle lost for good replays to the same loss (refused as not won), from
// a late chapter with its stronger waves, and its record stays small too.
TEST_F(RecordReplayTest, ALateChaptersLossReplaysToTheSameLoss) {
    const int32_t chapter = 15;
    account.role.CurChapterLv = chapter;
    Live live = PlayRecorded(chapter, 7);
    ASSERT_FALSE(live.won);
    std::cout << "chapter 15 record: " << live.bytes.size() << " bytes for " << live.frames << " frames\n";
    EXPECT_LT(live.bytes.size(), 20u * 1024);
    ReplayResult r = Replay(live.bytes, 7, chapter + 1);
    EXPECT_FALSE(r.win);
    EXPECT_EQ(r.code, "record_not_won") << r.detail;
    EXPECT_TRUE(r.lost);
    EXPECT_EQ(r.hash, live.hash);
    EXPECT_EQ(r.kills, live.kills);
    EXPECT_EQ(r.frames, live.frames);
}

}  // namespace
