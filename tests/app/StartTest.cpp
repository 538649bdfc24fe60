#include <gtest/gtest.h>

#include "app/GameStart.h"
#include "data/LoadConfigData.h"
#include "data/MusicController.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/scene/World.h"
#include "net/ServerManager.h"

namespace {

// The program opens "Boot": the tables are read once, then the first scene
// of the game opens with its sound player.
TEST(Start, BootReadsTheTablesOnceAndOpensTheFirstScene) {
    ServerManager::SetTestUrl("http://127.0.0.1:9/");  // nothing listens there: the login just fails
    engine::GameResourceStore store(BW_TEST_ASSETS);
    engine::SetResources(&store);
    {
        engine::World world;
        world.SetResources(&store);
        GameStart::sceneOverride.clear();
        world.LoadSceneNow("Boot");
        world.Frame(1.0f / 60);
        EXPECT_EQ(world.ActiveSceneName(), "login");
        ASSERT_NE(LoadConfigData::instance, nullptr);
        EXPECT_NE(MusicController::instance, nullptr);
        EXPECT_NE(world.Find("Canvas"), nullptr);

        const LoadConfigData* first = LoadConfigData::instance;
        GameStart::sceneOverride = "gallery";
        world.LoadSceneNow("Boot");
        world.Frame(1.0f / 60);
        EXPECT_EQ(world.ActiveSceneName(), "gallery");
        EXPECT_EQ(LoadConfigData::instance, first);  // not read again
        GameStart::sceneOverride.clear();
    }
    engine::SetResources(nullptr);
}

}  // namespace
