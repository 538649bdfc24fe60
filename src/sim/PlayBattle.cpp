/*
 * Plays a battle from opening to result. Open creates the session and adds the chosen player to
 * its world, Step advances one frame and keeps the running figures, and Finish reads the rest from
 * the session and GameData. Finish must run while the session is still open, since the end state
 * lives there. PlayBattle is the plain loop over these steps.
 */
#include "sim/PlayBattle.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "battle/EnemyController.h"
#include "battle/GameMainController.h"
#include "battle/PlayerController.h"

#include "data/GameData.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "sim/AutoplayBot.h"
#include "sim/IdlePlayer.h"
#include "sim/StateHash.h"

namespace {

// Living enemies inside the camera's view around the hero (about 11 by 20 units).
int EnemiesInView(BattleSession& session) {
    GameMainController* director = session.Director();
    engine::GameObject* hero = director ? director->player.Get() : nullptr;
    if (!hero) return 0;
    const engine::Vec3 h = hero->transform().Position();
    int n = 0;
    for (const auto& handle : director->AllEnemy) {
        engine::GameObject* obj = handle.Get();
        if (!obj || obj->RemovalPending()) continue;
        EnemyController* e = obj->GetComponent<EnemyController>();
        if (!e || e->IsDie) continue;
        const engine::Vec3 p = obj->transform().Position();
        // Half the view to each side: an enemy 5 across and 9 up counts, one 6 across does not.
        if (std::abs(p.x - h.x) <= 5.5f && std::abs(p.y - h.y) <= 10) ++n;
    }
    return n;
}

}  // namespace

const char* SimPlayerName(SimPlayer player) { return player == SimPlayer::Idle ? "idle" : "bot"; }

namespace {
// The steady clock does not jump when the system time is changed, so differences are true
// durations.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

BattlePlay::BattlePlay(engine::ResourceStore& store, PlayOptions options)
    : store_(store), options_(std::move(options)) {}

bool BattlePlay::Open(const BattleSession::Setup& setup, std::string& error) {
    // Taken before the session opens, so wallSeconds includes reading the tables and loading the
    // scene.
    started_ = SteadySeconds();
    // The assignment destroys an earlier session here, before the new one opens; its destructor
    // clears the event bus and would otherwise remove the new battle's handlers.
    session_ = std::make_unique<BattleSession>(store_);
    if (!session_->Open(setup, error)) return false;
    if (options_.player == SimPlayer::Idle) session_->World().CreateObject("IdlePlayer")->AddComponent<IdlePlayer>();
    else session_->World().CreateObject("AutoplayBot")->AddComponent<AutoplayBot>();
    result_ = BattleResult{};
    result_.chapter = setup.chapter;
    result_.seed = setup.seed;
    result_.player = SimPlayerName(options_.player);
    paused_ = 0;
    over_ = false;
    // Frame 0 is hashed with the player object already in the world.
    if (options_.onFrame) options_.onFrame(0, BattleStateHash(session_->World()));
    return true;
}

bool BattlePlay::Step() {
    if (over_) return false;
    BattleSession& session = *session_;
    BattleResult& r = result_;
    // The end is looked at before the limits, so a battle won on the very frame that reaches the
    // time limit still counts as won. The frame that ends a battle returns true; the next call
    // finishes it and returns false.
    if (session.Ended()) {
        Finish();
        return false;
    }
    if (session.GameSeconds() >= options_.timeLimit) {
        r.ended = "time limit";
        Finish();
        return false;
    }
    if (paused_ >= options_.pausedFramesLimit) {
        r.ended = "stuck";
        Finish();
        return false;
    }
    session.Frame(options_.frameTime);
    // HP is the divisor, so it must be above 0. 30 of 120 gives 0.25, and hit points below zero
    // count as 0; without a hero the last low stays.
    if (const PlayerController* hero = session.Hero(); hero && hero->HP > 0)
        r.lowestHp = std::min(r.lowestHp, std::max(0.0, static_cast<double>(hero->Hp()) / hero->HP));
    if (session.GameSeconds() <= options_.openingSeconds)
        r.enemiesSeen = std::max(r.enemiesSeen, EnemiesInView(session));
    // Counts paused frames in a row: one frame of running time, or the end of the battle, sets it
    // back to 0.
    paused_ = session.World().time().TimeScale() <= 0 && !session.Ended() ? paused_ + 1 : 0;
    if (options_.onFrame) options_.onFrame(session.Frames(), BattleStateHash(session.World()));
    return true;
}

void BattlePlay::Finish() {
    BattleSession& session = *session_;
    BattleResult& r = result_;
    // A win or loss sets the text here; otherwise the reason that Step wrote stays. If both events
    // came, the win is reported.
    if (session.Won()) r.ended = "GameSucess";
    else if (session.Lost()) r.ended = "GameFail";
    r.won = session.Won();
    r.seconds = session.GameSeconds();
    r.kills = GameData::KillEnemyCount;
    r.level = GameData::CurExpLv;
    r.skills.clear();
    for (const auto& s : GameData::UserData.HaveSkill)
        if (s && s->ishave) r.skills.push_back({s->ID, s->name, s->lv, s->isSuperSkill});
    r.damage = session.Damage();
    r.frames = session.Frames();
    r.hash = BattleStateHash(session.World());
    r.wallSeconds = SteadySeconds() - started_;
    over_ = true;
}

bool PlayBattle(engine::ResourceStore& store, const BattleSession::Setup& setup, const PlayOptions& options,
                BattleResult& out, std::string& error) {
    BattlePlay play(store, options);
    // When opening fails, `out` is left as it was and `error` holds the reason.
    if (!play.Open(setup, error)) return false;
    while (play.Step()) {}
    out = play.Result();
    return true;
}
