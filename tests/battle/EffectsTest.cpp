#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BattleTestSupport.h"
#include "battle/CFeiLaiYun.h"
#include "battle/CHuoKeng.h"
#include "battle/CSkillHanBingJian.h"
#include "battle/CSkillYuJianShu.h"
#include "battle/CTaiJiZhenZiDan.h"
#include "battle/SkiillTianLeiYin.h"
#include "battle/SkillFeiLaiYun.h"
#include "battle/SkillFeiLaiYunHuoKeng.h"
#include "battle/SkillHanBingjJian.h"
#include "battle/SkillLieHuoQiu.h"
#include "battle/SkillPoHunBiao.h"
#include "battle/SkillQiGongZhang.h"
#include "battle/SkillXuKongShi.h"
#include "battle/SkillYuJianShu.h"
#include "battle/Skill_DuTanJue.h"
#include "battle/Skill_TaiJiZhen.h"
#include "engine/core/Random.h"
#include "engine/draw/AnimationPlayer.h"

using battletest::BattleTest;

namespace {

// Frames of 1/64 s, so that arrivals on whole seconds are exact.
constexpr float kFrame = 1.0f / 64;

// A record whose every number is unlike any template's, to see which fields an InitData copies.
Skill Marked() {
    Skill s;
    s.ID = 99;
    s.attack = 777;
    s.aoe = 3.5f;
    s.count = 41;
    s.cd = 42;
    s.ejection = 43;
    s.staytime = 4.25f;
    s.decelerateval = 45;
    s.deceleratetime = 46;
    s.rotatespeed = 47;
    s.poisontime = 48;
    s.repel = 49;
    s.frozen = 50;
    s.hurtinterval = 51;
    s.count2 = 52;
    s.attack2 = 53;
    s.defdown = 54;
    s.isSuperSkill = true;
    return s;
}

// The numbers of a skill record by name.
struct SkillField {
    const char* name;
    std::function<double(const Skill&)> get;
};
const std::vector<SkillField>& SkillFields() {
    static const std::vector<SkillField> fields = {
        {"attack", [](const Skill& s) { return s.attack; }},
        {"aoe", [](const Skill& s) { return s.aoe; }},
        {"count", [](const Skill& s) { return s.count; }},
        {"cd", [](const Skill& s) { return s.cd; }},
        {"ejection", [](const Skill& s) { return s.ejection; }},
        {"staytime", [](const Skill& s) { return s.staytime; }},
        {"decelerateval", [](const Skill& s) { return s.decelerateval; }},
        {"deceleratetime", [](const Skill& s) { return s.deceleratetime; }},
        {"rotatespeed", [](const Skill& s) { return s.rotatespeed; }},
        {"poisontime", [](const Skill& s) { return s.poisontime; }},
        {"repel", [](const Skill& s) { return s.repel; }},
        {"frozen", [](const Skill& s) { return s.frozen; }},
        {"hurtinterval", [](const Skill& s) { return s.hurtinterval; }},
        {"count2", [](const Skill& s) { return s.count2; }},
        {"attack2", [](const Skill& s) { return s.attack2; }},
        {"defdown", [](const Skill& s) { return s.defdown; }},
        {"isSuperSkill", [](const Skill& s) { return s.isSuperSkill ? 1 : 0; }},
    };
    return fields;
}

// Runs its function after every frame's updates, before the frame's removals.
class Probe : public engine::Component {
public:
    std::function<void()> fn;
    void LateUpdate() override {
        if (fn) fn();
    }
};

// Times (seconds) each within `tolerance` of the expected ones.
void ExpectTimes(const std::vector<double>& got, const std::vector<double>& expected, double tolerance = 0.05) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << "hit " << i;
}

class EffectsTest : public BattleTest {
protected:
    void Frame(float dt = kFrame) { world->Frame(dt); }
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    void RunFor(double seconds, const std::function<void()>& each = {}) {
        const double end = world->time().GameTime() + seconds;
        while (world->time().GameTime() < end - 1e-9) {
            Frame();
            if (each) each();
        }
    }

    template <class C>
    C* Make(const char* perfab, engine::Vec3 pos, float rotation = 0) {
        engine::GameObject* obj = world->Instantiate(LoadResources::LoadPerfab(*world, perfab), pos, rotation);
        EXPECT_NE(obj, nullptr) << perfab;
        C* c = obj ? obj->GetComponent<C>() : nullptr;
        EXPECT_NE(c, nullptr) << perfab;
        return c;
    }

    static Skill Record(int attack = 10, float aoe = 1) {
        Skill s;
        s.attack = attack;
        s.aoe = aoe;
        return s;
    }
};

}  // namespace

// Every InitData copies exactly its own fields from the live record; every
// other number stays as its template set it. So an effect that copies only
// attack and aoe still carries the template's frozen value to the enemies.
TEST_F(EffectsTest, InitDataCopiesExactlyItsFields) {
    const Skill live = Marked();
    const std::vector<engine::Vec3> targets{{3, 0, 0}};
    struct Case {
        const char* perfab;
        std::function<void(engine::GameObject&)> init;
        std::vector<std::string> copied;
    };
    const Case cases[] = {
        {"TianLeiYun",
         [&](engine::GameObject& o) { o.GetComponent<SkiillTianLeiYin>()->InitData(nullptr, live); },
         {"attack", "aoe"}},
        {"CTianLeiYun",
         [&](engine::GameObject& o) { o.GetComponent<SkiillTianLeiYin>()->InitData(nullptr, live); },
         {"attack", "aoe"}},
        {"FeiLaiYun",
         [&](engine::GameObject& o) {
             o.GetComponent<SkillFeiLaiYun>()->InitData({0, -3, 0}, live);
         },
         {"attack", "staytime"}},
        {"CFeiLaiYun",
         [&](engine::GameObject& o) {
             o.GetComponent<CFeiLaiYun>()->InitData({0, -3, 0}, live);
         },
         {"attack", "staytime"}},
        {"HuoKeng",
         [&](engine::GameObject& o) { o.GetComponent<SkillFeiLaiYunHuoKeng>()->InitData(live); },
         {"attack", "aoe"}},
        {"CHuoKeng", [&](engine::GameObject& o) { o.GetComponent<CHuoKeng>()->InitData(live); }, {"attack", "aoe"}},
        {"HanBingJian",
         [&](engine::GameObject& o) {
             o.GetComponent<SkillHanBingjJian>()->InitData({3, 0, 0}, live);
         },
         {"attack", "aoe", "frozen"}},
        {"CHanBingJian",
         [&](engine::GameObject& o) {
             o.GetComponent<CSkillHanBingJian>()->InitData({3, 0, 0}, live);
         },
         {"attack", "aoe", "frozen"}},
        {"LieHuoqiu",
         [&](engine::GameObject& o) { o.GetComponent<SkillLieHuoQiu>()->InitData(live); },
         {"attack", "aoe", "rotatespeed"}},
        {"CLieHuoQiu",
         [&](engine::GameObject& o) { o.GetComponent<SkillLieHuoQiu>()->InitData(live); },
         {"attack", "aoe", "rotatespeed"}},
        {"PoHunBiao",
         [&](engine::GameObject& o) {
             o.GetComponent<SkillPoHunBiao>()->InitData({1, 0, 0}, live);
         },
         {"attack", "aoe", "deceleratetime", "decelerateval", "isSuperSkill", "attack2"}},
        {"CPoHunBiao",
         [&](engine::GameObject& o) {
             o.GetComponent<SkillPoHunBiao>()->InitData({1, 0, 0}, live);
         },
         {"attack", "aoe", "deceleratetime", "decelerateval", "isSuperSkill", "attack2"}},
        {"QiGongZhang",
         [&](engine::GameObject& o) {
             o.GetComponent<SkillQiGongZhang>()->InitData({3, 0, 0}, live);
         },
         {"attack", "aoe", "repel"}},
        {"CQiGongZhang",
         [&](engine::GameObject& o) {
             o.GetComponent<SkillQiGongZhang>()->InitData({3, 0, 0}, live);
         },
         {"attack", "aoe", "repel"}},
        {"XuKongShi",
         [&](engine::GameObject& o) { o.GetComponent<SkillXuKongShi>()->InitData(live); },
         {"attack", "aoe", "staytime"}},
        {"CXuKongShi",
         [&](engine::GameObject& o) { o.GetComponent<SkillXuKongShi>()->InitData(live); },
         {"attack", "aoe", "staytime"}},
        {"YuJianShu",
         [&](engine::GameObject& o) { o.GetComponent<SkillYuJianShu>()->InitData(targets, live); },
         {"attack", "aoe", "isSuperSkill"}},
        {"CYuJianShu",
         [&](engine::GameObject& o) { o.GetComponent<CSkillYuJianShu>()->InitData(targets, live); },
         {"attack", "aoe", "isSuperSkill"}},
        {"DuTanJue",
         [&](engine::GameObject& o) { o.GetComponent<Skill_DuTanJue>()->InitData(live); },
         {"attack", "aoe", "poisontime"}},
        {"CDuTanJue",
         [&](engine::GameObject& o) { o.GetComponent<Skill_DuTanJue>()->InitData(live); },
         {"attack", "aoe", "poisontime"}},
        {"tajizhen",
         [&](engine::GameObject& o) { o.GetComponent<Skill_TaiJiZhen>()->InitData(live); },
         {"attack", "aoe", "hurtinterval"}},
        {"taijizhenzidan",
         [&](engine::GameObject& o) {
             o.GetComponent<CTaiJiZhenZiDan>()->Initdata({1, 0, 0}, live);
         },
         {"attack2", "isSuperSkill"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perfab);
        const engine::Template* t = LoadResources::LoadPerfab(*world, c.perfab);
        ASSERT_NE(t, nullptr);
        const SkillBase* proto = t->Root().GetComponent<SkillBase>();
        ASSERT_NE(proto, nullptr);
        const Skill templ = proto->skilldata;
        engine::GameObject* obj = world->Instantiate(t);
        c.init(*obj);
        const Skill& now = obj->GetComponent<SkillBase>()->skilldata;
        for (const SkillField& f : SkillFields()) {
            const bool copied = std::find(c.copied.begin(), c.copied.end(), f.name) != c.copied.end();
            EXPECT_EQ(f.get(now), copied ? f.get(live) : f.get(templ)) << f.name;
        }
        world->Destroy(obj);
        Frame();
    }
}

// The tags the enemies' contacts are keyed on, and the trigger area on the
// object that carries the effect's numbers.
TEST_F(EffectsTest, TemplatesCarryTheirTagsAndAreas) {
    struct Case {
        const char* perfab;
        const char* tag;
    };
    const Case cases[] = {
        {"YuJianShu", "YuJianShu"},      {"CYuJianShu", "YuJianShu"},    {"HanBingJian", "HanBingJian"},
        {"CHanBingJian", "HanBingJian"}, {"QiGongZhang", "QiGongZhang"}, {"CQiGongZhang", "QiGongZhang"},
        {"LieHuoqiu", "LieHuoQiu"},      {"CLieHuoQiu", "LieHuoQiu"},    {"tajizhen", "TaiJiZhen"},
        {"PoHunBiao", "PoHunBiao"},      {"CPoHunBiao", "CPoHunBiao"},   {"DuTanJue", "DuTanJue"},
        {"CDuTanJue", "DuTanJue"},       {"HuoKeng", "FeiLaiYun"},       {"CHuoKeng", "FeiLaiYun"},
        {"XuKongShi", "XuKongShi"},      {"CXuKongShi", "XuKongShi"},    {"taijizhenzidan", "TaiJiZhenZiDan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perfab);
        const engine::Template* t = LoadResources::LoadPerfab(*world, c.perfab);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Root().Tag(), c.tag);
        EXPECT_NE(t->Root().GetComponent<SkillBase>(), nullptr);
        EXPECT_NE(t->Root().GetComponent<engine::TriggerArea>(), nullptr);
    }
    for (const char* perfab : {"TianLeiYun", "CTianLeiYun", "FeiLaiYun", "CFeiLaiYun"})
        EXPECT_NE(LoadResources::LoadPerfab(*world, perfab), nullptr) << perfab;
}

// A curving sword released 8 units from its target arrives after 1 second,
// wherever its control point lies, and goes there.
TEST_F(EffectsTest, CurvingSwordArrivesAfterOneSecondFromEightUnits) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        engine::Rng().Seed(seed);
        CSkillYuJianShu* sword = Make<CSkillYuJianShu>("CYuJianShu", {0, 0, 0});
        sword->InitData({{8, 0, 0}}, Record());
        engine::Handle<CSkillYuJianShu> h = sword;
        Frames(63);
        ASSERT_TRUE(h);
        EXPECT_FLOAT_EQ(h->percent, 63.0f / 64);
        Frame();
        EXPECT_FALSE(h) << "gone on arrival at 1 s";
    }
}

// In its last frame it stands exactly on the target.
TEST_F(EffectsTest, CurvingSwordEndsOnItsTarget) {
    CSkillYuJianShu* sword = Make<CSkillYuJianShu>("CYuJianShu", {1, 1, 0});
    sword->InitData({{1, 9, 0}}, Record());
    engine::Handle<CSkillYuJianShu> h = sword;
    engine::Vec3 last;
    world->CreateObject("Probe")->AddComponent<Probe>()->fn = [&] {
        if (h) last = h->transform().Position();
    };
    while (h) Frame();
    EXPECT_EQ(last, (engine::Vec3{1, 9, 0}));
}

// An empty target list removes either sword at once; a far target still ends
// the curving sword after 5 seconds and the normal sword after 10.
TEST_F(EffectsTest, SwordLifetimes) {
    SkillYuJianShu* normal = Make<SkillYuJianShu>("YuJianShu", {});
    CSkillYuJianShu* curving = Make<CSkillYuJianShu>("CYuJianShu", {});
    engine::Handle<SkillBase> a = normal, b = curving;
    normal->InitData({}, Record());
    curving->InitData({}, Record());
    Frame();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);

    normal = Make<SkillYuJianShu>("YuJianShu", {});
    curving = Make<CSkillYuJianShu>("CYuJianShu", {});
    a = normal;
    b = curving;
    normal->InitData({{500, 0, 0}}, Record());
    curving->InitData({{500, 0, 0}}, Record());
    RunFor(4.9);
    EXPECT_TRUE(b);
    RunFor(0.2);
    EXPECT_FALSE(b);
    RunFor(4.7);
    EXPECT_TRUE(a);
    RunFor(0.3);
    EXPECT_FALSE(a);
}

// A curving sword on its own target point reaches it in its first frame.
TEST_F(EffectsTest, CurvingSwordOnItsTargetEndsInTheFirstFrame) {
    CSkillYuJianShu* sword = Make<CSkillYuJianShu>("CYuJianShu", {2, 2, 0});
    engine::Handle<CSkillYuJianShu> h = sword;
    sword->InitData({{2, 2, 0}}, Record());
    Frame();
    EXPECT_FALSE(h);
}

// A sword with three targets that touches an unrelated enemy on its way
// turns toward its second target; each touch hurts; the last one ends it.
TEST_F(EffectsTest, SwordTurnsAtEveryEnemyItTouches) {
    EnemyController* stray = MakeEnemy({2, 0, 0}, 100);
    SkillYuJianShu* sword = Make<SkillYuJianShu>("YuJianShu", {0, 0, 0});
    engine::Handle<SkillYuJianShu> h = sword;
    sword->InitData({{6, 0, 0}, {1, 6, 0}, {-6, 0, 0}}, Record(25));
    while (h && h->TargetPos.size() == 3 && world->time().GameTime() < 2) Frame();
    ASSERT_TRUE(h);
    ASSERT_EQ(h->TargetPos.size(), 2u);
    EXPECT_EQ(h->TargetPos.front(), (engine::Vec3{1, 6, 0}));
    const engine::Vec2 toSecond = (engine::Vec3{1, 6, 0} - h->transform().Position()).xy().Normalized();
    EXPECT_NEAR(h->transform().Right().x, toSecond.x, 1e-4);
    EXPECT_NEAR(h->transform().Right().y, toSecond.y, 1e-4);
    EXPECT_EQ(stray->Hp, 75);

    // Two more enemies on its way: the second touch leaves one point, the third ends it.
    MakeEnemy(h->transform().Position() + engine::Vec3(toSecond * 2.5f), 100);
    RunFor(1);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->TargetPos.size(), 1u);
    MakeEnemy(h->transform().Position() + engine::Vec3(h->transform().Right() * 1.5f), 100);
    RunFor(1);
    EXPECT_FALSE(h);
}

// The ice arrow stops at the first enemy its head touches and bursts: that
// enemy and every enemy in the burst during the next half second are frozen,
// each once; after that the arrow is gone.
TEST_F(EffectsTest, IceArrowStopsAndFreezesItsBurst) {
    for (const char* perfab : {"HanBingJian", "CHanBingJian"}) {
        SCOPED_TRACE(perfab);
        EnemyController* first = MakeEnemy({4, 0, 0}, 100);
        EnemyController* beyond = MakeEnemy({7, 0, 0}, 100);
        engine::GameObject* arrow = world->Instantiate(LoadResources::LoadPerfab(*world, perfab), {0, 0, 0});
        engine::Handle<engine::GameObject> h = arrow;
        Skill s = Record(40, 1.2f);
        s.frozen = 3;
        if (auto* n = arrow->GetComponent<SkillHanBingjJian>()) n->InitData({7, 0, 0}, s);
        if (auto* c = arrow->GetComponent<CSkillHanBingJian>()) c->InitData({7, 0, 0}, s);
        auto struck = [&] {
            if (auto* n = h->GetComponent<SkillHanBingjJian>()) return n->IsBox;
            return h->GetComponent<CSkillHanBingJian>()->IsBox;
        };
        while (!struck() && world->time().GameTime() < 5) Frame();
        ASSERT_TRUE(struck());
        const engine::Vec3 stop = h->transform().Position();
        EXPECT_LT(stop.x, 4.0f);
        EXPECT_EQ(h->GetComponent<engine::SpriteRenderer>()->color, (engine::Color{0, 0, 0, 0}));
        EXPECT_FALSE(h->Find("Tail")->ActiveSelf());

        EnemyController* walker = MakeEnemy({20, 5, 0}, 100);
        Frames(3);
        EXPECT_TRUE(first->IsBingDong);
        EXPECT_EQ(first->Hp, 60) << "frozen by the burst only, once";
        EXPECT_FALSE(beyond->IsBingDong);
        EXPECT_FALSE(walker->IsBingDong);
        RunFor(0.2);
        EXPECT_EQ(h->transform().Position(), stop) << "it stopped";
        walker->transform().SetPosition(stop + engine::Vec3{0, 0.5f, 0});
        RunFor(0.1);
        EXPECT_TRUE(walker->IsBingDong) << "walked into the burst in time";
        RunFor(0.25);
        EXPECT_FALSE(h);
        EnemyController* late = MakeEnemy(stop, 100);
        RunFor(0.1);
        EXPECT_FALSE(late->IsBingDong);
        for (EnemyController* e : {first, beyond, walker, late}) world->Destroy(&e->gameObject());
        Frame();
    }
}

// An ice arrow that touches no enemy flies on, the super one at most 10
// seconds; the normal one ends then too rather than fly for the rest of the battle.
TEST_F(EffectsTest, IceArrowThatMissesEndsAfterTenSeconds) {
    for (const char* perfab : {"HanBingJian", "CHanBingJian"}) {
        SCOPED_TRACE(perfab);
        engine::GameObject* arrow = world->Instantiate(LoadResources::LoadPerfab(*world, perfab), {0, 0, 0});
        engine::Handle<engine::GameObject> h = arrow;
        if (auto* n = arrow->GetComponent<SkillHanBingjJian>()) n->InitData({3, 4, 0}, Record());
        if (auto* c = arrow->GetComponent<CSkillHanBingJian>()) c->InitData({3, 4, 0}, Record());
        RunFor(1);
        ASSERT_TRUE(h);
        EXPECT_NEAR(h->transform().Position().x, 3, 1e-3);  // 5 units a second toward (3, 4)
        EXPECT_NEAR(h->transform().Position().y, 4, 1e-3);
        RunFor(1);
        EXPECT_NEAR(h->transform().Position().y, 8, 1e-3) << "the aim does not stop it";
        RunFor(7.9);
        EXPECT_TRUE(h);
        RunFor(0.2);
        EXPECT_FALSE(h);
    }
}

// The super arrow plays its burst when it strikes.
TEST_F(EffectsTest, SuperIceArrowPlaysItsBurst) {
    MakeEnemy({2, 0, 0}, 100);
    CSkillHanBingJian* arrow = Make<CSkillHanBingJian>("CHanBingJian", {0, 0, 0});
    ASSERT_TRUE(arrow->Bao);
    arrow->InitData({2, 0, 0}, Record());
    while (!arrow->IsBox && world->time().GameTime() < 3) Frame();
    ASSERT_TRUE(arrow->IsBox);
    EXPECT_EQ(arrow->Bao->CurrentState(), "bao");
}

// The Tai Chi bullet and the soul dart pass through every enemy in their way,
// hitting each once: the bullet its attack2 in full, the dart its attack.
TEST_F(EffectsTest, BulletsPassThrough) {
    struct Case {
        const char* perfab;
        int hpAfter;
    };
    const Case cases[] = {{"taijizhenzidan", 100 - 37}, {"PoHunBiao", 100 - 12}, {"CPoHunBiao", 100 - 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perfab);
        std::vector<EnemyController*> row;
        for (float x : {2.0f, 4.0f, 6.0f}) {
            row.push_back(MakeEnemy({x, 0, 0}, 100));
            row.back()->defense = 0;
        }
        engine::GameObject* obj = world->Instantiate(LoadResources::LoadPerfab(*world, c.perfab), {0, 0, 0});
        engine::Handle<engine::GameObject> h = obj;
        Skill s = Record(12);
        s.attack2 = 37;
        if (auto* b = obj->GetComponent<CTaiJiZhenZiDan>()) b->Initdata({1, 0, 0}, s);
        if (auto* d = obj->GetComponent<SkillPoHunBiao>()) d->InitData({1, 0, 0}, s);
        RunFor(2);
        ASSERT_TRUE(h) << "it flies on";
        for (EnemyController* e : row) EXPECT_EQ(e->Hp, c.hpAfter);
        for (EnemyController* e : row) world->Destroy(&e->gameObject());
        world->Destroy(obj);
        Frame();
    }
}

// Soul darts go after 3 seconds, Tai Chi bullets after 10; both spin as they fly.
TEST_F(EffectsTest, DartAndBulletLifetimes) {
    SkillPoHunBiao* dart = Make<SkillPoHunBiao>("PoHunBiao", {});
    CTaiJiZhenZiDan* bullet = Make<CTaiJiZhenZiDan>("taijizhenzidan", {});
    engine::Handle<SkillBase> d = dart, b = bullet;
    dart->InitData({0, 2, 0}, Record());
    bullet->Initdata({-3, 0, 0}, Record());
    Frames(64);
    EXPECT_NEAR(dart->transform().Position().y, 5, 1e-3);
    EXPECT_NEAR(bullet->transform().Position().x, -10, 1e-3);
    EXPECT_NEAR(std::fmod(dart->transform().Rotation(), 360.0f), std::fmod(64 * 20.0f, 360.0f), 1e-2);
    RunFor(1.9);
    EXPECT_TRUE(d);
    RunFor(0.2);
    EXPECT_FALSE(d);
    RunFor(6.8);
    EXPECT_TRUE(b);
    bullet->DestroySelf();  // removing it early does no harm to its own timer later
    RunFor(0.3);
    EXPECT_FALSE(b);
}

// A palm wave travels to its end point at 8 units a second and goes there;
// one released on its own end point ends in its first frame. It turns its
// picture over when it travels left.
TEST_F(EffectsTest, PalmWave) {
    SkillQiGongZhang* wave = Make<SkillQiGongZhang>("QiGongZhang", {1, 1, 0});
    engine::Handle<SkillQiGongZhang> h = wave;
    wave->InitData({1, 5, 0}, Record());
    EXPECT_EQ(wave->BeginPos, (engine::Vec3{1, 1, 0}));
    Frames(31);
    ASSERT_TRUE(h);
    Frame();
    EXPECT_FALSE(h) << "4 units at 8 a second: gone at 0.5 s";

    SkillQiGongZhang* still = Make<SkillQiGongZhang>("QiGongZhang", {1, 1, 0});
    h = still;
    still->InitData({1, 1, 0}, Record());
    Frame();
    EXPECT_FALSE(h);

    struct Flip {
        engine::Vec3 to;
        bool flipY;
    };
    for (const Flip& f : {Flip{{5, 2, 0}, false}, Flip{{-5, 2, 0}, true}, Flip{{0, 6, 0}, true}}) {
        SkillQiGongZhang* w = Make<SkillQiGongZhang>("QiGongZhang", {0, 0, 0});
        w->InitData(f.to, Record());
        EXPECT_EQ(w->gameObject().GetComponent<engine::SpriteRenderer>()->flipY, f.flipY) << f.to.x;
    }
}

// The palm wave knocks back the enemies it passes through.
TEST_F(EffectsTest, PalmWaveKnocksBack) {
    MakeHero({0, 0, 0});
    EnemyController* e = MakeEnemy({3, 0, 0}, 100);
    SkillQiGongZhang* wave = Make<SkillQiGongZhang>("QiGongZhang", {0, 0, 0});
    Skill s = Record(20);
    s.repel = 0.5f;
    wave->InitData({6, 0, 0}, s);
    RunFor(0.5);
    EXPECT_EQ(e->Hp, 80);
    EXPECT_GT(e->transform().Position().x, 3.5f);
}

// A fire ball turns by rotatespeed degrees every frame, whatever the frame
// rate, stays on the hero and keeps its flame upright; in a pause it stands still.
TEST_F(EffectsTest, FireBallTurnsPerFrame) {
    PlayerController* hero = MakeHero({2, 3, 0});
    for (float dt : {1.0f / 30, 1.0f / 120}) {
        SCOPED_TRACE(dt);
        SkillLieHuoQiu* ball = Make<SkillLieHuoQiu>("LieHuoqiu", hero->transform().Position(), 120);
        Skill s = Record(10, 1.5f);
        s.rotatespeed = 3;
        ball->InitData(s);
        EXPECT_EQ(ball->transform().LocalScale(), (engine::Vec3{1.5f, 1.5f, 1}));
        Frames(10, dt);
        EXPECT_FLOAT_EQ(ball->transform().Rotation(), 150);
        EXPECT_NEAR(ball->Fire->transform().Rotation(), 0, 1e-4);
        hero->transform().SetPosition({-4, 1, 0});
        Frame(dt);
        EXPECT_EQ(ball->transform().Position(), (engine::Vec3{-4, 1, 0}));
        world->time().SetTimeScale(0);
        Frames(5, dt);
        EXPECT_FLOAT_EQ(ball->transform().Rotation(), 153);
        world->time().SetTimeScale(1);
        world->Destroy(&ball->gameObject());
        hero->transform().SetPosition({2, 3, 0});
    }
}

// The fire ball's area circles the hero with the flame: an enemy beside the
// hero is burnt as the ball passes.
TEST_F(EffectsTest, FireBallBurnsWhatItPasses) {
    MakeHero({0, 0, 0});
    EnemyController* e = MakeEnemy({0, 1.8f, 0}, 100);
    SkillLieHuoQiu* ball = Make<SkillLieHuoQiu>("LieHuoqiu", {0, 0, 0});
    Skill s = Record(15);
    s.rotatespeed = 3;
    ball->InitData(s);
    Frames(15);
    EXPECT_EQ(e->Hp, 100);
    Frames(64);  // 3 degrees a frame: past the quarter turn, not yet round again
    EXPECT_EQ(e->Hp, 85);
}

// A poison pool poisons the enemies inside when it is placed and those that
// walk in within its 1.4 seconds, and no one after.
TEST_F(EffectsTest, PoisonPoolPoisonsOnlyWithinItsLife) {
    EnemyController* inside = MakeEnemy({0, 0, 0}, 100);
    EnemyController* walker = MakeEnemy({10, 0, 0}, 100);
    EnemyController* late = MakeEnemy({-10, 0, 0}, 100);
    Skill_DuTanJue* pool = Make<Skill_DuTanJue>("DuTanJue", {0, 0, 0});
    engine::Handle<Skill_DuTanJue> h = pool;
    Skill s = Record(6, 1.5f);
    s.poisontime = 3;
    pool->InitData(s);
    EXPECT_EQ(pool->transform().LocalScale(), (engine::Vec3{1.5f, 1.5f, 1}));
    Frames(2);
    EXPECT_EQ(inside->ZhongDuCount, 3);
    EXPECT_EQ(walker->ZhongDuCount, 0);
    RunFor(1);
    walker->transform().SetPosition({0.3f, 0, 0});
    RunFor(0.2);
    EXPECT_EQ(walker->ZhongDuCount, 3);
    RunFor(0.3);
    EXPECT_FALSE(h) << "gone at 1.4 s";
    late->transform().SetPosition({0, 0, 0});
    RunFor(0.2);
    EXPECT_EQ(late->ZhongDuCount, 0);
}

// The crater and the void stone hit an enemy that stays inside on every
// second switch of their area, that is once a second.
TEST_F(EffectsTest, PulsingAreasHitOnceASecond) {
    for (const char* perfab : {"XuKongShi", "CXuKongShi", "HuoKeng", "CHuoKeng"}) {
        SCOPED_TRACE(perfab);
        EnemyController* e = MakeEnemy({0, 0, 0}, 1000);
        engine::GameObject* obj = world->Instantiate(LoadResources::LoadPerfab(*world, perfab), {0, 0, 0});
        Skill s = Record(10, 2);
        s.staytime = 10;
        if (auto* stone = obj->GetComponent<SkillXuKongShi>()) stone->InitData(s);
        if (auto* crater = obj->GetComponent<SkillFeiLaiYunHuoKeng>()) crater->InitData(s);
        if (auto* crater = obj->GetComponent<CHuoKeng>()) crater->InitData(s);
        const double start = world->time().GameTime();
        std::vector<double> hits;  // seconds after placing
        int hp = e->Hp;
        RunFor(3.2, [&] {
            if (e->Hp == hp) return;
            hp = e->Hp;
            hits.push_back(world->time().GameTime() - start);
        });
        ExpectTimes(hits, {0, 1, 2, 3});
        EXPECT_EQ(e->Hp, 1000 - 4 * 10);
        world->Destroy(obj);
        world->Destroy(&e->gameObject());
        Frame();
    }
}

// The void stone lies for its staytime and goes.
TEST_F(EffectsTest, VoidStoneLifetime) {
    SkillXuKongShi* stone = Make<SkillXuKongShi>("XuKongShi", {});
    engine::Handle<SkillXuKongShi> h = stone;
    Skill s = Record(10, 1.5f);
    s.staytime = 2;
    stone->InitData(s);
    EXPECT_EQ(stone->transform().LocalScale(), (engine::Vec3{1.5f, 1.5f, 1}));
    RunFor(1.95);
    EXPECT_TRUE(h);
    RunFor(0.1);
    EXPECT_FALSE(h);
}

// The meteor falls at 8 units a second onto its landing point and leaves its
// crater half a unit above it, with the meteor's attack and the meteor
// template's aoe, for staytime seconds.
TEST_F(EffectsTest, MeteorLeavesItsCrater) {
    struct Case {
        const char* perfab;
        bool super;
    };
    for (const Case& c : {Case{"FeiLaiYun", false}, Case{"CFeiLaiYun", true}}) {
        SCOPED_TRACE(c.perfab);
        engine::GameObject* obj = world->Instantiate(LoadResources::LoadPerfab(*world, c.perfab), {2, 11, 0});
        engine::Handle<engine::GameObject> meteor = obj;
        const float templateAoe = obj->GetComponent<SkillBase>()->skilldata.aoe;
        Skill s = Record(33, 9);
        s.staytime = 2;
        if (c.super) obj->GetComponent<CFeiLaiYun>()->InitData({2, 3, 0}, s);
        else obj->GetComponent<SkillFeiLaiYun>()->InitData({2, 3, 0}, s);
        EXPECT_NEAR(obj->transform().Rotation(), -90, 1e-3) << "faces its fall";
        Frames(63);
        ASSERT_TRUE(meteor);
        EXPECT_TRUE(world->FindAllWithTag("FeiLaiYun").empty());
        Frame();
        EXPECT_FALSE(meteor) << "8 units at 8 a second";
        auto craters = world->FindAllWithTag("FeiLaiYun");
        ASSERT_EQ(craters.size(), 1u);
        engine::Handle<engine::GameObject> crater = craters[0];
        EXPECT_EQ(crater->transform().Position(), (engine::Vec3{2, 3.5f, 0}));
        EXPECT_EQ(crater->Name(), c.super ? "CHuoKeng" : "HuoKeng");
        const Skill& k = crater->GetComponent<SkillBase>()->skilldata;
        EXPECT_EQ(k.attack, 33);
        EXPECT_EQ(k.aoe, templateAoe);
        EXPECT_EQ(crater->transform().LocalScale(), (engine::Vec3{templateAoe, templateAoe, 1}));
        RunFor(1.95);
        EXPECT_TRUE(crater);
        RunFor(0.1);
        EXPECT_FALSE(crater);
    }
}

// The thunder strike hurts its enemy at once and goes after a second; an
// enemy already gone takes nothing and the strike goes at once.
TEST_F(EffectsTest, ThunderStrike) {
    EnemyController* e = MakeEnemy({0, 0, 0}, 100);
    SkiillTianLeiYin* strike = Make<SkiillTianLeiYin>("TianLeiYun", {0, -1.5f, 0});
    engine::Handle<SkiillTianLeiYin> h = strike;
    strike->InitData(e, Record(45));
    EXPECT_EQ(e->Hp, 55);
    RunFor(0.95);
    EXPECT_TRUE(h);
    EXPECT_EQ(e->Hp, 55) << "no contact damage of its own";
    RunFor(0.1);
    EXPECT_FALSE(h);

    engine::Handle<EnemyController> gone = e;
    world->Destroy(&e->gameObject());
    Frame();
    strike = Make<SkiillTianLeiYin>("CTianLeiYun", {});
    h = strike;
    strike->InitData(gone, Record(45));
    Frame();
    EXPECT_FALSE(h);
}

// The Tai Chi array sits under the hero's feet, turns a degree a frame, and
// hits an enemy standing on it once every two hurt intervals.
TEST_F(EffectsTest, TaiChiArray) {
    PlayerController* hero = MakeHero({3, 2, 0});
    EnemyController* e = MakeEnemy({3, 0.73f, 0}, 1000);
    Skill_TaiJiZhen* array = Make<Skill_TaiJiZhen>("tajizhen", {3, 2, 0});
    Skill s = Record(7, 2.5f);
    s.hurtinterval = 0.25f;
    array->InitData(s);
    const double start = world->time().GameTime();
    std::vector<double> hits;
    int hp = e->Hp;
    RunFor(1.1, [&] {
        if (e->Hp == hp) return;
        hp = e->Hp;
        hits.push_back(world->time().GameTime() - start);
    });
    ExpectTimes(hits, {0, 0.5, 1.0});
    EXPECT_EQ(e->Hp, 1000 - 3 * 7);
    EXPECT_EQ(array->transform().Position(), (engine::Vec3{3, 2 - 1.27f, 0}));
    const float turned = array->transform().Rotation();
    hero->transform().SetPosition({0, 0, 0});
    Frame();
    EXPECT_FLOAT_EQ(array->transform().Rotation(), turned + 1);
    EXPECT_EQ(array->transform().Position(), (engine::Vec3{0, -1.27f, 0}));
}
