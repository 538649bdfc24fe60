#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "data/Chapter.h"
#include "data/CharUpgrade.h"
#include "data/ChengJiu.h"
#include "data/CommonProp.h"
#include "data/Enemy.h"
#include "data/FightExp.h"
#include "data/Item.h"
#include "data/RushBoss.h"
#include "data/RushEnemy.h"
#include "data/Skill.h"
#include "data/SkillAttribute.h"
#include "data/SkillRank.h"
#include "data/SkillUp.h"
#include "data/SuperProp.h"
#include "data/SuperSkill.h"
#include "data/TableFile.h"
#include "data/Weapon.h"

namespace engine {
class ResourceStore;
}

// The sixteen configuration tables as read from their files, before anything
// is derived from them. Each member is named as the table's file
// (SkillJson is tables/SkillJson.json), in the order the loader takes them.
struct ConfigTables {
    SkillData SkillJson;
    FightExpData FightLvJson;
    SkillUpData SkillUpJson;
    RushEnemyData RushEnemyJson;
    RushBossData RushBossJson;
    SuperPropData PropJson;
    SuperSkillData SuperSkillJson;
    EnemyData EnemyJson;
    ChapterData ChapterJson;
    WeaponData WeaponJson;
    ItemData ItemJson;
    SkillRankData SkillRankJson;
    SkillAttributeData SkillAttributeJson;
    CharUpgradeData CharUpgradeJson;
    ChengJiuData ChengJiuJson;
    CommonPropData CommonPropJson;

    // Calls f(name, table) for each table in the order above.
    template <class F>
    void ForEach(F&& f) {
        f("SkillJson", SkillJson);
        f("FightLvJson", FightLvJson);
        f("SkillUpJson", SkillUpJson);
        f("RushEnemyJson", RushEnemyJson);
        f("RushBossJson", RushBossJson);
        f("PropJson", PropJson);
        f("SuperSkillJson", SuperSkillJson);
        f("EnemyJson", EnemyJson);
        f("ChapterJson", ChapterJson);
        f("WeaponJson", WeaponJson);
        f("ItemJson", ItemJson);
        f("SkillRankJson", SkillRankJson);
        f("SkillAttributeJson", SkillAttributeJson);
        f("CharUpgradeJson", CharUpgradeJson);
        f("ChengJiuJson", ChengJiuJson);
        f("CommonPropJson", CommonPropJson);
    }

    // Reads all sixteen tables, the text asset `folder` + name of each
    // ("tables/" + "SkillJson"), from the store. Every table is read even
    // after an error, so that all problems are reported at once; each error
    // names the file as folder + name + ".json". `out` is replaced only when
    // every table is sound.
    static bool Read(const engine::ResourceStore& store, std::string_view folder, ConfigTables& out,
                     std::vector<std::string>& errors);
};
