#include "sim/BattleSession.h"

#include <vector>

#include "battle/EnemyController.h"
#include "battle/GameMainController.h"
#include "battle/PlayerController.h"
#include "battle_ui/FightView.h"
#include "data/ConfigTables.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "data/LoadConfigData.h"
#include "engine/core/Random.h"
#include "engine/core/ResourceStore.h"
#include "engine/scene/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "screens/ChapterView.h"

BattleSession::BattleSession(engine::ResourceStore& store) : store_(store) {}

BattleSession::~BattleSession() {
    // The scene's objects go first (they unsubscribe), then whatever is left on the bus.
    world_.reset();
    EventManager::UnSubscriber(EventType::GameSucess, Handler(this, &BattleSession::OnGameSucess));
    EventManager::UnSubscriber(EventType::GameFail, Handler(this, &BattleSession::OnGameFail));
    EventManager::Clear();
}

bool BattleSession::Open(const Setup& setup, std::string& error) {
    // A fresh start: the tables read anew, so nothing of an earlier battle remains.
    world_.reset();
    EventManager::Clear();
    GameData::Reset();
    LoadConfigData::instance = nullptr;
    ConfigTables tables;
    std::vector<std::string> errors;
    if (setup.tables) tables = *setup.tables;
    else if (!ConfigTables::Read(store_, "tables/", tables, errors)) {
        error.clear();
        for (const auto& e : errors) error += (error.empty() ? "" : "\n") + e;
        return false;
    }
    if (tables.WeaponJson.data.empty()) {
        error = "tables/WeaponJson.json: the table holds no weapon";
        return false;
    }
    LoadConfigData::Fill(std::move(tables));

    // The account, as the login chain leaves it, at the chapter asked for.
    setup.profile.ApplyToGameData();
    GameData::UserLoginData.role_data.CurChapterLv = setup.chapter;
    GameData::TempChapterLv = setup.playedChapter > 0 ? setup.playedChapter : setup.chapter;
    const std::string missing = ChapterView::MissingLevelData();
    if (!missing.empty()) {
        error = "the chapter start cannot run: " + missing;
        return false;
    }
    ChapterView::InitLevelData();
    if (setup.afterChapterStart) setup.afterChapterStart();

    // The chapter list's Fight does the same, at the same point: the seed,
    // then the scene (src/screens/ChapterView.cpp).
    GameData::BattleSeed = setup.seed;
    GameData::BattleTicket = setup.ticket;
    engine::Rng().Seed(setup.seed);
    won_ = lost_ = false;
    frames_ = 0;
    EventManager::Subscriber(EventType::GameSucess, Handler(this, &BattleSession::OnGameSucess));
    EventManager::Subscriber(EventType::GameFail, Handler(this, &BattleSession::OnGameFail));

    world_ = std::make_unique<engine::World>();
    world_->SetResources(&store_);
    if (setup.clock) {
        engine::Clocks& k = world_->clock();
        k.unscaledTime = setup.clock->unscaledTime;
        k.gameTime = setup.clock->gameTime;
        k.fixedTime = setup.clock->fixedTime;
        k.physicsAccumulator = setup.clock->physicsAccumulator;
        k.timeScale = setup.clock->timeScale;
    }
    try {
        world_->LoadSceneNow("Fight");
    } catch (const engine::LoadError& e) {
        error = std::string("the scene Fight: ") + e.what();
        world_.reset();
        return false;
    }
    for (engine::GameObject* root : world_->Roots())
        if (auto* d = root->GetComponent<GameMainController>()) director_ = d;
    if (!director_) {
        error = "the scene Fight has no GameMainController";
        world_.reset();
        return false;
    }
    if (engine::GameObject* obj = world_->Find("Canvas/FightView")) panel_ = obj->GetComponent<FightView>();
    if (panel_) panel_->meterDamage = setup.meterDamage;
    return true;
}

void BattleSession::OnGameSucess() { won_ = true; }
void BattleSession::OnGameFail() { lost_ = true; }

void BattleSession::Frame(float seconds) {
    world_->Frame(seconds);
    ++frames_;
}

const DamageBook& BattleSession::Damage() const {
    if (world_ && panel_) return panel_->Damage();
    return noDamage_;
}

double BattleSession::GameSeconds() const { return world_ ? world_->clock().gameTime : 0; }

GameMainController* BattleSession::Director() const { return world_ ? director_.Get() : nullptr; }

PlayerController* BattleSession::Hero() const {
    GameMainController* d = Director();
    engine::GameObject* hero = d ? d->player.Get() : nullptr;
    return hero ? hero->GetComponent<PlayerController>() : nullptr;
}
