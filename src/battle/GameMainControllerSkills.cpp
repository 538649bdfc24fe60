// The hero's skills fire on their own: each owned skill has one timer on the
// director, re-armed whenever the skill is learned, upgraded or turned super
// (SkillChang). Each tick runs the skill's release routine, which picks its
// targets among the living enemies, creates the effects from their templates
// ("C" templates for the super form) and hands each the live skill record;
// the effects do the rest on their own.
#include <algorithm>
#include <string_view>
#include <vector>

#include "battle/BattleSound.h"
#include "battle/CFeiLaiYun.h"
#include "battle/CSkillHanBingJian.h"
#include "battle/CSkillYuJianShu.h"
#include "battle/CTaiJiZhenZiDan.h"
#include "battle/EnemyController.h"
#include "battle/GameMainController.h"
#include "battle/SkiillTianLeiYin.h"
#include "battle/SkillFeiLaiYun.h"
#include "battle/SkillHanBingjJian.h"
#include "battle/SkillLieHuoQiu.h"
#include "battle/SkillPoHunBiao.h"
#include "battle/SkillQiGongZhang.h"
#include "battle/SkillXuKongShi.h"
#include "battle/SkillYuJianShu.h"
#include "battle/Skill_DuTanJue.h"
#include "battle/Skill_TaiJiZhen.h"
#include "data/LoadResources.h"
#include "data/Util.h"
#include "engine/scene/World.h"

namespace {

// A new effect in `world` from the template "Prefabs/NAME" at `position`,
// turned by `rotation` degrees; its component C, or nothing when the template
// or the component is missing.
template <class C>
C* CreateEffect(engine::World& world, std::string_view name, engine::Vec3 position, float rotation = 0) {
    engine::GameObject* obj = world.Instantiate(LoadResources::LoadPerfab(world, name), position, rotation);
    return obj ? obj->GetComponent<C>() : nullptr;
}

int32_t Count(const std::vector<engine::Handle<engine::GameObject>>& list) { return static_cast<int32_t>(list.size()); }

}  // namespace

void GameMainController::SkillChang(const std::shared_ptr<Skill>& skill) {
    if (!skill) return;
    // The eight cooldown skills: one repeating timer each, first tick 1 second
    // after the change, then every cd seconds (cd as the record says now).
    auto rearm = [this, &skill](std::shared_ptr<Skill>& field, std::string_view routine,
                                void (GameMainController::*release)()) {
        field = skill;
        CancelInvoke(routine);
        InvokeRepeating(routine, 1, skill->cd, [this, release] { (this->*release)(); });
    };
    switch (skill->ID) {
        case 1: rearm(YuJianShuData, "ReleaseYuJianShu", &GameMainController::ReleaseYuJianShu); break;
        case 2: rearm(TianLeiYinData, "ReleaseTianLeiYin", &GameMainController::ReleaseTianLeiYin); break;
        case 3:
            // The Tai Chi array is placed (or refreshed) once per change and then lives on its own.
            TaiJiZhenData = skill;
            Invoke("ReleaseTaiJiZhen", 0, [this] { ReleaseTaiJiZhen(); });
            break;
        case 4: rearm(FeiLaiYunData, "ReleaseFeiLaiYun", &GameMainController::ReleaseFeiLaiYun); break;
        case 5: rearm(XuKongShiData, "ReleaseXuKongShi", &GameMainController::ReleaseXuKongShi); break;
        case 6: rearm(PoHunBiaoData, "ReleasePoHunBiao", &GameMainController::ReleasePoHunBiao); break;
        case 7:
            // The fire balls are replaced as a set once per change.
            LieHuoQiuData = skill;
            CancelInvoke("ReleaseLieHuoQiu");
            Invoke("ReleaseLieHuoQiu", 0, [this] { ReleaseLieHuoQiu(); });
            break;
        case 8: rearm(HanBingJianData, "ReleaseHanBingJian", &GameMainController::ReleaseHanBingJian); break;
        case 9: rearm(DuTanJueData, "ReleaseDuTanJue", &GameMainController::ReleaseDuTanJue); break;
        case 10: rearm(QiGongZhangData, "ReleaseQiGongZhang", &GameMainController::ReleaseQiGongZhang); break;
        default: break;  // not a skill of the roster
    }
}

// Flying swords. Normal: up to count swords (no more than there are
// enemies), each bouncing between up to `ejection` distinct random enemies.
// Super: count curving swords, all at one random enemy.
void GameMainController::ReleaseYuJianShu() {
    if (!YuJianShuData) return;
    const Skill& skill = *YuJianShuData;
    RemoveDieEnemy();
    const int32_t n = Count(AllEnemy);
    if (n == 0) return;
    const int32_t first = Util::GetRandomSequence(n, 1).front();
    const std::vector<engine::Vec3> one{AllEnemy[first]->transform().Position()};
    const int32_t times = skill.isSuperSkill ? skill.count : std::min(skill.count, n);
    if (times <= 0) return;
    for (int32_t i = 0; i < times; ++i) {
        if (skill.isSuperSkill) {
            if (auto* sword = CreateEffect<CSkillYuJianShu>(*GetWorld(), "CYuJianShu", PlayerPosition()))
                sword->InitData(one, skill);
        } else {
            const int32_t m = Count(AllEnemy);
            const int32_t k = std::min(m, skill.ejection);
            std::vector<engine::Vec3> targets;
            for (int32_t e : Util::GetRandomSequence(m, k))
                if (engine::GameObject* enemy = AllEnemy[e].Get()) targets.push_back(enemy->transform().Position());
            if (auto* sword = CreateEffect<SkillYuJianShu>(*GetWorld(), "YuJianShu", PlayerPosition()))
                sword->InitData(targets, skill);
        }
        PlayYinXiao(YinXiao::YuJianShu);
    }
}

// Thunder: up to count strikes (no more than there are enemies), each on a
// random enemy, the same one possibly more than once.
void GameMainController::ReleaseTianLeiYin() {
    if (!TianLeiYinData) return;
    const Skill& skill = *TianLeiYinData;
    if (AllEnemy.empty()) return;
    RemoveDieEnemy();
    if (AllEnemy.empty()) return;
    const int32_t times = std::min(skill.count, Count(AllEnemy));
    for (int32_t i = 0; i < times; ++i) {
        // A strike can kill, and a death prunes the list at once; stop when none is left.
        if (AllEnemy.empty()) break;
        engine::GameObject* enemy = AllEnemy[Util::GetRandomValue(0, Count(AllEnemy))].Get();
        if (!enemy) continue;
        const char* name = skill.isSuperSkill ? "CTianLeiYun" : "TianLeiYun";
        if (auto* strike =
                CreateEffect<SkiillTianLeiYin>(*GetWorld(), name, enemy->transform().Position() - engine::Vec3{0, 1.5f, 0}))
            strike->InitData(enemy->GetComponent<EnemyController>(), skill);
        PlayYinXiao(YinXiao::TianLeiYin);
    }
}

// Meteors: count of them, each falling from 11 units above the hero onto a
// random point around it; they fall whether or not any enemy is there.
void GameMainController::ReleaseFeiLaiYun() {
    if (!FeiLaiYunData) return;
    const Skill& skill = *FeiLaiYunData;
    RemoveDieEnemy();
    for (int32_t i = 0; i < skill.count; ++i) {
        const engine::Vec3 hero = PlayerPosition();
        const float px = hero.x, py = hero.y;
        const float x0 = Util::GetRandomValue(px - 4, px + 4);
        const float x = Util::GetRandomValue(px - 4, px + 4);
        const float y = Util::GetRandomValue(py - 8, py + 2);
        const engine::Vec3 start{x0, py + 11, 0};
        const engine::Vec3 target{x, y, 0};
        if (skill.isSuperSkill) {
            if (auto* meteor = CreateEffect<CFeiLaiYun>(*GetWorld(), "CFeiLaiYun", start)) meteor->InitData(target, skill);
        } else {
            if (auto* meteor = CreateEffect<SkillFeiLaiYun>(*GetWorld(), "FeiLaiYun", start)) meteor->InitData(target, skill);
        }
        PlayYinXiao(YinXiao::YunShi);
    }
}

// Void stones: count of them at random points around the hero.
void GameMainController::ReleaseXuKongShi() {
    if (!XuKongShiData) return;
    const Skill& skill = *XuKongShiData;
    for (int32_t i = 0; i < skill.count; ++i) {
        const engine::Vec3 hero = PlayerPosition();
        const float x = Util::GetRandomValue(hero.x - 4, hero.x + 4);
        const float y = Util::GetRandomValue(hero.y - 8, hero.y + 2);
        if (auto* stone = CreateEffect<SkillXuKongShi>(*GetWorld(), skill.isSuperSkill ? "CXuKongShi" : "XuKongShi", {x, y, 0}))
            stone->InitData(skill);
        PlayYinXiao(YinXiao::XuKongShi);
    }
}

// Soul darts from the hero: the super form throws twelve, one every 30
// degrees; the normal form count of them along the eight main directions.
void GameMainController::ReleasePoHunBiao() {
    if (!PoHunBiaoData) return;
    const Skill& skill = *PoHunBiaoData;
    std::vector<engine::Vec3> directions;
    if (skill.isSuperSkill) {
        directions = AllDirction;
    } else {
        // More than eight would have no direction of their own.
        const size_t n = std::min(AllDirction2.size(), static_cast<size_t>(std::max(skill.count, 0)));
        directions.assign(AllDirction2.begin(), AllDirction2.begin() + static_cast<std::ptrdiff_t>(n));
    }
    for (const engine::Vec3& dir : directions) {
        if (auto* dart =
                CreateEffect<SkillPoHunBiao>(*GetWorld(), skill.isSuperSkill ? "CPoHunBiao" : "PoHunBiao", PlayerPosition()))
            dart->InitData(dir, skill);
        PlayYinXiao(YinXiao::PoHunBiao);
    }
}

// The one Tai Chi array: created under the hero the first time, refreshed
// after. The super form also throws bullets every half second, from now on;
// the normal form throws none, so throwing the super prop away ends them.
// One bullet timer at most: each change replaces it.
void GameMainController::ReleaseTaiJiZhen() {
    if (!TaiJiZhenData) return;
    const Skill& skill = *TaiJiZhenData;
    if (!TaiJiZhenObj) {
        if (auto* array = CreateEffect<Skill_TaiJiZhen>(*GetWorld(), "tajizhen", PlayerPosition())) {
            array->InitData(skill);
            TaiJiZhenObj = array;
        }
    } else {
        TaiJiZhenObj->InitData(skill);
    }
    CancelInvoke("ReleaseTaiJiZhenZiDan");
    if (skill.isSuperSkill) InvokeRepeating("ReleaseTaiJiZhenZiDan", 0, 0.5f, [this] { ReleaseTaiJiZhenZiDan(); });
}

// Tai Chi bullets from the hero along the eight main directions, count2 of them.
void GameMainController::ReleaseTaiJiZhenZiDan() {
    if (!TaiJiZhenData) return;
    const Skill& skill = *TaiJiZhenData;
    const size_t n = std::min(AllDirction2.size(), static_cast<size_t>(std::max(skill.count2, 0)));
    for (size_t i = 0; i < n; ++i)
        if (auto* bullet = CreateEffect<CTaiJiZhenZiDan>(*GetWorld(), "taijizhenzidan", PlayerPosition()))
            bullet->Initdata(AllDirction2[i], skill);
}

// Fire balls: the old set goes, count new ones circle the hero, evenly spaced.
void GameMainController::ReleaseLieHuoQiu() {
    for (auto& ball : LieHuoQiuObj)
        if (ball) GetWorld()->Destroy(&ball->gameObject());
    LieHuoQiuObj.clear();
    if (!LieHuoQiuData) return;
    const Skill& skill = *LieHuoQiuData;
    const int32_t count = skill.count;
    if (count <= 0) return;
    const float step = 360.0f / static_cast<float>(count);
    for (int32_t i = 0; i < count; ++i) {
        const char* name = skill.isSuperSkill ? "CLieHuoQiu" : "LieHuoqiu";
        if (auto* ball = CreateEffect<SkillLieHuoQiu>(*GetWorld(), name, PlayerPosition(), step * static_cast<float>(i))) {
            ball->InitData(skill);
            LieHuoQiuObj.push_back(ball);
        }
    }
}

// Ice arrows from the hero: up to count (no more than there are enemies),
// each at where a random enemy stands now.
void GameMainController::ReleaseHanBingJian() {
    if (!HanBingJianData) return;
    const Skill& skill = *HanBingJianData;
    RemoveDieEnemy();
    if (AllEnemy.empty()) return;
    const int32_t times = std::min(skill.count, Count(AllEnemy));
    for (int32_t i = 0; i < times; ++i) {
        engine::GameObject* enemy = AllEnemy[Util::GetRandomValue(0, Count(AllEnemy))].Get();
        if (!enemy) continue;
        const engine::Vec3 target = enemy->transform().Position();
        if (skill.isSuperSkill) {
            if (auto* arrow = CreateEffect<CSkillHanBingJian>(*GetWorld(), "CHanBingJian", PlayerPosition()))
                arrow->InitData(target, skill);
        } else {
            if (auto* arrow = CreateEffect<SkillHanBingjJian>(*GetWorld(), "HanBingJian", PlayerPosition()))
                arrow->InitData(target, skill);
        }
        PlayYinXiao(YinXiao::HanBingZhang);
    }
}

// Poison pools: count of them, each under a random enemy (however few there are).
void GameMainController::ReleaseDuTanJue() {
    if (!DuTanJueData) return;
    const Skill& skill = *DuTanJueData;
    RemoveDieEnemy();
    if (AllEnemy.empty()) return;
    for (int32_t i = 0; i < skill.count; ++i) {
        engine::GameObject* enemy = AllEnemy[Util::GetRandomValue(0, Count(AllEnemy))].Get();
        if (!enemy) continue;
        const char* name = skill.isSuperSkill ? "CDuTanJue" : "DuTanJue";
        if (auto* pool = CreateEffect<Skill_DuTanJue>(*GetWorld(), name, enemy->transform().Position())) pool->InitData(skill);
        PlayYinXiao(YinXiao::ZhongDu);
    }
}

// Palm waves from the hero: up to count (no more than there are enemies),
// each to where a random enemy stands now. They make no sound.
void GameMainController::ReleaseQiGongZhang() {
    if (!QiGongZhangData) return;
    const Skill& skill = *QiGongZhangData;
    RemoveDieEnemy();
    if (AllEnemy.empty()) return;
    const int32_t times = std::min(skill.count, Count(AllEnemy));
    for (int32_t i = 0; i < times; ++i) {
        auto* wave =
            CreateEffect<SkillQiGongZhang>(*GetWorld(), skill.isSuperSkill ? "CQiGongZhang" : "QiGongZhang", PlayerPosition());
        engine::GameObject* enemy = AllEnemy[Util::GetRandomValue(0, Count(AllEnemy))].Get();
        if (!wave) continue;
        if (enemy) wave->InitData(enemy->transform().Position(), skill);
        else GetWorld()->Destroy(&wave->gameObject());
    }
}
