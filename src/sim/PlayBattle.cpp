#include "sim/PlayBattle.h"

#include <chrono>

#include "data/GameData.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "sim/AutoplayBot.h"

bool PlayBattle(engine::ResourceStore& store, const BattleSession::Setup& setup, const PlayOptions& options,
                BattleResult& out, std::string& error) {
    const auto start = std::chrono::steady_clock::now();
    BattleSession session(store);
    if (!session.Open(setup, error)) return false;
    session.World().CreateObject("AutoplayBot")->AddComponent<AutoplayBot>();

    BattleResult r;
    r.chapter = setup.chapter;
    r.seed = setup.seed;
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
