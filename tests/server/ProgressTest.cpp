// What a player keeps beyond the nine endpoints: a won chapter's reward in
// full, chests bought in the shop, achievements, and rewarded adverts, over
// real HTTP against SQLite and PostgreSQL.
#include "ApiFixture.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

// Plays through chapters, chests, achievements and adverts over HTTP and checks each reply against
// balances worked out from the test settings. Most tests log in, make a few calls in a fixed order
// and then read the state back through another endpoint or a new login, so a right reply with
// nothing stored fails too. Order matters within a test, as every expected total builds on the
// calls before it. Tests that need other prices, caps or limits change the settings and call Start
// before logging in.
class ProgressTest : public ApiFixture {
protected:
    // Reads the stock through curskill, so it can be compared with the stock that another
    // endpoint's reply claims.
    nlohmann::json Fragments(const nlohmann::json& login) { return Call("curskill", login).json["fragments"]; }
    static int Count(const nlohmann::json& fragments, int id) {
        for (const auto& f : fragments)
            if (f["id"] == id) return f["num"];
        // A fragment that isn't listed counts as none.
        return 0;
    }
    // The number becomes the trans_id, so calling with the same n is the same view again and a new
    // n is a new view.
    static std::string Advert(int n, const std::string& placement = "bw_rv_add_ling_shi") {
        return "placement=" + placement + "&trans_id=view-" + std::to_string(n) +
               "&reward_name=%E7%81%B5%E7%9F%B3&reward_amount=60";
    }
};

TEST_P(ProgressTest, ALevelPassedReplyCarriesWhatThePassGrantedAndTheTotals) {
    nlohmann::json a = Login("winner");
    HttpResult r = Call("levelpassed", a, "level=2");
    EXPECT_SUCCESS(r);
    // TestConfig: the highest chapter pays 100 stones, 300 gold, 250 souls, 5 of every fragment.
    EXPECT_EQ(r.json["lingshi"], 300);
    EXPECT_EQ(r.json["granted"], (nlohmann::json{{"LingShi", 100}, {"Gold", 300}, {"LingHun", 250}, {"fragments", 5}}));
    // Totals are the start plus the grant: 500 + 300 = 800 gold here, and 200 + 100 = 300 stones
    // above.
    EXPECT_EQ(r.json["Gold"], 800);
    EXPECT_EQ(r.json["LingHun"], 250);
    EXPECT_EQ(r.json["CurChapterLv"], 2);
    EXPECT_EQ(r.json["fragments"], Fragments(a));
    EXPECT_EQ(Count(r.json["fragments"], 101), 5);
    // A second login reads the role again, so the totals must have been stored and not only
    // reported.
    auto role = Login("winner")["role_data"];
    EXPECT_EQ(role["Gold"], r.json["Gold"]);
    EXPECT_EQ(role["LingHun"], r.json["LingHun"]);
}

TEST_P(ProgressTest, AChestIsPaidDrawnAndKeptByTheServer) {
    server::Config config = TestConfig();
    // Goods 3 costs 150 stones and draws 5 fragments. The list holds running thresholds out of
    // 100: a draw up to 50 is the first tier, anything above it the second.
    config.shop_chests = {{3, server::ShopChest{150, 5, {50, 100}}}};
    Start(config);
    nlohmann::json a = Login("buyer");  // 200 stones
    EXPECT_REFUSED(Call("shopchest", a, "id=4"), 400, "unknown_goods");
    HttpResult r = Call("shopchest", a, "id=3");
    EXPECT_SUCCESS(r);
    // 200 stones less the price of 150.
    EXPECT_EQ(r.json["LingShi"], 50);
    EXPECT_EQ(r.json["QiuDaoCount"], 1);
    ASSERT_EQ(r.json["items"].size(), 5u);
    // Every fragment drawn is in the stock the skills spend, and the reply's stock is the server's.
    nlohmann::json stock = Fragments(a);
    EXPECT_EQ(r.json["fragments"], stock);
    // The account began without fragments, so the whole stock is what the chest gave: five in all,
    // with duplicates adding to the same entry.
    int total = 0;
    for (const auto& f : stock) total += f["num"].get<int>();
    EXPECT_EQ(total, 5);
    // Two thresholds allow two tiers, so only ids in the 100s and 200s may be drawn.
    for (const auto& id : r.json["items"]) EXPECT_TRUE(id.get<int>() / 100 == 1 || id.get<int>() / 100 == 2) << id;
    // No second chest on 50 stones, and nothing changed by the refusal.
    EXPECT_REFUSED(Call("shopchest", a, "id=3"), 200, "not_enough_lingshi");
    EXPECT_EQ(Fragments(a), stock);
    EXPECT_EQ(Login("buyer")["role_data"]["LingShi"], 50);
}

TEST_P(ProgressTest, TheTierOfADrawFollowsTheThresholds) {
    // A draw belongs to the first threshold it does not exceed. In the first list 65 is still tier
    // 1 and 66 is tier 2; 98 is tier 3 and 99 is tier 4.
    const std::vector<int32_t> cang{65, 90, 98, 100}, xing{40, 68, 88, 100};
    struct Case {
        const std::vector<int32_t>* table;
        int32_t draw, tier;
    };
    for (Case c : {Case{&cang, 65, 1}, Case{&cang, 66, 2}, Case{&cang, 98, 3}, Case{&cang, 99, 4}, Case{&xing, 40, 1},
                   Case{&xing, 41, 2}, Case{&xing, 88, 3}, Case{&xing, 89, 4}})
        EXPECT_EQ(server::GameRules::TierOf(*c.table, c.draw), c.tier) << c.draw;
}

TEST_P(ProgressTest, AchievementsCountOnTheServerAndAreClaimedOnce) {
    nlohmann::json a = Login("hunter");
    HttpResult r = Call("chengjiu", a, "kills=0");
    EXPECT_SUCCESS(r);
    EXPECT_EQ(r.json["counters"]["KillEnemyCount"], 0);
    EXPECT_EQ(r.json["steps"],
              (nlohmann::json::parse(R"([{"type":1,"rank":1},{"type":2,"rank":1},{"type":5,"rank":1}])")));
    // A known achievement that isn't reached yet is an ordinary refusal with status 200, while an
    // id that doesn't exist is a bad request with 400.
    EXPECT_REFUSED(Call("chengjiureward", a, "id=1"), 200, "not_done");
    EXPECT_REFUSED(Call("chengjiureward", a, "id=3"), 400, "unknown_achievement");

    // A battle reports its kills; one report counts at most one battle's worth (12 here).
    EXPECT_EQ(Call("chengjiu", a, "kills=4").json["counters"]["KillEnemyCount"], 4);
    // The 1000 is cut to 12 and added to the 4 already counted, giving 16. The excess is not
    // refused, unlike the negative count below.
    EXPECT_EQ(Call("chengjiu", a, "kills=1000").json["counters"]["KillEnemyCount"], 16);
    EXPECT_REFUSED(Call("chengjiu", a, "kills=-1"), 400, "bad_kills");

    r = Call("chengjiureward", a, "id=1");  // 16 >= 5: 20 stones, the next step
    EXPECT_SUCCESS(r);
    EXPECT_EQ(r.json["LingShi"], 220);
    EXPECT_EQ(r.json["steps"][0], (nlohmann::json{{"type", 1}, {"rank", 2}}));
    r = Call("chengjiureward", a, "id=1");  // 16 >= 12
    EXPECT_EQ(r.json["LingShi"], 240);
    // This type has two steps here, and both are claimed. The stored rank then moves on to 3, as
    // the new login below shows.
    EXPECT_REFUSED(Call("chengjiureward", a, "id=1"), 200, "all_claimed");

    // Chapters: chapter 1 is done once chapter 2 is open.
    EXPECT_REFUSED(Call("chengjiureward", a, "id=2"), 200, "not_done");
    EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));
    EXPECT_SUCCESS(Call("chengjiureward", a, "id=2"));
    // Claiming moved this type to rank 2, which needs a further chapter.
    EXPECT_REFUSED(Call("chengjiureward", a, "id=2"), 200, "not_done");

    // All of it outlives the session.
    a = Login("hunter");
    // A report of 0 kills adds nothing, so it serves as a plain read of the counters and steps.
    r = Call("chengjiu", a, "kills=0");
    EXPECT_EQ(r.json["counters"]["KillEnemyCount"], 16);
    EXPECT_EQ(r.json["counters"]["ChaptersCleared"], 1);
    EXPECT_EQ(r.json["steps"][0]["rank"], 3);
    EXPECT_EQ(r.json["steps"][1]["rank"], 2);
    // 240 after the two kill rewards, 20 for the chapter achievement and 100 for the first clear
    // of the chapter.
    EXPECT_EQ(r.json["LingShi"], 240 + 20 + 100);
}

TEST_P(ProgressTest, TheLastChaptersClearCountsForItsAchievement) {
    server::Config config = TestConfig();
    // With 2 as the last chapter, CurChapterLv can't rise to 3, so the final clear has to be
    // remembered some other way.
    config.max_chapter = 2;
    Start(config);
    nlohmann::json a = Login("finisher");
    EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));
    EXPECT_SUCCESS(Call("chengjiureward", a, "id=2"));
    EXPECT_REFUSED(Call("chengjiureward", a, "id=2"), 200, "not_done");  // chapter 2 not cleared yet
    HttpResult r = Call("levelpassed", a, "level=3");                    // the last chapter, first clear
    EXPECT_EQ(r.json["granted"]["LingShi"], 100);
    // The chapter number stays at 2, yet the claim that follows succeeds, so the clear itself was
    // recorded.
    EXPECT_EQ(r.json["CurChapterLv"], 2);
    EXPECT_SUCCESS(Call("chengjiureward", a, "id=2"));
    // The same call now pays the replay's 30 stones instead of 100, so a first clear is paid once.
    EXPECT_EQ(Call("levelpassed", a, "level=3").json["granted"]["LingShi"], 30);  // a replay
}

TEST_P(ProgressTest, DrawsUpgradesAndInfusionsAreCountedByTheServer) {
    nlohmann::json a = Login("grinder");
    EXPECT_SUCCESS(Call("liantixiuling", a, "id=2"));
    // Comes before the infusion because a new account has no souls; the 250 from this pass pay for
    // it.
    EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));
    EXPECT_SUCCESS(Call("weapon", a, "id=1"));
    EXPECT_SUCCESS(Call("shopchest", a, "id=3"));
    auto counters = Call("chengjiu", a, "kills=0").json["counters"];
    EXPECT_EQ(counters["LianTiCount"], 1);
    EXPECT_EQ(counters["ShenBingZhuHun"], 1);
    EXPECT_EQ(counters["QiuDaoCount"], 1);
    // Claimable only because the server counted the action itself; no call here reports a count
    // for it.
    EXPECT_SUCCESS(Call("chengjiureward", a, "id=5"));
}

TEST_P(ProgressTest, AFinishedAdvertPaysWhatItPromisedOncePerViewUpToTheDailyCap) {
    server::Config config = TestConfig();
    config.advert_placements["bw_rv_add_ling_shi"].daily_cap = 2;
    Start(config);
    nlohmann::json a = Login("viewer");
    HttpResult r = Call("advertreward", a, Advert(1));
    EXPECT_SUCCESS(r);
    EXPECT_EQ(r.json["LingShi"], 260);
    EXPECT_EQ(r.json["GetDimondCount"], 1);
    EXPECT_EQ(r.json["KanGuangGao"], 1);
    EXPECT_EQ(r.json["today"], 1);
    // The same view again (a retried callback) pays nothing more.
    r = Call("advertreward", a, Advert(1));
    // A repeat is answered as a success, so a caller that retries can stop, but the balance stays
    // at 260.
    EXPECT_SUCCESS(r);
    EXPECT_EQ(r.json["repeated"], true);
    EXPECT_EQ(r.json["LingShi"], 260);
    // Still paid under a cap of 2, so the repeated view used up none of it.
    EXPECT_SUCCESS(Call("advertreward", a, Advert(2)));
    EXPECT_REFUSED(Call("advertreward", a, Advert(3)), 200, "daily_cap");
    // Another reward than the placement promises, an unknown placement, a bad id.
    EXPECT_REFUSED(Call("advertreward", a,
                        "placement=bw_rv_add_ling_shi&trans_id=x&reward_name=%E7%81%B5%E7%9F%B3&reward_amount=6000"),
                   400, "bad_reward");
    EXPECT_REFUSED(Call("advertreward", a, Advert(4, "bw_rv_other")), 400, "unknown_placement");
    EXPECT_REFUSED(Call("advertreward", a,
                        "placement=bw_rv_add_ling_shi&trans_id=a%20b&reward_name=%E7%81%B5%E7%9F%B3&reward_amount=60"),
                   400, "bad_trans_id");
    // A battle advert counts the view and pays no currency.
    r = Call("advertreward", a, "placement=bw_rv_rebirth&trans_id=r1&reward_name=%E5%A4%8D%E6%B4%BB&reward_amount=1");
    // Paid out although the stones placement is at its cap, so each placement counts its own
    // views.
    EXPECT_SUCCESS(r);
    EXPECT_EQ(r.json["LingShi"], 320);
    // Two stone adverts and this one. The repeat and the refused calls add nothing.
    EXPECT_EQ(r.json["KanGuangGao"], 3);

    // The next day opens the cap again; everything outlives the session.
    server_->AdvanceClock(int64_t{86400} * 1000);
    a = Login("viewer");
    EXPECT_EQ(a["role_data"]["LingShi"], 320);
    EXPECT_EQ(a["role_data"]["GetDimondCount"], 2);
    // View 3 was refused yesterday for the cap, and that refusal did not mark it as used.
    EXPECT_SUCCESS(Call("advertreward", a, Advert(3)));
}

TEST_P(ProgressTest, WithACallbackSecretOnlySignedCallbacksPay) {
    server::Config config = TestConfig();
    config.advert_callback_secret = "network-shared-secret";
    Start(config);
    nlohmann::json a = Login("signed");
    const std::string uid = std::to_string(a["uid"].get<int>());
    EXPECT_REFUSED(Call("advertreward", a, Advert(1)), 400, "bad_parameters");  // the session form no longer pays
    auto sign = [&](const std::string& secret) {
        // The signed text holds the decoded values joined by colons. The reward name is therefore
        // plain UTF-8 here but percent-encoded in the URL; signing the encoded form would not
        // match.
        std::string text = "t1:" + uid + ":bw_rv_add_ling_shi:灵石:60";
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
             reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &n);
        std::string hex;
        // Two hex digits per byte, so the 32 bytes of SHA-256 become 64 characters; b has room for
        // two digits and the closing null.
        for (unsigned int i = 0; i < n; ++i) {
            char b[3];
            snprintf(b, sizeof b, "%02x", mac[i]);
            hex += b;
        }
        return hex;
    };
    std::string base =
        "/vekt/advertreward?uid=" + uid +
        "&placement=bw_rv_add_ling_shi&trans_id=t1&reward_name=%E7%81%B5%E7%9F%B3&reward_amount=60&sign=";
    // The signature is well formed but made with another key. It must pay nothing, or the total
    // below would be more than 200 + 60.
    EXPECT_REFUSED(client_->Get(base + sign("guessed")), 401, "bad_sign");
    HttpResult r = client_->Get(base + sign("network-shared-secret"));
    EXPECT_SUCCESS(r);
    EXPECT_EQ(r.json["LingShi"], 260);
}

// Each server draws its own chests: two fresh servers do not draw the same
// fragments (5 of 8, alike by chance once in 32,768 runs).
TEST_P(ProgressTest, TheChestsDrawsDifferFromServerToServer) {
    server::Config config = TestConfig();
    config.shop_chests = {{3, server::ShopChest{150, 5, {50, 100}}}};
    std::vector<nlohmann::json> draws;
    for (const char* buyer : {"first-buyer", "second-buyer"}) {
        // Starts a new server for every buyer, so the two draws come from two separate servers and
        // not from one continuing sequence.
        Start(config);
        HttpResult r = Call("shopchest", Login(buyer), "id=3");
        EXPECT_SUCCESS(r);
        draws.push_back(r.json["items"]);
    }
    // JSON arrays are compared in order, so five draws from 8 fragments have 8 to the power 5, or
    // 32,768, outcomes.
    EXPECT_NE(draws[0], draws[1]);
}

INSTANTIATE_TEST_SUITE_P(Db, ProgressTest, ::testing::Values("sqlite", "postgresql"), DbName);
