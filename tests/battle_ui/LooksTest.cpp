// The panel drawn headless over a battle ground: every state a player meets,
// as screenshots (kept in $BW_SHOTS_DIR when it is set), with the checks a
// player would make: panels dim the battle, cards read on parchment, every
// button is a proper touch target.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "FightViewFixture.h"
#include "battle/EnemyController.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/render/Canvas.h"
#include "engine/render/Font.h"
#include "engine/ui/UiSystem.h"

namespace fightviewtest {
namespace {

// The battle is laid out by hand: the hero stands at the origin with three wolves around him, and
// the canvas holds a wave text and an enemy count beside the view. SetUp finds Hero, Wolf1 to
// Wolf3 and Canvas/FightView by these names, so a rename here has to be made there too.
const char* kBattleScene = R"({"objects": [
  {"name": "Main Camera", "components": [{"type": "Camera", "background": "#1e2a24", "target": "Hero"}]},
  {"name": "Ground", "template": "Prefabs/GroundTile", "position": [0, 0, 0]},
  {"name": "Hero", "template": "Prefabs/Hero_qinggang", "position": [0, 0, 0]},
  {"name": "Wolf1", "template": "Prefabs/yaolang", "position": [2.5, 3, 0]},
  {"name": "Wolf2", "template": "Prefabs/yaolang", "position": [-3, -2, 0]},
  {"name": "Wolf3", "template": "Prefabs/yaolang", "position": [3.5, -4.5, 0]},
  {"name": "Canvas", "components": [{"type": "UiCanvas", "sortOrder": 10}],
   "children": [
     {"name": "WaveCountText", "components": [
        {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
         "anchoredPosition": [-24, -150], "sizeDelta": [240, 40]},
        {"type": "Text", "text": "第2波", "fontSize": 28, "bold": true, "outline": 2, "color": "#f4e6c8",
         "alignment": "middleRight", "wrap": false}]},
     {"name": "EnemyCount", "components": [
        {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
         "anchoredPosition": [-24, -190], "sizeDelta": [240, 40]},
        {"type": "Text", "text": "37", "fontSize": 22, "bold": true, "outline": 2, "color": "#f4e6c8",
         "alignment": "middleRight", "wrap": false}]},
     {"name": "FightView", "template": "Prefabs/FightView"}]}
]})";

class LooksTest : public FightViewTest {
protected:
    void SetUp() override {
        FightViewTest::SetUp();
        backend = engine::HeadlessBackend::Create();
        ASSERT_TRUE(backend);
        font = engine::Font::Open(engine::Font::ConfiguredPath(BW_CLIENT_CONFIG), nullptr);
        context->SetFont(font.get());
        // A directory named by the caller is kept. Otherwise the shots go to a temporary one with
        // the process id in its name, so that test processes running side by side do not overwrite
        // or delete each other's files, and only that one is marked for removal.
        if (const char* dir = std::getenv("BW_SHOTS_DIR")) {
            shots = dir;
        } else {
            shots = std::filesystem::temp_directory_path() / ("bw_fightview_" + std::to_string(::getpid()));
            cleanUp = true;
        }
        std::filesystem::create_directories(shots);

        GameData::UserData.Hp = 1000;
        GameData::UserData.HealLv = 50;
        GameData::UserData.Speed = 1;
        world->LoadSceneFromText(kBattleScene, "Fight");
        backend->Attach(*world);
        backend->SetPresenting(false);  // drawn only for the screenshots
        view = world->Find("Canvas/FightView")->GetComponent<FightView>();
        hero = world->Find("Hero")->GetComponent<PlayerController>();
        view->SetPlayer(hero);
        for (const char* wolf : {"Wolf1", "Wolf2", "Wolf3"}) {
            Enemy e;
            e.hp = 100;
            e.attackspeed = 99;
            world->Find(wolf)->GetComponent<EnemyController>()->InitData(e);
        }
        Frame();
    }
    // The backend lets go of the world before the base class does its part. The context drops its
    // plain font pointer here because the font dies with this fixture's members, before the
    // context, which belongs to the base.
    void TearDown() override {
        backend->Detach();
        backend.reset();
        context->SetFont(nullptr);
        if (cleanUp) std::filesystem::remove_all(shots);
        FightViewTest::TearDown();
    }

    // Real frames, so the panels' openings (on the real clock) play out.
    void Settle(float seconds = 0.6f) {
        // The product is cut to whole frames at 60 a second: the default 0.6 gives 36, 0.3 gives
        // 18. It works at time scale 0 as well, which the results panels below need.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) Frame();
    }
    // Saves the picture and hands back the pixels, so a test can keep a shot and compare it with a
    // later one. When BW_SHOTS_DIR is set all tests write to one directory, so the names must
    // differ across the whole file.
    std::vector<std::uint8_t> Shot(const std::string& name) {
        std::string error;
        EXPECT_TRUE(backend->Screenshot(shots / (name + ".png"), &error)) << error;
        return backend->ReadCanvas();
    }
    static engine::Color32 Pixel(const std::vector<std::uint8_t>& rgba, int x, int y) {
        // The buffer's rows run against y: y = 0 reads the last row and y = kCanvasHeight - 1 the
        // first, with four bytes to a pixel. The point has to lie on the canvas.
        const size_t i = (static_cast<size_t>(engine::kCanvasHeight - 1 - y) * engine::kCanvasWidth + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    static int Brightness(engine::Color32 c) { return c.r + c.g + c.b; }

    // Every button a player can press now is at least 88 px each way.
    void ExpectTouchTargets() {
        std::vector<engine::GameObject*> stack{world->Find("Canvas/FightView")};
        while (!stack.empty()) {
            engine::GameObject* o = stack.back();
            stack.pop_back();
            // An inactive object is dropped together with its children, which are then not pushed,
            // so the buttons of closed panels are not measured.
            if (!o->ActiveInHierarchy()) continue;
            if (o->GetComponent<engine::Button>()) {
                const engine::RectF r = engine::UiSystem::CanvasRectOf(*o);
                EXPECT_GE(r.h, 88) << o->Path();
                EXPECT_GE(r.w, 88) << o->Path();
            }
            for (engine::GameObject* c : o->transform().Children()) stack.push_back(c);
        }
    }

    void OwnSkills(std::initializer_list<std::pair<int, int>> idLv) {
        for (auto [id, lv] : idLv) {
            auto s = SkillById(id);
            s->ishave = true;
            s->lv = lv;
        }
        // Fired once, after all records are set, so listeners see the full set of owned skills. It
        // carries skill 1 whatever ids were passed.
        EventManager::Fire(EventType::AddSkill, SkillById(1));
    }
    std::shared_ptr<CommonProp> CommonById(int id) {
        for (const auto& p : GameData::CommonpropCopy)
            if (p->ID == id) return p;
        return nullptr;
    }
    void Hold(std::initializer_list<int> ids) {
        // Straight into the held list: no event, so no panel opens, nothing pauses and no bonus is
        // applied. The ids must exist in the table, since CommonById gives null for others.
        for (int id : ids) GameData::HaveProp.push_back(CommonById(id));
    }

    std::unique_ptr<engine::HeadlessBackend> backend;
    std::unique_ptr<engine::Font> font;
    std::filesystem::path shots;
    bool cleanUp = false;
};

TEST_F(LooksTest, TheBattleScreenAndTheLevelUpChoice) {
    OwnSkills({{1, 4}, {3, 2}, {6, 1}, {8, 7}, {9, 3}, {10, 11}});
    Run(83);
    GameData::CurExpLv = 3;  // reached earlier
    // These points stay below the next level, so the first shot shows the battle undimmed; the 260
    // fired later bring the choice. The first shot is what the second one is compared with.
    EventManager::Fire(EventType::AddExp, 180.0f);
    Settle(0.3f);
    const auto hud = Shot("hud");
    ExpectTouchTargets();
    EXPECT_EQ(view->Times->text, "01:24");
    EXPECT_EQ(Entries("Hud/SkillLayout").size(), 6u);

    EventManager::Fire(EventType::AddExp, 260.0f);
    Settle();
    const auto choice = Shot("levelup");
    ExpectTouchTargets();
    // The battle behind the choice is dimmed; the cards are light parchment.
    EXPECT_LT(Brightness(Pixel(choice, 20, 640)), Brightness(Pixel(hud, 20, 640)));
    // Each card is sampled 50 px in from its right edge at half height and must exceed 540, an
    // average of 180 over red, green and blue; alpha does not count.
    for (int j = 0; j < 3; ++j) {
        const engine::RectF card = engine::UiSystem::CanvasRectOf(*Card(j));
        EXPECT_GT(
            Brightness(Pixel(choice, static_cast<int>(card.x + card.w - 50), static_cast<int>(card.y + card.h / 2))),
            3 * 180)
            << j;
    }
}

TEST_F(LooksTest, ThePropPanelItsDetailBoxAndTheBackpack) {
    Hold({3, 15, 26});
    auto prop = GameData::AllProp.at(2);
    EventManager::Fire(EventType::AddProp, prop);
    Settle();
    Shot("prop_super");
    ExpectTouchTargets();

    Press("PropView/Panel/BtnDiuQi");
    // With the three already held this makes six, as many as fit, so the panel for prop 18 is
    // drawn over a full row.
    Hold({1, 20, 30});
    EventManager::Fire(EventType::AddCommonProp, CommonById(18));
    Settle();
    Shot("prop_full");
    ExpectTouchTargets();
    PressButton(Entries("PropView/Panel/PropLayout").at(1)->Find("Button")->GetComponent<engine::Button>());
    Settle();
    Shot("prop_detail");
    ExpectTouchTargets();
    Press("PropView/FrameView/Close");
    Press("PropView/Panel/BtnDiuQi");

    Press("Hud/BtnBeiBao");
    Settle();
    Shot("backpack");
    ExpectTouchTargets();
    // Held by now are 3, 15, 26, 1, 20 and 30, so index 4 opens the details of prop 20.
    PressButton(Entries("BeiBaoView/Panel/BeiBaoLayout").at(4)->Find("Button")->GetComponent<engine::Button>());
    Settle();
    Shot("backpack_detail");
    Press("BeiBaoView/BeiBaoFrameView/Close");
    Press("BeiBaoView/Panel/BtnBack");

    GameData::HaveProp.clear();
    Press("Hud/BtnBeiBao");
    Settle();
    Shot("backpack_empty");
    EXPECT_TRUE(Shown("BeiBaoView/Panel/BeiBaoEmpty"));
}

TEST_F(LooksTest, BothEndsOfTheBattle) {
    GameData::TempChapterLv = 3;
    GameData::UserLoginData.role_data.LingShi = 360;
    Run(200);
    EventManager::Fire(EventType::AddExp, 1300.0f);
    view->BtnAllGetSkillClick();
    world->time().SetTimeScale(0);
    EventManager::Fire(EventType::GameSucess);
    Settle();
    Shot("win");
    ExpectTouchTargets();
    Obj("SucessView")->SetActive(false);

    EventManager::Fire(EventType::GameFail);
    Settle();
    Shot("fail");
    ExpectTouchTargets();
}

}  // namespace
}  // namespace fightviewtest
