// The login chain: four requests one after another, each reply kept in
// GameData, "MainScene" at the end; a refused login shows the server's
// message, a failed step stops the chain, an unreachable server says so.
#include <gtest/gtest.h>

#include <map>

#include "NetTestSupport.h"
#include "NetWorldFixture.h"
#include "TestHttpServer.h"
#include "engine/ui/Text.h"
#include "net/LoginServer.h"
#include "net/NetworkInterfaces.h"

namespace {

// Runs the login component in a headless world against a local HTTP server and checks the requests
// it sent, what landed in GameData, the Tips text and the active scene. Replies builds a path
// table, Serve turns it into a handler, and Build puts the server component, the Tips text and the
// login component into the world. Nothing is sent until frames run, so a test calls RunUntil or
// RunFor after Build. GameData, ServerManager::Instance and the time-out are static: a test that
// builds several times must remove both components and run a frame before the next round.
const char* kLoginOk = R"({"uid":12,"code":"","time":1700000000123,"session":"abc","success":true,
  "role_data":{"BaseHp":100,"BaseDefened":1.5,"BaseCrt":0.05,"BaseSpeed":4.5,"BaseMiss":0.1,"BaseCD":0.2,
               "BaseHealthy":2,"BaseHealLv":3,"BaseExpBuf":10,"BaseExp":5,"BaseAttack":20,"Gold":500,"CurChapterLv":2,
               "EnemyAttackSpeed":5,"EnemyMoveSpeed":3}})";
// Six levels, which the chain test expects unchanged and in this order in LianTiAtributeLv.
const char* kLianTi = R"({"success":"success","data":[1,2,3,4,5,6]})";
// The ids arrive as 3, 1, 2 while the chain test expects 1, 2, 3, so it passes only if the client
// puts them in order. Weapon 3 leaves out "used" and "unlock".
const char* kWeapons = R"({"success":"success","data":[{"id":3,"lvl":1},{"id":1,"lvl":4,"used":true,"unlock":true},
  {"id":2,"lvl":2,"unlock":true}]})";
const char* kSkills = R"({"skill":[{"id":1,"prop":[0,1,2,3]}],"success":"success","fragments":[{"id":1001,"num":5}]})";

// A server that answers each path from a table (404 for the rest).
std::map<std::string, TestHttpServer::Reply> Replies(const char* login = kLoginOk, const char* lianti = kLianTi,
                                                     const char* weapons = kWeapons, const char* skills = kSkills) {
    return {{"/vekt/login", {200, login}},
            {"/vekt/curliantixiuling", {200, lianti}},
            {"/vekt/curweapon", {200, weapons}},
            {"/vekt/curskill", {200, skills}}};
}

// The lambda holds its own copy of the table, so the caller may pass a temporary. The lookup uses
// the path without the query, so one entry serves whatever parameters are sent.
TestHttpServer::Handler Serve(std::map<std::string, TestHttpServer::Reply> table) {
    return [table](const TestHttpServer::Request& r) {
        auto it = table.find(r.path);
        return it == table.end() ? TestHttpServer::Reply{404, "{}"} : it->second;
    };
}

class LoginTest : public NetWorldTest {
protected:
    // The login scene's parts: the server component, a hidden Tips text and the controller.
    LoginServer* Build(const std::string& baseUrl) {
        // The server component goes in first, so that it is there when the login component's Start
        // sends its request in the first frame.
        AddServerManager(baseUrl);
        engine::GameObject* tipsObject = world.CreateObject("Tips");
        tips = tipsObject->AddComponent<engine::Text>();
        // TipsShown() reads this active flag. Left active, the text would end the waits for a
        // message before any reply had come.
        tipsObject->SetActive(false);
        login = world.CreateObject("LoginServer")->AddComponent<LoginServer>();
        login->Tips = tips;
        return login.Get();
    }
    // The handle is tested first because the change to MainScene removes the text; after that this
    // gives false instead of touching a dead object.
    bool TipsShown() const { return tips && tips->gameObject().ActiveSelf(); }
    std::vector<std::string> Paths(const TestHttpServer& server) const {
        std::vector<std::string> paths;
        for (const auto& r : server.Requests()) paths.push_back(r.path);
        return paths;
    }

    // Handles: the scene change at the end of the chain removes both.
    engine::Handle<engine::Text> tips;
    engine::Handle<LoginServer> login;
};

}  // namespace

TEST_F(LoginTest, TheChainFillsGameDataAndOpensTheMainScene) {
    TestHttpServer server(Serve(Replies()));
    Build(server.BaseUrl());
    // The scene changes only after the last reply, so once this holds the requests and GameData
    // below are complete.
    ASSERT_TRUE(RunUntil([&] { return world.ActiveSceneName() == "MainScene"; }));

    auto requests = server.Requests();
    // An ASSERT, because the lines below index requests 0 to 3.
    ASSERT_EQ(requests.size(), 4u);
    // The account is the machine's hashed id; the old name rides along as the device.
    const std::string old_name = LoginServer::GetMacAddress();
    // The target is compared as a whole, so the order of the parameters counts too. The hash takes
    // the machine id and the old name; the old name is then sent once more in clear as the device.
    EXPECT_EQ(requests[0].target, "/vekt/login?channel=0&version=1.0&platform=PC&account=" +
                                      NetworkInterfaces::DeviceId(NetworkInterfaces::MachineId(), old_name) +
                                      "&device=" + old_name);
    // The three later requests carry the credentials of the login reply: uid 12, session abc and
    // its time, in that order.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(requests[i].query, "uid=12&session=abc&time=1700000000123");
    EXPECT_EQ(Paths(server),
              (std::vector<std::string>{"/vekt/login", "/vekt/curliantixiuling", "/vekt/curweapon", "/vekt/curskill"}));

    EXPECT_EQ(GameData::UserLoginData.session, "abc");
    EXPECT_EQ(GameData::UserLoginData.role_data.Gold, 500);
    // Each value comes from the role_data field with the "Base" prefix, for instance BaseHp 100
    // becomes Hp 100.
    const Player& hero = GameData::UserData;
    EXPECT_EQ(hero.Hp, 100);
    EXPECT_FLOAT_EQ(hero.Defened, 1.5f);
    EXPECT_FLOAT_EQ(hero.Crt, 0.05f);
    EXPECT_FLOAT_EQ(hero.Speed, 4.5f);
    EXPECT_FLOAT_EQ(hero.Miss, 0.1f);
    EXPECT_FLOAT_EQ(hero.CD, 0.2f);
    EXPECT_EQ(hero.Healthy, 2);
    EXPECT_EQ(hero.HealLv, 3);
    EXPECT_FLOAT_EQ(hero.ExpBuf, 10);
    EXPECT_EQ(hero.Exp, 5.0f);
    EXPECT_EQ(hero.Attack, 20);
    // The account's enemy modifiers, kept for every chapter start.
    EXPECT_FLOAT_EQ(GameData::AccountEnemyAttackSpeed, 5);
    EXPECT_FLOAT_EQ(GameData::AccountEnemyMoveSpeed, 3);
    EXPECT_EQ(GameData::LianTiAtributeLv, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(GameData::WeaponInfoData.size(), 3u);
    EXPECT_EQ(GameData::WeaponInfoData[0].id, 1);
    EXPECT_EQ(GameData::WeaponInfoData[1].id, 2);
    EXPECT_EQ(GameData::WeaponInfoData[2].id, 3);
    // Level 4 came with id 1, second in the reply, so whole records have moved and not just their
    // ids.
    EXPECT_EQ(GameData::WeaponInfoData[0].lvl, 4);
    ASSERT_EQ(GameData::SkillFragData.size(), 1u);
    EXPECT_EQ(GameData::SkillFragData[0].prop, (std::vector<int32_t>{0, 1, 2, 3}));
    ASSERT_EQ(GameData::FragmentData.size(), 1u);
    EXPECT_EQ(GameData::FragmentData[0].num, 5);
    EXPECT_FALSE(login);  // the login scene's objects are gone
}

TEST_F(LoginTest, ARefusedLoginShowsTheServersMessageAndSendsNothingMore) {
    struct Case {
        const char* reply;
        // The text the player should see: the server's own words, the general refusal when there
        // is no code, or the client's words for a known code.
        std::string shown;
    } cases[] = {
        {R"({"success":false,"code":"账号已被封禁","uid":4})", "账号已被封禁"},
        {R"({"success":false})", LoginServer::kRefusedText},
        {R"({"success":false,"code":"bad_version"})", LoginServer::kOldVersionText},
    };
    for (const auto& c : cases) {
        TestHttpServer server(Serve(Replies(c.reply)));
        Build(server.BaseUrl());
        ASSERT_TRUE(RunUntil([&] { return TipsShown(); })) << c.reply;
        // The message is already up; the extra 100 ms give a wrongly continued chain time to send
        // a second request.
        RunFor(100);
        EXPECT_EQ(tips->text, c.shown);
        EXPECT_EQ(server.RequestCount(), 1u);
        // A refused login still stores its record: the first reply carries uid 4, the others none.
        // GameData is not reset between these rounds, so the 4 must be gone by the second.
        EXPECT_EQ(GameData::UserLoginData.uid, c.shown == "账号已被封禁" ? 4 : 0);
        EXPECT_FALSE(GameData::UserLoginData.success);
        EXPECT_EQ(world.ActiveSceneName(), "");
        // Both components go before the next Build. The old Tips object stays in the world, but
        // Build points the tips handle at a new hidden one.
        world.Destroy(&login->gameObject());
        world.Destroy(&ServerManager::Instance->gameObject());
        // The removal is complete only after a frame; without it the next round could still meet
        // the old server component.
        world.Frame(1 / 60.f);
    }
}

// Each code the game server refuses a login with has the player's words; a
// reason in words of the server's own shows as it stands; a machine code
// nobody knows never reaches the screen.
TEST(LoginRefusal, EveryCodeOfTheServerHasThePlayersMessage) {
    // Codes match as a whole: "banned" has its own text, while "banned_for_cheating" falls back to
    // the general refusal although it starts the same way.
    const std::pair<const char*, std::string> cases[] = {
        {"bad_version", LoginServer::kOldVersionText},
        {"bad_channel", LoginServer::kBadChannelText},
        {"bad_platform", LoginServer::kBadPlatformText},
        {"missing_account", LoginServer::kBadDeviceText},
        {"bad_account", LoginServer::kBadDeviceText},
        {"bad_device", LoginServer::kBadDeviceText},
        {"bad_parameters", LoginServer::kBadRequestText},
        {"target_too_long", LoginServer::kBadRequestText},
        {"storage_unavailable", LoginServer::kBusyText},
        {"internal_error", LoginServer::kBusyText},
        {"banned", LoginServer::kBannedText},
        {"", LoginServer::kRefusedText},
        {"banned_for_cheating", LoginServer::kRefusedText},
        {"账号已被封禁", "账号已被封禁"},
    };
    for (const auto& [code, shown] : cases) EXPECT_EQ(LoginServer::RefusalMessage(code), shown) << code;
}

TEST_F(LoginTest, AFailedStepStopsTheChainSilentlyAndKeepsWhatCameBefore) {
    const char* refused = R"({"success":"fail"})";
    struct Case {
        std::map<std::string, TestHttpServer::Reply> replies;
        // The number of requests sent when the chain stops, the refused one included: a refusal at
        // the second step gives 2.
        size_t requests;
    } cases[] = {
        {Replies(kLoginOk, refused), 2},
        {Replies(kLoginOk, kLianTi, refused), 3},
        {Replies(kLoginOk, kLianTi, kWeapons, refused), 4},
    };
    for (const auto& c : cases) {
        // Without the reset, uid 12 from an earlier round would satisfy the check below even if
        // this login had stored nothing.
        GameData::Reset();
        TestHttpServer server(Serve(c.replies));
        Build(server.BaseUrl());
        // Both conditions are needed. Nothing is in flight before Start either, and the count can
        // be reached while the last reply is still on its way.
        ASSERT_TRUE(RunUntil(
            [&] { return server.RequestCount() == c.requests && ServerManager::Instance->Runner().InFlight() == 0; }));
        RunFor(100);
        EXPECT_EQ(server.RequestCount(), c.requests);
        EXPECT_EQ(world.ActiveSceneName(), "");
        EXPECT_FALSE(TipsShown());
        EXPECT_EQ(GameData::UserLoginData.uid, 12);
        // What came before the refused step stays: with 2 requests both lists are empty, with 3
        // only the weapons are, with 4 both are filled. The skills are refused or never asked for
        // in all three rounds.
        EXPECT_EQ(GameData::LianTiAtributeLv.empty(), c.requests == 2);
        EXPECT_EQ(GameData::WeaponInfoData.empty(), c.requests <= 3);
        EXPECT_TRUE(GameData::SkillFragData.empty());
        world.Destroy(&login->gameObject());
        world.Destroy(&ServerManager::Instance->gameObject());
        world.Frame(1 / 60.f);
    }
}

TEST_F(LoginTest, AnUnreachableServerSaysSoAndTheButtonTriesAgain) {
    int logins = 0;
    // The counter is captured by reference so that it lasts from one request to the next. It rises
    // only for the login path, because && skips the right side for the others.
    TestHttpServer server([&logins, table = Replies()](const TestHttpServer::Request& r) {
        // The first login attempt finds the server down (the connection drops).
        if (r.path == "/vekt/login" && logins++ == 0) {
            TestHttpServer::Reply dropped;
            dropped.drop = true;
            return dropped;
        }
        // at() and not [], since the captured table is const inside a lambda that is not mutable.
        return table.at(r.path);
    });
    Build(server.BaseUrl());
    ASSERT_TRUE(RunUntil([&] { return TipsShown(); }));
    EXPECT_EQ(tips->text, LoginServer::kUnreachableText);
    EXPECT_EQ(world.ActiveSceneName(), "");

    // The button starts again at the login, not at some later step.
    login->LoginBtnClick();
    ASSERT_TRUE(RunUntil([&] { return world.ActiveSceneName() == "MainScene"; }));
    // One dropped login plus the four requests of the full chain.
    EXPECT_EQ(server.RequestCount(), 5u);
}

TEST_F(LoginTest, ATimedOutOrRefusedConnectionEndsInTheMessageNotAHang) {
    // The reply is a valid login held back for 5000 ms, far beyond the 0.3 s time-out set below,
    // so the failure comes from the waiting and not from the content.
    TestHttpServer slow([](const TestHttpServer::Request&) {
        return TestHttpServer::Reply{200, kLoginOk, "application/json", 5000};
    });
    RefusingPort refusing;
    for (const std::string& url : {slow.BaseUrl(), refusing.BaseUrl()}) {
        // Set before Build, because the server component created there takes its time-out from
        // this static. The fixture sets it back to 10 for the next test.
        ServerManager::HttpTimeoutSeconds = 0.3;
        Build(url);
        ASSERT_TRUE(RunUntil([&] { return TipsShown(); })) << url;
        EXPECT_EQ(tips->text, LoginServer::kUnreachableText);
        // The slow server's reply holds session "abc"; an empty session shows it was not taken in.
        EXPECT_EQ(GameData::UserLoginData.session, "");
        world.Destroy(&login->gameObject());
        world.Destroy(&ServerManager::Instance->gameObject());
        world.Frame(1 / 60.f);
    }
}

TEST_F(LoginTest, AReplyAfterTheLoginSceneHasGoneChangesNothing) {
    auto table = Replies();
    table["/vekt/login"].delayMs = 1000;
    TestHttpServer server(Serve(table));
    Build(server.BaseUrl());
    world.Frame(1 / 60.f);  // Start sends the login
    // Makes sure the request is really under way; otherwise the removal below would prove nothing.
    ASSERT_EQ(ServerManager::Instance->Runner().InFlight(), 1u);
    // Only the login component goes. The server component stays, so the request runs to its end
    // with nobody left to use the reply.
    world.Destroy(&login->gameObject());
    world.Frame(1 / 60.f);
    ASSERT_TRUE(RunUntil([&] { return ServerManager::Instance->Runner().InFlight() == 0; }));
    RunFor(50);
    EXPECT_EQ(GameData::UserLoginData.session, "");
    // A second request would mean the late reply had carried the chain on.
    EXPECT_EQ(server.RequestCount(), 1u);
}
