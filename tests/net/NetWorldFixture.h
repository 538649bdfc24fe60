#pragma once
// A headless world with the server component, a scene folder of its own and
// a clean GameData, for the tests of the server component and the login.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "data/GameData.h"
#include "engine/core/ResourceStore.h"
#include "engine/platform/Context.h"
#include "engine/scene/World.h"
#include "net/ServerManager.h"

class NetWorldTest : public testing::Test {
protected:
    NetWorldTest()
        : folder_(std::filesystem::path(testing::TempDir()) /
                  ("net_" + std::to_string(getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name())),
          store_(folder_) {
        std::filesystem::create_directories(folder_ / "scenes");
        std::ofstream(folder_ / "scenes" / "MainScene.json") << R"({"objects": [{"name": "MainMarker"}]})";
        world.SetResources(&store_);
        GameData::Reset();
        ServerManager::HttpTimeoutSeconds = 10;
    }
    ~NetWorldTest() override {
        GameData::Reset();
        std::filesystem::remove_all(folder_);
    }

    ServerManager* AddServerManager(const std::string& baseUrl) {
        ServerManager::SetTestUrl(baseUrl);
        engine::GameObject* obj = world.CreateObject("ServerManager");
        return obj->AddComponent<ServerManager>();
    }

    // Runs frames as the game would until `done` holds (or a generous
    // deadline passes, so that a fault fails instead of hanging).
    bool RunUntil(const std::function<bool()>& done, int deadlineMs = 8000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (ServerManager::Instance) ServerManager::Instance->Runner().Wait(5);
            world.Frame(1 / 60.f);
        }
        return true;
    }
    void RunFor(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (ServerManager::Instance) ServerManager::Instance->Runner().Wait(5);
            world.Frame(1 / 60.f);
        }
    }

    std::filesystem::path folder_;
    engine::FileResourceStore store_;
    engine::Context context;
    engine::World& world = context.world();
};
