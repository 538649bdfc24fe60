#include <gtest/gtest.h>

#include "engine/Navigation.h"
#include "engine/World.h"

using namespace engine;

namespace {

class Navigation : public ::testing::Test {
protected:
    Pathfinder* MakeGrid(int size = 40) {
        GameObject* o = world.CreateObject("AStar");
        auto* p = o->AddComponent<Pathfinder>();
        p->graphs[0].width = size;
        p->graphs[0].depth = size;
        p->Scan();
        return p;
    }
    NavAgent* Agent(Vec2 at, float speed) {
        GameObject* o = world.CreateObject("enemy");
        o->transform().SetPosition({at.x, at.y, 0});
        auto* a = o->AddComponent<NavAgent>();
        a->maxSpeed = speed;
        return a;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.Frame(0.02f);
    }
    World world;
};

TEST_F(Navigation, AgentMovesAtMaxSpeedAndStopsOnItsDestination) {
    MakeGrid();
    NavAgent* a = Agent({0, 0}, 2);
    a->destination = {3, 0, 0};
    Run(50);  // one second: 2 units
    EXPECT_NEAR(a->transform().Position().x, 2, 1e-3);
    Run(50);
    EXPECT_EQ(a->transform().Position(), (Vec3{3, 0, 0}));
}

TEST_F(Navigation, MayMoveFlagAndPauseHoldItStill) {
    MakeGrid();
    NavAgent* a = Agent({0, 0}, 2);
    a->destination = {5, 0, 0};
    a->canMove = false;
    Run(20);
    EXPECT_EQ(a->transform().Position(), (Vec3{0, 0, 0}));
    a->canMove = true;
    Time::SetTimeScale(0);
    Run(20);
    EXPECT_EQ(a->transform().Position(), (Vec3{0, 0, 0}));
    Time::SetTimeScale(1);
    Run(1);
    EXPECT_GT(a->transform().Position().x, 0);
}

TEST_F(Navigation, PathSearchRaisesItsEventFirstSoListenersSetTheDestination) {
    MakeGrid();
    NavAgent* a = Agent({0, 0}, 1);
    a->repathRate = 0.5f;
    int searches = 0;
    int id = a->onSearchPath.Add([&] {
        ++searches;
        a->destination = {0, 10, 0};
    });
    Run(1);
    EXPECT_EQ(searches, 1);
    Run(50);  // 1 s more: two more searches
    EXPECT_EQ(searches, 3);
    EXPECT_GT(a->transform().Position().y, 0.9f);
    a->onSearchPath.Remove(id);
    Run(50);
    EXPECT_EQ(searches, 3);
}

TEST_F(Navigation, AgentsGoAroundAWallAndShareOneFlowField) {
    // A wall from y = -6 to 6 at x = 2, the target behind it.
    GameObject* wall = world.CreateObject("wall");
    wall->transform().SetPosition({2, 0, 0});
    wall->AddComponent<NavObstacle>()->size = {1, 12};
    Pathfinder* p = MakeGrid();
    const GridGraph& g = p->graphs[0];
    ASSERT_GT(g.blockedCount, 0);
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 20; ++i) {
        NavAgent* a = Agent({-3.0f, -2.0f + 0.2f * i}, 4);
        a->destination = {6, 0, 0};
        agents.push_back(a);
    }
    bool enteredWall = false;
    for (int f = 0; f < 400; ++f) {
        world.Frame(0.02f);
        for (NavAgent* a : agents)
            if (!g.Walkable(g.NodeAt(a->transform().Position().xy()))) enteredWall = true;
    }
    for (NavAgent* a : agents) EXPECT_LT(Distance2D(a->transform().Position(), {6, 0, 0}), 0.01f);
    EXPECT_FALSE(enteredWall);
    EXPECT_EQ(world.navigation().FieldsBuilt(), 1u);
}

TEST_F(Navigation, GridMovesWithItsCentreOnAScan) {
    Pathfinder* p = MakeGrid(20);
    GridGraph* g = p->FirstGraph();
    EXPECT_GE(g->NodeAt({5, 5}), 0);
    EXPECT_EQ(g->NodeAt({50, 0}), -1);
    std::uint32_t before = g->version;
    g->SetCenter({50, 0, 0});
    p->Scan();
    EXPECT_GE(g->NodeAt({50, 0}), 0);
    EXPECT_EQ(g->NodeAt({5, 5}), -1);
    EXPECT_NE(g->version, before);
}

}  // namespace
