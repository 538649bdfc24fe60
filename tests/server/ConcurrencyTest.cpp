// Requests at once never spend the same currency twice.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ApiFixture.h"

class ConcurrencyTest : public ApiFixture {
protected:
    struct Burst {
        int paid = 0, refused = 0;
        std::set<int> gold_left;  // the balance each paid upgrade answered with
    };
    // `clients` clients at once, each upgrading attribute 2 of the account
    // `per_client` times; a refusal must be for want of gold, and no two paid
    // upgrades may see the same balance.
    Burst Upgrades(const nlohmann::json& account, int clients, int per_client) {
        Burst burst;
        std::mutex mutex;
        std::vector<std::thread> pool;
        for (int t = 0; t < clients; ++t)
            pool.emplace_back([&] {
                HttpClient client(server_->Port());
                for (int i = 0; i < per_client; ++i) {
                    HttpResult r = client.Get("/vekt/liantixiuling?" + Credentials(account, "id=2"));
                    std::lock_guard<std::mutex> lock(mutex);
                    if (r.json.value("success", std::string()) == "success") {
                        ++burst.paid;
                        EXPECT_TRUE(burst.gold_left.insert(r.json["Gold"].get<int>()).second)
                            << "two upgrades saw the same gold";
                    } else {
                        EXPECT_EQ(r.json.value("code", ""), "not_enough_gold") << r.body;
                        ++burst.refused;
                    }
                }
            });
        for (auto& t : pool) t.join();
        return burst;
    }
};

TEST_P(ConcurrencyTest, ABurstOfUpgradesLeavesTheGoldExact) {
    nlohmann::json a = Login("rich");
    // 500 gold at 30 a level: exactly 16 of the 48 requests can be paid.
    const Burst burst = Upgrades(a, 8, 6);
    EXPECT_EQ(burst.paid, 16);
    EXPECT_EQ(burst.refused, 8 * 6 - 16);
    const std::set<int>& gold_left = burst.gold_left;
    EXPECT_EQ(*gold_left.begin(), 20);
    EXPECT_EQ(*gold_left.rbegin(), 470);
    EXPECT_EQ(Call("curliantixiuling", a).json["data"][1], 17);
    EXPECT_EQ(Login("rich")["role_data"]["Gold"], 20);
}

TEST_P(ConcurrencyTest, ConcurrentFirstLoginsMakeOneAccount) {
    const int threads = 8;
    std::vector<nlohmann::json> logins(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            HttpClient client(server_->Port());
            logins[t] = client.Get(LoginTarget("twin-device")).json;
        });
    for (auto& t : pool) t.join();
    int live = 0;
    for (const auto& l : logins) {
        ASSERT_EQ(l.value("success", false), true) << l;
        EXPECT_EQ(l["uid"], logins[0]["uid"]);
        if (Call("curweapon", l).json.value("success", std::string()) == "success") ++live;
    }
    EXPECT_EQ(live, 1) << "each login replaces the session before it";
}

// A thousand upgrades of one account at once, from fifty clients: they queue
// behind each other and, on PostgreSQL, share transactions. Exactly the
// upgrades the gold pays for are paid, each sees its own balance, and the
// ledger replays to what the account holds.
TEST_P(ConcurrencyTest, AThousandUpgradesOfOneAccountAtOncePayExactly) {
    server::Config config = TestConfig();
    config.writes_per_second = 0;
    config.new_account_role.Gold = 600;
    ConfigTables tables = TestTables();
    auto& rows = tables.CharUpgradeJson.data;  // attribute 2: 1,200 levels at 1 gold
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r->id == 2; }), rows.end());
    for (int lv = 1; lv <= 1200; ++lv) {
        CharUpgrade r;
        r.id = 2;
        r.level = lv;
        r.cost = lv == 1 ? 0 : 1;
        tables.CharUpgradeJson.data.push_back(std::make_shared<CharUpgrade>(r));
    }
    Start(config, 4, std::move(tables));
    nlohmann::json a = Login("hot");
    const Burst burst = Upgrades(a, 50, 20);
    EXPECT_EQ(burst.paid, 600);
    EXPECT_EQ(burst.refused, 50 * 20 - 600);
    const std::set<int>& gold_left = burst.gold_left;
    EXPECT_EQ(gold_left.size(), 600u);
    EXPECT_EQ(*gold_left.begin(), 0);
    EXPECT_EQ(*gold_left.rbegin(), 599);
    EXPECT_EQ(Call("curliantixiuling", a).json["data"][1], 601);

    // The ledger: one row per paid upgrade and value, each starting where the one before ended.
    auto db = server::AccountDatabase::Open(*url_, {});
    std::vector<server::LedgerEntry> ledger;
    db->Connect()->Run(server::AccountStore::Mode::Read, [&](server::AccountTx& tx) {
        ledger = tx.GetLedger(a["uid"].get<int32_t>());
        return true;
    });
    std::map<std::string, int64_t> replayed;
    std::map<std::string, std::set<std::string>> requests;
    for (const auto& e : ledger) {
        EXPECT_EQ(e.before, replayed[e.what]) << e.what << " row " << e.id;
        replayed[e.what] = e.after;
        requests[e.what].insert(e.request);
    }
    EXPECT_EQ(replayed["Gold"], 0);
    EXPECT_EQ(replayed["attribute:2"], 601);
    EXPECT_EQ(requests["attribute:2"].size(), 600u + 1) << "the login's first level, then one request per upgrade";
}

INSTANTIATE_TEST_SUITE_P(Db, ConcurrencyTest, ::testing::Values("sqlite", "postgresql"), DbName);
