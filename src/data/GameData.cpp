/*
 * Puts the static game state back by hand, field by field, so a field added to the header needs
 * its own line here, with the same value as its in-class initialiser. Clearing a list only drops
 * its pointers: a record that another shared_ptr still holds lives on.
 */
#include "data/GameData.h"

void GameData::Reset() {
    FreshSkill.clear();
    AllSkillIn.clear();
    Rebirth.clear();
    QiuYuan.clear();
    AddLingShi.clear();
    SuperSkillFullLv = 11;
    AttributeTotleLv = 30;
    ChapterPos = {1, 1, 1, 1, 1, 0.57f, 0.73f, 0.73f, 0.58f, 0.27f, 0, 0, 0, 0, 0};
    FreeChouKa = {75, 95, 100, 0};
    CangQiong = {65, 90, 98, 100};
    XingChen = {40, 68, 88, 100};

    TempChapterLv = 1;
    isFight = false;
    EeachExp = 100;
    CurExpLv = 1;
    KillEnemyCount = 0;
    PassLv = 0;
    LianTiCount = 0;
    QiuDaoCount = 0;
    KanGuangGao = 0;
    ShenBingZhuHun = 0;
    BattleSeed = 0;
    BattleTicket.clear();
    LastBattleRecord.clear();
    IsOpenYinYue = true;
    IsOpenYinXiao = true;

    // The fresh Player also drops the HaveSkill clones that the loader pushed into the old one.
    UserData = Player{};
    UserLoginData = LoginData{};
    LianTiAtributeLv.clear();
    WeaponInfoData.clear();
    SkillFragData.clear();
    FragmentData.clear();
    AccountEnemyAttackSpeed = 0;
    AccountEnemyMoveSpeed = 0;
    ServerKillEnemyCount = 0;
    ChaptersCleared = 0;

    // The loader appends to many of these lists, so filling them again without this clearing would
    // double their records.
    CharUpgradeData.clear();
    AllWeapon.clear();
    AllSkill.clear();
    AllSuiPian.clear();
    AllSkillRank.clear();
    CharLvData.clear();
    AllEnemy.clear();
    FightData.clear();
    WaveCount.clear();
    WaveCountCopy.clear();
    RushBoss.clear();
    AllChapter.clear();
    SkillExpLv.clear();
    SkillExpLvCopy.clear();
    AllSuperSkill.clear();
    HaveSkillCopy.clear();
    AllProp.clear();
    HaveProp.clear();
    isHaveSprop.clear();
    Commonprop.clear();
    CommonpropCopy.clear();
    HaveSuiPian.clear();
    HaveSkillAtb.clear();
    AllChengJiu.clear();
    ChengJiuData.clear();
}
