#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "data/ConfigTables.h"
#include "server/AccountDatabase.h"
#include "server/Config.h"
#include "server/GameRules.h"
#include "server/HttpServer.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/StoragePool.h"
#include "server/VerifierPool.h"

// Small tables whose numbers the tests know:
//   attribute 1: levels 1..3 costing 0, 100, 150 gold; attribute 2: levels 1..30 at 30 gold each;
//   weapon 1: levels 1..3 needing 0, 100, 150 souls; weapons 2 and 3: levels 1..2 needing 0, 200;
//   ranks 1..4 costing 0, 5, 8, 12 fragments;
//   fragments 103, 101, 102, 104 of skill 1 (written out of order) and 201..204 of skill 2;
//   three chapters.
ConfigTables TestTables();

// A new account: 500 gold, 200 spirit stones, no souls, chapter 1. Winning
// the highest chapter pays 100 stones, 300 gold, 250 souls, 5 of each
// fragment; an earlier one 30, 100, 100 and 1. Skills stop at rank 3; one
// infusion is 100 souls. The plain level-passed report is taken (verify.enabled
// off), and records go to the fake verifier of the tests.
server::Config TestConfig();

// The server in this process on an ephemeral port of 127.0.0.1, with the
// test tables and a clock that the test moves.
class TestServer {
public:
    explicit TestServer(const std::string& db_url, server::Config config = TestConfig(), int threads = 4,
                        ConfigTables tables = TestTables());
    ~TestServer();
    uint16_t Port() const { return http_->Port(); }
    void AdvanceClock(int64_t ms) { now_ms_ += ms; }
    const server::Config& Settings() const { return config_; }
    server::Metrics& Counters() { return *metrics_; }

private:
    server::Config config_;
    ConfigTables tables_;
    std::unique_ptr<server::GameRules> rules_;
    std::unique_ptr<server::AccountDatabase> db_;
    std::unique_ptr<server::Metrics> metrics_;
    std::unique_ptr<server::StoragePool> pool_;
    std::unique_ptr<server::Limits> limits_;
    std::unique_ptr<server::VerifierPool> verifier_;
    std::atomic<int64_t> now_ms_;
    std::unique_ptr<server::HttpServer> http_;
};

// The database URL of a fresh database of the given kind ("sqlite", "postgresql",
// "memory"), with files under `dir`. Nothing, with the reason, when
// PostgreSQL is not installed.
std::optional<std::string> FreshDatabase(const std::string& kind, const std::string& dir, std::string& why);
