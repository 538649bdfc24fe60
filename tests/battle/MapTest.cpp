/*
 * Checks how the endless map follows the hero: ground tiles jump by whole blocks, and the
 * navigation grid re-centres and rescans. Each test places a component and a bare hero object by
 * hand, steps the world a frame and compares positions or the graph's version. Both components
 * need their hero through SetPlayer before the frame that is judged. Exact step counts matter,
 * because a further frame may move a tile again.
 */
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/MapFunction.h"
#include "battle/MapGridUpdate.h"
#include "engine/navigation/Navigation.h"

using battletest::BattleTest;

namespace {

MapFunction* Tile(engine::World* world, engine::Vec3 pos) {
    engine::GameObject* obj = world->CreateObject("Tile");
    obj->transform().SetPosition(pos);
    return obj->AddComponent<MapFunction>();
}

}  // namespace

TEST_F(BattleTest, TileBlockIsTwoByTwoTilesOfFortyUnits) {
    MapFunction* tile = Tile(world, {});
    EXPECT_FLOAT_EQ(tile->TotleWeith, 80);
    EXPECT_FLOAT_EQ(tile->TotleHeigh, 80);
}

// A tile jumps a whole block toward the hero once the hero is strictly more
// than half a block from its centre, at most one block per axis per frame.
TEST_F(BattleTest, TilesLeapfrogToTheHerosSide) {
    // The last case has gaps of 220 and 170, both over 40, yet each axis gains just one block: -20
    // + 80 = 60.
    struct Case {
        const char* name;
        engine::Vec3 tile, hero, expected;
    } cases[] = {
        {"at half a block it stays", {0, 0, 0}, {40, 0, 0}, {0, 0, 0}},
        {"just past it jumps right", {0, 0, 0}, {40.01f, 0, 0}, {80, 0, 0}},
        {"left", {0, 0, 0}, {-40.01f, 0, 0}, {-80, 0, 0}},
        {"up", {0, 0, 0}, {0, 40.5f, 0}, {0, 80, 0}},
        {"down keeps z", {0, 0, 3}, {0, -41, 0}, {0, -80, 3}},
        {"far diagonal: one block per axis", {-20, -20, 0}, {200, 150, 0}, {60, 60, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapFunction* tile = Tile(world, c.tile);
        engine::GameObject* hero = world->CreateObject("Hero");
        hero->transform().SetPosition(c.hero);
        tile->SetPlayer(hero);
        EXPECT_TRUE(tile->isstart);
        // Exactly one frame: in the far diagonal case a second would find gaps of 140 and 90 and
        // carry the tile on to 140, 140.
        Step();
        EXPECT_EQ(tile->transform().Position(), c.expected);
        world->Destroy(&tile->gameObject());
        world->Destroy(hero);
        // Destroyed objects leave during a step, so this one clears the world before the next
        // case.
        Step();
    }
}

TEST_F(BattleTest, TilesWaitForTheHero) {
    MapFunction* tile = Tile(world, {});
    engine::GameObject* hero = world->CreateObject("Hero");
    hero->transform().SetPosition({100, 0, 0});
    // Setting the field directly leaves isstart unset, unlike SetPlayer. At 100 units the hero is
    // well past the 40 limit, so a started tile would have jumped to 80.
    tile->player = hero;  // known but not started
    Step();
    EXPECT_EQ(tile->transform().Position(), (engine::Vec3{}));
}

// The grid moves to the hero and is scanned again at 50 units from its
// centre along an axis, not at 49.99.
TEST_F(BattleTest, GridRescansOnlyAtFiftyUnitsFromItsCentre) {
    struct Case {
        const char* name;
        engine::Vec3 hero;
        bool rescan;
    } cases[] = {
        {"49.99 right", {49.99f, 0, 0}, false},
        {"50 right", {50, 0, 0}, true},
        {"50 left", {-50, 0, 0}, true},
        {"50 up", {0, 50, 0}, true},
        {"-49.99 down", {0, -49.99f, 0}, false},
        {"50 down", {0, -50, 0}, true},
        {"diagonal: one scan", {60, 60, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject* nav = world->CreateObject("Navigation");
        engine::Pathfinder* pathfind = nav->AddComponent<engine::Pathfinder>();
        MapGridUpdate* grid = nav->AddComponent<MapGridUpdate>();
        grid->pathfind = pathfind;
        engine::GameObject* hero = world->CreateObject("Hero");
        grid->SetPlayer(hero);
        Step();  // start: takes the first graph
        ASSERT_EQ(grid->meshgraph, pathfind->FirstGraph());
        // Read after the start-up frame and copied by value, so later scans of the same graph show
        // as a higher number.
        const std::uint32_t version = grid->meshgraph->version;
        hero->transform().SetPosition(c.hero);
        Step();
        if (c.rescan) {
            EXPECT_EQ(grid->meshgraph->center, c.hero);
            EXPECT_GT(grid->meshgraph->version, version);
            const std::uint32_t after = grid->meshgraph->version;
            Step();
            // The distance is now zero, so a grid that rescanned every frame would fail here.
            EXPECT_EQ(grid->meshgraph->version, after);  // the hero is on the new centre
        } else {
            EXPECT_EQ(grid->meshgraph->center, (engine::Vec3{}));
            EXPECT_EQ(grid->meshgraph->version, version);
        }
        world->Destroy(nav);
        world->Destroy(hero);
        Step();
    }
}
