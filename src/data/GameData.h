#pragma once
// The one process-wide store of everything that outlives a scene: the
// configuration tables and what the loader derives from them, the account
// data from the server, the working state of the current battle with the
// pristine copies it is rebuilt from, the fixed settings and the counters of
// this run. Every field is static and public; the game reads and writes them
// directly, on the main thread only.
//
// Ownership of the records:
// - Every configuration record lives in a std::shared_ptr (RecordList<T> is
//   std::vector<std::shared_ptr<T>>). A list holds pointers, so two lists can
//   hold the very same record: AllSkill, FightData, AllEnemy, AllChapter,
//   AllProp, RushBoss, AllSuperSkill, AllSkillRank, HaveSkillAtb and
//   Commonprop hold the records the table reader produced, and so do the
//   groups of AllWeapon, AllSuiPian, AllChengJiu and CharUpgradeData.
//   WaveCount holds the parsed wave records too (a battle counts their
//   `enemy` down in place).
// - The pristine copies hold separate clones: HaveSkillCopy,
//   SkillExpLvCopy, WaveCountCopy, CommonpropCopy. The chapter start refills
//   the working lists (UserData.HaveSkill, SkillExpLv, WaveCount, Commonprop)
//   with fresh clones of those, so a battle never reaches a pristine record.
// - A pointer kept by battle code (the director's owned-skill fields, a drop's
//   prop, an event payload) is a std::shared_ptr to a record of these lists:
//   changing the record through it changes the list's entry, and the record
//   stays alive even after the list is refilled.
// - HaveProp holds both prop kinds through their base, std::shared_ptr<BaseProp>;
//   `type` (1 super, 2 common) or std::dynamic_pointer_cast tells which.
// - Account records (UserLoginData, WeaponInfoData, SkillFragData,
//   FragmentData) are plain values: only the global state holds them, and a
//   reply replaces them.
// - Maps keyed by integers are OrderedMap: first-insertion order, by position.
//
// Tests and tools start again from the initial values with Reset().
#include <cstdint>
#include <string>
#include <vector>

#include "data/BaseProp.h"
#include "data/Chapter.h"
#include "data/CharUpgrade.h"
#include "data/ChengJiu.h"
#include "data/CommonProp.h"
#include "data/Enemy.h"
#include "data/FightExp.h"
#include "data/FragmentsItem.h"
#include "data/Item.h"
#include "data/LoginData.h"
#include "data/OrderedMap.h"
#include "data/Player.h"
#include "data/RushBoss.h"
#include "data/RushEnemy.h"
#include "data/Skill.h"
#include "data/SkillAttribute.h"
#include "data/SkillItem.h"
#include "data/SkillRank.h"
#include "data/SkillUp.h"
#include "data/SuperProp.h"
#include "data/SuperSkill.h"
#include "data/TableFile.h"
#include "data/Weapon.h"
#include "data/WeaponInfo.h"

class GameData {
public:
    GameData() = delete;

    // Fixed settings. The five rewarded-advert placements come from the
    // "adverts" of config/client.json (ClientConfig); empty until applied.
    static inline std::string FreshSkill;
    static inline std::string AllSkillIn;
    static inline std::string Rebirth;
    static inline std::string QiuYuan;
    static inline std::string AddLingShi;
    // A skill whose level reaches this drops its remaining upgrade steps, so its super prop can drop.
    static inline int32_t SuperSkillFullLv = 11;
    // The highest skill strengthening rank.
    static inline int32_t AttributeTotleLv = 30;
    // Scroll position of the chapter list, indexed by the account's current chapter.
    static inline std::vector<float> ChapterPos{1, 1, 1, 1, 1, 0.57f, 0.73f, 0.73f, 0.58f, 0.27f, 0, 0, 0, 0, 0};
    static inline std::vector<int32_t> FreeChouKa{75, 95, 100, 0};
    // Cumulative percentage thresholds of the third and fourth shop chests.
    static inline std::vector<int32_t> CangQiong{65, 90, 98, 100};
    static inline std::vector<int32_t> XingChen{40, 68, 88, 100};

    // Values of the current run.
    static inline int32_t TempChapterLv = 1;
    static inline bool isFight = false;
    static inline float EeachExp = 100;
    static inline int32_t CurExpLv = 1;
    static inline int32_t KillEnemyCount = 0;
    static inline int32_t PassLv = 0;
    static inline int32_t LianTiCount = 0;
    static inline int32_t QiuDaoCount = 0;
    static inline int32_t KanGuangGao = 0;
    static inline int32_t ShenBingZhuHun = 0;
    // The battle being played: its seed (the server's, with a ticket, or the
    // client's own), the server's ticket for it ("" without one), and the
    // record of the last battle played (its bytes, for the report of a win
    // and for --record-out).
    static inline uint64_t BattleSeed = 0;
    // The "level" a win of the chosen chapter (TempChapterLv) reports, as
    // the server counts it: the next chapter when the highest unlocked one
    // is played, else the highest unlocked one. The battle's ticket and its
    // record name the battle by it.
    static int32_t ReportedLevel() {
        const int32_t current = UserLoginData.role_data.CurChapterLv;
        return TempChapterLv == current ? current + 1 : current;
    }
    static inline std::string BattleTicket;
    static inline std::vector<uint8_t> LastBattleRecord;
    static inline bool IsOpenYinYue = true;
    static inline bool IsOpenYinXiao = true;

    // Account data.
    static inline Player UserData;
    static inline LoginData UserLoginData;
    static inline std::vector<int32_t> LianTiAtributeLv;
    static inline std::vector<WeaponInfo> WeaponInfoData;
    static inline std::vector<SkillItem> SkillFragData;
    static inline std::vector<FragmentsItem> FragmentData;
    // The enemy modifiers of the role as the server gave them at login.
    // Props held in a battle change role_data's copies for that battle only:
    // the chapter start puts these back.
    static inline float AccountEnemyAttackSpeed = 0;
    static inline float AccountEnemyMoveSpeed = 0;
    // The kills the server has counted for the account; KillEnemyCount beyond
    // it are kills of battles not reported yet.
    static inline int32_t ServerKillEnemyCount = 0;
    // Chapters the server counts as cleared (the last one too, which opens nothing).
    static inline int32_t ChaptersCleared = 0;

    // Configuration tables and their derived structures (filled by LoadConfigData).
    static inline OrderedMap<RecordList<CharUpgrade>> CharUpgradeData;
    static inline OrderedMap<RecordList<Weapon>> AllWeapon;
    static inline RecordList<Skill> AllSkill;
    static inline OrderedMap<RecordList<Item>> AllSuiPian;
    static inline RecordList<SkillRank> AllSkillRank;
    static inline OrderedMap<int32_t> CharLvData;
    static inline RecordList<Enemy> AllEnemy;
    static inline RecordList<FightExp> FightData;
    static inline RecordList<RushEnemy> WaveCount;
    static inline RecordList<RushEnemy> WaveCountCopy;
    static inline RecordList<::RushBoss> RushBoss;
    static inline RecordList<Chapter> AllChapter;
    static inline OrderedMap<RecordList<SkillUp>> SkillExpLv;
    static inline OrderedMap<RecordList<SkillUp>> SkillExpLvCopy;
    static inline RecordList<SuperSkill> AllSuperSkill;
    static inline RecordList<Skill> HaveSkillCopy;
    static inline RecordList<SuperProp> AllProp;
    static inline RecordList<BaseProp> HaveProp;
    static inline OrderedMap<bool> isHaveSprop;
    static inline RecordList<CommonProp> Commonprop;
    static inline RecordList<CommonProp> CommonpropCopy;
    static inline RecordList<Item> HaveSuiPian;
    static inline RecordList<SkillAttribute> HaveSkillAtb;
    static inline OrderedMap<RecordList<ChengJiu>> AllChengJiu;
    static inline OrderedMap<int32_t> ChengJiuData;

    // Every field back to its initial value, every collection empty, as on a
    // fresh start (the advert placements too).
    static void Reset();
};
