// Requests at once never spend the same currency twice.
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "ApiFixture.h"

class ConcurrencyTest : public ApiFixture {};

TEST_P(ConcurrencyTest, ABurstOfUpgradesLeavesTheGoldExact) {
    nlohmann::json a = Login("rich");
    // 500 gold at 30 a level: exactly 16 of the 48 requests can be paid.
    const int threads = 8, per_thread = 6;
    std::atomic<int> paid{0}, refused{0};
    std::mutex mutex;
    std::set<int> gold_left;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            HttpClient client(server_->Port());
            for (int i = 0; i < per_thread; ++i) {
                HttpResult r = client.Get("/vekt/liantixiuling?" + Credentials(a, "id=2"));
                if (r.json.value("success", std::string()) == "success") {
                    ++paid;
                    std::lock_guard<std::mutex> lock(mutex);
                    EXPECT_TRUE(gold_left.insert(r.json["Gold"].get<int>()).second) << "two upgrades saw the same gold";
                } else {
                    EXPECT_EQ(r.json.value("code", ""), "not_enough_gold") << r.body;
                    ++refused;
                }
            }
        });
    for (auto& t : pool) t.join();
    EXPECT_EQ(paid, 16);
    EXPECT_EQ(refused, threads * per_thread - 16);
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

INSTANTIATE_TEST_SUITE_P(Db, ConcurrencyTest, ::testing::Values("sqlite", "postgresql"), DbName);
