#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "battle/DamageMeter.h"
#include "engine/core/Handle.h"
#include "record/BattleRecord.h"
#include "sim/SimProfile.h"

namespace engine {
class Context;
class Font;
class ResourceStore;
class World;
}  // namespace engine
class FightView;
class GameMainController;
class PlayerController;

// One battle of the scene "Fight" without a window, a sound or a server.
// Opening it does what the game does from start-up to the battle: the
// tables into a fresh GameData, the account as the login chain stores it,
// the chapter start of the chapter list (ChapterView::InitLevelData), the
// random source seeded, and the scene opened in a world of its own. The
// session then runs frames until the battle ends: the director's
// `GameSucess` or the hero's `GameFail`.
class BattleSession {
public:
    struct Setup {
        int32_t chapter = 1;  // the account's current chapter, which sets the waves and the enemies' strength
        // The chapter chosen on the chapter list (0: `chapter`); an earlier
        // chapter is played with the waves of the account's current one.
        int32_t playedChapter = 0;
        uint64_t seed = 1;
        std::string ticket;  // the server's battle ticket, for the record's header
        // The world's clocks as the battle's scene opens (a replay: the live
        // battle's); nullptr: a fresh world's.
        const RecordClock* clock = nullptr;
        SimProfile profile;
        // Called after the chapter start, before the scene opens: fixtures
        // change the battle's state here (waves, enemies, the hero's values).
        std::function<void()> afterChapterStart;
        // The tables as read once by a caller that plays many battles (the
        // verifier); nullptr: read from the store for this battle.
        const ConfigTables* tables = nullptr;
        // The panel books the enemies' damage by source (the benchmarks leave it out).
        bool meterDamage = true;
    };

    // Throws nothing; a session that could not open reports it by `Open`.
    explicit BattleSession(engine::ResourceStore& store);
    ~BattleSession();
    BattleSession(const BattleSession&) = delete;
    BattleSession& operator=(const BattleSession&) = delete;

    // Prepares GameData and opens the scene; false with the reason.
    bool Open(const Setup& setup, std::string& error);

    // One frame of `seconds` (unscaled).
    void Frame(float seconds);

    bool Ended() const { return won_ || lost_; }
    bool Won() const { return won_; }
    bool Lost() const { return lost_; }
    int64_t Frames() const { return frames_; }
    double GameSeconds() const;

    engine::World& World();
    engine::Context& Context() { return *context_; }
    // The font the battle's texts are set in from the next Open (none: no text pictures).
    void SetFont(engine::Font* font) { font_ = font; }
    GameMainController* Director() const;
    PlayerController* Hero() const;
    // The damage booked by the battle panel (empty without metering).
    const DamageBook& Damage() const;

    // Event handlers of the end of the battle.
    void OnGameSucess();
    void OnGameFail();

private:
    engine::ResourceStore& store_;
    engine::Font* font_ = nullptr;
    std::unique_ptr<engine::Context> context_;
    DamageBook noDamage_;
    bool won_ = false;
    bool lost_ = false;
    int64_t frames_ = 0;
    engine::Handle<GameMainController> director_;
    engine::Handle<FightView> panel_;
};
