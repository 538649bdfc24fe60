// The ledger explains every balance: a busy account's rows, replayed from
// nothing, give exactly what the account holds, on SQLite and PostgreSQL.
#include "ApiFixture.h"

#include <map>
#include <set>

using server::AccountTx;
using Mode = server::AccountStore::Mode;

class LedgerTest : public ApiFixture {
protected:
    void SetUp() override {
        server::Config config = TestConfig();
        config.shop_chests = {{3, server::ShopChest{150, 5, {50, 100}}}};
        config.advert_placements["bw_rv_add_ling_shi"].daily_cap = 100;
        Start(config);
    }
    static std::string Advert(int n) {
        return "placement=bw_rv_add_ling_shi&trans_id=view-" + std::to_string(n) +
               "&reward_name=%E7%81%B5%E7%9F%B3&reward_amount=60";
    }
    // Everything the account holds that the ledger follows, by the ledger's names.
    static std::map<std::string, int64_t> Holdings(AccountTx& tx, int32_t uid) {
        std::map<std::string, int64_t> out;
        auto role = tx.GetRole(uid).value();
        out["Gold"] = role.Gold;
        out["LingShi"] = role.LingShi;
        out["LingHun"] = role.LingHun;
        out["CurChapterLv"] = role.CurChapterLv;
        for (const auto& [id, level] : tx.GetAttributes(uid)) out["attribute:" + std::to_string(id)] = level;
        for (const auto& w : tx.GetWeapons(uid)) out["weapon:" + std::to_string(w.id)] = w.lvl;
        for (const auto& s : tx.GetSkills(uid))
            for (size_t slot = 0; slot < s.prop.size(); ++slot)
                out["skill:" + std::to_string(s.id) + ":" + std::to_string(slot)] = s.prop[slot];
        for (const auto& f : tx.GetFragments(uid)) out["fragment:" + std::to_string(f.id)] = f.num;
        // A value at 0 needs no row to explain it.
        for (auto it = out.begin(); it != out.end();) it = it->second == 0 ? out.erase(it) : std::next(it);
        return out;
    }
};

TEST_P(LedgerTest, ABusyAccountsLedgerReplaysToItsBalance) {
    nlohmann::json a = Login("busy");
    const int32_t uid = a["uid"];
    std::map<std::string, int> succeeded;  // endpoint -> successful writes
    auto call = [&](const std::string& endpoint, const std::string& extra) {
        HttpResult r = Call(endpoint, a, extra);
        ASSERT_EQ(r.status, 200) << r.body;
        if (r.json.value("success", std::string()) == "success" && !r.json.value("repeated", false))
            ++succeeded[endpoint];
    };
    call("levelpassed", "level=2");  // the first clear opens chapter 2
    for (int round = 0; round < 12; ++round) {
        call("levelpassed", "level=2");
        call("liantixiuling", "id=" + std::to_string(1 + round % 2));
        call("weapon", "id=" + std::to_string(1 + round % 3));
        call("updateskill", "id=" + std::to_string(round % 2 ? 101 : 203));
        call("shopchest", "id=3");
        call("chengjiu", "kills=7");
        call("chengjiureward", "id=" + std::to_string(round % 2 ? 1 : 5));
        call("advertreward", Advert(round % 5));  // repeats pay nothing
        call("changeweapon", "id=1");
    }
    call("levelpassed", "level=3");
    ASSERT_FALSE(HasFatalFailure());
    // Refusals are among them (no gold, no fragments, all claimed), and paid writes of every kind.
    for (const char* e :
         {"levelpassed", "liantixiuling", "weapon", "updateskill", "shopchest", "chengjiureward", "advertreward"})
        EXPECT_GT(succeeded[e], 0) << e;
    Login("busy");  // a login changes no balance

    auto db = server::AccountDatabase::Open(*url_, {});
    auto store = db->Connect();
    std::vector<server::LedgerEntry> ledger;
    std::map<std::string, int64_t> holdings;
    store->Run(Mode::Read, [&](AccountTx& tx) {
        ledger = tx.GetLedger(uid);
        holdings = Holdings(tx, uid);
        return true;
    });
    ASSERT_FALSE(ledger.empty());

    // Replayed in order, each row starts where the previous row of its value ended.
    std::map<std::string, int64_t> replayed;
    std::map<std::string, std::set<std::string>> requests;  // endpoint -> request ids
    int64_t last_id = 0;
    for (const auto& e : ledger) {
        EXPECT_GT(e.id, last_id);
        last_id = e.id;
        EXPECT_EQ(e.uid, uid);
        EXPECT_EQ(e.before, replayed[e.what]) << e.what << " row " << e.id;
        EXPECT_NE(e.before, e.after) << e.what;
        EXPECT_EQ(e.request.size(), 16u);
        EXPECT_GT(e.time_ms, 0);
        replayed[e.what] = e.after;
        requests[e.endpoint].insert(e.request);
    }
    for (auto it = replayed.begin(); it != replayed.end();) it = it->second == 0 ? replayed.erase(it) : std::next(it);
    EXPECT_EQ(replayed, holdings);

    // One request id per paid write, named after its endpoint; the login made the first values.
    EXPECT_EQ(requests["login"].size(), 1u);
    for (const auto& [endpoint, n] : succeeded) {
        if (endpoint == "changeweapon" || endpoint == "chengjiu") continue;
        EXPECT_EQ(requests[endpoint].size(), size_t(n)) << endpoint;
    }
    EXPECT_FALSE(requests.count("changeweapon")) << "choosing a weapon changes no balance";
    std::set<std::string> all;
    size_t total = 0;
    for (const auto& [endpoint, ids] : requests) {
        all.insert(ids.begin(), ids.end());
        total += ids.size();
    }
    EXPECT_EQ(all.size(), total) << "a request id names one request";
}

INSTANTIATE_TEST_SUITE_P(Db, LedgerTest, ::testing::Values("sqlite", "postgresql"), DbName);
