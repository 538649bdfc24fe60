/*
 * Builds a battle in state that lies partly outside the session: GameData, the event bus and the
 * random source. Open resets and refills these, then loads the scene into a context the session
 * owns; the end of the battle comes back through two event handlers that set won_ or lost_.
 * Opening a second session therefore resets the state a first one is still playing on. Frame and
 * World need an Open that succeeded, while GameSeconds, Director, Hero and Damage also answer
 * without a context.
 */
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
#include "engine/platform/Context.h"
#include "engine/scene/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "screens/ChapterView.h"

BattleSession::BattleSession(engine::ResourceStore& store) : store_(store) {}

BattleSession::~BattleSession() {
    // The scene's objects go first (they unsubscribe), then whatever is left on the bus.
    context_.reset();
    EventManager::UnSubscriber(EventType::GameSucess, Handler(this, &BattleSession::OnGameSucess));
    EventManager::UnSubscriber(EventType::GameFail, Handler(this, &BattleSession::OnGameFail));
    EventManager::Clear();
}

bool BattleSession::Open(const Setup& setup, std::string& error) {
    // A fresh start: the tables read anew, so nothing of an earlier battle remains.
    context_.reset();
    EventManager::Clear();
    GameData::Reset();
    LoadConfigData::instance = nullptr;
    ConfigTables tables;
    std::vector<std::string> errors;
    // Fill below moves from the local `tables`, so the caller's object is not moved from and can
    // serve the next battle.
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
    // With chapter 5 and playedChapter 3 the account stands at 5 and the battle is played as 3;
    // with playedChapter 0 both are 5.
    GameData::TempChapterLv = setup.playedChapter > 0 ? setup.playedChapter : setup.chapter;
    // Asked before InitLevelData runs, so missing data ends in an error text; an empty string
    // means that the start can go ahead.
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
    // Seeding after the chapter start and the hook keeps their random draws out of the battle's
    // sequence. A draw added between here and the scene would shift every later number.
    engine::Rng().Seed(setup.seed);
    won_ = lost_ = false;
    frames_ = 0;
    // This has to follow the Clear above, which would drop the handlers, and it precedes the
    // scene, so an end fired while loading is noticed too.
    EventManager::Subscriber(EventType::GameSucess, Handler(this, &BattleSession::OnGameSucess));
    EventManager::Subscriber(EventType::GameFail, Handler(this, &BattleSession::OnGameFail));

    context_ = std::make_unique<engine::Context>();
    context_->SetResources(&store_);
    context_->SetFont(font_);
    // Set before the scene loads, so objects that read the time while it opens already see these
    // values.
    if (setup.clock) {
        engine::Clocks& k = context_->world().clock();
        k.unscaledTime = setup.clock->unscaledTime;
        k.gameTime = setup.clock->gameTime;
        k.fixedTime = setup.clock->fixedTime;
        k.physicsAccumulator = setup.clock->physicsAccumulator;
        k.timeScale = setup.clock->timeScale;
    }
    try {
        context_->world().LoadSceneNow("Fight");
    } catch (const engine::LoadError& e) {
        error = std::string("the scene Fight: ") + e.what();
        context_.reset();
        return false;
    }
    // Looks at root objects alone, not at their children.
    for (engine::GameObject* root : context_->world().Roots())
        if (auto* d = root->GetComponent<GameMainController>()) director_ = d;
    if (!director_) {
        error = "the scene Fight has no GameMainController";
        context_.reset();
        return false;
    }
    // Unlike the director, the panel may be absent: the battle still opens, and Damage() then
    // returns the empty book.
    if (engine::GameObject* obj = context_->world().Find("Canvas/FightView")) panel_ = obj->GetComponent<FightView>();
    if (panel_) panel_->meterDamage = setup.meterDamage;
    return true;
}

void BattleSession::OnGameSucess() { won_ = true; }
void BattleSession::OnGameFail() { lost_ = true; }

void BattleSession::Frame(float seconds) {
    context_->world().Frame(seconds);
    ++frames_;
}

const DamageBook& BattleSession::Damage() const {
    if (context_ && panel_) return panel_->Damage();
    return noDamage_;
}

engine::World& BattleSession::World() { return context_->world(); }

double BattleSession::GameSeconds() const { return context_ ? context_->world().clock().gameTime : 0; }

GameMainController* BattleSession::Director() const { return context_ ? director_.Get() : nullptr; }

PlayerController* BattleSession::Hero() const {
    GameMainController* d = Director();
    engine::GameObject* hero = d ? d->player.Get() : nullptr;
    return hero ? hero->GetComponent<PlayerController>() : nullptr;
}
