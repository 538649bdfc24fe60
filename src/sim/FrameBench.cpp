/*
 * Opens a battle whose load stays steady, for timing frames. Open passes a hook to the session
 * that empties the waves and raises the hero and the skills before the scene loads, then announces
 * the skills and places the enemies once the scene's objects exist. The enemies go into the
 * director's own list, which Alive counts. Positions come from the seeded random source, so the
 * order of the draws is part of the layout.
 */
#include "sim/FrameBench.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "battle/EnemyController.h"
#include "battle/GameMainController.h"
#include "battle_ui/FightView.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "data/LoadResources.h"
#include "data/SkillUpgrade.h"
#include "data/Util.h"
#include "engine/core/DetMath.h"
#include "engine/scene/World.h"

namespace {
// Hit points nobody gets through in a benchmark.
constexpr int32_t kEndless = 1'000'000'000;

// Every skill owned, all its upgrades taken, in its super form.
void AllSkillsAtTheTop() {
    for (const auto& s : GameData::UserData.HaveSkill) {
        if (!s) continue;
        s->ishave = true;
        // Applies every upgrade row still listed for the skill, then empties the list so that none
        // is left to be taken again.
        if (RecordList<SkillUp>* rows = GameData::SkillExpLv.Find(s->ID)) {
            for (const auto& u : *rows) SkillUpgrade::Apply(*s, *u);
            rows->clear();
        }
        for (const auto& p : GameData::AllProp)
            if (p && p->superskillid == s->ID) {
                // Just the first prop that names this skill is applied and put among the held
                // ones; the break keeps a second match from being added on top.
                FightView::ApplySuperProp(*p, +1);
                GameData::HaveProp.push_back(p);
                break;
            }
    }
}
}  // namespace

bool FrameBench::Open(const Setup& setup, std::string& error) {
    BattleSession::Setup s;
    s.chapter = 1;
    s.seed = setup.seed;
    s.profile = setup.profile;
    s.meterDamage = false;
    s.afterChapterStart = [] {
        GameData::WaveCount.clear();
        GameData::UserData.Hp = kEndless;
        GameData::UserData.Exp = 0;  // no level-up choice to pause the frames
        AllSkillsAtTheTop();
    };
    if (!session_.Open(s, error)) return false;

    GameMainController* director = session_.Director();
    // Fired after Open because the hook ran before the scene existed, when none of its objects
    // could hear the event.
    for (const auto& skill : GameData::UserData.HaveSkill)
        if (skill && skill->ishave) EventManager::Fire(EventType::SkillChang, skill);

    // The ordinary enemy kinds (the records that no boss rush names), chapter 1's strength.
    std::vector<std::shared_ptr<Enemy>> kinds;
    // An enemy is a boss if any RushBoss record names its id; the others are kept in table order.
    for (const auto& e : GameData::AllEnemy) {
        bool boss = false;
        for (const auto& r : GameData::RushBoss) boss = boss || (r && r->Boss == e->id);
        if (!boss) kinds.push_back(e);
    }
    if (kinds.empty()) {
        error = "the enemy table holds no ordinary enemy";
        return false;
    }
    // Around the hero, as far as the director lets them stray.
    const engine::Vec3 hero = director->PlayerPosition();
    // The kinds take turns: with three kinds, enemies 0, 3 and 6 are of the first.
    for (int32_t i = 0; i < setup.enemies; ++i) {
        const Enemy& kind = *kinds[static_cast<size_t>(i) % kinds.size()];
        const float a = Util::GetRandomValue(0.0f, 2 * std::numbers::pi_v<float>);
        // Distances run from 2 to 13. The square root moves enemies outward, where the ring has
        // more room: a draw of 0.25 gives 7.5, not 4.75.
        const float r = 2 + 11 * std::sqrt(Util::GetRandomValue(0.0f, 1.0f));
        engine::World& world = session_.World();
        engine::GameObject* obj = world.Instantiate(LoadResources::LoadPerfab(world, kind.perfab),
                                                    {hero.x + r * engine::Cos(a), hero.y + r * engine::Sin(a), 0});
        EnemyController* enemy = obj ? obj->GetComponent<EnemyController>() : nullptr;
        if (!enemy) {
            error = "no enemy template \"" + kind.perfab + "\"";
            return false;
        }
        // A copy, so the raised hit points stay out of the shared enemy table.
        Enemy data = kind;
        data.hp = kEndless;
        // The size is read before the push, so the number in the name is the enemy's index in the
        // list.
        obj->SetName("enemey" + std::to_string(director->AllEnemy.size()));
        enemy->InitData(data);
        director->AllEnemy.push_back(obj);
    }
    return true;
}

size_t FrameBench::Alive() const {
    GameMainController* d = const_cast<FrameBench*>(this)->session_.Director();
    return d ? d->AllEnemy.size() : 0;
}
