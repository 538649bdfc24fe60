#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/Registry.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

constexpr float kDt = 1.0f / 60;

class Hooks : public ::testing::Test {
protected:
    void SetUp() override { Journal().clear(); }
    Recorder* Add(GameObject* o, const char* label) {
        auto* r = o->AddComponent<Recorder>();
        r->label = label;
        return r;
    }
    // Journal entries since the last call.
    std::vector<std::string> Take() {
        auto j = Journal();
        Journal().clear();
        return j;
    }
    World world;
};

TEST_F(Hooks, NewObjectIsCreatedShownThenRunsJustBeforeItsFirstUpdate) {
    GameObject* o = world.CreateObject("a");
    Recorder* r = o->AddComponent<Recorder>();
    r->label = "a";  // Awake and OnEnable ran inside AddComponent, before the label
    Journal().clear();
    world.Frame(kDt);
    world.Frame(kDt);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Start", "a:Update", "a:Update"}));
}

TEST_F(Hooks, InactiveObjectIsCreatedOnFirstActivationAndShownEachTime) {
    GameObject* o = world.CreateObject("a");
    o->SetActive(false);
    Add(o, "a");
    world.Frame(kDt);
    EXPECT_TRUE(Take().empty());
    o->SetActive(true);
    world.Frame(kDt);
    o->SetActive(false);
    world.Frame(kDt);
    o->SetActive(true);
    world.Frame(kDt);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:OnDisable",
                                                "a:OnEnable", "a:Update"}));
}

TEST_F(Hooks, HidingAParentHidesTheChildren) {
    GameObject* parent = world.CreateObject("p");
    GameObject* child = world.CreateObject("c", parent);
    Add(child, "c");
    Take();
    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c:OnDisable", "c:OnEnable"}));
}

TEST_F(Hooks, RemovalWaitsForTheEndOfTheFrameAndEveryHandleSeesIt) {
    GameObject* o = world.CreateObject("a");
    GameObject* child = world.CreateObject("child", o);
    Recorder* r = Add(o, "a");
    Handle<GameObject> h1(o), h2(o), hc(child);
    Handle<Recorder> hr(r);
    world.Frame(kDt);
    Take();

    // Removed by a component during the frame: still there until the frame ends.
    struct Remover : Component {
        Handle<GameObject> target;
        bool sawItAlive = false;
        void Update() override {
            if (!target) return;
            Destroy(target.Get());
            sawItAlive = target.Alive() && target->RemovalPending();
        }
    };
    auto* rem = world.CreateObject("remover")->AddComponent<Remover>();
    rem->target = o;
    world.Frame(kDt);
    EXPECT_TRUE(rem->sawItAlive);
    EXPECT_FALSE(h1);
    EXPECT_FALSE(h2);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Update", "a:OnDisable", "a:OnDestroy"}));
    world.Frame(kDt);
    EXPECT_TRUE(Take().empty());  // no hook after the frame it was removed in
}

TEST_F(Hooks, DelayedRemovalCountsGameTime) {
    GameObject* o = world.CreateObject("a");
    Handle<GameObject> h(o);
    world.Destroy(o, 0.5f);
    for (int i = 0; i < 20; ++i) world.Frame(0.02f);
    EXPECT_TRUE(h);
    Time::SetTimeScale(0);
    for (int i = 0; i < 50; ++i) world.Frame(0.02f);
    EXPECT_TRUE(h);
    Time::SetTimeScale(1);
    for (int i = 0; i < 6; ++i) world.Frame(0.02f);
    EXPECT_FALSE(h);
}

TEST_F(Hooks, ComponentAddedDuringUpdateRunsFromTheNextFrame) {
    struct Spawner : Component {
        bool done = false;
        void Update() override {
            if (done) return;
            done = true;
            auto* r = gameObject().AddComponent<Recorder>();
            r->label = "late";
            Journal().push_back("spawned");
        }
    };
    world.CreateObject("s")->AddComponent<Spawner>();
    world.Frame(kDt);
    world.Frame(kDt);
    EXPECT_EQ(Take(), (std::vector<std::string>{":Awake", ":OnEnable", "spawned", "late:Start", "late:Update"}));
}

TEST_F(Hooks, PauseKeepsUpdatesWithZeroDeltaAndStopsPhysicsSteps) {
    struct Clockwatch : Component {
        int fixed = 0, updates = 0;
        float lastDelta = -1;
        void FixedUpdate() override { ++fixed; }
        void Update() override { ++updates; lastDelta = Time::DeltaTime(); }
    };
    auto* c = world.CreateObject("c")->AddComponent<Clockwatch>();
    for (int i = 0; i < 10; ++i) world.Frame(0.02f);
    EXPECT_EQ(c->fixed, 10);
    Time::SetTimeScale(0);
    for (int i = 0; i < 10; ++i) world.Frame(0.02f);
    EXPECT_EQ(c->fixed, 10);
    EXPECT_EQ(c->updates, 20);
    EXPECT_EQ(c->lastDelta, 0.0f);
    Time::SetTimeScale(1);
    world.Frame(0.02f);
    EXPECT_EQ(c->fixed, 11);
}

TEST_F(Hooks, ASceneAskedForDuringAFrameOpensAtItsEnd) {
    struct Opener : Component {
        void Update() override {
            World::Current()->LoadSceneFromText(R"({"objects": [{"name": "next"}]})", "Next");
            Journal().push_back(World::Current()->ActiveSceneName());
        }
    };
    Add(world.CreateObject("a"), "a");
    world.CreateObject("opener")->AddComponent<Opener>();
    Take();
    world.Frame(kDt);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Start", "a:Update", "", "a:OnDisable", "a:OnDestroy"}));
    EXPECT_EQ(world.ActiveSceneName(), "Next");
    EXPECT_NE(world.Find("next"), nullptr);
}

// The world skips hooks a type does not override; what a base class
// overrides counts for the types built on it, and Start still comes.
struct OnlyStart : Component {
    int starts = 0;
    void Start() override { ++starts; }
};
struct Mover : Component {
    int updates = 0;
    void Update() override { ++updates; }
};
struct FastMover : Mover {};
struct Toucher : Component {
    int stays = 0;
    void OnTriggerStay(TriggerArea&) override { ++stays; }
};

TEST_F(Hooks, OnlyTheHooksATypeOverridesAreCalled) {
    EXPECT_EQ(HooksOf<OnlyStart>(), 0u);
    EXPECT_EQ(HooksOf<Mover>(), unsigned(kHookUpdate));
    EXPECT_EQ(HooksOf<FastMover>(), unsigned(kHookUpdate));
    EXPECT_EQ(HooksOf<Toucher>(), unsigned(kHookTriggerStay));
    EXPECT_EQ(HooksOf<Recorder>() & kHookTriggerExit, unsigned(kHookTriggerExit));
    GameObject* o = world.CreateObject("o");
    auto* s = o->AddComponent<OnlyStart>();
    auto* f = o->AddComponent<FastMover>();
    world.Frame(kDt);
    world.Frame(kDt);
    EXPECT_EQ(s->starts, 1);
    EXPECT_EQ(f->updates, 2);
}

TEST_F(Hooks, TransformsComposeThroughParents) {
    GameObject* parent = world.CreateObject("p");
    GameObject* child = world.CreateObject("c", parent);
    parent->transform().SetLocalPosition({10, 0, 0});
    parent->transform().SetLocalRotation(90);
    parent->transform().SetLocalScale({2, 2, 1});
    child->transform().SetLocalPosition({1, 0, 0});
    Vec3 p = child->transform().Position();
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    child->transform().SetPosition({0, 0, 0});
    EXPECT_NEAR(child->transform().Position().x, 0, 1e-5);
    EXPECT_NEAR(child->transform().Position().y, 0, 1e-5);
    // Re-parenting keeps the world place unless asked otherwise.
    child->transform().SetParent(nullptr);
    EXPECT_NEAR(child->transform().LocalPosition().x, 0, 1e-5);
    EXPECT_NEAR(child->transform().LocalScale().x, 2, 1e-5);
    EXPECT_FLOAT_EQ(child->transform().Rotation(), 90);
    EXPECT_EQ(world.Find("c"), child);
    EXPECT_EQ(MoveTowards(Vec3{0, 0, 0}, Vec3{3, 4, 0}, 5.0f), (Vec3{3, 4, 0}));
}

TEST_F(Hooks, FindsObjectsByTagAndPath) {
    GameObject* a = world.CreateObject("Canvas");
    GameObject* b = world.CreateObject("Panel", a);
    GameObject* c = world.CreateObject("Text", b);
    c->SetTag("Player");
    EXPECT_EQ(world.Find("Canvas/Panel/Text"), c);
    EXPECT_EQ(a->Find("Panel/Text"), c);
    EXPECT_EQ(world.Find("Canvas/Nope"), nullptr);
    EXPECT_EQ(world.FindWithTag("Player"), c);
    b->SetActive(false);
    EXPECT_EQ(world.FindWithTag("Player"), nullptr);  // only active objects
    EXPECT_EQ(c->Path(), "Canvas/Panel/Text");
}

TEST_F(Hooks, RoutineRunsOncePerFrameUntilDoneOrOwnerGone) {
    GameObject* o = world.CreateObject("a");
    auto* r = o->AddComponent<Recorder>();
    int steps = 0, other = 0;
    r->StartRoutine([&] { return ++steps == 3; });
    r->StartRoutine([&] { ++other; return false; });
    EXPECT_EQ(steps, 1);
    world.Frame(kDt);
    world.Frame(kDt);
    world.Frame(kDt);
    EXPECT_EQ(steps, 3);
    world.Destroy(o);
    world.Frame(kDt);
    int before = other;
    world.Frame(kDt);
    EXPECT_EQ(other, before);
}

}  // namespace
