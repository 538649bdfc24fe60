// The game's pictures: each one as sprites/sprites.json lists it, and drawn
// in the world by its pivot at its world size.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/assets/GameResourceStore.h"
#include "engine/draw/DrawListBuilder.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/platform/Context.h"
#include "engine/render/DrawList.h"
#include "engine/render/Sprite.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

nlohmann::json ReadListing() {
    std::ifstream in(std::string(BW_ASSETS) + "/sprites/sprites.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

TEST(Sprites, EveryListedPictureHasItsSizePivotScaleAndBorders) {
    const nlohmann::json listing = ReadListing();
    ASSERT_GT(listing.size(), 100u);
    GameResourceStore store(BW_ASSETS);
    for (auto it = listing.begin(); it != listing.end(); ++it) {
        SCOPED_TRACE(it.key());
        const nlohmann::json& e = it.value();
        const Sprite* s = store.LoadSprite(it.key());
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->Width(), e["w"].get<float>());
        EXPECT_FLOAT_EQ(s->Height(), e["h"].get<float>());
        EXPECT_FLOAT_EQ(s->PixelsPerUnit(), e["ppu"].get<float>());
        EXPECT_FLOAT_EQ(s->WorldWidth(), e["w"].get<float>() / e["ppu"].get<float>());
        if (e.contains("world")) {  // pictures for the world say their size there
            EXPECT_NEAR(s->WorldWidth(), e["world"][0].get<float>(), 1e-3f);
            EXPECT_NEAR(s->WorldHeight(), e["world"][1].get<float>(), 1e-3f);
        }
        EXPECT_FLOAT_EQ(s->PivotX(), e["pivot"][0].get<float>());
        EXPECT_FLOAT_EQ(s->PivotY(), e["pivot"][1].get<float>());
        if (e.contains("border")) {
            EXPECT_FLOAT_EQ(s->Borders().left, e["border"][0].get<float>());
            EXPECT_FLOAT_EQ(s->Borders().bottom, e["border"][1].get<float>());
            EXPECT_FLOAT_EQ(s->Borders().right, e["border"][2].get<float>());
            EXPECT_FLOAT_EQ(s->Borders().top, e["border"][3].get<float>());
        }
    }
}

// Where a picture's corners land on the canvas (1 unit = 64 px, world (0, 0)
// at the canvas centre (360, 640), canvas rows running down).
TEST(Sprites, WorldPicturesAreDrawnByTheirPivotAtTheirWorldSize) {
    GameResourceStore store(BW_ASSETS);
    Context context;
    World& world = context.world();
    world.SetResources(&store);
    const struct {
        const char* sprite;
        Vec2 at;
        float left, right, bottom, top;  // world units
    } cases[] = {
        // The map tile: 1024 px at 25.6 px a unit, 40 x 40 units round its centre.
        {"sprites/map/ground", {0, 0}, -20, 20, -20, 20},
        // The sharp ground: 512 px at 64, 8 units.
        {"sprites/map/ground_fine", {3, 1}, -1, 7, -3, 5},
        // The thunder strike stands on its bottom centre: 2 x 6 units.
        {"sprites/fx/tianleiyun_0", {2, -3}, 1, 3, -3, 3},
    };
    int order = 0;
    for (const auto& c : cases) {
        GameObject* o = world.CreateObject(c.sprite);
        o->transform().SetPosition({c.at.x, c.at.y, 0});
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = store.LoadSprite(c.sprite);
        ASSERT_NE(r->sprite, nullptr) << c.sprite;
        r->order = order++;  // drawn in the order listed
    }
    DrawList list;
    DrawListBuilder::AddWorld(world, list);
    list.Build();
    const auto& v = list.Vertices();
    ASSERT_EQ(v.size(), 4 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.sprite);
        // Corners: bottom-left, bottom-right, top-right, top-left.
        EXPECT_NEAR(v[i * 4].x, 360 + 64 * c.left, 1e-2f);
        EXPECT_NEAR(v[i * 4].y, 640 - 64 * c.bottom, 1e-2f);
        EXPECT_NEAR(v[i * 4 + 2].x, 360 + 64 * c.right, 1e-2f);
        EXPECT_NEAR(v[i * 4 + 2].y, 640 - 64 * c.top, 1e-2f);
    }
}

}  // namespace
