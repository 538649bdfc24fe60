#include <gtest/gtest.h>

#include "app/Gallery.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/core/Log.h"
#include "engine/platform/Context.h"
#include "engine/scene/World.h"

namespace {

// The gallery shows every picture under assets (so every picture loads) and
// an animation for every animated object of the templates.
TEST(Gallery, ShowsEveryPictureAndAnimation) {
#ifndef BW_ALL_COMPONENTS
    GTEST_SKIP() << "the templates need every part of the game built";
#endif
    engine::GameResourceStore store(BW_TEST_ASSETS);
    std::vector<std::string> log;
    auto old = engine::SetLogSink([&](std::string_view line) { log.emplace_back(line); });
    {
        engine::Context context;
        engine::World& world = context.world();
        world.SetResources(&store);
        world.LoadSceneNow("gallery");
        world.Frame(1.0f / 60);
        Gallery* g = world.Find("Gallery")->GetComponent<Gallery>();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->PictureCount(), static_cast<int>(store.SpritePaths().size()));
        EXPECT_GT(g->AnimationCount(), 0);
        EXPECT_GT(g->PageCount(), 1);
        int first = g->Page();
        for (int i = 0; i < 5 * 60; ++i) world.Frame(1.0f / 60);  // pages turn by themselves
        EXPECT_NE(g->Page(), first);
    }
    engine::SetLogSink(old);
    for (const std::string& line : log) ADD_FAILURE() << "logged: " << line;
}

}  // namespace
