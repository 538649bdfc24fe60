#include <gtest/gtest.h>

#include "app/GameStart.h"
#include "data/LoadConfigData.h"
#include "data/MusicController.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/platform/Context.h"
#include "engine/scene/World.h"
#include "net/ServerManager.h"

namespace {

// The program opens "Boot": the tables are read once, then the first scene
// of the game opens with its sound player.
TEST(Start, BootReadsTheTablesOnceAndOpensTheFirstScene) {
    ServerManager::SetTestUrl("http://127.0.0.1:9/");  // nothing listens there: the login just fails
    engine::GameResourceStore store(BW_TEST_ASSETS);
    {
        engine::Context context;
        engine::World& world = context.world();
        world.SetResources(&store);
        world.LoadSceneNow("Boot");
        world.Frame(1.0f / 60);
        EXPECT_EQ(world.ActiveSceneName(), "login");
        ASSERT_NE(LoadConfigData::instance, nullptr);
        EXPECT_NE(MusicController::instance, nullptr);
        EXPECT_NE(world.Find("Canvas"), nullptr);

        const LoadConfigData* first = LoadConfigData::instance;
        world.LoadSceneNow("Boot");
        // The program's --scene takes the place of the one Boot names.
        world.Find("GameStart")->GetComponent<GameStart>()->next = "gallery";
        world.Frame(1.0f / 60);
        EXPECT_EQ(world.ActiveSceneName(), "gallery");
        EXPECT_EQ(LoadConfigData::instance, first);  // not read again
    }
}

}  // namespace
