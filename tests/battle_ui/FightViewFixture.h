#pragma once
// A headless world holding the battle scene's canvas with the real panel
// file, the real tables and pictures, a sound player and a hero; the
// global state and the event bus start empty, the random source seeded.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/PlayerController.h"
#include "battle_ui/FightView.h"
#include "data/ConfigTables.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "data/LoadConfigData.h"
#include "data/MusicController.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Context.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace fightviewtest {

// The assets, except that "MainScene" is an empty scene: the tests follow
// the way back without building the main screens.
class TestStore : public engine::GameResourceStore {
public:
    TestStore() : engine::GameResourceStore(BW_ASSETS) {}
    engine::AssetKind Kind(std::string_view path) const override {
        return path == "scenes/MainScene" ? engine::AssetKind::Text : GameResourceStore::Kind(path);
    }
    std::optional<std::string> ReadText(std::string_view path) const override {
        if (path == "scenes/MainScene") return std::string(R"({"objects": [{"name": "MainScreen"}]})");
        return GameResourceStore::ReadText(path);
    }
};

inline const char* kScene = R"({"objects": [
  {"name": "Music", "components": [{"type": "MusicController", "FightBGAduio": "Music/Fight",
                                    "ShengJi": "Music/ShengJi", "DianJi": "Music/DianJi"}],
   "children": [
     {"name": "Fight", "components": [{"type": "AudioSource", "clip": "music/fight", "loop": true}]},
     {"name": "ShengJi", "components": [{"type": "AudioSource", "clip": "sounds/ShengJi"}]},
     {"name": "DianJi", "components": [{"type": "AudioSource", "clip": "sounds/DianJi"}]}]},
  {"name": "Canvas", "components": [{"type": "UiCanvas", "sortOrder": 10}],
   "children": [{"name": "FightView", "template": "Prefabs/FightView"}]}
]})";

// What the panel announces on the bus.
struct Announced {
    std::vector<std::shared_ptr<Skill>> skillChang;
    std::vector<std::shared_ptr<Skill>> addSkill;
    void OnSkillChang(const std::shared_ptr<Skill>& s) { skillChang.push_back(s); }
    void OnAddSkill(const std::shared_ptr<Skill>& s) { addSkill.push_back(s); }
};

class FightViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameData::Reset();
        EventManager::Clear();
        LoadConfigData::instance = nullptr;
        engine::Rng().Seed(11);
        context = std::make_unique<engine::Context>();
        world = &context->world();
        world->SetResources(&store);
        world->time().SetTimeScale(1);
        previousSink = engine::SetLogSink([this](std::string_view line) { logLines.emplace_back(line); });
        LoadTables();
        announced = {};
        logLines.clear();
        // The director's handler of SkillChang; the panel's own AddSkill is watched too.
        EventManager::Subscriber(EventType::SkillChang, Handler(&announced, &Announced::OnSkillChang));
    }
    void TearDown() override {
        context.reset();
        world = nullptr;
        engine::SetLogSink(previousSink);
        EventManager::Clear();
        GameData::Reset();
    }

    // A fresh fixture inside a test (a table of cases that each need a new battle).
    void Restart() {
        TearDown();
        SetUp();
    }

    // The sixteen tables and the battle's working state, as a chapter start leaves them.
    void LoadTables() {
        ConfigTables tables;
        std::vector<std::string> errors;
        ASSERT_TRUE(ConfigTables::Read(store, "tables/", tables, errors)) << errors.front();
        LoadConfigData::Fill(std::move(tables));
        GameData::UserLoginData.role_data.BaseAttack = 90;
        GameData::UserLoginData.role_data.CurChapterLv = 3;
    }

    // Opens the canvas with the panel and a hero with these hit points, and runs one frame.
    void Open(int hp = 1000, int healLv = 50, float exp = 0) {
        GameData::UserData.Hp = hp;
        GameData::UserData.HealLv = healLv;
        GameData::UserData.Exp = exp;
        GameData::UserData.Attack = 90;
        GameData::UserData.Speed = 1;
        world->LoadSceneFromText(kScene, "Fight");
        view = world->Find("Canvas/FightView")->GetComponent<FightView>();
        engine::GameObject* heroObj = world->CreateObject("Hero");
        heroObj->SetTag("Player");
        hero = heroObj->AddComponent<PlayerController>();
        view->SetPlayer(hero);
        Frame();
    }

    void Frame(float dt = 1 / 60.0f) { world->Frame(dt); }
    // Game seconds in physics-step frames.
    void Run(float seconds) {
        const int frames = static_cast<int>(seconds / engine::Time::FixedDeltaTime + 0.5f);
        for (int i = 0; i < frames; ++i) world->Frame(engine::Time::FixedDeltaTime);
    }

    std::shared_ptr<Skill> SkillById(int id) {
        for (const auto& s : GameData::UserData.HaveSkill)
            if (s->ID == id) return s;
        return nullptr;
    }
    // Leaves upgrade rows only for the given skills.
    void OnlyCandidates(const std::vector<int>& ids) {
        for (auto& [key, rows] : GameData::SkillExpLv) {
            bool keep = false;
            for (int id : ids) keep = keep || id == key;
            if (!keep) rows.clear();
        }
    }

    engine::GameObject* Obj(const std::string& path) { return world->Find("Canvas/FightView/" + path); }
    bool Shown(const std::string& path) {
        engine::GameObject* o = Obj(path);
        return o && o->ActiveInHierarchy();
    }
    std::string TextOf(const std::string& path) { return Obj(path)->GetComponent<engine::Text>()->text; }
    engine::GameObject* Card(int j) { return view->AllSkillItem[static_cast<size_t>(j)].Get(); }
    std::string CardText(int j, const std::string& child) {
        return Card(j)->Find(child)->GetComponent<engine::Text>()->text;
    }
    // A press reaches the battle at the start of the next frame (BattleInput):
    // a frame of no time lets it land without moving the battle on.
    void PressCard(int j) { PressButton(Card(j)->Find("Button")->GetComponent<engine::Button>()); }
    // A button of the panel's file, pressed as a tap would.
    void Press(const std::string& path) { PressButton(Obj(path)->GetComponent<engine::Button>()); }
    void PressButton(engine::Button* b) {
        b->Click();
        world->Frame(0);
    }
    // The live (not removed) children of an object.
    std::vector<engine::GameObject*> Entries(const std::string& path) {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* c : Obj(path)->transform().Children())
            if (!c->RemovalPending()) out.push_back(c);
        return out;
    }
    bool Logged(const std::string& line) const {
        for (const auto& l : logLines)
            if (l == line) return true;
        return false;
    }
    bool LevelUpSoundPlaying() {
        return MusicController::instance && MusicController::instance->ShengJi &&
               MusicController::instance->ShengJi->IsPlaying();
    }

    TestStore store;
    std::unique_ptr<engine::Context> context;
    engine::World* world = nullptr;
    engine::LogSink previousSink;
    std::vector<std::string> logLines;
    Announced announced;
    FightView* view = nullptr;
    PlayerController* hero = nullptr;
};

}  // namespace fightviewtest
