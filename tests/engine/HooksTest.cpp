/*
 * Pins down when a world calls component hooks, and in which order, by having components write to
 * a shared journal that the tests compare with exact lists. Objects are created, shown, hidden and
 * removed between or during calls to Frame. Removals and scene changes asked for during a frame
 * take effect at its end, which is why many tests run a frame before looking at the outcome. Later
 * tests cover transforms, lookup by path, tag and component type, and routines. The journal
 * outlives a single test, so it is emptied before each one and after each reading.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Recorder.h"
#include "engine/scene/Registry.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

constexpr float kDt = 1.0f / 60;

class Hooks : public ::testing::Test {
protected:
    // The journal is shared by the recorders of all tests, so leftovers of an earlier test would
    // otherwise show up in this one.
    void SetUp() override { Journal().clear(); }
    // The label is set after AddComponent returns. On an active object Awake and OnEnable have
    // already run by then and are journalled with an empty label; on an inactive one they come
    // later and carry it.
    Recorder* Add(GameObject* o, const char* label) {
        auto* r = o->AddComponent<Recorder>();
        r->label = label;
        return r;
    }
    // Journal entries since the last call.
    std::vector<std::string> Take() {
        // Copies before clearing, so the next call returns just what was written in between.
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
    // Added while the object is inactive, so not even Awake runs yet, and the label is in place
    // when it does.
    Add(o, "a");
    world.Frame(kDt);
    EXPECT_TRUE(Take().empty());
    o->SetActive(true);
    world.Frame(kDt);
    o->SetActive(false);
    world.Frame(kDt);
    o->SetActive(true);
    world.Frame(kDt);
    // The second activation brings OnEnable again but neither Awake nor Start, which come once in
    // a component's life.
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
    // Hiding the parent leaves the child's own flag alone, so showing the parent again is enough
    // to bring the child back.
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
            // The handle turns empty once the object is gone, so the second frame does not ask for
            // the removal again.
            if (!target) return;
            GetWorld()->Destroy(target.Get());
            // Evaluated right after Destroy: the object must still be reachable, but already
            // marked for removal.
            sawItAlive = target.Alive() && target->RemovalPending();
        }
    };
    auto* rem = world.CreateObject("remover")->AddComponent<Remover>();
    rem->target = o;
    world.Frame(kDt);
    EXPECT_TRUE(rem->sawItAlive);
    EXPECT_FALSE(h1);
    EXPECT_FALSE(h2);
    // Removing an object takes its children and components along, so handles to those empty as
    // well.
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hr);
    // The object still gets its Update in the frame it is removed in; OnDisable and OnDestroy
    // follow at the end.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Update", "a:OnDisable", "a:OnDestroy"}));
    world.Frame(kDt);
    EXPECT_TRUE(Take().empty());  // no hook after the frame it was removed in
}

TEST_F(Hooks, DelayedRemovalCountsGameTime) {
    GameObject* o = world.CreateObject("a");
    Handle<GameObject> h(o);
    // The delay equals 25 frames of 0.02 s. Twenty frames use 0.4 s, the fifty paused ones add
    // nothing, and six more reach 0.52 s, just past the limit.
    world.Destroy(o, 0.5f);
    for (int i = 0; i < 20; ++i) world.Frame(0.02f);
    EXPECT_TRUE(h);
    world.time().SetTimeScale(0);
    for (int i = 0; i < 50; ++i) world.Frame(0.02f);
    EXPECT_TRUE(h);
    world.time().SetTimeScale(1);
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
    // The first two entries lack a label because they run inside AddComponent. Start and Update
    // are missing between "spawned" and the next frame, so the new component did not join the pass
    // that was under way.
    EXPECT_EQ(Take(), (std::vector<std::string>{":Awake", ":OnEnable", "spawned", "late:Start", "late:Update"}));
}

TEST_F(Hooks, PauseKeepsUpdatesWithZeroDeltaAndStopsPhysicsSteps) {
    struct Clockwatch : Component {
        int fixed = 0, updates = 0;
        // Starts at a value no frame sets, so the later comparison with zero shows that Update
        // really ran during the pause.
        float lastDelta = -1;
        void FixedUpdate() override { ++fixed; }
        void Update() override {
            ++updates;
            lastDelta = time().DeltaTime();
        }
    };
    auto* c = world.CreateObject("c")->AddComponent<Clockwatch>();
    for (int i = 0; i < 10; ++i) world.Frame(0.02f);
    // One physics step for each 0.02 s frame.
    EXPECT_EQ(c->fixed, 10);
    world.time().SetTimeScale(0);
    for (int i = 0; i < 10; ++i) world.Frame(0.02f);
    EXPECT_EQ(c->fixed, 10);
    EXPECT_EQ(c->updates, 20);
    EXPECT_EQ(c->lastDelta, 0.0f);
    world.time().SetTimeScale(1);
    world.Frame(0.02f);
    // A single step follows the pause: the time spent paused is not caught up.
    EXPECT_EQ(c->fixed, 11);
}

TEST_F(Hooks, ASceneAskedForDuringAFrameOpensAtItsEnd) {
    struct Opener : Component {
        void Update() override {
            GetWorld()->LoadSceneFromText(R"({"objects": [{"name": "next"}]})", "Next");
            // Journals the scene name right after the request. It is still empty, which is the ""
            // entry in the expected list and shows that loading has not happened yet.
            Journal().push_back(GetWorld()->ActiveSceneName());
        }
    };
    Add(world.CreateObject("a"), "a");
    world.CreateObject("opener")->AddComponent<Opener>();
    Take();
    world.Frame(kDt);
    // The old scene's objects get OnDisable and OnDestroy at the end of the frame, after their
    // last Update.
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
// Overrides nothing itself; it exists to show that an override inherited from Mover is found.
struct FastMover : Mover {};
struct Toucher : Component {
    int stays = 0;
    void OnTriggerStay(TriggerArea&) override { ++stays; }
};

TEST_F(Hooks, OnlyTheHooksATypeOverridesAreCalled) {
    // Start has no bit in the mask, so a type overriding nothing else reports zero, and yet its
    // Start must be called below.
    EXPECT_EQ(HooksOf<OnlyStart>(), 0u);
    EXPECT_EQ(HooksOf<Mover>(), unsigned(kHookUpdate));
    EXPECT_EQ(HooksOf<FastMover>(), unsigned(kHookUpdate));
    EXPECT_EQ(HooksOf<Toucher>(), unsigned(kHookTriggerStay));
    // Masked to one bit, because the recorder overrides other hooks too.
    EXPECT_EQ(HooksOf<Recorder>() & kHookTriggerExit, unsigned(kHookTriggerExit));
    GameObject* o = world.CreateObject("o");
    auto* s = o->AddComponent<OnlyStart>();
    auto* f = o->AddComponent<FastMover>();
    world.Frame(kDt);
    world.Frame(kDt);
    EXPECT_EQ(s->starts, 1);
    EXPECT_EQ(f->updates, 2);
}

// A Start comes where the component's hook would come in attach order, in
// the first pass that reaches it shown; one shown after the pass went by
// waits for the next pass of the frame.
TEST_F(Hooks, StartsComeInAttachOrderWithinAPass) {
    struct Shower : Component {
        std::vector<GameObject*> show;
        void Update() override {
            // Runs in the middle of the Update pass, with one of the shown objects attached before
            // this component and the other after it.
            for (GameObject* o : show) o->SetActive(true);
            show.clear();
        }
    };
    GameObject* early = world.CreateObject("early");
    early->SetActive(false);
    Add(early, "early");
    auto* shower = world.CreateObject("shower")->AddComponent<Shower>();
    GameObject* late = world.CreateObject("late");
    late->SetActive(false);
    Add(late, "late");
    shower->show = {early, late};
    world.Frame(kDt);
    world.Frame(kDt);
    // The pass has yet to reach "late", so it starts and updates within it. It has already gone
    // past "early", whose Start comes afterwards and whose first Update falls in the second frame,
    // again ahead of "late".
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"early:Awake", "early:OnEnable", "late:Awake", "late:OnEnable", "late:Start",
                                        "late:Update", "early:Start", "early:Update", "late:Update"}));

    // Hidden before its first pass, it gets no Start until shown again; the
    // ones around it keep their order.
    GameObject* a = world.CreateObject("a");
    Add(a, "a");
    GameObject* b = world.CreateObject("b");
    Add(b, "b");
    Add(world.CreateObject("c"), "c");
    Take();
    // Hidden before any frame has run, so its Start is still owed when it is shown again.
    b->SetActive(false);
    world.Frame(kDt);
    b->SetActive(true);
    world.Frame(kDt);
    // (Both frames have a physics step, whose FixedUpdate pass comes first.)
    EXPECT_EQ(Take(), (std::vector<std::string>{"b:OnDisable", "a:Start", "c:Start", "early:Update", "late:Update",
                                                "a:Update", "c:Update", "b:OnEnable", "b:Start", "early:Update",
                                                "late:Update", "a:Update", "b:Update", "c:Update"}));
}

// Removing many objects at once keeps the order of everything that stays:
// the roots, each parent's children, the tags' lists and the hooks.
TEST_F(Hooks, RemovalKeepsTheOrderOfWhatStays) {
    std::vector<GameObject*> roots;
    for (int i = 0; i < 20; ++i) {
        GameObject* r = world.CreateObject("r" + std::to_string(i));
        r->SetTag("T");
        Add(r, r->Name().c_str());
        for (int k = 0; k < 3; ++k) world.CreateObject("k" + std::to_string(k), r)->SetTag("K");
        roots.push_back(r);
    }
    world.Frame(kDt);
    Take();
    // Every third root goes, and the middle child of every other root.
    std::vector<std::string> kept;
    for (int i = 0; i < 20; ++i) {
        // Removes r0, r3 and so on up to r18: seven roots go and thirteen stay.
        if (i % 3 == 0) world.Destroy(roots[i]);
        else kept.push_back(roots[i]->Name());
        // For r3, r9 and r15 the parent is removed in the same frame, so a child and its parent
        // are both on the way out at once.
        if (i % 2 == 1) world.Destroy(roots[i]->transform().Child(1));
    }
    // A root that moved under another one and back is at the end of the roots.
    roots[1]->transform().SetParent(roots[2]);
    // The round trip changes the order of the roots but not the order of creation, which is what
    // tags and hooks are checked against below.
    roots[1]->transform().SetParent(nullptr);
    // The front entry is r1, as r0 is removed; it is taken out here and put back at the end to
    // mirror the move.
    kept.erase(kept.begin());
    kept.push_back("r1");
    world.Frame(kDt);
    std::vector<std::string> names, tagged, updates;
    for (GameObject* r : world.Roots()) names.push_back(r->Name());
    for (GameObject* r : world.FindAllWithTag("T")) tagged.push_back(r->Name());
    for (const std::string& line : Take())
        if (line.find(":Update") != std::string::npos) updates.push_back(line.substr(0, line.find(':')));
    EXPECT_EQ(names, kept);
    EXPECT_EQ(updates.size(), 20u);  // the removed ones too: removal comes at the end of the frame
    std::vector<std::string> inCreationOrder = kept;
    // Compares the numbers after the letter, since as plain text "r10" would sort before "r2".
    std::sort(inCreationOrder.begin(), inCreationOrder.end(), [](const std::string& x, const std::string& y) {
        return std::stoi(x.substr(1)) < std::stoi(y.substr(1));
    });
    // Unlike the list of roots, the tag's list still has r1 in its first place.
    EXPECT_EQ(tagged, inCreationOrder);
    size_t children = 0;
    for (GameObject* r : world.Roots()) {
        int i = std::stoi(r->Name().substr(1));
        std::vector<std::string> kids;
        for (GameObject* k : r->transform().Children()) kids.push_back(k->Name());
        // Odd roots lost their middle child above; even ones keep all three.
        const std::vector<std::string> want =
            i % 2 == 1 ? std::vector<std::string>{"k0", "k2"} : std::vector<std::string>{"k0", "k1", "k2"};
        EXPECT_EQ(kids, want);
        children += kids.size();
    }
    // Seven odd roots with two children and six even ones with three make 32, so the world holds
    // 13 + 32 = 45 objects.
    EXPECT_EQ(world.FindAllWithTag("K").size(), children);
    EXPECT_EQ(world.ObjectCount(), kept.size() + children);

    // Objects made after the removal run after the ones that stayed.
    Add(world.CreateObject("new"), "new");
    world.Frame(kDt);
    updates.clear();
    for (const std::string& line : Take())
        if (line.find(":Update") != std::string::npos) updates.push_back(line.substr(0, line.find(':')));
    // Added after the sort, whose comparison would throw on a name without a number.
    inCreationOrder.push_back("new");
    EXPECT_EQ(updates, inCreationOrder);
}

// A component made and removed after the frame's passes never starts.
TEST_F(Hooks, RemovedBeforeItsFirstPassNeverStarts) {
    GameObject* keeper = world.CreateObject("keeper");
    bool once = true;
    world.OnPhase(Phase::Network, [&] {
        // The callback stays registered and is called in the second frame too, so the flag keeps
        // it to one run.
        if (!once) return;
        once = false;
        GameObject* o = world.CreateObject("a");
        Add(o, "a");
        world.Destroy(o);
        // Removes just the component, leaving its object in place, whereas the line before removes
        // a whole object.
        world.Destroy(Add(keeper, "b"));
    });
    world.Frame(kDt);
    world.Frame(kDt);
    // The unlabelled entries come from inside AddComponent. At the end of the frame both
    // components are disabled before either is destroyed, and no Start appears, even in the second
    // frame.
    EXPECT_EQ(Take(), (std::vector<std::string>{":Awake", ":OnEnable", ":Awake", ":OnEnable", "a:OnDisable",
                                                "b:OnDisable", "a:OnDestroy", "b:OnDestroy"}));
    EXPECT_EQ(world.ObjectCount(), 1u);
    EXPECT_TRUE(keeper->Components().empty());
}

TEST_F(Hooks, TransformsComposeThroughParents) {
    GameObject* parent = world.CreateObject("p");
    GameObject* child = world.CreateObject("c", parent);
    parent->transform().SetLocalPosition({10, 0, 0});
    parent->transform().SetLocalRotation(90);
    parent->transform().SetLocalScale({2, 2, 1});
    child->transform().SetLocalPosition({1, 0, 0});
    Vec3 p = child->transform().Position();
    // The child's (1, 0) is scaled to (2, 0), turned by 90 degrees to (0, 2) and moved by the
    // parent's (10, 0), giving (10, 2).
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    // Sets a world position, so the local one has to be worked out back through the parent's
    // scale, rotation and place.
    child->transform().SetPosition({0, 0, 0});
    EXPECT_NEAR(child->transform().Position().x, 0, 1e-5);
    EXPECT_NEAR(child->transform().Position().y, 0, 1e-5);
    // Re-parenting keeps the world place unless asked otherwise.
    child->transform().SetParent(nullptr);
    EXPECT_NEAR(child->transform().LocalPosition().x, 0, 1e-5);
    // Without a parent, local values equal world values, so the former parent's scale of 2 and
    // rotation of 90 are now the child's own.
    EXPECT_NEAR(child->transform().LocalScale().x, 2, 1e-5);
    EXPECT_FLOAT_EQ(child->transform().Rotation(), 90);
    EXPECT_EQ(world.Find("c"), child);
    // The distance from (0, 0) to (3, 4) is exactly 5, so the step lands on the target without
    // rounding error.
    EXPECT_EQ(MoveTowards(Vec3{0, 0, 0}, Vec3{3, 4, 0}, 5.0f), (Vec3{3, 4, 0}));
}

TEST_F(Hooks, FindsObjectsByTagAndPath) {
    GameObject* a = world.CreateObject("Canvas");
    GameObject* b = world.CreateObject("Panel", a);
    GameObject* c = world.CreateObject("Text", b);
    c->SetTag("Player");
    EXPECT_EQ(world.Find("Canvas/Panel/Text"), c);
    // The path is relative to the object searched from, so its own name is left out, unlike in the
    // world's lookup.
    EXPECT_EQ(a->Find("Panel/Text"), c);
    EXPECT_EQ(world.Find("Canvas/Nope"), nullptr);
    EXPECT_EQ(world.FindWithTag("Player"), c);
    // Hides the tagged object through its parent; its own flag is untouched, so the tag lookup
    // must consider the whole hierarchy.
    b->SetActive(false);
    EXPECT_EQ(world.FindWithTag("Player"), nullptr);  // only active objects
    EXPECT_EQ(c->Path(), "Canvas/Panel/Text");
}

TEST_F(Hooks, RoutineRunsOncePerFrameUntilDoneOrOwnerGone) {
    GameObject* o = world.CreateObject("a");
    auto* r = o->AddComponent<Recorder>();
    int steps = 0, other = 0;
    // Returning true ends a routine. The first step runs inside StartRoutine, so two frames bring
    // the count to 3 and the third frame must not add to it.
    r->StartRoutine([&] { return ++steps == 3; });
    r->StartRoutine([&] {
        ++other;
        return false;
    });
    EXPECT_EQ(steps, 1);
    world.Frame(kDt);
    world.Frame(kDt);
    world.Frame(kDt);
    EXPECT_EQ(steps, 3);
    world.Destroy(o);
    world.Frame(kDt);
    // Read after the frame that carries out the removal, because the routine may still run during
    // that frame.
    int before = other;
    world.Frame(kDt);
    EXPECT_EQ(other, before);
}

// Lookups by type: a final type is matched by its exact type, any other
// type by a cast (so a derived component counts); the first match wins.
struct Part : Component {
    int n = 0;
};
struct SpecialPart : Part {};
// Being final, it takes the exact-type path of the lookup, while Part above takes the cast.
struct Lone final : Component {
    int n = 0;
};

TEST_F(Hooks, ComponentsAreFoundByTypeInTheOrderTheyWereAdded) {
    GameObject* o = world.CreateObject("a");
    EXPECT_EQ(o->GetComponent<Lone>(), nullptr);
    EXPECT_EQ(o->GetComponent<Part>(), nullptr);
    o->AddComponent<Recorder>();
    auto* special = o->AddComponent<SpecialPart>();
    auto* part = o->AddComponent<Part>();
    auto* lone = o->AddComponent<Lone>();
    auto* second = o->AddComponent<Lone>();
    second->n = 2;
    EXPECT_EQ(o->GetComponent<Lone>(), lone);
    EXPECT_EQ(o->GetComponent<Part>(), special);  // a derived one counts, and came first
    EXPECT_EQ(o->GetComponent<SpecialPart>(), special);
    EXPECT_EQ(o->GetComponents<Part>(), (std::vector<Part*>{special, part}));
    const Component* base = o->GetComponent<Component>();
    // Every component is a Component, so asking for the base type gives the first one added, here
    // the recorder.
    EXPECT_EQ(base, o->Components().front().get());
    world.Destroy(lone);
    world.Frame(kDt);
    // Once the first match is removed, the lookup moves on to the next of the same type.
    EXPECT_EQ(o->GetComponent<Lone>(), second);
}

}  // namespace
