// The client against the game server itself, run in this process on a
// loopback port with an in-memory account store and the game's tables:
// the login chain, then every other request, each reply read by its record.
#include <gtest/gtest.h>

#include <memory>

#include "InProcessGameServer.h"
#include "NetTestSupport.h"
#include "NetWorldFixture.h"
#include "engine/ui/Text.h"
#include "net/AccountSync.h"
#include "net/LianTiS2C.h"
#include "net/LoginServer.h"
#include "net/PassLvRet.h"
#include "net/ServerReply.h"
#include "net/SkillFragmentS2C.h"
#include "net/UpSkillFragmentS2C.h"
#include "net/UpWeaponReply.h"
#include "server/Config.h"

namespace {}  // namespace

using EndToEnd = NetWorldTest;

// The steps build on each other: the login must finish first because it fills the account, weapon
// and fragment data that the later requests take their ids and level from. The log capture is made
// before the login so that it spans the whole exchange for the last check.
TEST_F(EndToEnd, TheLoginChainAndEveryRequestAgreeWithTheGameServer) {
    LogCapture log;
    InProcessGameServer game(BW_ASSETS_DIR "/tables", server::Config{});
    ServerManager* manager = AddServerManager(game.BaseUrl());
    engine::GameObject* tipsObject = world.CreateObject("Tips");
    auto* tips = tipsObject->AddComponent<engine::Text>();
    // The wait below reads an active Tips as a failed login, so the object has to start inactive.
    tipsObject->SetActive(false);
    auto* login = world.CreateObject("LoginServer")->AddComponent<LoginServer>();
    login->Tips = tips;

    // Waiting for either outcome lets a refused login end the wait at once; the next assertion
    // then fails with the text the player would see.
    ASSERT_TRUE(RunUntil([&] { return world.ActiveSceneName() == "MainScene" || tipsObject->ActiveSelf(); }))
        << "the login chain neither finished nor failed";
    ASSERT_EQ(world.ActiveSceneName(), "MainScene") << tips->text;
    const LoginData& account = GameData::UserLoginData;
    EXPECT_TRUE(account.success);
    EXPECT_FALSE(account.session.empty());
    EXPECT_FALSE(GameData::LianTiAtributeLv.empty());
    ASSERT_FALSE(GameData::WeaponInfoData.empty());
    // Strictly rising ids also rule out duplicates. The index starts at 1 because each entry is
    // compared with the one before it, so a single weapon passes without a comparison.
    for (size_t i = 1; i < GameData::WeaponInfoData.size(); ++i)
        EXPECT_LT(GameData::WeaponInfoData[i - 1].id, GameData::WeaponInfoData[i].id);
    ASSERT_FALSE(GameData::SkillFragData.empty());
    EXPECT_EQ(GameData::UserData.Hp, account.role_data.BaseHp);

    // Every other request, each reply read by the record its handler uses.
    auto ask = [&](void (ServerManager::*operation)(HttpParams, ServerManager::ReplyCallback), HttpParams param) {
        // The callback writes into these two locals by reference, so ask keeps running frames
        // until it has been called. The wait is an EXPECT because an ASSERT returns no value,
        // which a lambda returning a string does not allow; on a time-out the caller gets the
        // empty string.
        std::string reply;
        bool done = false;
        (manager->*operation)(std::move(param), [&](const std::string& text) {
            reply = text;
            done = true;
        });
        EXPECT_TRUE(RunUntil([&] { return done; }));
        return reply;
    };
    // Each call starts from a new set of credentials and appends the one extra entry after them.
    auto with = [](const char* key, int32_t value) {
        HttpParams p = ServerManager::Credentials();
        p.Add(key, value);
        return p;
    };

    PassLvRet passed;
    // The level reported is the chapter reached by the win, not the one played: an account on
    // chapter 1 sends 2.
    std::string text = ask(&ServerManager::PassLvReq, with("level", account.role_data.CurChapterLv + 1));
    ASSERT_TRUE(ServerReply::Parse(text, passed)) << text;
    EXPECT_TRUE(ServerReply::IsSuccess(passed)) << text;

    LianTiS2C up;
    text = ask(&ServerManager::UpLianTiByID, with("id", 1));
    // Only the form of this reply is checked, whereas the chapter report above must also say
    // success.
    ASSERT_TRUE(ServerReply::Parse(text, up)) << text;

    UpWeaponReply weapon;
    std::string error;
    text = ask(&ServerManager::UpWeaponData, with("id", GameData::WeaponInfoData[0].id));
    // Read puts its reason into error, which is printed next to the raw reply when the check
    // fails.
    EXPECT_TRUE(UpWeaponReply::Read(text, weapon, error)) << text << ": " << error;

    UpSkillFragmentS2C strengthened;
    text = ask(&ServerManager::UpSkillAtr, with("id", 1));
    EXPECT_TRUE(ServerReply::Parse(text, strengthened)) << text;

    SkillFragmentS2C skills;
    text = ask(&ServerManager::GetSkillInfo, ServerManager::Credentials());
    ASSERT_TRUE(ServerReply::Parse(text, skills)) << text;
    EXPECT_TRUE(ServerReply::IsSuccess(skills));

    text = ask(&ServerManager::ChangeWeapon, with("id", GameData::WeaponInfoData[0].id));
    EXPECT_FALSE(text.empty());

    // This relies on the earlier check that the session is not empty: find with an empty string
    // returns 0 for any line, so every captured line would fail.
    for (const auto& line : log.lines) EXPECT_EQ(line.find(account.session), std::string::npos) << line;
}

// The game server refuses this client's version or platform: the login
// screen says so in the player's words, never the server's code.
TEST_F(EndToEnd, ARefusedLoginShowsThePlayersMessageForTheServersReason) {
    // Each case refuses for one reason only. The first accepts the platform PC but only version
    // 2.0, the second accepts version 1.0 but only Android, so the text shown can be traced to a
    // single setting.
    struct Case {
        std::vector<std::string> versions, platforms;
        const char* shown;
    } cases[] = {
        {{"2.0"}, {"PC", "Android"}, LoginServer::kOldVersionText},
        {{"1.0"}, {"Android"}, LoginServer::kBadPlatformText},
    };
    for (const Case& c : cases) {
        server::Config config;
        config.accepted_versions = c.versions;
        config.accepted_platforms = c.platforms;
        InProcessGameServer game(BW_ASSETS_DIR "/tables", config);
        AddServerManager(game.BaseUrl());
        engine::GameObject* tipsObject = world.CreateObject("Tips");
        auto* tips = tipsObject->AddComponent<engine::Text>();
        tipsObject->SetActive(false);
        auto* login = world.CreateObject("LoginServer")->AddComponent<LoginServer>();
        login->Tips = tips;
        ASSERT_TRUE(RunUntil([&] { return tipsObject->ActiveSelf(); })) << c.shown;
        EXPECT_EQ(tips->text, c.shown);
        EXPECT_EQ(world.ActiveSceneName(), "");
        // The world outlives the loop body, so the objects of one case are removed before the next
        // adds its own manager and login. The frame after the destroys still runs while this
        // case's server is up, since game is destroyed at the closing brace.
        world.Destroy(&login->gameObject());
        world.Destroy(tipsObject);
        world.Destroy(&ServerManager::Instance->gameObject());
        world.Frame(1 / 60.f);
    }
}

// After a win the client holds what the server holds: gold, souls, chapter,
// the fragment stock; a win of the last chapter keeps the chapter playable.
TEST_F(EndToEnd, AWinLeavesTheClientHoldingWhatTheServerHolds) {
    InProcessGameServer game(BW_ASSETS_DIR "/tables", server::LoadConfig(BW_ASSETS_DIR "/../config/server.json"));
    ServerManager* manager = AddServerManager(game.BaseUrl());
    // No Tips is attached here, so a refused login shows up only as this wait running out.
    world.CreateObject("LoginServer")->AddComponent<LoginServer>();
    ASSERT_TRUE(RunUntil([&] { return world.ActiveSceneName() == "MainScene"; }));
    // A reference into GameData, so it follows what ApplyPassLv and the second login write there.
    // Values to compare against later must be copied, as held and shown are.
    RoleBaseData& role = GameData::UserLoginData.role_data;
    // The client's chapter table, as long as the server's.
    engine::FileResourceStore tablesStore(BW_ASSETS_DIR "/tables");
    ConfigTables tables;
    std::vector<std::string> errors;
    ASSERT_TRUE(ConfigTables::Read(tablesStore, "", tables, errors));
    GameData::AllChapter = tables.ChapterJson.data;
    // Chapters count from 1, so the table's size is also the number of the last one. It must
    // exceed 1, or the win of chapter 1 below would already be a win of the last chapter.
    const int32_t last = static_cast<int32_t>(GameData::AllChapter.size());
    ASSERT_GT(last, 1);

    // TempChapterLv has to be set before LevelAfterWin, which takes no argument and works out the
    // level from the stored state. The reply is applied inside the callback, so the client's data
    // is up to date once the wait ends.
    auto win = [&](int32_t chapter) {
        GameData::TempChapterLv = chapter;
        HttpParams p = ServerManager::Credentials();
        p.Add("level", AccountSync::LevelAfterWin());
        bool done = false;
        manager->PassLvReq(std::move(p), [&](const std::string& text) {
            PassLvRet reply;
            EXPECT_TRUE(ServerReply::ReadSuccess(text, reply)) << text;
            AccountSync::ApplyPassLv(reply);
            done = true;
        });
        ASSERT_TRUE(RunUntil([&] { return done; }));
    };
    // Asks the server for its stock and returns it without touching GameData, which gives the
    // comparison a second, independent source.
    auto serverFragments = [&] {
        std::string body;
        bool done = false;
        manager->GetSkillInfo(ServerManager::Credentials(), [&](const std::string& text) {
            body = text;
            done = true;
        });
        EXPECT_TRUE(RunUntil([&] { return done; }));
        SkillFragmentS2C skills;
        EXPECT_TRUE(ServerReply::ReadSuccess(body, skills)) << body;
        return skills.fragments;
    };
    // Compares position by position, so the same fragments in another order count as different.
    auto same = [](const std::vector<FragmentsItem>& a, const std::vector<FragmentsItem>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].id != b[i].id || a[i].num != b[i].num) return false;
        return true;
    };

    win(1);
    EXPECT_EQ(role.CurChapterLv, 2);
    EXPECT_GT(role.LingHun, 0);  // the souls of the win, at once
    EXPECT_FALSE(GameData::FragmentData.empty());
    EXPECT_TRUE(same(GameData::FragmentData, serverFragments()));
    // A copy of the state after the win, because the next block overwrites the chapter on the
    // client alone and no request tells the server about it.
    const RoleBaseData held = role;

    // The last chapter: cleared, then replayed; the chapter never passes the table.
    role.CurChapterLv = last;
    GameData::TempChapterLv = last;
    // The level reported goes one past the table while the chapter held stays put: with 10
    // chapters, 11 is reported and 10 is kept.
    EXPECT_EQ(AccountSync::LevelAfterWin(), last + 1);
    EXPECT_EQ(role.CurChapterLv, last);

    // What the client shows now is what a new login reads.
    role = held;
    GameData::TempChapterLv = 1;
    win(1);  // an earlier chapter
    const RoleBaseData shown = role;
    const std::vector<FragmentsItem> stock = GameData::FragmentData;
    // The old session serves as the marker for the second login: once the stored one differs, the
    // new login's reply has been taken in.
    const std::string before = GameData::UserLoginData.session;
    world.CreateObject("LoginServer")->AddComponent<LoginServer>();
    ASSERT_TRUE(RunUntil([&] { return GameData::UserLoginData.session != before; }));
    // The session changes while other requests of the login chain may still be out, so the
    // comparison waits until none is in flight.
    ASSERT_TRUE(RunUntil([&] { return manager->Runner().InFlight() == 0; }));
    EXPECT_EQ(role.Gold, shown.Gold);
    EXPECT_EQ(role.LingHun, shown.LingHun);
    EXPECT_EQ(role.LingShi, shown.LingShi);
    EXPECT_EQ(role.CurChapterLv, shown.CurChapterLv);
    EXPECT_TRUE(same(GameData::FragmentData, stock));
}
