#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BattleTestSupport.h"
#include "battle/CSkillYuJianShu.h"
#include "battle/CTaiJiZhenZiDan.h"
#include "battle/GameMainController.h"
#include "battle/SkillLieHuoQiu.h"
#include "battle/SkillPoHunBiao.h"
#include "battle/SkillYuJianShu.h"
#include "battle/Skill_TaiJiZhen.h"

using battletest::BattleTest;

namespace {

// Frames of 1/64 s: every time in these tests is a sum of exact binary fractions.
constexpr float kFrame = 1.0f / 64;

std::shared_ptr<Skill> MakeSkill(int id, int count = 1, float cd = 2) {
    auto s = std::make_shared<Skill>();
    s->ID = id;
    s->count = count;
    s->cd = cd;
    s->attack = 10;
    s->aoe = 1;
    s->staytime = 100;  // void stones and craters stay, so releases can be counted
    return s;
}

// Every release routine of the director, by skill id.
void Release(GameMainController& d, int id) {
    switch (id) {
        case 1: d.ReleaseYuJianShu(); break;
        case 2: d.ReleaseTianLeiYin(); break;
        case 3: d.ReleaseTaiJiZhen(); break;
        case 4: d.ReleaseFeiLaiYun(); break;
        case 5: d.ReleaseXuKongShi(); break;
        case 6: d.ReleasePoHunBiao(); break;
        case 7: d.ReleaseLieHuoQiu(); break;
        case 8: d.ReleaseHanBingJian(); break;
        case 9: d.ReleaseDuTanJue(); break;
        case 10: d.ReleaseQiGongZhang(); break;
    }
}

std::shared_ptr<Skill>& FieldOf(GameMainController& d, int id) {
    std::shared_ptr<Skill>* fields[] = {&d.YuJianShuData, &d.TianLeiYinData, &d.TaiJiZhenData, &d.FeiLaiYunData,
                                        &d.XuKongShiData, &d.PoHunBiaoData,  &d.LieHuoQiuData, &d.HanBingJianData,
                                        &d.DuTanJueData,  &d.QiGongZhangData};
    return *fields[id - 1];
}

const char* const kRoutines[] = {"ReleaseYuJianShu", "ReleaseTianLeiYin",  "ReleaseTaiJiZhen",     "ReleaseFeiLaiYun",
                                 "ReleaseXuKongShi", "ReleasePoHunBiao",   "ReleaseLieHuoQiu",     "ReleaseHanBingJian",
                                 "ReleaseDuTanJue",  "ReleaseQiGongZhang", "ReleaseTaiJiZhenZiDan"};

class SkillReleaseTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        hero = MakeHero({0, 0, 0});
        engine::GameObject* obj = world->CreateObject("Director");
        director = obj->AddComponent<GameMainController>();
        director->player = &hero->gameObject();
        Frame();  // the director's start: the direction lists
    }

    void Frame() { world->Frame(kFrame); }
    // Runs frames until the game clock reaches `t`, calling `each` after every frame.
    void RunUntil(double t, const std::function<void()>& each = {}) {
        while (world->time().GameTime() < t - 1e-9) {
            Frame();
            if (each) each();
        }
    }

    EnemyController* AddEnemy(engine::Vec3 pos, int hp = 1000) {
        EnemyController* e = MakeEnemy(pos, hp);
        director->AllEnemy.push_back(&e->gameObject());
        return e;
    }

    size_t Tagged(const char* tag) const { return world->FindAllWithTag(tag).size(); }

    template <class C>
    std::vector<C*> All(const char* tag) const {
        std::vector<C*> out;
        for (engine::GameObject* o : world->FindAllWithTag(tag))
            if (C* c = o->GetComponent<C>()) out.push_back(c);
        return out;
    }

    PlayerController* hero = nullptr;
    GameMainController* director = nullptr;
};

}  // namespace

// A skill learned with cd 2 fires at 1 s, 3 s; an upgrade at 4 s that lowers
// cd to 1.5 re-arms it: the next release at 5 s, then every 1.5 s.
TEST_F(SkillReleaseTest, CooldownTimerIsReArmedOnEveryChange) {
    auto stone = MakeSkill(5, 1, 2);
    std::vector<double> releases;
    size_t seen = 0;
    auto watch = [&] {
        for (size_t n = Tagged("XuKongShi"); seen < n; ++seen) releases.push_back(world->time().GameTime());
    };
    const double start = world->time().GameTime();
    EventManager::Fire(EventType::SkillChang, stone);
    RunUntil(start + 4, watch);
    stone->cd = 1.5f;
    EventManager::Fire(EventType::SkillChang, stone);
    RunUntil(start + 9.75, watch);
    std::vector<double> expected = {1, 3, 5, 6.5, 8, 9.5};
    for (double& t : expected) t += start;
    EXPECT_EQ(releases, expected);
    EXPECT_EQ(director->XuKongShiData, stone);
}

// The director keeps the owned record itself: a value changed on it reaches
// the next release without any SkillChang.
TEST_F(SkillReleaseTest, ReleasesReadTheLiveRecord) {
    auto stone = MakeSkill(5, 1, 2);
    EventManager::Fire(EventType::SkillChang, stone);
    RunUntil(world->time().GameTime() + 1);
    EXPECT_EQ(Tagged("XuKongShi"), 1u);
    stone->count = 3;
    RunUntil(world->time().GameTime() + 2);
    EXPECT_EQ(Tagged("XuKongShi"), 4u);
}

// Two changes of the flying sword in the same frame leave one repeating timer:
// one sword at 1 s, the next at 3 s (the enemy is far enough that none lands before).
TEST_F(SkillReleaseTest, TwoChangesInOneFrameLeaveOneTimer) {
    AddEnemy({13, 0, 0});
    auto sword = MakeSkill(1, 1, 2);
    sword->ejection = 1;
    EventManager::Fire(EventType::SkillChang, sword);
    EventManager::Fire(EventType::SkillChang, sword);
    const double start = world->time().GameTime();
    RunUntil(start + 1);
    EXPECT_EQ(Tagged("YuJianShu"), 1u);
    RunUntil(start + 2.9);
    EXPECT_EQ(Tagged("YuJianShu"), 1u);
    RunUntil(start + 3);
    EXPECT_EQ(Tagged("YuJianShu"), 2u);
}

// An id outside 1..10 is not a skill of the roster: no field, no timer changes.
TEST_F(SkillReleaseTest, UnknownSkillIdChangesNoTimer) {
    auto stone = MakeSkill(5, 1, 2);
    EventManager::Fire(EventType::SkillChang, stone);
    for (int id : {0, 11, -3, 100}) {
        SCOPED_TRACE(id);
        EventManager::Fire(EventType::SkillChang, MakeSkill(id, 1, 0.25f));
        for (int known = 1; known <= 10; ++known)
            if (known != 5) {
                EXPECT_EQ(FieldOf(*director, known), nullptr);
            }
        for (const char* routine : kRoutines)
            EXPECT_EQ(director->IsInvoking(routine), std::string(routine) == "ReleaseXuKongShi") << routine;
    }
    const double start = world->time().GameTime();
    RunUntil(start + 3);
    EXPECT_EQ(Tagged("XuKongShi"), 2u);  // at 1 s and 3 s, as armed
}

// With no enemy alive (the list holds only a dead one) the sword, thunder,
// ice arrow, poison and palm wave release nothing; the meteor, void stone,
// soul dart, Tai Chi array and fire balls still come.
TEST_F(SkillReleaseTest, WithoutEnemiesOnlyTheUntargetedSkillsRelease) {
    EnemyController* dead = AddEnemy({2, 0, 0});
    dead->IsDie = true;
    struct Case {
        int id;
        bool releases;
    };
    const Case cases[] = {{1, false}, {2, false}, {8, false}, {9, false}, {10, false},
                          {4, true},  {5, true},  {6, true},  {3, true},  {7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FieldOf(*director, c.id) = MakeSkill(c.id, 2);
        const size_t before = world->ObjectCount();
        Release(*director, c.id);
        EXPECT_EQ(world->ObjectCount() > before, c.releases);
    }
    EXPECT_TRUE(director->AllEnemy.empty());
}

// Two enemies, count 5, ejection 3: two normal swords, each aimed at both
// enemies in some order; five super swords, all at one of them.
TEST_F(SkillReleaseTest, SwordCountsFollowTheEnemies) {
    const engine::Vec3 a{3, 1, 0}, b{-2, 4, 0};
    AddEnemy(a);
    AddEnemy(b);
    auto sword = MakeSkill(1, 5);
    sword->ejection = 3;
    director->YuJianShuData = sword;
    director->ReleaseYuJianShu();
    auto normal = All<SkillYuJianShu>("YuJianShu");
    ASSERT_EQ(normal.size(), 2u);
    for (SkillYuJianShu* s : normal) {
        ASSERT_EQ(s->TargetPos.size(), 2u);
        EXPECT_NE(s->TargetPos[0], s->TargetPos[1]);
        for (const engine::Vec3& p : s->TargetPos) EXPECT_TRUE(p == a || p == b);
        EXPECT_EQ(s->skilldata.attack, sword->attack);
    }
    for (SkillYuJianShu* s : normal) world->Destroy(&s->gameObject());
    Frame();

    sword->isSuperSkill = true;
    director->ReleaseYuJianShu();
    auto curving = All<CSkillYuJianShu>("YuJianShu");
    ASSERT_EQ(curving.size(), 5u);
    for (CSkillYuJianShu* s : curving) {
        ASSERT_EQ(s->TargetPos.size(), 1u);
        EXPECT_EQ(s->TargetPos[0], curving[0]->TargetPos[0]);
        EXPECT_TRUE(s->TargetPos[0] == a || s->TargetPos[0] == b);
    }
    EXPECT_TRUE(All<SkillYuJianShu>("YuJianShu").empty()) << "the super form makes only curving swords";
}

// Thunder, ice arrows and palm waves are capped by the number of enemies;
// poison pools are not.
TEST_F(SkillReleaseTest, EffectCountsAgainstTwoEnemies) {
    AddEnemy({3, 0, 0});
    AddEnemy({-3, 2, 0});
    struct Case {
        int id;
        const char* tag;
        size_t expected;
    };
    const Case cases[] = {{2, "TianLeiYin", 2}, {8, "HanBingJian", 2}, {10, "QiGongZhang", 2}, {9, "DuTanJue", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        FieldOf(*director, c.id) = MakeSkill(c.id, 5);
        Release(*director, c.id);
        EXPECT_EQ(Tagged(c.tag), c.expected);
    }
}

// A thunder strike that kills prunes the list at once (the death reaches the
// director); the next strike of the same release finds a living enemy.
TEST_F(SkillReleaseTest, ThunderStrikesThatKillLeaveTheListSound) {
    EnemyController* a = AddEnemy({3, 0, 0}, 5);
    EnemyController* b = AddEnemy({-3, 0, 0}, 5);
    director->TianLeiYinData = MakeSkill(2, 2);
    director->ReleaseTianLeiYin();
    EXPECT_TRUE(a->IsDie);
    EXPECT_TRUE(b->IsDie);
    EXPECT_TRUE(director->AllEnemy.empty());
    EXPECT_EQ(Tagged("TianLeiYin"), 2u);
}

// Three fire balls turned by 0, 120, 240 degrees; raising count to 4 and
// announcing the change replaces them with four at 0, 90, 180, 270.
TEST_F(SkillReleaseTest, FireBallsAreReplacedAsASet) {
    auto fire = MakeSkill(7, 3);
    fire->rotatespeed = 0;  // hold them still, so the angles show as placed
    EventManager::Fire(EventType::SkillChang, fire);
    Frame();
    auto angles = [&] {
        std::vector<float> out;
        for (auto& ball : director->LieHuoQiuObj) out.push_back(ball->transform().Rotation());
        return out;
    };
    EXPECT_EQ(angles(), (std::vector<float>{0, 120, 240}));
    EXPECT_EQ(Tagged("LieHuoQiu"), 3u);
    fire->count = 4;
    EventManager::Fire(EventType::SkillChang, fire);
    Frame();
    EXPECT_EQ(angles(), (std::vector<float>{0, 90, 180, 270}));
    EXPECT_EQ(Tagged("LieHuoQiu"), 4u);
    EXPECT_FALSE(director->IsInvoking("ReleaseLieHuoQiu"));  // placed once per change, then on their own
}

// The super soul dart throws twelve darts, one every 30 degrees, whatever its
// count; the normal dart throws count of them along the eight main directions.
TEST_F(SkillReleaseTest, SoulDartDirections) {
    struct Case {
        bool super;
        int count;
        size_t expected;
    };
    const Case cases[] = {{true, 0, 12}, {true, 3, 12}, {true, 20, 12}, {false, 3, 3}, {false, 8, 8}, {false, 20, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.super) + " count " + std::to_string(c.count));
        auto dart = MakeSkill(6, c.count);
        dart->isSuperSkill = c.super;
        director->PoHunBiaoData = dart;
        director->ReleasePoHunBiao();
        auto darts = All<SkillPoHunBiao>(c.super ? "CPoHunBiao" : "PoHunBiao");
        ASSERT_EQ(darts.size(), c.expected);
        const auto& dirs = c.super ? director->AllDirction : director->AllDirction2;
        for (size_t i = 0; i < darts.size(); ++i) EXPECT_EQ(darts[i]->TargetDir, dirs[i]);
        for (SkillPoHunBiao* d : darts) world->Destroy(&d->gameObject());
        Frame();
    }
}

// The Tai Chi array is made once and refreshed by later changes; the super
// form adds count2 bullets now and every half second.
TEST_F(SkillReleaseTest, TaiChiArrayIsMadeOnceAndItsSuperFormThrowsBullets) {
    auto taiji = MakeSkill(3);
    taiji->aoe = 2;
    EventManager::Fire(EventType::SkillChang, taiji);
    Frame();
    ASSERT_TRUE(director->TaiJiZhenObj);
    Skill_TaiJiZhen* array = director->TaiJiZhenObj.Get();
    EXPECT_EQ(array->transform().LocalScale(), (engine::Vec3{2, 2, 1}));
    EXPECT_FALSE(director->IsInvoking("ReleaseTaiJiZhenZiDan"));

    taiji->aoe = 3;
    taiji->isSuperSkill = true;
    taiji->count2 = 8;
    EventManager::Fire(EventType::SkillChang, taiji);
    Frame();
    EXPECT_EQ(director->TaiJiZhenObj.Get(), array);
    EXPECT_EQ(Tagged("TaiJiZhen"), 1u);
    EXPECT_EQ(array->transform().LocalScale(), (engine::Vec3{3, 3, 1}));
    auto bullets = All<CTaiJiZhenZiDan>("TaiJiZhenZiDan");
    ASSERT_EQ(bullets.size(), 8u);
    for (size_t i = 0; i < bullets.size(); ++i) EXPECT_EQ(bullets[i]->TargetDir, director->AllDirction2[i]);
    RunUntil(world->time().GameTime() + 0.5);
    EXPECT_EQ(Tagged("TaiJiZhenZiDan"), 16u);
}

// Re-arming the super form keeps one bullet timer; throwing the super prop
// away (the record back to normal, SkillChang again) ends the bullets and
// puts the array's own picture back.
TEST_F(SkillReleaseTest, TaiChiBulletsEndWithTheirSuperForm) {
    auto taiji = MakeSkill(3);
    EventManager::Fire(EventType::SkillChang, taiji);
    Frame();
    ASSERT_TRUE(director->TaiJiZhenObj);
    auto* spr = director->TaiJiZhenObj->gameObject().GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(spr);
    const engine::Sprite* normal = spr->sprite;

    taiji->isSuperSkill = true;
    taiji->count2 = 8;
    for (int i = 0; i < 2; ++i) {  // picked up, then upgraded while super
        EventManager::Fire(EventType::SkillChang, taiji);
        Frame();
    }
    EXPECT_NE(spr->sprite, normal);
    const size_t before = Tagged("TaiJiZhenZiDan");
    RunUntil(world->time().GameTime() + 0.5);
    EXPECT_EQ(Tagged("TaiJiZhenZiDan"), before + 8);  // one volley, not two

    taiji->isSuperSkill = false;
    EventManager::Fire(EventType::SkillChang, taiji);
    Frame();
    EXPECT_FALSE(director->IsInvoking("ReleaseTaiJiZhenZiDan"));
    EXPECT_EQ(spr->sprite, normal);
    RunUntil(world->time().GameTime() + 12);  // the last bullets live 10 s
    EXPECT_EQ(Tagged("TaiJiZhenZiDan"), 0u);
    EXPECT_EQ(Tagged("TaiJiZhen"), 1u);  // the array itself stays
}

// Where each kind of effect is placed.
TEST_F(SkillReleaseTest, Placement) {
    hero->transform().SetPosition({10, -4, 0});
    const engine::Vec3 enemyAt{12, -3, 0};
    AddEnemy(enemyAt);
    for (int id : {2, 4, 5, 8, 9}) FieldOf(*director, id) = MakeSkill(id, 6);
    director->ReleaseTianLeiYin();
    ASSERT_EQ(Tagged("TianLeiYin"), 1u);  // no more strikes than enemies
    for (engine::GameObject* o : world->FindAllWithTag("TianLeiYin"))
        EXPECT_EQ(o->transform().Position(), (enemyAt - engine::Vec3{0, 1.5f, 0}));
    director->ReleaseDuTanJue();
    ASSERT_EQ(Tagged("DuTanJue"), 6u);
    for (engine::GameObject* o : world->FindAllWithTag("DuTanJue"))
        EXPECT_EQ(o->transform().Position(), enemyAt);
    director->ReleaseHanBingJian();
    ASSERT_EQ(Tagged("HanBingJian"), 1u);
    for (engine::GameObject* o : world->FindAllWithTag("HanBingJian"))
        EXPECT_EQ(o->transform().Position(), (engine::Vec3{10, -4, 0}));
    director->ReleaseXuKongShi();
    auto stones = world->FindAllWithTag("XuKongShi");
    ASSERT_EQ(stones.size(), 6u);
    for (engine::GameObject* o : stones) {
        const engine::Vec3 p = o->transform().Position();
        EXPECT_TRUE(p.x >= 6 && p.x <= 14 && p.y >= -12 && p.y <= -2) << p.x << "," << p.y;
    }
    director->ReleaseFeiLaiYun();
    size_t meteors = 0;
    for (engine::GameObject* root : world->Roots()) {
        if (root->Name() != "FeiLaiYun") continue;
        ++meteors;
        EXPECT_EQ(root->transform().Position().y, 7);  // 11 units above the hero
        EXPECT_TRUE(std::abs(root->transform().Position().x - 10) <= 4);
    }
    EXPECT_EQ(meteors, 6u);
}
