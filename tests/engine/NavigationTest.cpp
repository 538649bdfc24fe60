/*
 * Steps whole worlds with fixed frame times and checks where NavAgent components end up on a
 * Pathfinder grid. The Navigation tests use frames of 0.02 s for speed, stopping, path events,
 * walls and rescans; the KeepApart tests look at how agents push each other, mostly in frames of
 * 1/60 s. Obstacles and grid settings must be in place before a Scan for it to take them in. Crowd
 * and Lanes each build a world of their own and return the final positions in creation order, so
 * that runs can be compared agent by agent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/navigation/Navigation.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

// googletest makes a new fixture for each test, so the world starts empty and no agent carries
// over.
class Navigation : public ::testing::Test {
protected:
    // Size is set before Scan, which rebuilds the nodes from it. The grid's object becomes the
    // first root when this is called on an empty world, and one test counts on that.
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
    // Fifty frames make one second of game time at time scale 1.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.Frame(0.02f);
    }
    World world;
};

TEST_F(Navigation, AgentMovesAtMaxSpeedAndStopsOnItsDestination) {
    MakeGrid();
    NavAgent* a = Agent({0, 0}, 2);
    // With no room kept, the radius does not count towards the stopping distance either, so the
    // agent goes right up to the point.
    a->keepOut = 0;
    a->destination = {3, 0, 0};
    Run(50);  // one second: 2 units
    EXPECT_NEAR(a->transform().Position().x, 2, 1e-3);
    Run(50);
    // Another second allows 2 units where 1 is left, so the last step has to be cut short to land
    // exactly on the point.
    EXPECT_EQ(a->transform().Position(), (Vec3{3, 0, 0}));
}

// It stops at the larger of stopDistance and keepOut + radius.
TEST_F(Navigation, AgentStopsShortOfTheRoomKeptAroundItsDestination) {
    MakeGrid();
    // In the third row 1.5 beats 0.35 + 0.35 = 0.7, so the agent stops at 5 - 1.5 = 3.5. In the
    // fourth a keepOut of 0 takes the radius out as well, leaving 5 - 0.3 = 4.7.
    const struct {
        float stopDistance, keepOut, radius, stopsAt;
    } cases[] = {
        {0, 0.35f, 0.35f, 5 - 0.7f},  // the defaults
        {0.3f, 0.35f, 0.35f, 5 - 0.7f},
        {1.5f, 0.35f, 0.35f, 3.5f},
        {0.3f, 0, 0.35f, 4.7f},  // no room kept: the stop distance alone
        {0, 0.5f, 0, 4.5f},
    };
    for (const auto& c : cases) {
        // The pointer difference is the row's index, which puts the agents 10 units apart in y,
        // too far to push one another.
        NavAgent* a = Agent({0, 10.0f * (&c - cases)}, 2);
        a->stopDistance = c.stopDistance;
        a->keepOut = c.keepOut;
        a->radius = c.radius;
        a->destination = {5, a->transform().Position().y, 0};
    }
    // Four seconds at speed 2 allow 8 units; the longest way here is 4.7.
    Run(200);
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        // Root 0 is the grid's object, so the agent of row i is root i + 1. This needs the roots
        // to stay in creation order.
        const GameObject* o = world.Roots()[1 + (&c - cases)];
        EXPECT_NEAR(o->transform().Position().x, c.stopsAt, 1e-3);
    }
}

TEST_F(Navigation, MayMoveFlagAndPauseHoldItStill) {
    MakeGrid();
    NavAgent* a = Agent({0, 0}, 2);
    a->destination = {5, 0, 0};
    a->canMove = false;
    Run(20);
    EXPECT_EQ(a->transform().Position(), (Vec3{0, 0, 0}));
    // Paused, not even a crowd moves it.
    NavAgent* b = Agent({0.1f, 0}, 2);
    // Allowed to move again before the pause, so that only the time scale is left to hold it.
    a->canMove = true;
    world.time().SetTimeScale(0);
    Run(20);
    EXPECT_EQ(a->transform().Position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(b->transform().Position(), (Vec3{0.1f, 0, 0}));
    world.time().SetTimeScale(1);
    // A single frame must already take it towards its destination, even with the other agent
    // overlapping it.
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
        // The agent is given no other destination, so it can only move if the value set by the
        // listener is used.
        a->destination = {0, 10, 0};
    });
    Run(1);
    EXPECT_EQ(searches, 1);
    Run(50);  // 1 s more: two more searches
    // One search in the first frame and one after each further 0.5 s: 51 frames are 1.02 s, which
    // makes three.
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
    // Added before MakeGrid, whose Scan marks the covered nodes as blocked. Centred on (2, 0), it
    // spans x from 1.5 to 2.5.
    wall->AddComponent<NavObstacle>()->size = {1, 12};
    Pathfinder* p = MakeGrid();
    const GridGraph& g = p->graphs[0];
    ASSERT_GT(g.blockedCount, 0);
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 20; ++i) {
        // Starts run from y = -2 to 1.8 in steps of 0.2, closer than the bodies allow, so the
        // agents jostle all the way round.
        NavAgent* a = Agent({-3.0f, -2.0f + 0.2f * i}, 4);
        a->destination = {6, 0, 0};
        agents.push_back(a);
    }
    bool enteredWall = false;
    // Eight seconds at speed 4 allow 32 units, about twice the way round the wall's end.
    // Walkability is tested after each frame, since an agent that cut through the wall would still
    // finish in the right place.
    for (int f = 0; f < 400; ++f) {
        world.Frame(0.02f);
        for (NavAgent* a : agents)
            if (!g.Walkable(g.NodeAt(a->transform().Position().xy()))) enteredWall = true;
    }
    // They crowd round the target (twenty bodies of 0.35 fill a disc of
    // about 2 units), none having been walked or pushed into the wall.
    for (NavAgent* a : agents) EXPECT_LT(Distance2D(a->transform().Position(), {6, 0, 0}), 2.5f);
    EXPECT_FALSE(enteredWall);
    // The fixture hides the engine's class of the same name, hence the full qualification. All
    // twenty agents have the same destination, so one field serves them.
    EXPECT_EQ(engine::Navigation::Of(world).FieldsBuilt(), 1u);
}

TEST_F(Navigation, GridMovesWithItsCentreOnAScan) {
    Pathfinder* p = MakeGrid(20);
    GridGraph* g = p->FirstGraph();
    EXPECT_GE(g->NodeAt({5, 5}), 0);
    // NodeAt answers -1 for a point outside the grid, and a node index from 0 up for one inside.
    EXPECT_EQ(g->NodeAt({50, 0}), -1);
    std::uint32_t before = g->version;
    // The new centre is followed by a Scan, after which the old area is outside the grid and the
    // new one inside.
    g->SetCenter({50, 0, 0});
    p->Scan();
    EXPECT_GE(g->NodeAt({50, 0}), 0);
    EXPECT_EQ(g->NodeAt({5, 5}), -1);
    // A changed version lets code that remembered the old one notice that the grid was rebuilt.
    EXPECT_NE(g->version, before);
}

// --- keeping apart ---

// A crowd chasing one point: where each agent ends up.
std::vector<Vec3> Crowd(std::uint64_t seed, float spread, int count, int frames) {
    World world;
    GameObject* grid = world.CreateObject("AStar");
    grid->AddComponent<Pathfinder>();
    Random rng(seed);
    std::vector<NavAgent*> agents;
    for (int i = 0; i < count; ++i) {
        GameObject* o = world.CreateObject("enemy");
        // The draws sit in a braced list, which C++ evaluates left to right, so x is drawn before
        // y. As plain function arguments their order would be unspecified, and one seed could give
        // different places under different compilers.
        o->transform().SetPosition({6 + rng.Range(-spread, spread), rng.Range(-spread, spread), 0});
        auto* a = o->AddComponent<NavAgent>();
        a->maxSpeed = rng.Range(1.0f, 2.0f);
        a->stopDistance = 0.3f;
        a->destination = {0, 0, 0};
        agents.push_back(a);
    }
    for (int f = 0; f < frames; ++f) world.Frame(1.0f / 60);
    std::vector<Vec3> at;
    for (NavAgent* a : agents) at.push_back(a->transform().Position());
    return at;
}

TEST(KeepApart, ACrowdSurroundsItsTargetWithRoomBetweenAndTheSameSeedGivesTheSamePlaces) {
    const struct {
        const char* name;
        float spread;  // start within this of (6, 0)
    } cases[] = {{"scattered", 5}, {"all on one spot", 0}};
    // A spread of 0 starts all forty agents on exactly (6, 0), where the line between two of them
    // has no direction to push along; they must come apart all the same.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = 40;
        const std::vector<Vec3> at = Crowd(11, c.spread, count, 8 * 60);
        float nearestPair = 1e9f, nearest = 1e9f, farthest = 0;
        int firstRing = 0;
        for (int i = 0; i < count; ++i) {
            const float d = Distance2D(at[i], {});
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
            // The bool adds 0 or 1. The limit is the ring at 0.7 plus 0.15 of slack.
            firstRing += d < 0.85f;
            for (int j = i + 1; j < count; ++j) nearestPair = std::min(nearestPair, Distance2D(at[i], at[j]));
        }
        // Bodies of 0.35 keep nearly their 0.7 apart; the first ring (room
        // for six) stands at the room kept round the target, 0.35 + 0.35,
        // and the rest crowd in behind, coming from one side.
        EXPECT_GT(nearestPair, 0.6f);
        EXPECT_GT(nearest, 0.65f);
        EXPECT_LT(nearest, 0.75f);
        EXPECT_GE(firstRing, 4);
        // A loose bound: a scattered start can be about 12 units away (11 by 5), and the slowest
        // agent walks only 8 in the 8 seconds, leaving some 4 to go.
        EXPECT_LT(farthest, 6.0f);
        // Exact equality, with no tolerance: a repeated run has to match to the last bit.
        EXPECT_EQ(Crowd(11, c.spread, count, 8 * 60), at);
    }
    // Without this, the equality above would also hold if the seed had no effect.
    EXPECT_NE(Crowd(12, 5, 40, 8 * 60), Crowd(11, 5, 40, 8 * 60));
}

TEST(KeepApart, AnAgentThatMayNotMoveIsAnObstacleThatIsNeverPushed) {
    World world;
    world.CreateObject("AStar")->AddComponent<Pathfinder>();
    // No destination is given, so whatever movement these agents show comes from being pushed.
    auto make = [&](Vec2 at, bool canMove) {
        GameObject* o = world.CreateObject("enemy");
        o->transform().SetPosition({at.x, at.y, 0});
        auto* a = o->AddComponent<NavAgent>();
        a->canMove = canMove;
        return a;
    };
    // A frozen one and, on top of it, another frozen one and a few that move.
    NavAgent* frozen = make({0, 0}, false);
    // The two frozen agents overlap each other, and still neither may give way.
    NavAgent* alsoFrozen = make({0.2f, 0}, false);
    std::vector<NavAgent*> free;
    for (int i = 0; i < 5; ++i) free.push_back(make({0.1f * i, 0.05f}, true));
    // One knocked back through the crowd by the game itself.
    NavAgent* knocked = make({-1, -0.1f}, false);
    for (int f = 1; f <= 120; ++f) {
        // Worked out from f instead of added up, so the check below can repeat the expression and
        // compare exactly. It goes from x = -0.98 to 1.4, passing close to both frozen agents.
        knocked->transform().SetPosition({-1 + f * 0.02f, -0.1f, 0});
        world.Frame(1.0f / 60);
        ASSERT_EQ(knocked->transform().Position(), (Vec3{-1 + f * 0.02f, -0.1f, 0}));
    }
    EXPECT_EQ(frozen->transform().Position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(alsoFrozen->transform().Position(), (Vec3{0.2f, 0, 0}));
    for (NavAgent* a : free) {
        // Two radii of 0.35 add up to 0.7; 0.05 of overlap is tolerated.
        EXPECT_GT(Distance2D(a->transform().Position(), frozen->transform().Position()), 0.65f);
        EXPECT_GT(Distance2D(a->transform().Position(), alsoFrozen->transform().Position()), 0.65f);
    }
}

TEST(KeepApart, RadiusAndRoomComeFromTheSceneAndNoRadiusMeansNoBody) {
    World world;
    // A and B start 0.1 apart with radii of 0.5, so they must separate to 0.5 + 0.5 = 1. C and D
    // are just as close but have radius 0, so they must not move at all.
    world.LoadSceneFromText(R"({"objects": [
        {"name": "AStar", "components": [{"type": "Pathfinder"}]},
        {"name": "A", "position": [0, 0, 0], "components": [{"type": "NavAgent", "radius": 0.5, "keepOut": 0}]},
        {"name": "B", "position": [0.1, 0, 0], "components": [{"type": "NavAgent", "radius": 0.5}]},
        {"name": "C", "position": [5, 5, 0], "components": [{"type": "NavAgent", "radius": 0}]},
        {"name": "D", "position": [5.1, 5, 0], "components": [{"type": "NavAgent", "radius": 0}]}
    ]})",
                            "crowd");
    EXPECT_EQ(world.Find("A")->GetComponent<NavAgent>()->keepOut, 0);
    for (int f = 0; f < 120; ++f) world.Frame(1.0f / 60);
    EXPECT_NEAR(Distance2D(world.Find("A")->transform().Position(), world.Find("B")->transform().Position()), 1.0f,
                0.02f);
    EXPECT_EQ(world.Find("C")->transform().Position(), (Vec3{5, 5, 0}));
    EXPECT_EQ(world.Find("D")->transform().Position(), (Vec3{5.1f, 5, 0}));
}

TEST(KeepApart, ABossPushesTheCrowdOffToBothRadiiAndIsPushedOnlyWhenItMayMove) {
    for (const bool bossMoves : {true, false}) {
        SCOPED_TRACE(bossMoves ? "boss may move" : "boss frozen");
        World world;
        world.CreateObject("AStar")->AddComponent<Pathfinder>();
        GameObject* boss = world.CreateObject("boss");
        auto* big = boss->AddComponent<NavAgent>();
        big->radius = 1.3f;
        big->canMove = bossMoves;
        // A crowd standing over and round it, on one side more than the other.
        Random rng(4);
        std::vector<GameObject*> crowd;
        for (int i = 0; i < 60; ++i) {
            GameObject* o = world.CreateObject("enemy");
            o->transform().SetPosition({rng.Range(-1.0f, 2.0f), rng.Range(-1.5f, 1.5f), 0});
            o->AddComponent<NavAgent>();
            crowd.push_back(o);
        }
        for (int f = 0; f < 300; ++f) world.Frame(1.0f / 60);
        const Vec3 at = boss->transform().Position();
        if (!bossMoves) EXPECT_EQ(at, (Vec3{0, 0, 0}));
        else EXPECT_GT(Distance2D(at, {}), 0.05f);  // the crowd leans on it from one side
        // The radii add up to 1.3 + 0.35 = 1.65, less 0.05 of slack.
        for (GameObject* o : crowd) EXPECT_GT(Distance2D(o->transform().Position(), at), 1.6f);
    }
}

TEST(KeepApart, AnAgentSlidesRoundOneThatStandsInItsWay) {
    World world;
    world.CreateObject("AStar")->AddComponent<Pathfinder>();
    GameObject* rock = world.CreateObject("frozen");
    rock->transform().SetPosition({2, 0, 0});
    rock->AddComponent<NavAgent>()->canMove = false;
    GameObject* walker = world.CreateObject("enemy");
    auto* a = walker->AddComponent<NavAgent>();
    a->maxSpeed = 2;
    a->keepOut = 0;
    // The small offset in y keeps the walker from aiming exactly through the rock's centre, where
    // neither side would be nearer.
    a->destination = {4, 0.01f, 0};
    // Five seconds at speed 2 allow 10 units for a way of about 4, leaving time for the detour.
    for (int f = 0; f < 300; ++f) world.Frame(1.0f / 60);
    EXPECT_LT(Distance2D(walker->transform().Position(), a->destination), 0.1f);
    EXPECT_EQ(rock->transform().Position(), (Vec3{2, 0, 0}));
}

// Agents far apart, each in its own plight, side by side in one world: one
// slides round a rock, one is wedged among three, one walks free, one stands
// on a rock's edge and is pushed off. Each ends where it would alone.
std::vector<Vec3> Lanes(const std::vector<int>& lanes, int frames) {
    World world;
    world.CreateObject("AStar")->AddComponent<Pathfinder>();
    std::vector<NavAgent*> walkers;
    for (int lane : lanes) {
        const float y = 5.0f * static_cast<float>(lane);
        // Takes x as it is and y relative to the lane.
        auto rock = [&](Vec2 at) {
            GameObject* o = world.CreateObject("frozen");
            o->transform().SetPosition({at.x, y + at.y, 0});
            o->AddComponent<NavAgent>()->canMove = false;
        };
        GameObject* o = world.CreateObject("enemy");
        o->transform().SetPosition({0, y, 0});
        auto* a = o->AddComponent<NavAgent>();
        a->maxSpeed = 1.5f + 0.1f * static_cast<float>(lane);
        a->keepOut = 0;
        a->destination = {4, y + 0.01f, 0};
        switch (lane % 4) {
            case 0: rock({2, 0}); break;
            case 1:
                // Three rocks at 120 degree steps, each 0.6 from the walker and so already
                // overlapping it. Neighbouring rocks are about 1.04 apart, while a body needs 1.4
                // to pass between two, so there is no way out.
                for (int k = 0; k < 3; ++k) rock({0.6f * std::cos(k * 2.0943951f), 0.6f * std::sin(k * 2.0943951f)});
                break;
            case 2: break;
            case 3:
                // Clears the destination set above, so only the push off the rock moves this
                // agent. It starts about 0.41 from the rock's centre and has to end near 0.7.
                a->destination = {NavAgent::kNoDestination, NavAgent::kNoDestination, NavAgent::kNoDestination};
                rock({0.4f, 0.1f});
                break;
        }
        walkers.push_back(a);
    }
    for (int f = 0; f < frames; ++f) world.Frame(1.0f / 60);
    std::vector<Vec3> at;
    for (NavAgent* a : walkers) at.push_back(a->transform().Position());
    return at;
}

// An agent that leaves the crowd gives its slot to the last one, whose
// Update then comes out of slot order: every agent still takes its own push.
TEST(KeepApart, EachAgentTakesItsOwnPushAfterAnotherLeaves) {
    // The leaver is created first, ahead of the others, and stands 50 units from either pair, so
    // its body affects nobody. Only its coming and going may differ between the two runs.
    auto run = [](bool withLeaver) {
        World world;
        world.CreateObject("AStar")->AddComponent<Pathfinder>();
        GameObject* leaver = nullptr;
        if (withLeaver) {
            leaver = world.CreateObject("enemy");
            leaver->transform().SetPosition({50, 0, 0});
            leaver->AddComponent<NavAgent>();
        }
        // Two pairs on top of each other, one pushed harder than the other.
        std::vector<GameObject*> pairs;
        // The first pair starts about 0.22 apart and the second about 0.51, so they overlap by
        // roughly 0.48 and 0.19. Pushes given to the wrong agent would therefore change the paths.
        for (Vec2 at : {Vec2{0, 0}, Vec2{0.2f, 0.1f}, Vec2{100, 0}, Vec2{100.5f, -0.1f}}) {
            GameObject* o = world.CreateObject("enemy");
            o->transform().SetPosition({at.x, at.y, 0});
            o->AddComponent<NavAgent>()->destination = {at.x, 10, 0};
            pairs.push_back(o);
        }
        if (leaver) leaver->SetActive(false);
        std::vector<Vec3> at;
        for (int f = 0; f < 30; ++f) {
            world.Frame(0.02f);
            // Positions are kept for each of the 30 frames, so a wrong push shows even if the
            // agents end up in the same places.
            for (GameObject* o : pairs) at.push_back(o->transform().Position());
        }
        return at;
    };
    EXPECT_EQ(run(true), run(false));
}

TEST(KeepApart, AgentsSideBySideEachKeepToTheirOwnPlight) {
    std::vector<int> lanes;
    // Lanes 0 to 10 cover each plight at least twice, at different speeds.
    for (int lane = 0; lane < 11; ++lane) lanes.push_back(lane);
    const std::vector<Vec3> together = Lanes(lanes, 600);
    for (int lane : lanes) {
        SCOPED_TRACE(lane);
        // Run in a world of its own, this lane sets the standard that the shared run must meet to
        // within 1e-4.
        const Vec3 alone = Lanes({lane}, 600).front();
        EXPECT_NEAR(together[lane].x, alone.x, 1e-4f);
        EXPECT_NEAR(together[lane].y, alone.y, 1e-4f);
        const Vec2 start{0, 5.0f * static_cast<float>(lane)};
        switch (lane % 4) {
            case 0:
            case 2: EXPECT_LT(Distance2D(together[lane], {4, start.y + 0.01f, 0}), 0.1f); break;
            case 1: EXPECT_LT(Distance2D(together[lane], {start.x, start.y, 0}), 0.05f); break;
            case 3: EXPECT_GT(Distance2D(together[lane], {0.4f, start.y + 0.1f, 0}), 0.65f); break;
        }
    }
}

}  // namespace
