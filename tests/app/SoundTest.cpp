/*
 * Runs the sound player and the settings panel in a small scene built from inline JSON and checks
 * which audio sources play. Each test opens that scene under a chosen name, because the player
 * picks its music track by scene name. The switches live in static GameData flags and the player
 * is reached through a static instance, so both outlast a single call and link the panel to the
 * player. The flags must be set before a scene opens.
 */
#include <gtest/gtest.h>

#include "data/GameData.h"
#include "data/MusicController.h"
#include "data/Setting.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/platform/Context.h"
#include "engine/scene/World.h"

namespace {

// A sound player with every source, and a settings panel, in a scene of the given name.
const char* kScene = R"({"objects": [
    {"name": "Music", "components": [{"type": "MusicController",
        "MainBGAudio": "Music/Main", "FightBGAduio": "Music/Fight", "BingDong": "Music/BingDong",
        "DianJi": "Music/DianJi", "hit": "Music/hit", "ShengJi": "Music/ShengJi"}],
     "children": [
        {"name": "Main", "components": [{"type": "AudioSource", "clip": "music/main", "loop": true}]},
        {"name": "Fight", "components": [{"type": "AudioSource", "clip": "music/fight", "loop": true}]},
        {"name": "BingDong", "components": [{"type": "AudioSource", "clip": "sounds/BingDong"}]},
        {"name": "DianJi", "components": [{"type": "AudioSource", "clip": "sounds/DianJi"}]},
        {"name": "hit", "components": [{"type": "AudioSource", "clip": "sounds/hit"}]},
        {"name": "ShengJi", "components": [{"type": "AudioSource", "clip": "sounds/ShengJi"}]}]},
    {"name": "Setting", "active": false, "components": [{"type": "Setting",
        "YinYueKai": "Setting/YinYueKai", "YinYueGuan": "Setting/YinYueGuan",
        "YinXiaoKai": "Setting/YinXiaoKai", "YinXiaoGuan": "Setting/YinXiaoGuan"}],
     "children": [{"name": "YinYueKai", "components": [{"type": "Button"}]},
                  {"name": "YinYueGuan", "components": [{"type": "Button"}]},
                  {"name": "YinXiaoKai", "components": [{"type": "Button"}]},
                  {"name": "YinXiaoGuan", "components": [{"type": "Button"}]}]}
]})";

class Sound : public ::testing::Test {
protected:
    // The flags are static and some tests leave one switched off, so both are turned on again
    // here; otherwise the result of a test would depend on which ran before it.
    void SetUp() override {
        GameData::IsOpenYinYue = true;
        GameData::IsOpenYinXiao = true;
        world.SetResources(&store);
    }
    // The scene name decides which track is expected. One frame runs before the instance is read,
    // so callers get a player that has been through its first update.
    MusicController* Open(const std::string& scene) {
        world.LoadSceneFromText(kScene, scene);
        world.Frame(0.02f);
        return MusicController::instance;
    }
    // Nothing checks the lookup, so the name must be one of the children of "Music" in kScene; a
    // misspelled one crashes the test instead of failing it.
    engine::AudioSource* Source(const char* name) {
        return world.Find(std::string("Music/") + name)->GetComponent<engine::AudioSource>();
    }
    // Declared before the context so that it is destroyed after it: the world holds a pointer to
    // this store.
    engine::GameResourceStore store{BW_TEST_ASSETS};
    engine::Context context;
    engine::World& world = context.world();
};

TEST_F(Sound, FirstRunPlaysTheSceneTrackAndMusicSwitchesFollowTheScene) {
    MusicController* m = Open("Fight");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(Source("Fight")->IsPlaying());
    EXPECT_FALSE(Source("Main")->IsPlaying());
    m->GuanBiYinYue();
    EXPECT_FALSE(GameData::IsOpenYinYue);
    EXPECT_FALSE(Source("Fight")->IsPlaying());
    m->UpdateMusic();  // music off: nothing
    EXPECT_FALSE(Source("Fight")->IsPlaying());
    // Started by hand so that switching on has a wrong track to stop; without this the last check
    // would hold trivially.
    Source("Main")->Play();
    m->KaiQiYinYue();  // on in "Fight": the battle track plays, the main one stops
    EXPECT_TRUE(Source("Fight")->IsPlaying());
    EXPECT_FALSE(Source("Main")->IsPlaying());
}

TEST_F(Sound, EffectsPlayTheirSourceOnlyWhileSwitchedOn) {
    MusicController* m = Open("MainScene");
    m->PlayAudioSources(YinXiao::HanBingZhang);
    EXPECT_TRUE(Source("BingDong")->IsPlaying());  // the ice arrow plays the freeze sound
    // Both effects share this source, so it is silenced first to prove that the second call starts
    // it again.
    Source("BingDong")->Stop();
    m->PlayAudioSources(YinXiao::BingDong);
    EXPECT_TRUE(Source("BingDong")->IsPlaying());
    m->GuanBiYinXIao();
    m->PlayAudioSources(YinXiao::Hit);
    EXPECT_FALSE(Source("hit")->IsPlaying());
    EXPECT_TRUE(Source("BingDong")->IsPlaying());  // switching off does not stop what plays
    m->KaiQiYinXiao();
    m->PlayAudioSources(static_cast<YinXiao>(13));  // outside the list: nothing, no crash
    m->PlayAudioSources(YinXiao::QuXiao);           // a source the scene left unset
}

TEST_F(Sound, SettingsPanelShowsOneFacePerSwitchAndItsButtonsToggle) {
    Open("MainScene");
    engine::GameObject* panel = world.Find("Setting");
    // The scene creates the panel inactive, so it is opened here before its faces are checked.
    panel->SetActive(true);
    auto shown = [&](const char* face) { return world.Find(std::string("Setting/") + face)->ActiveSelf(); };
    EXPECT_TRUE(shown("YinYueKai"));
    EXPECT_FALSE(shown("YinYueGuan"));
    world.Find("Setting/YinYueKai")->GetComponent<engine::Button>()->Click();  // music off
    EXPECT_FALSE(GameData::IsOpenYinYue);
    EXPECT_FALSE(Source("Main")->IsPlaying());
    EXPECT_FALSE(shown("YinYueKai"));
    EXPECT_TRUE(shown("YinYueGuan"));
    world.Find("Setting/YinXiaoKai")->GetComponent<engine::Button>()->Click();  // effects off
    EXPECT_FALSE(GameData::IsOpenYinXiao);
    EXPECT_TRUE(shown("YinXiaoGuan"));
    // Switched off in the settings, entering a battle keeps it off (and
    // stops a track something else started); switched on, the battle's plays.
    world.LoadSceneFromText(R"({"objects": []})", "Fight");
    // The new scene is empty, so this source belongs to the player carried over from "MainScene".
    Source("Main")->Play();
    MusicController::instance->EnterScene();
    EXPECT_FALSE(GameData::IsOpenYinYue);
    EXPECT_FALSE(Source("Fight")->IsPlaying());
    EXPECT_FALSE(Source("Main")->IsPlaying());
    // In "Fight" this call already starts the battle track; EnterScene must then leave it playing.
    MusicController::instance->KaiQiYinYue();  // music on, as the settings do
    MusicController::instance->EnterScene();
    EXPECT_TRUE(Source("Fight")->IsPlaying());
    EXPECT_FALSE(Source("Main")->IsPlaying());
}

TEST_F(Sound, ThePlayerIsKeptThroughSceneChangesAndForgottenWhenGone) {
    Open("MainScene");
    // The handle turns false once its component is gone, which a raw pointer could not show.
    engine::Handle<MusicController> m(MusicController::instance);
    world.LoadSceneFromText(R"({"objects": []})", "Fight");
    EXPECT_TRUE(m);
    EXPECT_EQ(MusicController::instance, m.Get());
    world.Destroy(&m->gameObject());
    // The frame lets the removal finish before the instance is checked.
    world.Frame(0.02f);
    EXPECT_EQ(MusicController::instance, nullptr);
}

}  // namespace
