#pragma once
// A headless battle world for the tests: a real engine World over the game's
// assets, the global state emptied, the event bus cleared, the random source
// seeded, and helpers that make the scene's actors from their real templates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/EnemyController.h"
#include "battle/PlayerController.h"
#include "battle/SkillBase.h"
#include "data/ConfigTables.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "data/LoadConfigData.h"
#include "data/LoadResources.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Context.h"
#include "engine/scene/Template.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"

namespace battletest {

// Counts the events of the battle that the panel would receive.
struct EventLog {
    std::vector<float> addExp;
    int gameFail = 0;
    int gameSucess = 0;
    int enemyDie = 0;
    std::vector<std::shared_ptr<CommonProp>> commonProps;
    std::vector<std::shared_ptr<SuperProp>> props;

    void OnAddExp(float exp) { addExp.push_back(exp); }
    void OnGameFail() { ++gameFail; }
    void OnGameSucess() { ++gameSucess; }
    void OnEnemyDie() { ++enemyDie; }
    void OnCommonProp(const std::shared_ptr<CommonProp>& p) { commonProps.push_back(p); }
    void OnProp(const std::shared_ptr<SuperProp>& p) { props.push_back(p); }

    void Subscribe() {
        EventManager::Subscriber(EventType::AddExp, Handler(this, &EventLog::OnAddExp));
        EventManager::Subscriber(EventType::GameFail, Handler(this, &EventLog::OnGameFail));
        EventManager::Subscriber(EventType::GameSucess, Handler(this, &EventLog::OnGameSucess));
        EventManager::Subscriber(EventType::EnmeyDie, Handler(this, &EventLog::OnEnemyDie));
        EventManager::Subscriber(EventType::AddCommonProp, Handler(this, &EventLog::OnCommonProp));
        EventManager::Subscriber(EventType::AddProp, Handler(this, &EventLog::OnProp));
    }
};

class BattleTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameData::Reset();
        EventManager::Clear();
        LoadConfigData::instance = nullptr;
        engine::Rng().Seed(7);
        store = std::make_unique<engine::GameResourceStore>(BW_ASSETS);
        context = std::make_unique<engine::Context>();
        world = &context->world();
        world->SetResources(store.get());
        world->time().SetTimeScale(1);
        previousSink = engine::SetLogSink([this](std::string_view line) { logLines.emplace_back(line); });
        events.Subscribe();
    }
    void TearDown() override {
        context.reset();
        world = nullptr;
        engine::SetLogSink(previousSink);
        EventManager::Clear();
        GameData::Reset();
    }

    // The sixteen real tables in GameData, as the loader fills them.
    void LoadTables() {
        ConfigTables tables;
        std::vector<std::string> errors;
        ASSERT_TRUE(ConfigTables::Read(*store, "tables/", tables, errors)) << errors.front();
        LoadConfigData::Fill(std::move(tables));
    }

    // Runs frames of one physics step each.
    void Run(float seconds) {
        const int frames = static_cast<int>(seconds / engine::Time::FixedDeltaTime + 0.5f);
        for (int i = 0; i < frames; ++i) world->Frame(engine::Time::FixedDeltaTime);
    }
    void Step() { world->Frame(engine::Time::FixedDeltaTime); }

    engine::GameObject* Spawn(const std::string& perfab, engine::Vec3 pos = {}) {
        return world->Instantiate(LoadResources::LoadPerfab(*world, perfab), pos);
    }

    // A bare hero: tag "Player", a trigger area and its controller (no blade).
    PlayerController* MakeHero(engine::Vec3 pos = {}, int hp = 1000, int attack = 10) {
        GameData::UserData.Hp = hp;
        GameData::UserData.Attack = attack;
        GameData::UserData.Speed = 1;
        engine::GameObject* obj = world->CreateObject("Hero");
        obj->SetTag("Player");
        obj->transform().SetPosition(pos);
        obj->AddComponent<engine::CircleTrigger>()->radius = 0.45f;
        return obj->AddComponent<PlayerController>();
    }

    // An enemy of the real template "yaolang", chasing from `pos`.
    EnemyController* MakeEnemy(engine::Vec3 pos, int hp = 100, int attack = 10, float attackspeed = 1.5f,
                               const std::string& perfab = "yaolang") {
        engine::GameObject* obj = Spawn(perfab, pos);
        EnemyController* e = obj->GetComponent<EnemyController>();
        Enemy data;
        data.hp = hp;
        data.attack = attack;
        data.attackspeed = attackspeed;
        data.move = 0;  // stands still unless a test wants it to move
        e->InitData(data);
        return e;
    }

    // A skill effect touching whatever stands at `pos`: its tag and its own numbers.
    SkillBase* MakeEffect(const std::string& tag, engine::Vec3 pos, const Skill& skill, float radius = 0.5f) {
        engine::GameObject* obj = world->CreateObject("Effect" + tag);
        obj->SetTag(tag);
        obj->transform().SetPosition(pos);
        obj->AddComponent<engine::CircleTrigger>()->radius = radius;
        SkillBase* fx = obj->AddComponent<SkillBase>();
        fx->skilldata = skill;
        return fx;
    }

    bool Logged(const std::string& line) const {
        for (const auto& l : logLines)
            if (l == line) return true;
        return false;
    }

    std::unique_ptr<engine::GameResourceStore> store;
    std::unique_ptr<engine::Context> context;
    engine::World* world = nullptr;
    engine::LogSink previousSink;
    std::vector<std::string> logLines;
    EventLog events;
};

// The next integer Util::GetRandomValue(minval, maxval) will draw, without drawing it.
inline int PeekRange(int minval, int maxval) {
    engine::Random copy = engine::Rng();
    return copy.Range(minval, maxval);
}

// A seed whose first integer draw in [0, 100) passes (or fails) a chance of `rata` percent.
inline std::uint64_t SeedWhere(int rata, bool pass) {
    for (std::uint64_t s = 1;; ++s) {
        engine::Random r(s);
        if ((r.Range(0, 100) < rata) == pass) return s;
    }
}

}  // namespace battletest
