/*
 * Tests the LoadResources helpers, which fetch sprites and templates through the store of the
 * world passed in. LoadSprite takes the full path as given, LoadPerfab puts "Prefabs/" before the
 * name and LoadPerfab2 puts "Perfab/". The result is null when the asset is unknown, is of another
 * kind, or the world has no store.
 */
#include <gtest/gtest.h>

#include <map>

#include "data/LoadResources.h"
#include "engine/core/ResourceStore.h"
#include "engine/scene/World.h"

namespace {

// A store that knows a few assets by kind and hands out stand-in pointers.
class KindStore : public engine::ResourceStore {
public:
    std::map<std::string, engine::AssetKind> kinds;
    // Logs each path a load call asks for, found or not, so tests can see the exact path and count
    // repeats.
    std::vector<std::string> asked;
    // Only the addresses of these two chars are used, as non-null results. They are not real
    // engine objects and must not be dereferenced.
    char sprite = 0, templ = 0;

    engine::AssetKind Kind(std::string_view path) const override {
        auto it = kinds.find(std::string(path));
        return it == kinds.end() ? engine::AssetKind::None : it->second;
    }
    std::optional<std::string> ReadText(std::string_view) const override { return std::nullopt; }
    const engine::Sprite* LoadSprite(std::string_view path) override {
        asked.emplace_back(path);
        return Kind(path) == engine::AssetKind::Sprite ? reinterpret_cast<const engine::Sprite*>(&sprite) : nullptr;
    }
    const engine::Template* LoadTemplate(std::string_view path) override {
        asked.emplace_back(path);
        return Kind(path) == engine::AssetKind::Template ? reinterpret_cast<const engine::Template*>(&templ) : nullptr;
    }
};

// The world gets a plain pointer to store_. Members are destroyed in reverse order, so world_,
// declared last, goes before the store it points to.
class LoadResourcesTest : public testing::Test {
protected:
    void SetUp() override {
        store_.kinds = {{"UI/SkillIcon/jian", engine::AssetKind::Sprite},
                        {"Prefabs/JingYan", engine::AssetKind::Template},
                        {"Prefabs/Notes", engine::AssetKind::Text},
                        {"Perfab/Tips", engine::AssetKind::Template}};
        world_.SetResources(&store_);
    }
    KindStore store_;
    engine::World world_;  // the world whose store they ask
};

TEST_F(LoadResourcesTest, LoadsByFolderAndNameAndGivesNothingForTheWrongKind) {
    EXPECT_NE(LoadResources::LoadSprite(world_, "UI/SkillIcon/jian"), nullptr);
    EXPECT_EQ(LoadResources::LoadSprite(world_, "jian"), nullptr);  // no folder is added
    EXPECT_NE(LoadResources::LoadPerfab(world_, "JingYan"), nullptr);
    EXPECT_EQ(LoadResources::LoadPerfab(world_, "Notes"), nullptr);  // a text, not a template
    EXPECT_EQ(LoadResources::LoadPerfab(world_, "Tips"), nullptr);   // "Tips" lives under Perfab/
    EXPECT_NE(LoadResources::LoadPerfab2(world_, "Tips"), nullptr);
    EXPECT_EQ(LoadResources::LoadPerfab2(world_, "JingYan"), nullptr);
    // Nothing is cached: each call asks the store again.
    LoadResources::LoadPerfab(world_, "JingYan");
    // The two requests are the LoadPerfab calls for "JingYan". LoadPerfab2 asked for
    // "Perfab/JingYan", which is a different path and is not counted.
    EXPECT_EQ(std::count(store_.asked.begin(), store_.asked.end(), "Prefabs/JingYan"), 2);
}

TEST_F(LoadResourcesTest, NoStoreGivesNothing) {
    // Takes away the store that SetUp attached, so the names that loaded above must now give null
    // instead of crashing.
    world_.SetResources(nullptr);
    EXPECT_EQ(LoadResources::LoadSprite(world_, "UI/SkillIcon/jian"), nullptr);
    EXPECT_EQ(LoadResources::LoadPerfab(world_, "JingYan"), nullptr);
    EXPECT_EQ(LoadResources::LoadPerfab2(world_, "Tips"), nullptr);
}

}  // namespace
