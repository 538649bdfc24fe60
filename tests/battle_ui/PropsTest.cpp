// Props picked up, equipped, left and thrown away; the heal; the backpack.
#include "FightViewFixture.h"
#include "data/LoadResources.h"

namespace fightviewtest {
namespace {

// Name and description carry the id so that tests can tell props apart on screen: Common(7) shows
// as 装备7. No bonus is set here; a test fills in just the ones it measures. The res value names the
// icon under Commonprop/.
std::shared_ptr<CommonProp> Common(int id, const std::string& res = "buyi") {
    auto p = std::make_shared<CommonProp>();
    p->type = 2;
    p->ID = id;
    p->name = "装备" + std::to_string(id);
    p->desript = "说明" + std::to_string(id);
    p->res = res;
    p->rare = 1;
    return p;
}

class PropsTest : public FightViewTest {
protected:
    void PickUp(const std::shared_ptr<CommonProp>& p) { EventManager::Fire(EventType::AddCommonProp, p); }
    // Presses equip without checking that it worked: with six props held the panel stays open and
    // the prop is not taken, which the limit test uses.
    void Equip(const std::shared_ptr<CommonProp>& p) {
        PickUp(p);
        Press("PropView/Panel/BtnZhuangBei");
    }
    // The icon buttons of a row of held props, in order.
    engine::Button* Icon(const std::string& layout, size_t i) {
        return Entries(layout).at(i)->Find("Button")->GetComponent<engine::Button>();
    }
};

TEST_F(PropsTest, ACommonPropPausesShowsItselfAndItsBonusComesOffWhenThrownAway) {
    Open();
    hero->Miss = 5;
    hero->Defened = 10;
    // A reference into global game data, so both values are zeroed here rather than relied on.
    // Miss and Defened start above zero instead, which shows that a bonus is added and not
    // assigned: 5 becomes 8, 10 becomes 14.
    auto& role = GameData::UserLoginData.role_data;
    role.EnemyAttackSpeed = 0;
    role.EnemyMoveSpeed = 0;
    auto p = Common(7, "tiejian");
    p->attackbuf = 15;  // of the base attack 90: 13.5, truncated
    p->miss = 3;
    p->playerspedd = 10;
    p->def = 4;
    p->enemyattackspeed = 8;
    p->enemyspeed = 20;

    PickUp(p);
    EXPECT_TRUE(Shown("PropView"));
    EXPECT_EQ(world->time().TimeScale(), 0.0f);
    EXPECT_EQ(view->PropName->text, "装备7");
    EXPECT_EQ(view->PropDescript->text, "说明7");
    EXPECT_EQ(view->PropIcon->sprite, LoadResources::LoadSprite(*world, "Commonprop/tiejian"));

    Press("PropView/Panel/BtnZhuangBei");
    EXPECT_TRUE(Logged("获得普通装备"));
    ASSERT_EQ(GameData::HaveProp.size(), 1u);
    EXPECT_EQ(GameData::HaveProp[0], p);
    EXPECT_FALSE(Shown("PropView"));
    EXPECT_EQ(world->time().TimeScale(), 1.0f);
    EXPECT_EQ(hero->Attack, 90 + 13);
    EXPECT_FLOAT_EQ(hero->Miss, 8);
    EXPECT_FLOAT_EQ(hero->Speed(), 1.1f);
    EXPECT_FLOAT_EQ(hero->Defened, 14);
    EXPECT_FLOAT_EQ(role.EnemyAttackSpeed, 8);
    EXPECT_FLOAT_EQ(role.EnemyMoveSpeed, 10);  // 20 / 100 * 50

    // Thrown away from the backpack: the same lines with the opposite sign.
    Press("Hud/BtnBeiBao");
    EXPECT_TRUE(Shown("BeiBaoView"));
    EXPECT_EQ(world->time().TimeScale(), 0.0f);
    PressButton(Icon("BeiBaoView/Panel/BeiBaoLayout", 0));
    EXPECT_TRUE(Shown("BeiBaoView/BeiBaoFrameView"));
    EXPECT_EQ(Obj("BeiBaoView/BeiBaoFrameView/title")->GetComponent<engine::Text>()->text, "装备7");
    PressButton(Obj("BeiBaoView/BeiBaoFrameView/Button")->GetComponent<engine::Button>());
    EXPECT_TRUE(GameData::HaveProp.empty());
    EXPECT_FALSE(Shown("BeiBaoView/BeiBaoFrameView"));
    EXPECT_EQ(world->time().TimeScale(), 0.0f) << "the backpack keeps the battle paused";
    // Attack comes back exactly because its bonus is figured from the base attack both times, 13
    // on and 13 off. Speed takes 10 percent of its present value, so 1.1 loses 0.11 and ends below
    // where it started.
    EXPECT_EQ(hero->Attack, 90);
    EXPECT_FLOAT_EQ(hero->Miss, 5);
    EXPECT_FLOAT_EQ(hero->Speed(), 0.99f);  // 1 -> 1.1 -> 0.99
    EXPECT_FLOAT_EQ(hero->Defened, 10);
    EXPECT_FLOAT_EQ(role.EnemyAttackSpeed, 0);
    EXPECT_FLOAT_EQ(role.EnemyMoveSpeed, 0);

    Press("BeiBaoView/Panel/BtnClose");
    EXPECT_FALSE(Shown("BeiBaoView"));
    EXPECT_EQ(world->time().TimeScale(), 1.0f);
}

TEST_F(PropsTest, SixPropsAreTheMostAndThrowingOneAwayMakesRoom) {
    Open();
    for (int id = 1; id <= 5; ++id) Equip(Common(id));
    Equip(Common(6));  // the sixth still fits
    EXPECT_EQ(GameData::HaveProp.size(), 6u);

    auto seventh = Common(7);
    // A full row leaves the panel open with the prop still current, so the player can make room
    // and press equip again, as happens below.
    Equip(seventh);  // refused without a word
    EXPECT_EQ(GameData::HaveProp.size(), 6u);
    EXPECT_TRUE(Shown("PropView"));
    EXPECT_EQ(world->time().TimeScale(), 0.0f);
    EXPECT_EQ(view->curProp, seventh);

    // Throw the third away from the prop panel's own row, then equip.
    Frame();
    auto third = GameData::HaveProp[2];
    PressButton(Icon("PropView/Panel/PropLayout", 2));
    EXPECT_TRUE(Shown("PropView/FrameView"));
    PressButton(Obj("PropView/FrameView/Button")->GetComponent<engine::Button>());
    EXPECT_EQ(GameData::HaveProp.size(), 5u);
    EXPECT_FALSE(Shown("PropView/FrameView"));
    EXPECT_TRUE(Shown("PropView")) << "the new prop is still on show";
    EXPECT_EQ(world->time().TimeScale(), 0.0f);
    // A second press of the same throw-away does nothing more.
    PressButton(Obj("PropView/FrameView/Button")->GetComponent<engine::Button>());
    EXPECT_EQ(GameData::HaveProp.size(), 5u);

    Press("PropView/Panel/BtnZhuangBei");
    EXPECT_EQ(GameData::HaveProp.size(), 6u);
    // New props go to the end, so the list stays in the order of pickup.
    EXPECT_EQ(GameData::HaveProp.back(), seventh);
    EXPECT_FALSE(Shown("PropView"));

    // A prop already held is refused too.
    PickUp(seventh);
    Press("PropView/Panel/BtnZhuangBei");
    EXPECT_EQ(GameData::HaveProp.size(), 6u);
    EXPECT_TRUE(Shown("PropView"));
    (void)third;
}

TEST_F(PropsTest, LeavingAPropKeepsWhatIsHeldAndResumes) {
    Open();
    Equip(Common(1));
    PickUp(Common(2));
    Press("PropView/Panel/BtnDiuQi");
    ASSERT_EQ(GameData::HaveProp.size(), 1u);
    // The list holds super props as well, so the entry is cast to reach its ID.
    EXPECT_EQ(std::dynamic_pointer_cast<CommonProp>(GameData::HaveProp[0])->ID, 1);
    EXPECT_FALSE(Shown("PropView"));
    EXPECT_EQ(world->time().TimeScale(), 1.0f);
    EXPECT_EQ(view->curProp, nullptr);
}

TEST_F(PropsTest, TheHealPropHealsPastTheMaximumWithoutAPanelOrAPause) {
    Open(1000);
    auto pill = Common(FightView::kHealPropID, "huanhundan");
    pill->heal = 50;
    PickUp(pill);
    // The 50 points are added as they are, with no cap at the 1000 the battle opened with, and
    // inside the event, before any frame.
    EXPECT_EQ(hero->Hp(), 1050);
    EXPECT_FALSE(Shown("PropView"));
    EXPECT_EQ(world->time().TimeScale(), 1.0f);
    EXPECT_TRUE(GameData::HaveProp.empty());
}

TEST_F(PropsTest, ASuperPropTurnsItsSkillSuperAndBackAnnouncingItBothTimes) {
    Open();
    const std::shared_ptr<Skill> s = SkillById(3);
    s->ishave = true;
    s->aoe = 100, s->cd = 2, s->ejection = 1, s->count = 1, s->attack = 100, s->poisontime = 3;
    s->hurtinterval = 0.5f;
    // The row's numbers apply in three ways, as checked below: as a percentage (aoe 100 by 20 to
    // 120, attack 100 by 45 to 145, hurtinterval 0.5 by 20 to 0.6), as a flat sum (count 1 plus 2,
    // poisontime 3 plus 10), or as the new value (attack2, count2, defdown). The 99 in ejection
    // would show at once if it were used.
    SuperSkill row;
    row.ID = 3;
    row.aoe = 20, row.cd = 10, row.ejection = 99, row.count = 2, row.attackbuf = 45, row.hurtinterval = 20;
    row.attack2 = 33, row.count2 = 4, row.defdown = 6;
    // The first record gets the same id and nothing else, so the raised values below prove that
    // the second one was used.
    GameData::AllSuperSkill = {std::make_shared<SuperSkill>(SuperSkill{}), std::make_shared<SuperSkill>(row)};
    GameData::AllSuperSkill[0]->ID = 3;  // an earlier row of the same id: the last one counts
    auto prop = std::make_shared<SuperProp>();
    prop->type = 1;
    prop->name = "两仪微尘阵";
    prop->desript = "太极阵化为超凡形态";
    prop->superskillid = 3;
    prop->res = "taiji";

    EventManager::Fire(EventType::AddProp, prop);
    EXPECT_TRUE(Shown("PropView"));
    EXPECT_EQ(view->PropIcon->sprite, LoadResources::LoadSprite(*world, "ChaoSkillIcon/taiji"));
    Press("PropView/Panel/BtnZhuangBei");
    EXPECT_TRUE(s->isSuperSkill);
    ASSERT_EQ(announced.skillChang.size(), 1u);
    EXPECT_EQ(announced.skillChang[0], s);
    EXPECT_FLOAT_EQ(s->aoe, 120);
    EXPECT_FLOAT_EQ(s->cd, 1.8f);
    EXPECT_EQ(s->ejection, 11);          // the row's cd, not its ejection
    EXPECT_FLOAT_EQ(s->poisontime, 13);  // flat, the row's cd
    EXPECT_EQ(s->count, 3);
    EXPECT_EQ(s->attack, 145);
    EXPECT_FLOAT_EQ(s->hurtinterval, 0.6f);
    EXPECT_EQ(s->attack2, 33);
    EXPECT_EQ(s->count2, 4);
    EXPECT_EQ(s->defdown, 6);

    Press("Hud/BtnBeiBao");
    Frame();
    PressButton(Icon("BeiBaoView/Panel/BeiBaoLayout", 0));
    PressButton(Obj("BeiBaoView/BeiBaoFrameView/Button")->GetComponent<engine::Button>());
    // When the prop is thrown away the percentages are taken from the raised values, so attack
    // goes 100, 145, 80 and aoe 100, 120, 96. The flat 10 on ejection comes off exactly, 11 back
    // to 1.
    EXPECT_FALSE(s->isSuperSkill);
    ASSERT_EQ(announced.skillChang.size(), 2u);
    EXPECT_EQ(announced.skillChang[1], s);
    EXPECT_FLOAT_EQ(s->aoe, 96);  // 120 - 20 % of 120: not restored exactly
    EXPECT_EQ(s->ejection, 1);
    EXPECT_EQ(s->attack, 145 - 65);  // 45 % of 145 is 65.25
    EXPECT_EQ(s->attack2, 33) << "set to the row's value both ways";
}

TEST_F(PropsTest, ASuperPropWithoutItsSkillChangesNothingOwned) {
    Open();
    // Copies of the records, not of the shared pointers, which would change along with the
    // originals and make the comparison below pass whatever happened.
    const std::vector<Skill> before = [] {
        std::vector<Skill> v;
        for (const auto& s : GameData::UserData.HaveSkill) v.push_back(*s);
        return v;
    }();
    auto prop = std::make_shared<SuperProp>();
    prop->superskillid = 99;
    EventManager::Fire(EventType::AddProp, prop);
    Press("PropView/Panel/BtnZhuangBei");
    // No owned skill matches id 99, yet the event still goes out, so listeners must accept a skill
    // that is not in the owned list.
    ASSERT_EQ(announced.skillChang.size(), 1u);
    EXPECT_EQ(announced.skillChang[0]->ID, 0) << "a fresh record";
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(GameData::UserData.HaveSkill[i]->isSuperSkill, before[i].isSuperSkill);
        EXPECT_EQ(GameData::UserData.HaveSkill[i]->attack, before[i].attack);
    }
}

TEST_F(PropsTest, ThePropRowAndTheBackpackListTheSamePropsInOrder) {
    Open();
    const char* res[] = {"buyi", "qingfeng", "taixujian"};
    for (int i = 0; i < 3; ++i) Equip(Common(i + 1, res[i]));
    // Leaves the prop panel up while the backpack opens, so both lists can be read after the same
    // frame. Prop 9 is not equipped, so neither list counts it.
    PickUp(Common(9));
    Press("Hud/BtnBeiBao");
    Frame();
    auto row = Entries("PropView/Panel/PropLayout");
    auto bag = Entries("BeiBaoView/Panel/BeiBaoLayout");
    ASSERT_EQ(row.size(), 3u);
    ASSERT_EQ(bag.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Sprites are compared by pointer, so this rests on LoadSprite giving the same one for the
        // same path.
        const auto* expected = LoadResources::LoadSprite(*world, std::string("Commonprop/") + res[i]);
        EXPECT_EQ(row[i]->Find("icon")->GetComponent<engine::Image>()->sprite, expected);
        EXPECT_EQ(bag[i]->Find("icon")->GetComponent<engine::Image>()->sprite, expected);
    }
    EXPECT_FALSE(Shown("BeiBaoView/Panel/BeiBaoEmpty"));
}

}  // namespace
}  // namespace fightviewtest
