#pragma once
// The real game server inside the test's process: the game's tables, an
// in-memory account database and one loop on an ephemeral port.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/ConfigTables.h"
#include "engine/core/ResourceStore.h"
#include "server/AccountDatabase.h"
#include "server/Api.h"
#include "server/Config.h"
#include "server/GameRules.h"
#include "server/HttpServer.h"
#include "server/Metrics.h"

class InProcessGameServer {
public:
    InProcessGameServer(const std::string& tablesDir, server::Config config) : config_(std::move(config)) {
        // The client's tests report their wins at once by the plain report.
        config_.verify_enabled = false;
        config_.pass_min_time_share = 0;
        engine::FileResourceStore store(tablesDir);
        std::vector<std::string> errors;
        if (!ConfigTables::Read(store, "", tables_, errors)) throw std::runtime_error("tables: " + errors.front());
        rules_ = std::make_unique<server::GameRules>(tables_, config_);
        db_ = server::AccountDatabase::Open("memory:", server::StorageOptions{});
        metrics_ = std::make_unique<server::Metrics>(1);
        server::HttpOptions http;
        http.port = 0;
        http.threads = 1;
        http_ = std::make_unique<server::HttpServer>(http, [this](int loop) {
            return std::make_unique<server::Api>(db_->Connect(), *rules_, config_, *metrics_, loop);
        });
        http_->Start();
    }
    ~InProcessGameServer() { http_->Stop(); }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(http_->Port()) + "/"; }

private:
    server::Config config_;
    ConfigTables tables_;
    std::unique_ptr<server::GameRules> rules_;
    std::unique_ptr<server::AccountDatabase> db_;
    std::unique_ptr<server::Metrics> metrics_;
    std::unique_ptr<server::HttpServer> http_;
};
