// The nine endpoints over real HTTP, against SQLite and PostgreSQL.
#include "ApiFixture.h"

#include <mutex>

#include "engine/core/Log.h"
#include "server/SessionToken.h"
#include "server/SqliteConnection.h"

class ApiTest : public ApiFixture {};

// The numbers checked here are the starting stock that later tests count from: 500 gold, 200
// stones, chapter 1.
TEST_P(ApiTest, LoginCreatesTheAccountOnFirstSightAndOpensASession) {
    nlohmann::json a = Login("A0B1C2D3E4F5");
    EXPECT_GT(a["uid"].get<int>(), 0);
    EXPECT_TRUE(server::SessionToken::IsWellFormed(a["session"].get<std::string>()));
    EXPECT_GT(a["time"].get<int64_t>(), 0);
    EXPECT_EQ(a["code"], "ok");
    const auto& role = a["role_data"];
    EXPECT_EQ(role["Gold"], 500);
    EXPECT_EQ(role["LingShi"], 200);
    EXPECT_EQ(role["CurChapterLv"], 1);
    EXPECT_EQ(role["BaseHp"], 800);
    // Compared as float: the parsed JSON number is a double, and 1.2 as a double does not equal
    // 1.2f.
    EXPECT_EQ(role["BaseSpeed"].get<float>(), 1.2f);
    // Pins the number of fields, so one added to the role or lost from it shows up here.
    EXPECT_EQ(role.size(), 20u);

    // The same device comes back to the same account with a new session,
    // and the new session replaces the old one.
    nlohmann::json again = Login("A0B1C2D3E4F5");
    EXPECT_EQ(again["uid"], a["uid"]);
    EXPECT_NE(again["session"], a["session"]);
    EXPECT_REFUSED(Call("curweapon", a), 401, "bad_session");
    EXPECT_SUCCESS(Call("curweapon", again));

    // Another device, another account; the Android form of the login too.
    HttpResult other = client_->Get(LoginTarget("serial-0042", "Android"));
    EXPECT_EQ(other.json["success"], true);
    EXPECT_NE(other.json["uid"], a["uid"]);
}

TEST_P(ApiTest, LoginRefusals) {
    struct Case {
        const char* target;
        int status;
        const char* code;
    };
    // Each wrong value has a code of its own, and so has a missing account, even when the platform
    // is missing with it. A missing device and a parameter too many share bad_parameters. A
    // channel that is no number gets the same code as a channel that is not served.
    const Case cases[] = {
        {"/vekt/login?channel=0&version=1.0&device=", 400, "missing_account"},
        {"/vekt/login?channel=0&version=1.0&platform=PC&device=", 400, "missing_account"},
        {"/vekt/login?channel=1&version=1.0&platform=PC&account=X&device=", 400, "bad_channel"},
        {"/vekt/login?channel=zero&version=1.0&platform=PC&account=X&device=", 400, "bad_channel"},
        {"/vekt/login?channel=0&version=9.9&platform=PC&account=X&device=", 400, "bad_version"},
        {"/vekt/login?channel=0&version=1.0&platform=iOS&account=X&device=", 400, "bad_platform"},
        {"/vekt/login?channel=0&version=1.0&platform=PC&account=&device=", 400, "bad_account"},
        {"/vekt/login?channel=0&version=1.0&platform=PC&account=X&device=&extra=1", 400, "bad_parameters"},
        {"/vekt/login?channel=0&version=1.0&platform=PC&account=X", 400, "bad_parameters"},
        {"/vekt/login?channel=0&channel=0&version=1.0&platform=PC&account=X&device=", 400, "duplicate_parameter"},
    };
    for (const auto& c : cases) {
        HttpResult r = client_->Get(c.target);
        EXPECT_EQ(r.status, c.status) << c.target;
        // The login reply's success is a boolean, false on every refusal.
        EXPECT_EQ(r.json["success"], false) << c.target << " " << r.body;
        EXPECT_EQ(r.json.value("code", ""), c.code) << c.target;
    }
    // One byte over the limit, which is read from the running server so that the test follows the
    // setting.
    std::string long_account(server_->Settings().max_account_bytes + 1, 'A');
    HttpResult r = client_->Get(LoginTarget(long_account));
    EXPECT_EQ(r.json.value("code", ""), "bad_account");
}

TEST_P(ApiTest, ANewAccountStartsFromTheTables) {
    nlohmann::json a = Login("fresh");
    HttpResult lt = Call("curliantixiuling", a);
    EXPECT_SUCCESS(lt);
    // One level per attribute, in the order of their ids; a new account stands at level 1, not 0.
    EXPECT_EQ(lt.json["data"], nlohmann::json::parse("[1, 1]"));

    HttpResult w = Call("curweapon", a);
    EXPECT_SUCCESS(w);
    // The first weapon is open and in use from the start, so an account always has one to wield
    // here; the others wait for an upgrade to unlock them.
    EXPECT_EQ(w.json["data"], nlohmann::json::parse(R"([
        {"id": 1, "lvl": 1, "exp": 0, "unlock": true, "used": true},
        {"id": 2, "lvl": 1, "exp": 0, "unlock": false, "used": false},
        {"id": 3, "lvl": 1, "exp": 0, "unlock": false, "used": false}])"));

    HttpResult s = Call("curskill", a);
    EXPECT_SUCCESS(s);
    EXPECT_EQ(s.json["skill"],
              nlohmann::json::parse(R"([{"id": 1, "prop": [1, 1, 1, 1]}, {"id": 2, "prop": [1, 1, 1, 1]}])"));
    // An empty stock is an empty array, not null and not a missing field.
    EXPECT_EQ(s.json["fragments"], nlohmann::json::array());
}

// The price is that of the level being reached: from 500 gold, level 2 of attribute 1 takes 100
// and leaves 400, level 3 takes 150 and leaves 250. Level 3 is the last one in the test tables.
TEST_P(ApiTest, AttributeUpgradesPayTheNextLevelsCostInGold) {
    nlohmann::json a = Login("cultivator");
    HttpResult r = Call("liantixiuling", a, "id=1");
    EXPECT_SUCCESS(r);
    EXPECT_EQ(r.json["Gold"], 400);
    EXPECT_EQ(r.json["level"], 2);
    r = Call("liantixiuling", a, "id=1");
    EXPECT_EQ(r.json["Gold"], 250);
    EXPECT_EQ(r.json["level"], 3);
    // Refusals by the rules of the game come with HTTP 200 and a "fail" body; 400 and 401 are for
    // malformed requests and bad credentials.
    EXPECT_REFUSED(Call("liantixiuling", a, "id=1"), 200, "max_level");

    // Attribute 2 goes from level 1 to 9 and the gold from 250 to 10, so the ninth request lacks
    // 20.
    for (int i = 0; i < 8; ++i) EXPECT_SUCCESS(Call("liantixiuling", a, "id=2"));  // 8 x 30 gold
    EXPECT_REFUSED(Call("liantixiuling", a, "id=2"), 200, "not_enough_gold");      // 10 left
    EXPECT_EQ(Call("curliantixiuling", a).json["data"], nlohmann::json::parse("[3, 9]"));
    // A new login reads the balance back from storage instead of trusting an upgrade's reply. It
    // also ends the session in `a`, so no Call with `a` may follow.
    EXPECT_EQ(Login("cultivator")["role_data"]["Gold"], 10);
}

// One press moves at most 100 souls into the weapon, and never more than the level still needs.
// The 250 souls go in as 100, 100 and 50: the first press completes level 2, the second leaves 100
// of 150 as exp, the third completes level 3.
TEST_P(ApiTest, WeaponUpgradesInvestSoulsAndTheLastLevelUnlocksTheNextWeapon) {
    nlohmann::json a = Login("smith");
    EXPECT_REFUSED(Call("weapon", a, "id=1"), 200, "not_enough_souls");  // a new account has no souls
    // The level named is the one after the chapter won, so level=2 reports chapter 1, the new
    // account's highest, as won.
    EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));                   // +250 souls

    HttpResult r = Call("weapon", a, "id=1");  // level 2 needs 100
    EXPECT_SUCCESS(r);
    EXPECT_EQ(r.json["level"], 2);
    EXPECT_EQ(r.json["exp"], 0);
    EXPECT_EQ(r.json["LingHun"], 150);
    r = Call("weapon", a, "id=1");  // level 3 needs 150: one infusion of 100 first
    EXPECT_EQ(r.json["level"], 2);
    EXPECT_EQ(r.json["exp"], 100);
    EXPECT_EQ(r.json["LingHun"], 50);
    // Weapon 1 is at level 2 here, one short of its last, so weapon 2 is still closed.
    EXPECT_REFUSED(Call("weapon", a, "id=2"), 200, "weapon_locked");
    // Only the missing 50 are taken, and exp returns to 0 as the level is reached.
    r = Call("weapon", a, "id=1");  // the last 50
    EXPECT_EQ(r.json["level"], 3);
    EXPECT_EQ(r.json["exp"], 0);
    EXPECT_EQ(r.json["LingHun"], 0);
    // No souls are left either, so this also pins the order of the checks: the top level is
    // reported before the want of souls.
    EXPECT_REFUSED(Call("weapon", a, "id=1"), 200, "max_level");

    auto weapons = Call("curweapon", a).json["data"];
    EXPECT_EQ(weapons[0], nlohmann::json::parse(R"({"id": 1, "lvl": 3, "exp": 0, "unlock": true, "used": true})"));
    EXPECT_EQ(weapons[1]["unlock"], true);   // the next weapon opened
    EXPECT_EQ(weapons[2]["unlock"], false);  // and only that one
}

TEST_P(ApiTest, ChangingTheWeaponNeedsItUnlocked) {
    nlohmann::json a = Login("wielder");
    EXPECT_REFUSED(Call("changeweapon", a, "id=2"), 200, "weapon_locked");
    EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));  // 250 souls
    // Presses of 100, 100 and 50 souls bring weapon 1 to its last level, which opens weapon 2.
    for (int i = 0; i < 3; ++i) EXPECT_SUCCESS(Call("weapon", a, "id=1"));
    HttpResult r = Call("changeweapon", a, "id=2");
    EXPECT_SUCCESS(r);
    auto weapons = Call("curweapon", a).json["data"];
    // Exactly one weapon is in use: taking up the second puts down the first.
    EXPECT_EQ(weapons[0]["used"], false);
    EXPECT_EQ(weapons[1]["used"], true);
    EXPECT_EQ(weapons[2]["used"], false);
    EXPECT_SUCCESS(Call("changeweapon", a, "id=1"));
    EXPECT_EQ(Call("curweapon", a).json["data"][0]["used"], true);
}

// Each fragment pays for one attribute of one skill: 101 to 104 belong to skill 1, 201 to 204 to
// skill 2. The stock is followed by hand below, since first clears give 5 of each fragment and
// replays give 1.
TEST_P(ApiTest, SkillStrengtheningCostsTheNextRanksFragmentsUpToTheTopRank) {
    nlohmann::json a = Login("adept");
    EXPECT_REFUSED(Call("updateskill", a, "id=101"), 200, "not_enough_fragments");  // rank 2 costs 5
    EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));                              // 5 of every fragment

    // Fragment 103 is the third of skill 1 by id, so it pays for the third attribute.
    HttpResult r = Call("updateskill", a, "id=103");
    EXPECT_SUCCESS(r);
    EXPECT_EQ(r.json["skill"], nlohmann::json::parse(R"({"id": 1, "prop": [1, 1, 2, 1]})"));
    // Two skills with four attributes each. An ASSERT, because the loop below would pass on an
    // empty list without checking anything.
    ASSERT_EQ(r.json["fragments"].size(), 8u);  // the whole stock
    // The upgrade took the 5 of fragment 103 and left the other seven kinds untouched.
    for (const auto& f : r.json["fragments"]) EXPECT_EQ(f["num"], f["id"] == 103 ? 0 : 5) << f;

    EXPECT_REFUSED(Call("updateskill", a, "id=103"), 200, "not_enough_fragments");  // rank 3 costs 8
    // The account now stands at chapter 2, so level=2 no longer counts as a first clear. Three
    // replays bring fragment 201 from 5 to 8.
    for (int i = 0; i < 3; ++i) EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));  // replays: +1 each
    EXPECT_SUCCESS(Call("updateskill", a, "id=201"));                               // 8 - 5 = 3 left
    EXPECT_SUCCESS(Call("levelpassed", a, "level=3"));                              // first clear: +5 -> 8
    // Rank 3 costs 8, exactly what is left, so a stock equal to the price is enough.
    r = Call("updateskill", a, "id=201");
    EXPECT_SUCCESS(r);
    EXPECT_EQ(r.json["skill"], nlohmann::json::parse(R"({"id": 2, "prop": [3, 1, 1, 1]})"));
    // Rank 3 is the top here, though the rank table goes on to 4.
    for (int i = 0; i < 20; ++i) Call("levelpassed", a, "level=3");
    // The twenty replays above refill fragment 201, which was at 0, so the refusal comes from the
    // top rank and not from an empty stock.
    EXPECT_REFUSED(Call("updateskill", a, "id=201"), 200, "max_rank");

    HttpResult s = Call("curskill", a);
    EXPECT_EQ(s.json["skill"][0]["prop"], nlohmann::json::parse("[1, 1, 2, 1]"));
    EXPECT_EQ(s.json["skill"][1]["prop"], nlohmann::json::parse("[3, 1, 1, 1]"));
}

// With the account at chapter n, level=n is a replay and level=n+1 wins chapter n; other levels
// are refused. The stones go 200, 230, 330, 430, 530: one replay at 30 and three wins at 100.
TEST_P(ApiTest, APassedLevelCountsOnlyForTheCurrentOrTheNextChapter) {
    nlohmann::json a = Login("wanderer");
    HttpResult r = Call("levelpassed", a, "level=1");  // an earlier chapter (the client names the highest): 30 stones
    EXPECT_SUCCESS(r);
    EXPECT_EQ(r.json["lingshi"], 230);
    EXPECT_REFUSED(Call("levelpassed", a, "level=3"), 200, "bad_level");  // two ahead
    r = Call("levelpassed", a, "level=2");                                // chapter 1, the highest, won: 100 stones
    EXPECT_EQ(r.json["lingshi"], 330);
    EXPECT_EQ(Login("wanderer")["role_data"]["CurChapterLv"], 2);
    // The login in the line above replaced the session in `a`, so a fresh one is needed before the
    // next Call.
    a = Login("wanderer");
    EXPECT_REFUSED(Call("levelpassed", a, "level=1"), 200, "bad_level");  // behind the current chapter
    EXPECT_SUCCESS(Call("levelpassed", a, "level=3"));
    // Chapter 3 is the table's last: winning it pays as the highest chapter and opens nothing.
    r = Call("levelpassed", a, "level=4");
    // The table ends at chapter 3, yet level=4 is accepted, because it is how a win of chapter 3
    // is reported.
    EXPECT_SUCCESS(r);
    EXPECT_EQ(r.json["lingshi"], 530);
    EXPECT_EQ(Login("wanderer")["role_data"]["CurChapterLv"], 3);
    a = Login("wanderer");
    // The same code with another status: 400 when no account could send this level, 200 when only
    // this account's progress rules it out.
    EXPECT_REFUSED(Call("levelpassed", a, "level=5"), 400, "bad_level");  // outside the chapter table
    EXPECT_REFUSED(Call("levelpassed", a, "level=0"), 400, "bad_level");
    // Unchanged at 530, so none of the refused levels paid anything.
    EXPECT_EQ(Login("wanderer")["role_data"]["LingShi"], 530);
    // Three wins at 300 gold and the one replay at 100, on top of the starting 500: 1,500.
    EXPECT_EQ(Login("wanderer")["role_data"]["Gold"], 500 + 300 * 3 + 100);
}

TEST_P(ApiTest, TheHighestChaptersRewardGrowsWithItsNumber) {
    server::Config config = TestConfig();
    // Clears the reward the test settings bring along, so that only the amounts set below are
    // paid.
    config.highest_chapter = server::Reward{};
    config.highest_chapter.LingShi = 30;
    // Added once per chapter number to the flat 30: chapter 1 pays 40 stones, chapter 2 pays 50,
    // chapter 3 pays 60.
    config.highest_chapter.LingShi_per_chapter = 10;
    config.highest_chapter.Gold_per_chapter = 150;
    config.highest_chapter.LingHun_per_chapter = 100;
    // Replaces the server that SetUp started; settings reach a server only through Start.
    Start(config);
    nlohmann::json a = Login("climber");
    EXPECT_EQ(Call("levelpassed", a, "level=2").json["lingshi"], 200 + 40);
    EXPECT_EQ(Call("levelpassed", a, "level=3").json["lingshi"], 240 + 50);
    // CurChapterLv is 3 both before and after this win, so the chapter number alone cannot tell
    // this first clear from the replays that follow.
    EXPECT_EQ(Call("levelpassed", a, "level=4").json["lingshi"], 290 + 60);  // the last chapter, cleared once
    // Replays of the last chapter are replays: the earlier-chapter reward (30 stones), not the first clear's.
    EXPECT_EQ(Call("levelpassed", a, "level=4").json["lingshi"], 350 + 30);
    EXPECT_EQ(Call("levelpassed", a, "level=4").json["lingshi"], 380 + 30);
    auto role = Login("climber")["role_data"];
    // 500 + 900 + 200 = 1,600: the three wins pay 150, 300 and 450, the two replays 100 each.
    EXPECT_EQ(role["Gold"], 500 + 150 * (1 + 2 + 3) + 100 * 2);
    EXPECT_EQ(role["LingHun"], 100 * (1 + 2 + 3) + 100 * 2);
    EXPECT_EQ(role["CurChapterLv"], 3);
}

TEST_P(ApiTest, AForgePressInvestsAllSoulsUpToTheNeedWhenNoInfusionIsSet) {
    server::Config config = TestConfig();
    // Zero turns the fixed infusion off: a press then puts in whatever the account has, up to what
    // the level needs.
    config.weapon_infusion_souls = 0;
    Start(config);
    nlohmann::json a = Login("forger");
    // With nothing to invest the press is refused; it does not succeed with an investment of 0.
    EXPECT_REFUSED(Call("weapon", a, "id=1"), 200, "not_enough_souls");
    EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));  // 250 souls
    HttpResult r = Call("weapon", a, "id=1");           // needs 100
    EXPECT_EQ(r.json["level"], 2);
    EXPECT_EQ(r.json["LingHun"], 150);
    // In one press; with an infusion of 100 this level took two.
    r = Call("weapon", a, "id=1");  // needs 150: all of it
    EXPECT_EQ(r.json["level"], 3);
    EXPECT_EQ(r.json["exp"], 0);
    EXPECT_EQ(r.json["LingHun"], 0);
    EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));  // an earlier chapter now: 100 souls
    // Weapon 2 was opened by weapon 1's last level. 100 souls against a need of 200 leave it at
    // level 1 with the 100 kept as exp, so a part payment is a success too.
    r = Call("weapon", a, "id=2");                      // needs 200: 100 go in
    EXPECT_EQ(r.json["level"], 1);
    EXPECT_EQ(r.json["exp"], 100);
    EXPECT_EQ(r.json["LingHun"], 0);
}

TEST_P(ApiTest, EveryRequestButTheLoginNeedsALiveSession) {
    nlohmann::json a = Login("keeper");
    // A second live account, so that one case can offer a session that is valid, but for somebody
    // else.
    nlohmann::json b = Login("stranger");
    const std::string s = a["session"];
    const std::string uid = std::to_string(a["uid"].get<int>());
    const std::string t = std::to_string(a["time"].get<int64_t>());
    struct Case {
        std::string query;
        int status;
        const char* code;
    };
    // Two kinds of refusal: 400 when a parameter is missing or its number cannot be read or is out
    // of range, 401 when the credentials can be read but match no live session. The session text
    // itself gets 401 even when its form is wrong. 2147483648 and 9223372036854775808 are one past
    // the largest 32-bit and 64-bit signed values. The time belongs to the credentials: one more
    // than the login gave is refused.
    const Case cases[] = {
        {"", 400, "bad_parameters"},
        {"uid=" + uid + "&session=" + s, 400, "bad_parameters"},
        {"uid=" + uid + "&time=" + t, 400, "bad_parameters"},
        {"uid=0&session=" + s + "&time=" + t, 400, "bad_uid"},
        {"uid=-1&session=" + s + "&time=" + t, 400, "bad_uid"},
        {"uid=2147483648&session=" + s + "&time=" + t, 400, "bad_uid"},
        {"uid=x&session=" + s + "&time=" + t, 400, "bad_uid"},
        {"uid=" + uid + "&session=" + s.substr(1) + "&time=" + t, 401, "bad_session"},
        {"uid=" + uid + "&session=" + s + "0&time=" + t, 401, "bad_session"},
        {"uid=" + uid + "&session='%20OR%20'1'='1&time=" + t, 401, "bad_session"},
        {"uid=" + uid + "&session=" + std::string(32, '0') + "&time=" + t, 401, "bad_session"},
        {"uid=" + uid + "&session=" + s + "&time=" + std::to_string(a["time"].get<int64_t>() + 1), 401, "bad_session"},
        {"uid=" + uid + "&session=" + s + "&time=-1", 400, "bad_time"},
        {"uid=" + uid + "&session=" + s + "&time=9223372036854775808", 400, "bad_time"},
        // Another account's session does not open this one, nor does an unknown uid.
        {"uid=" + uid + "&session=" + b["session"].get<std::string>() +
             "&time=" + std::to_string(b["time"].get<int64_t>()),
         401, "bad_session"},
        {"uid=999999&session=" + s + "&time=" + t, 401, "bad_session"},
    };
    for (const char* endpoint : {"curweapon", "curskill", "curliantixiuling"})
        for (const auto& c : cases) {
            HttpResult r = client_->Get(std::string("/vekt/") + endpoint + "?" + c.query);
            EXPECT_REFUSED(r, c.status, c.code) << endpoint << "?" << c.query;
        }
    for (const char* endpoint : {"liantixiuling", "weapon", "changeweapon", "updateskill"})
        for (const auto& c : cases) {
            // The id is valid for each endpoint, 101 being a fragment and 1 an attribute or
            // weapon, so the refusal can only come from the credentials. An empty query must not
            // start with "&".
            std::string q =
                c.query.empty() ? "id=1" : c.query + "&id=" + (std::string(endpoint) == "updateskill" ? "101" : "1");
            HttpResult r = client_->Get(std::string("/vekt/") + endpoint + "?" + q);
            EXPECT_EQ(r.status, c.status) << endpoint << "?" << q << " " << r.body;
            EXPECT_EQ(r.json.value("code", ""), c.code) << endpoint << "?" << q;
        }
    // Nothing of that spent anything.
    EXPECT_EQ(Login("keeper")["role_data"]["Gold"], 500);
}

// The clock is moved by hand, in milliseconds, while the setting is in seconds; hence the factor
// 1000.
TEST_P(ApiTest, SessionsEndAfterTheirLifetime) {
    nlohmann::json a = Login("sleeper");
    EXPECT_SUCCESS(Call("curweapon", a));
    server_->AdvanceClock(server_->Settings().session_lifetime_seconds * 1000 - 1000);
    // Still valid one second before the end, for a request that writes as well.
    EXPECT_SUCCESS(Call("liantixiuling", a, "id=2"));
    server_->AdvanceClock(1000);
    // The request a second earlier did not prolong the session: the lifetime counts from the
    // login. The code differs from bad_session, so a client can tell an old session from a wrong
    // one.
    EXPECT_REFUSED(Call("curweapon", a), 401, "session_expired");
    EXPECT_REFUSED(Call("liantixiuling", a, "id=2"), 401, "session_expired");
    nlohmann::json b = Login("sleeper");
    EXPECT_SUCCESS(Call("curweapon", b));
}

TEST_P(ApiTest, ParametersOutsideTheTablesAreRefused) {
    nlohmann::json a = Login("tester");
    struct Case {
        const char* endpoint;
        const char* extra;
        const char* code;
    };
    // Numbers that fit 32 bits but are in no table get unknown_*: even -2147483648 is read and
    // then looked up. What cannot be read as such a number gets bad_id: 2147483648 is one too
    // large, and 1.5 and the empty text are no integers. A parameter of the wrong name is refused
    // before its value matters.
    const Case cases[] = {
        {"liantixiuling", "id=3", "unknown_attribute"},
        {"liantixiuling", "id=0", "unknown_attribute"},
        {"liantixiuling", "id=-2147483648", "unknown_attribute"},
        {"liantixiuling", "id=2147483648", "bad_id"},
        {"liantixiuling", "id=99999999999999999999999999", "bad_id"},
        {"liantixiuling", "id=1.5", "bad_id"},
        {"liantixiuling", "id=", "bad_id"},
        {"liantixiuling", "level=1", "bad_parameters"},
        {"weapon", "id=4", "unknown_weapon"},
        {"changeweapon", "id=77", "unknown_weapon"},
        {"updateskill", "id=1", "unknown_fragment"},
        {"updateskill", "id=105", "unknown_fragment"},
        {"levelpassed", "level=abc", "bad_level"},
        {"levelpassed", "id=2", "bad_parameters"},
        {"curweapon", "id=1", "bad_parameters"},
    };
    for (const auto& c : cases) {
        HttpResult r = Call(c.endpoint, a, c.extra);
        EXPECT_REFUSED(r, 400, c.code) << c.endpoint << " " << c.extra;
    }
    HttpResult missing = client_->Get("/vekt/liantixiuling?" + Credentials(a));
    EXPECT_REFUSED(missing, 400, "bad_parameters");
    // Good credentials do not help an unknown name, and the login exists only under /vekt/.
    EXPECT_REFUSED(client_->Get("/vekt/shop?" + Credentials(a)), 404, "unknown_endpoint");
    EXPECT_REFUSED(client_->Get("/login"), 404, "unknown_endpoint");
}

TEST_P(ApiTest, HealthAndMetrics) {
    HttpResult h = client_->Get("/healthz");
    EXPECT_EQ(h.status, 200);
    EXPECT_EQ(h.json["status"], "ok");
    nlohmann::json a = Login("counted");
    Call("curweapon", a);
    Call("curweapon", a);
    // Attribute 9 does not exist, so this is the one failure counted below.
    Call("liantixiuling", a, "id=9");
    HttpResult m = client_->Get("/metrics");
    EXPECT_EQ(m.status, 200);
    // The newline belongs to the search text: without it a count of 20 would match as well. The
    // counts are exact, so another Login or Call in this test changes them.
    EXPECT_NE(m.body.find("bladewave_requests_total{endpoint=\"curweapon\"} 2\n"), std::string::npos) << m.body;
    EXPECT_NE(m.body.find("bladewave_requests_total{endpoint=\"login\"} 1\n"), std::string::npos);
    EXPECT_NE(m.body.find("bladewave_failures_total{endpoint=\"liantixiuling\"} 1\n"), std::string::npos);
    EXPECT_NE(m.body.find("bladewave_request_duration_seconds_count{endpoint=\"curweapon\"} 2\n"), std::string::npos);
    // Buckets are cumulative, so the +Inf bucket must equal the count above.
    EXPECT_NE(m.body.find("bladewave_request_duration_seconds_bucket{endpoint=\"curweapon\",le=\"+Inf\"} 2\n"),
              std::string::npos);
    // No credential ever reaches the metrics.
    EXPECT_EQ(m.body.find(a["session"].get<std::string>()), std::string::npos);
}

// Runs each TEST_P above once per database; the PostgreSQL runs are skipped where it is not
// installed.
INSTANTIATE_TEST_SUITE_P(Db, ApiTest, ::testing::Values("sqlite", "postgresql"), DbName);

// A database that fails gives an error reply, never a success, and the log
// that tells the operator about it holds no session token.
TEST(StorageFailureTest, ABrokenDatabaseIsAnErrorReplyAndTheLogHoldsNoSecret) {
    TempDir dir;
    std::mutex mutex;
    std::vector<std::string> lines;
    // The server logs from threads of its own, hence the mutex around `lines`.
    engine::LogSink old = engine::SetLogSink([&](std::string_view line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(line);
    });
    {
        // Lives in an inner block so that server and client are gone before the old sink returns
        // and before `lines` and its mutex are destroyed.
        TestServer server("sqlite:" + dir.File("accounts.db"));
        HttpClient client(server.Port());
        nlohmann::json a = client.Get("/vekt/login?channel=0&version=1.0&platform=PC&account=broken&device=").json;
        ASSERT_EQ(a.value("success", false), true);
        server::SqliteConnection raw(dir.File("accounts.db"), "NORMAL", 1000);
        // Pulls the table away through a second connection to the same file while the server is
        // running.
        raw.Script("DROP TABLE weapons");
        HttpResult r = client.Get("/vekt/curweapon?" + Credentials(a));
        EXPECT_REFUSED(r, 503, "storage_unavailable");
        // The same reply on the path that writes.
        EXPECT_REFUSED(client.Get("/vekt/changeweapon?" + Credentials(a, "id=1")), 503, "storage_unavailable");
        // What does not touch the lost table goes on working.
        EXPECT_SUCCESS(client.Get("/vekt/curliantixiuling?" + Credentials(a)));
        EXPECT_EQ(client.Get("/healthz").status, 200);
        // Declared last in the block, so it is released before the server shuts down; a line
        // logged during the shutdown could otherwise wait on this mutex forever. Send no request
        // while it is held.
        std::lock_guard<std::mutex> guard(mutex);
        // Without a logged line the loop below would prove nothing.
        ASSERT_FALSE(lines.empty());
        for (const auto& line : lines) {
            EXPECT_EQ(line.find(a["session"].get<std::string>()), std::string::npos) << line;
            // Also catches a logged query string whose token was cut or altered.
            EXPECT_EQ(line.find("session="), std::string::npos) << line;
        }
    }
    engine::SetLogSink(old);
}
