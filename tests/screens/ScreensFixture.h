#pragma once
// A headless world over the game's assets with the sixteen real tables in
// GameData, an account like a new one from the game server, and helpers
// to open the main scene, tap its buttons and read its texts. The scene
// "Fight" is a marker here, so that starting a chapter can be seen without
// running a battle. A scripted HTTP server on a loopback port stands in for
// the game server where a test needs exact replies.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TestHttpServer.h"
#include "data/ConfigTables.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "data/LoadConfigData.h"
#include "data/MusicController.h"
#include "data/Setting.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Context.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "net/ServerManager.h"
#include "screens/Tips.h"

namespace screenstest {

// The game's assets, with a stand-in for the battle scene.
class Store : public engine::GameResourceStore {
public:
    using engine::GameResourceStore::GameResourceStore;
    static constexpr const char* kFight = R"({"name": "Fight", "objects": [{"name": "FightMarker"}]})";
    engine::AssetKind Kind(std::string_view path) const override {
        return path == "scenes/Fight" ? engine::AssetKind::Text : engine::GameResourceStore::Kind(path);
    }
    std::optional<std::string> ReadText(std::string_view path) const override {
        if (path == "scenes/Fight") return std::string(kFight);
        return engine::GameResourceStore::ReadText(path);
    }
};

// Replies by endpoint path ("/vekt/liantixiuling"), changeable while the test runs.
class ScriptedServer {
public:
    ScriptedServer()
        : http_([this](const TestHttpServer::Request& r) {
              std::lock_guard lock(mutex_);
              auto it = replies_.find(r.path);
              if (it == replies_.end())
                  return TestHttpServer::Reply{404, R"({"success":"fail","code":"unknown_endpoint"})"};
              return it->second;
          }) {}
    void Answer(const std::string& path, std::string body, int status = 200, int delayMs = 0) {
        std::lock_guard lock(mutex_);
        TestHttpServer::Reply reply;
        reply.status = status;
        reply.body = std::move(body);
        reply.delayMs = delayMs;
        replies_[path] = reply;
    }
    std::string BaseUrl() const { return http_.BaseUrl(); }
    std::vector<TestHttpServer::Request> Requests() const { return http_.Requests(); }
    size_t RequestCount() const { return http_.RequestCount(); }

private:
    std::mutex mutex_;
    std::map<std::string, TestHttpServer::Reply> replies_;
    TestHttpServer http_;
};

class ScreensTest : public testing::Test {
protected:
    void SetUp() override {
        GameData::Reset();
        EventManager::Clear();
        LoadConfigData::instance = nullptr;
        engine::Rng().Seed(11);
        store = std::make_unique<Store>(BW_ASSETS);
        context = std::make_unique<engine::Context>();
        world = &context->world();
        world->SetResources(store.get());
        world->time().SetTimeScale(1);
        previousSink = engine::SetLogSink([this](std::string_view line) { logLines.emplace_back(line); });
        LoadTables();
        NewAccount();
    }
    void TearDown() override {
        context.reset();
        world = nullptr;
        server.reset();
        engine::SetLogSink(previousSink);
        EventManager::Clear();
        GameData::Reset();
    }

    void LoadTables() {
        ConfigTables tables;
        std::vector<std::string> errors;
        ASSERT_TRUE(ConfigTables::Read(*store, "tables/", tables, errors)) << errors.front();
        LoadConfigData::Fill(std::move(tables));
    }

    // What the game server gives a new account: chapter 1, 500 gold, 200
    // spirit stones, every attribute at level 1, the first weapon unlocked
    // and in use, every skill attribute at rank 1, no fragments.
    void NewAccount() {
        LoginData& login = GameData::UserLoginData;
        login.uid = 7;
        login.session = "0123456789abcdef";
        login.time = 1700000000000;
        login.success = true;
        RoleBaseData& role = login.role_data;
        role.Gold = 500;
        role.LingShi = 200;
        role.LingHun = 0;
        role.CurChapterLv = 1;
        role.BaseAttack = 20;
        role.BaseHp = 800;
        role.BaseSpeed = 1.2f;
        role.BaseExp = 60;
        role.BaseHealthy = 1;
        role.BaseHealLv = 20;
        GameData::UserData.Hp = role.BaseHp;
        GameData::UserData.Speed = role.BaseSpeed;
        GameData::LianTiAtributeLv.assign(GameData::CharUpgradeData.size(), 1);
        GameData::WeaponInfoData.clear();
        for (size_t i = 0; i < GameData::AllWeapon.size(); ++i)
            GameData::WeaponInfoData.push_back(WeaponInfo{i == 0, i == 0, 1, GameData::AllWeapon.KeyAt(i), 0});
        GameData::SkillFragData.clear();
        for (const auto& [skill, items] : GameData::AllSuiPian)
            GameData::SkillFragData.push_back(SkillItem{skill, std::vector<int32_t>(items.size(), 1)});
        GameData::FragmentData.clear();
    }

    // A server component talking to a scripted server (made when needed).
    ScriptedServer& Server() {
        if (!server) {
            server = std::make_unique<ScriptedServer>();
            ServerManager::SetTestUrl(server->BaseUrl());
            world->CreateObject("ServerManager")->AddComponent<ServerManager>();
        }
        return *server;
    }

    void OpenMainScene() {
        world->LoadSceneNow("MainScene");
        Frame();
    }
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Frame(1 / 60.f);
    }
    void RunSeconds(float seconds) {
        const int frames = static_cast<int>(seconds * 60 + 0.5f);
        Frame(frames);
    }
    // Frames until `done` holds (a generous deadline keeps a fault from hanging).
    bool RunUntil(const std::function<bool()>& done, int deadlineMs = 8000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (ServerManager::Instance) ServerManager::Instance->Runner().Wait(5);
            Frame();
        }
        return true;
    }
    // Runs frames until the server has answered `count` requests in all and
    // their replies have been handled.
    bool AwaitReplies(size_t count) {
        bool arrived = RunUntil([&] { return server && server->RequestCount() >= count; });
        if (!arrived) return false;
        return RunUntil([&] { return ServerManager::Instance && ServerManager::Instance->Runner().InFlight() == 0; });
    }

    engine::GameObject* Obj(const std::string& path) {
        engine::GameObject* o = world->Find(path);
        EXPECT_NE(o, nullptr) << "no object " << path;
        return o;
    }
    template <class T>
    T* Get(const std::string& path) {
        engine::GameObject* o = Obj(path);
        T* c = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path << " lacks the component";
        return c;
    }
    void Press(const std::string& path) { Press(Obj(path)); }
    // A tap on a shown button.
    void Press(engine::GameObject* o) {
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->ActiveInHierarchy()) << o->Path() << " is hidden";
        engine::Button* b = o->GetComponent<engine::Button>();
        ASSERT_NE(b, nullptr) << o->Path() << " is no button";
        b->Click();
    }
    bool Shown(const std::string& path) {
        engine::GameObject* o = Obj(path);
        return o && o->ActiveInHierarchy();
    }
    std::string TextOf(const std::string& path) {
        engine::GameObject* o = Obj(path);
        engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr;
        if (!t && o) t = o->GetComponentInChildren<engine::Text>();
        return t ? t->text : "<no text>";
    }
    // The pop-up messages on screen now, oldest first.
    std::vector<std::string> TipsShown() {
        std::vector<std::string> out;
        std::function<void(engine::GameObject*)> walk = [&](engine::GameObject* o) {
            if (o->RemovalPending()) return;
            if (Tips* t = o->GetComponent<Tips>()) {
                if (t->TipText) out.push_back(t->TipText->text);
                return;
            }
            for (engine::GameObject* c : o->transform().Children()) walk(c);
        };
        for (engine::GameObject* root : world->Roots()) walk(root);
        return out;
    }
    bool Logged(const std::string& line) const {
        for (const auto& l : logLines)
            if (l == line) return true;
        return false;
    }

    std::unique_ptr<Store> store;
    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<engine::Context> context;
    engine::World* world = nullptr;
    engine::LogSink previousSink;
    std::vector<std::string> logLines;
};

}  // namespace screenstest
