#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "battle/EnemyController.h"
#include "battle/GameMainController.h"
#include "battle/SkillBase.h"
#include "data/GameData.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "sim/BattleSession.h"

using simtest::OneWave;
using simtest::SimTest;

namespace {

class DamageMeterTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        session = std::make_unique<BattleSession>(*store);
        BattleSession::Setup setup;
        setup.profile = account;
        setup.afterChapterStart = [] {
            OneWave(1, 100000, 0, 0, 60);
            GameData::UserData.Exp = 0;  // no level-up choice to pause the battle
        };
        std::string error;
        ASSERT_TRUE(session->Open(setup, error)) << error;
        Frames(1);
        GameMainController* director = session->Director();
        director->BothEnemy();
        ASSERT_EQ(director->AllEnemy.size(), 1u);
        enemy = director->AllEnemy[0]->GetComponent<EnemyController>();
        // Out of the blade's reach, within the director's.
        enemy->transform().SetPosition(director->PlayerPosition() + engine::Vec3{6, 0, 0});
        enemy->defense = 0;
        enemy->agent->canMove = false;  // it stays where the effects are put
        Frames(1);                      // the session starts watching it
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) session->Frame(0.02f);
    }
    // A skill effect of `tag` touching the enemy.
    void Touch(const std::string& tag, Skill skill) {
        engine::GameObject* fx = session->World().CreateObject("Fx" + tag);
        fx->SetTag(tag);
        fx->transform().SetPosition(enemy->transform().Position());
        fx->AddComponent<engine::CircleTrigger>()->radius = 0.3f;
        fx->AddComponent<SkillBase>()->skilldata = skill;
        Frames(2);
        session->World().Destroy(fx);
        Frames(1);
    }
    int64_t Booked(const char* source) const {
        for (size_t k = 0; k < DamageBook::kSources; ++k)
            if (DamageBook::SourceName(k) == source) return session->Damage().damage[k];
        return -1;
    }

    std::unique_ptr<BattleSession> session;
    EnemyController* enemy = nullptr;
};

}  // namespace

// Each loss of hit points is booked on what dealt it: a contact on the
// effect's tag, a thunder strike's direct call and the poison ticks by
// themselves.
TEST_F(DamageMeterTest, DamageIsBookedBySource) {
    const int32_t start = enemy->Hp;
    Skill sword;
    sword.attack = 37;
    Touch("YuJianShu", sword);
    EXPECT_EQ(Booked("YuJianShu"), 37);

    Skill fire;
    fire.attack = 11;
    Touch("LieHuoQiu", fire);
    EXPECT_EQ(Booked("LieHuoQiu"), 11);

    Skill poison;
    poison.attack = 5;
    poison.poisontime = 3;
    Touch("DuTanJue", poison);
    enemy->BeTianLeiYinAttack(20);  // a thunder strike between two ticks
    Frames(250);                    // three ticks, a second apart
    EXPECT_EQ(Booked("TianLeiYin"), 20);
    EXPECT_EQ(Booked("DuTanJue"), 15);

    int64_t total = 0;
    for (int64_t d : session->Damage().damage) total += d;
    EXPECT_EQ(total, start - enemy->Hp);  // nothing lost unbooked, nothing booked twice
}

// The tags of every effect lead to their skill; the hero's body and a gem to nothing.
TEST(DamageBookTags, EveryEffectTagHasItsSkill) {
    const std::pair<const char*, const char*> tags[] = {{"Dao", "Dao"},
                                                        {"YuJianShu", "YuJianShu"},
                                                        {"TaiJiZhen", "TaiJiZhen"},
                                                        {"TaiJiZhenZiDan", "TaiJiZhen"},
                                                        {"FeiLaiYun", "FeiLaiYun"},
                                                        {"XuKongShi", "XuKongShi"},
                                                        {"PoHunBiao", "PoHunBiao"},
                                                        {"CPoHunBiao", "PoHunBiao"},
                                                        {"LieHuoQiu", "LieHuoQiu"},
                                                        {"HanBingJian", "HanBingJian"},
                                                        {"DuTanJue", "DuTanJue"},
                                                        {"QiGongZhang", "QiGongZhang"},
                                                        {"TianLeiYin", "TianLeiYin"}};
    for (const auto& [tag, source] : tags) {
        const int s = DamageBook::SourceOfTag(tag);
        ASSERT_GE(s, 0) << tag;
        EXPECT_EQ(DamageBook::SourceName(static_cast<size_t>(s)), source) << tag;
    }
    EXPECT_EQ(DamageBook::SourceOfTag("Player"), -1);
    EXPECT_EQ(DamageBook::SourceOfTag("JingYan"), -1);
}
