/*
 * Follows ids and handles through removal, world teardown, cloning and slot reuse. A handle keeps
 * the id it was given even after its target is gone, and then reads as empty. Destroy only
 * requests the removal, which takes effect as Frame ends, so the tests destroy, run a frame and
 * only then expect a handle to be empty. Lookup goes through ids::Find, which takes no world.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Handle.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

struct Mark : Component {};

TEST(Ids, AFreedSlotComesBackWithANewGeneration) {
    World world;
    GameObject* first = world.CreateObject("first");
    // Copied now, because the object may not be read once the frame that removes it has ended.
    const Id old = first->GetId();
    Handle<GameObject> h = first;
    world.Destroy(first);
    EXPECT_EQ(h.Get(), first) << "a removed object is there until the end of its frame";
    world.Frame(0.02f);
    EXPECT_FALSE(h);
    EXPECT_EQ(ids::Find(old), nullptr);

    // The slot freed last is taken first: the newcomer has the old index but
    // not the old name.
    GameObject* second = world.CreateObject("second");
    const Id now = second->GetId();
    EXPECT_EQ(now.index, old.index);
    // With an old id of index 3 and generation 1, the newcomer would have index 3 and generation
    // 2, so the index alone cannot tell them apart.
    EXPECT_EQ(now.generation, old.generation + 1);
    EXPECT_FALSE(h) << "a stale handle never names the newcomer";
    EXPECT_EQ(h.GetId(), old);
    EXPECT_EQ(ids::Find(now), second);
    EXPECT_EQ(Handle<GameObject>(second).Get(), second);
}

TEST(Ids, ComponentsHaveTheirOwnIds) {
    World world;
    GameObject* o = world.CreateObject("o");
    Mark* m = o->AddComponent<Mark>();
    EXPECT_NE(m->GetId(), o->GetId());
    EXPECT_EQ(ids::Find(m->GetId()), m);
    Handle<Mark> hm = m;
    // The wider handle names the same component, so both must go empty together.
    Handle<Component> hc = hm;
    Handle<GameObject> ho = o;
    world.Destroy(m);
    world.Frame(0.02f);
    EXPECT_FALSE(hm);
    EXPECT_FALSE(hc);
    EXPECT_EQ(ho.Get(), o) << "removing a component leaves its object";
    EXPECT_EQ(ho, o);
    EXPECT_EQ(hm, nullptr);
}

TEST(Ids, AHandleOutlivesItsWorld) {
    // A baseline, not zero, so ids taken elsewhere beforehand do not upset the final comparison.
    const std::size_t before = ids::Live();
    auto world = std::make_unique<World>();
    GameObject* kept = world->CreateObject("kept");
    world->DontDestroyOnLoad(kept);
    Handle<Mark> mark = kept->AddComponent<Mark>();
    Handle<GameObject> child = world->CreateObject("child", kept);
    // A static keeps it, as a game-wide service would.
    static Handle<GameObject> held;
    held = kept;
    EXPECT_TRUE(held && mark && child);
    world.reset();
    EXPECT_FALSE(held);
    EXPECT_FALSE(mark);
    EXPECT_FALSE(child);
    EXPECT_EQ(ids::Live(), before) << "a world gives back every id it took";
    // The static outlives this test, so its stale id is dropped here.
    held.Reset();
}

TEST(Ids, TheTreeOutsideAnyWorldIsNamedAndItsCopiesToo) {
    std::unique_ptr<GameObject> proto = World::NewDetached("proto");
    Handle<GameObject> hp = proto.get();
    EXPECT_EQ(hp.Get(), proto.get());
    World world;
    GameObject* copy = world.Instantiate(*proto);
    EXPECT_NE(copy->GetId(), proto->GetId());
    // Only the original goes; the copy has its own id and belongs to the world.
    proto.reset();
    EXPECT_FALSE(hp);
    EXPECT_TRUE(Handle<GameObject>(copy));
}

TEST(Ids, TimersAndRoutinesStopWithTheirOwner) {
    World world;
    GameObject* o = world.CreateObject("o");
    Mark* m = o->AddComponent<Mark>();
    int timer = 0, routine = 0;
    m->InvokeRepeating("tick", 0, 0.02f, [&] { ++timer; });
    m->StartRoutine([&] {
        ++routine;
        return false;
    });
    world.Frame(0.02f);
    EXPECT_GT(timer, 0);
    EXPECT_GT(routine, 0);
    world.Destroy(o);
    world.Frame(0.02f);  // the frame of the removal still runs them
    // Taken after the removal frame, so a single further call in the five frames below shows up as
    // a difference.
    const int t = timer, r = routine;
    // A new object may take the owner's slot: its id is another.
    GameObject* next = world.CreateObject("next");
    next->AddComponent<Mark>();
    for (int i = 0; i < 5; ++i) world.Frame(0.02f);
    EXPECT_EQ(timer, t);
    EXPECT_EQ(routine, r);
}

}  // namespace
