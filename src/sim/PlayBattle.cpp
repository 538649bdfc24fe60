#include "sim/PlayBattle.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "battle/EnemyController.h"
#include "battle/GameMainController.h"
#include "battle/PlayerController.h"

#include "data/GameData.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "sim/AutoplayBot.h"
#include "sim/IdlePlayer.h"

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
        if (std::abs(p.x - h.x) <= 5.5f && std::abs(p.y - h.y) <= 10) ++n;
    }
    return n;
}

}  // namespace

const char* SimPlayerName(SimPlayer player) { return player == SimPlayer::Idle ? "idle" : "bot"; }

bool PlayBattle(engine::ResourceStore& store, const BattleSession::Setup& setup, const PlayOptions& options,
                BattleResult& out, std::string& error) {
    const auto start = std::chrono::steady_clock::now();
    BattleSession session(store);
    if (!session.Open(setup, error)) return false;
    if (options.player == SimPlayer::Idle) session.World().CreateObject("IdlePlayer")->AddComponent<IdlePlayer>();
    else session.World().CreateObject("AutoplayBot")->AddComponent<AutoplayBot>();

    BattleResult r;
    r.chapter = setup.chapter;
    r.seed = setup.seed;
    r.player = SimPlayerName(options.player);
    int paused = 0;
    while (!session.Ended()) {
        if (session.GameSeconds() >= options.timeLimit) {
            r.ended = "time limit";
            break;
        }
        if (paused >= options.pausedFramesLimit) {
            r.ended = "stuck";
            break;
        }
        session.Frame(options.frameTime);
        if (const PlayerController* hero = session.Hero(); hero && hero->HP > 0)
            r.lowestHp = std::min(r.lowestHp, std::max(0.0, static_cast<double>(hero->Hp()) / hero->HP));
        if (session.GameSeconds() <= options.openingSeconds)
            r.enemiesSeen = std::max(r.enemiesSeen, EnemiesInView(session));
        paused = engine::Time::TimeScale() <= 0 && !session.Ended() ? paused + 1 : 0;
    }
    if (session.Won()) r.ended = "GameSucess";
    else if (session.Lost()) r.ended = "GameFail";
    r.won = session.Won();
    r.seconds = session.GameSeconds();
    r.kills = GameData::KillEnemyCount;
    r.level = GameData::CurExpLv;
    for (const auto& s : GameData::UserData.HaveSkill)
        if (s && s->ishave) r.skills.push_back({s->ID, s->name, s->lv, s->isSuperSkill});
    r.damage = session.Damage();
    r.frames = session.Frames();
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out = std::move(r);
    return true;
}
