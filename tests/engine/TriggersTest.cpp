#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "Recorder.h"
#include "engine/core/Random.h"
#include "engine/navigation/Navigation.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

class Triggers : public ::testing::Test {
protected:
    void SetUp() override { Journal().clear(); }
    GameObject* Circle(const char* name, Vec2 at, float radius = 0.5f, bool stay = true) {
        GameObject* o = world.CreateObject(name);
        o->transform().SetPosition({at.x, at.y, 0});
        o->AddComponent<CircleTrigger>()->radius = radius;
        auto* r = o->AddComponent<Recorder>();
        r->label = name;
        r->noteStay = stay;
        return o;
    }
    // What happened since the last call, through one more frame.
    std::vector<std::string> Step() {
        world.Frame(0.02f);
        auto j = Journal();
        Journal().clear();
        std::erase_if(j, [](const std::string& s) {
            return s.ends_with(":Update") || s.ends_with(":Start") || s.ends_with(":Awake") || s.ends_with(":OnEnable");
        });
        return j;
    }
    World world;
};

using Lines = std::vector<std::string>;

TEST_F(Triggers, EnterStayLeaveOnBothSides) {
    GameObject* a = Circle("a", {0, 0});
    Circle("b", {0.8f, 0});
    EXPECT_EQ(Step(), (Lines{"a:Enter b", "b:Enter a"}));
    EXPECT_EQ(Step(), (Lines{"a:Stay b", "b:Stay a"}));
    a->transform().SetPosition({-5, 0, 0});
    EXPECT_EQ(Step(), (Lines{"a:Exit b", "b:Exit a"}));
    EXPECT_EQ(Step(), Lines{});
}

// The world steps its systems without knowing their types: each is made in
// its slot by its first area or agent, and stays the one the world steps.
TEST_F(Triggers, TheFirstAreaOrAgentMakesItsSystemInTheWorld) {
    EXPECT_EQ(world.System(SystemSlot::Physics), nullptr);
    EXPECT_EQ(world.System(SystemSlot::Navigation), nullptr);
    EXPECT_TRUE(Step().empty());  // a world without systems runs its frames
    Circle("a", {0, 0});
    ASSERT_NE(world.System(SystemSlot::Physics), nullptr);
    EXPECT_EQ(world.System(SystemSlot::Physics), &Physics::Of(world));
    EXPECT_EQ(world.System(SystemSlot::Navigation), nullptr);
    NavAgent* agent = world.CreateObject("agent")->AddComponent<NavAgent>();
    ASSERT_NE(world.System(SystemSlot::Navigation), nullptr);
    EXPECT_EQ(world.System(SystemSlot::Navigation), &Navigation::Of(world));
    Circle("b", {0.5f, 0});
    EXPECT_EQ(Step(), (Lines{"a:Enter b", "b:Enter a"}));
    EXPECT_EQ(Physics::Of(world).ContactCount(), 1u);
    agent->destination = {1, 0, 0};
    Step();
    EXPECT_GT(agent->transform().Position().x, 0.0f);
}

TEST_F(Triggers, DisableThenEnableGivesAFreshContact) {
    GameObject* a = Circle("a", {0, 0});
    Circle("b", {0.5f, 0});
    Step();
    auto* area = a->GetComponent<CircleTrigger>();
    area->SetEnabled(false);
    EXPECT_EQ(Step(), (Lines{"a:Exit b", "b:Exit a"}));
    area->SetEnabled(true);
    EXPECT_EQ(Step(), (Lines{"a:Enter b", "b:Enter a"}));
    // Off and on again between two steps still ends the old contact first.
    area->SetEnabled(false);
    area->SetEnabled(true);
    EXPECT_EQ(Step(), (Lines{"a:Exit b", "b:Exit a", "a:Enter b", "b:Enter a"}));
}

// An area is known by its id: a new area that takes a removed one's id slot
// is a newcomer (its own place in the contact order), not the old area back.
TEST_F(Triggers, ANewAreaOnAFreedIdIsANewcomer) {
    GameObject* a = Circle("a", {0, 0}, 0.5f, false);
    Circle("b", {0.5f, 0}, 0.5f, false);
    Step();
    auto* old = a->GetComponent<CircleTrigger>();
    const Id oldId = old->GetId();
    world.Destroy(old);
    EXPECT_EQ(Step(), (Lines{"a:Exit b", "b:Exit a"}));
    auto* fresh = a->AddComponent<CircleTrigger>();
    ASSERT_EQ(fresh->GetId().index, oldId.index) << "the slot freed last is taken first";
    EXPECT_NE(fresh->GetId(), oldId);
    EXPECT_EQ(Step(), (Lines{"b:Enter a", "a:Enter b"})) << "b's area is the older one now";
    ASSERT_EQ(fresh->Touching().size(), 1u);
    EXPECT_EQ(&fresh->Touching()[0]->gameObject().transform(), &world.Find("b")->transform());
}

TEST_F(Triggers, RemovedOrHiddenAreaEndsItsContactsForTheOtherSide) {
    GameObject* a = Circle("a", {0, 0}, 0.5f, false);
    GameObject* b = Circle("b", {0.5f, 0}, 0.5f, false);
    GameObject* c = Circle("c", {-0.5f, 0}, 0.5f, false);
    Step();
    b->SetActive(false);  // hidden: its own components are off, the others hear of it
    EXPECT_EQ(Step(), (Lines{"b:OnDisable", "a:Exit b"}));
    world.Destroy(c);
    EXPECT_EQ(Step(), (Lines{"c:OnDisable", "a:Exit c", "c:OnDestroy"}));
    (void)a;
}

TEST_F(Triggers, OrderFollowsCreationOrder) {
    Circle("a", {0, 0}, 0.5f, false);
    Circle("b", {10, 0}, 0.5f, false);
    Circle("c", {0.6f, 0}, 0.5f, false);
    Circle("d", {10.6f, 0}, 0.5f, false);
    EXPECT_EQ(Step(), (Lines{"a:Enter c", "c:Enter a", "b:Enter d", "d:Enter b"}));
}

TEST_F(Triggers, ShapesFollowTheirObjects) {
    struct Case {
        const char* what;
        Vec2 at;
        float rotation;
        Vec2 scale;
        bool touching;
    };
    const Case cases[] = {
        {"box edge apart", {1.3f, 0}, 0, {1, 1}, false},
        {"box corner turned into the circle", {1.3f, 0}, 45, {1, 1}, true},
        {"box scaled up", {1.3f, 0}, 0, {2, 1}, true},
        {"box above", {0, 1.0f}, 0, {1, 1}, true},
        {"box far", {0, 3}, 0, {1, 1}, false},
    };
    for (const Case& k : cases) {
        World w;
        GameObject* c = w.CreateObject("circle");
        c->AddComponent<CircleTrigger>()->radius = 0.5f;
        GameObject* b = w.CreateObject("box");
        b->transform().SetPosition({k.at.x, k.at.y, 0});
        b->transform().SetLocalRotation(k.rotation);
        b->transform().SetLocalScale({k.scale.x, k.scale.y, 1});
        b->AddComponent<BoxTrigger>()->size = {1.2f, 1.2f};
        w.Frame(0.02f);
        EXPECT_EQ(!c->GetComponent<CircleTrigger>()->Touching().empty(), k.touching) << k.what;
    }
}

TEST_F(Triggers, ContactsStopDuringPause) {
    Circle("a", {0, 0});
    Circle("b", {0.5f, 0});
    Step();
    world.time().SetTimeScale(0);
    EXPECT_EQ(Step(), Lines{});
    world.time().SetTimeScale(1);
    EXPECT_EQ(Step(), (Lines{"a:Stay b", "b:Stay a"}));
}

TEST_F(Triggers, AHookThatDisablesAnAreaSkipsItsLaterEvents) {
    // The boss dies on its first hit and switches its area off: the second
    // effect touching it in the same step gets nothing.
    struct Shutter : Component {
        void OnTriggerEnter(TriggerArea&) override {
            Journal().push_back("shut");
            gameObject().GetComponent<CircleTrigger>()->SetEnabled(false);
        }
    };
    GameObject* boss = world.CreateObject("boss");
    boss->AddComponent<CircleTrigger>()->radius = 1;
    boss->AddComponent<Shutter>();
    Circle("x", {0.9f, 0}, 0.5f, false);
    Circle("y", {-0.9f, 0}, 0.5f, false);
    EXPECT_EQ(Step(), (Lines{"shut", "x:Enter boss", "x:Exit boss"}));
}

TEST_F(Triggers, EveryListeningComponentHearsInOrderAsItsObjectChanges) {
    // The hero's components hear a contact in their order, the ones switched
    // off hear nothing, and one added by a hook hears the contact that added it.
    struct Grower : Component {
        void OnTriggerEnter(TriggerArea&) override {
            if (grown) return;
            grown = true;
            auto* r = gameObject().AddComponent<Recorder>();
            r->label = "late";
            r->noteStay = false;
        }
        bool grown = false;
    };
    for (int listeners : {2, 6}) {  // a few, and more than most objects have
        SCOPED_TRACE(listeners);
        GameObject* hero = world.CreateObject("hero");
        hero->AddComponent<CircleTrigger>()->radius = 0.5f;
        std::vector<Recorder*> rs;
        for (int i = 0; i < listeners; ++i) {
            if (i == 1) hero->AddComponent<Component>();  // hears nothing
            auto* r = hero->AddComponent<Recorder>();
            r->label = "r" + std::to_string(i);
            r->noteStay = false;
            rs.push_back(r);
        }
        hero->AddComponent<Grower>();
        GameObject* enemy = Circle("enemy", {5, 0}, 0.5f, false);
        Step();

        enemy->transform().SetPosition({0.5f, 0, 0});
        Lines enter;
        for (int i = 0; i < listeners; ++i) enter.push_back("r" + std::to_string(i) + ":Enter enemy");
        enter.push_back("late:Enter enemy");
        enter.push_back("enemy:Enter hero");
        EXPECT_EQ(Step(), enter);

        rs[0]->SetEnabled(false);
        enemy->transform().SetPosition({5, 0, 0});
        Lines exit;
        for (int i = 1; i < listeners; ++i) exit.push_back("r" + std::to_string(i) + ":Exit enemy");
        exit.push_back("late:Exit enemy");
        exit.push_back("enemy:Exit hero");
        auto got = Step();
        std::erase_if(got, [](const std::string& l) { return l.ends_with(":OnDisable"); });
        EXPECT_EQ(got, exit);
        world.Destroy(hero);
        world.Destroy(enemy);
        Step();
    }
}

TEST_F(Triggers, ContactsAreExactlyTheOverlappingPairsWhoseMasksAgree) {
    // Random scenes of circles, small and large, and two long walls (longer
    // than the hash's window, so that their cells fold onto each other) on
    // three layers, half of them moving: after every step each area touches
    // exactly the areas a pair-by-pair check finds, each once. In the first
    // scene the enemies' layer ignores itself (the crowd the hash leaves
    // out), in the second one enemy touches its own layer.
    for (bool enemiesIgnoreEachOther : {true, false}) {
        SCOPED_TRACE(enemiesIgnoreEachOther);
        World w;
        Random rng(enemiesIgnoreEachOther ? 7 : 8);
        struct Item {
            GameObject* obj;
            TriggerArea* area;
            Vec2 half;  // a wall's half size; zero for a circle
            float radius;
            bool moving;
        };
        std::vector<Item> items;
        const std::uint32_t all = TriggerArea::kAllLayers;
        for (int i = 0; i < 80; ++i) {
            GameObject* o = w.CreateObject("a" + std::to_string(i));
            o->transform().SetPosition({rng.Range(-20.0f, 20.0f), rng.Range(-20.0f, 20.0f), 0});
            Item it{o, nullptr, {0, 0}, 0, i % 2 == 0};
            if (i == 8 || i == 12) {  // walls across the whole field
                auto* b = o->AddComponent<BoxTrigger>();
                b->size = i == 8 ? Vec2{300, 0.5f} : Vec2{0.5f, 300};
                it.area = b;
                it.half = b->size * 0.5f;
            } else {
                auto* c = o->AddComponent<CircleTrigger>();
                c->radius = it.radius = i % 17 == 0 ? rng.Range(20.0f, 45.0f) : rng.Range(0.1f, 3.0f);
                it.area = c;
            }
            if (i % 4 != 0) {  // most are enemies
                it.area->layer = 1;
                it.area->mask = enemiesIgnoreEachOther || i != 5 ? all & ~2u : all;
            } else if (i % 8 == 4) {  // these touch only enemies
                it.area->layer = 2;
                it.area->mask = 2u;
            }
            items.push_back(it);
        }
        auto meet = [](const Item& p, const Item& q) {
            if (!(p.area->mask & (1u << q.area->layer)) || !(q.area->mask & (1u << p.area->layer))) return false;
            Vec3 a = p.obj->transform().Position(), b = q.obj->transform().Position();
            float dx = a.x - b.x, dy = a.y - b.y;
            if (p.radius > 0 && q.radius > 0) return dx * dx + dy * dy < (p.radius + q.radius) * (p.radius + q.radius);
            if (p.radius == 0 && q.radius == 0)
                return std::fabs(dx) < p.half.x + q.half.x && std::fabs(dy) < p.half.y + q.half.y;
            const Item& box = p.radius == 0 ? p : q;
            float r = p.radius + q.radius;
            float ex = std::fabs(dx) - std::min(std::fabs(dx), box.half.x);
            float ey = std::fabs(dy) - std::min(std::fabs(dy), box.half.y);
            return ex * ex + ey * ey < r * r;
        };
        for (int step = 0; step < 25; ++step) {
            for (Item& it : items)
                if (it.moving) it.obj->transform().Translate({rng.Range(-1.5f, 1.5f), rng.Range(-1.5f, 1.5f), 0});
            w.Frame(0.02f);
            for (const Item& it : items) {
                std::multiset<const TriggerArea*> want, got;  // each pair once
                for (const Item& other : items)
                    if (&other != &it && meet(it, other)) want.insert(other.area);
                for (TriggerArea* t : it.area->Touching()) got.insert(t);
                ASSERT_EQ(got, want) << "step " << step << ", " << it.obj->Name();
            }
        }
    }
}

}  // namespace

TEST_F(Triggers, LayersMeetOnlyWhereBothMasksAgree) {
    struct Case {
        const char* what;
        std::int32_t layerA;
        std::uint32_t maskA;
        std::int32_t layerB;
        std::uint32_t maskB;
        bool meet;
    };
    const std::uint32_t all = TriggerArea::kAllLayers;
    const Case cases[] = {
        {"defaults", 0, all, 0, all, true},
        {"same layer, each ignores its own", 1, all & ~2u, 1, all & ~2u, false},
        {"different layers, both open", 1, all & ~2u, 0, all, true},
        {"one side ignores the other", 0, all & ~(1u << 5), 5, all, false},
        {"other side ignores the first", 0, all, 5, all & ~1u, false},
        {"top layer, each open to the other only", 31, 1u, 0, 1u << 31, true},
    };
    float x = 0;
    for (const Case& k : cases) {
        GameObject* a = Circle("a", {x, 0});
        GameObject* b = Circle("b", {x + 0.5f, 0});
        x += 10;
        auto* ta = a->GetComponent<CircleTrigger>();
        auto* tb = b->GetComponent<CircleTrigger>();
        ta->layer = k.layerA;
        ta->mask = k.maskA;
        tb->layer = k.layerB;
        tb->mask = k.maskB;
        EXPECT_EQ(Step(), k.meet ? (Lines{"a:Enter b", "b:Enter a"}) : Lines{}) << k.what;
        EXPECT_EQ(ta->Touching().size(), k.meet ? 1u : 0u) << k.what;
        world.Destroy(a);
        world.Destroy(b);
        Step();
    }
}

TEST_F(Triggers, ChangingAMaskWhileTouchingEndsOrStartsTheContact) {
    GameObject* a = Circle("a", {0, 0});
    Circle("b", {0.5f, 0});
    Step();
    auto* area = a->GetComponent<CircleTrigger>();
    area->mask = 0;  // nothing, although neither moved
    EXPECT_EQ(Step(), (Lines{"a:Exit b", "b:Exit a"}));
    EXPECT_EQ(Step(), Lines{});
    area->mask = TriggerArea::kAllLayers;
    EXPECT_EQ(Step(), (Lines{"a:Enter b", "b:Enter a"}));
}

TEST_F(Triggers, ACrowdThatIgnoresItselfStillMeetsOtherLayers) {
    // Four areas on layer 1 that do not touch layer 1, all in one spot with
    // an area on layer 0 and one on layer 2.
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 4; ++i) {
        GameObject* o = Circle(("e" + std::to_string(i)).c_str(), {0.1f * static_cast<float>(i), 0});
        auto* t = o->GetComponent<CircleTrigger>();
        t->layer = 1;
        t->mask = TriggerArea::kAllLayers & ~2u;
        crowd.push_back(o);
    }
    GameObject* low = Circle("low", {0.2f, 0.1f});
    GameObject* high = Circle("high", {0.2f, -0.1f});
    high->GetComponent<CircleTrigger>()->layer = 2;
    Step();
    for (GameObject* o : crowd) {
        std::vector<TriggerArea*> touching = o->GetComponent<CircleTrigger>()->Touching();
        ASSERT_EQ(touching.size(), 2u) << o->Name();
        for (TriggerArea* t : touching) EXPECT_TRUE(&t->gameObject() == low || &t->gameObject() == high);
    }
    EXPECT_EQ(low->GetComponent<CircleTrigger>()->Touching().size(), 5u);
    EXPECT_EQ(high->GetComponent<CircleTrigger>()->Touching().size(), 5u);
}
