#include "data/LoadConfigData.h"

#include <algorithm>
#include <vector>

#include "data/GameData.h"
#include "data/TableCheck.h"
#include "engine/core/Log.h"
#include "engine/core/ResourceStore.h"

bool LoadConfigData::Load(const engine::ResourceStore& store, std::string& error) {
    if (instance) {
        error = "the tables are already loaded; they load once per run";
        return false;
    }
    instance = this;
    ConfigTables tables;
    std::vector<std::string> errors;
    ConfigTables::Read(store, folder, tables, errors);
    if (errors.empty() && tables.WeaponJson.data.empty())
        errors.push_back(
            folder + "WeaponJson.json: the table holds no weapon; the first weapon's first level is the current one");
    if (!errors.empty()) {
        error.clear();
        for (const auto& e : errors) error += (error.empty() ? "" : "\n") + e;
        instance = nullptr;
        return false;
    }
    // Rules across the tables are bladewave --check-tables' business; a
    // breach is logged here and the game goes on.
    for (const auto& problem : TableCheck::Check(tables, folder)) engine::Log("table check: " + problem);
    Fill(std::move(tables));
    return true;
}

void LoadConfigData::Fill(ConfigTables t) {
    // Skills: the parsed list, one working clone for the player and one pristine clone.
    GameData::AllSkill = t.SkillJson.data;
    for (const auto& skill : GameData::AllSkill) {
        GameData::UserData.HaveSkill.push_back(skill->Clone());
        GameData::HaveSkillCopy.push_back(skill->Clone());
    }

    // Upgrade steps: grouped by skill into two maps filled together, so equal
    // positions hold the same skill.
    for (const auto& step : t.SkillUpJson.data) {
        const int32_t key = step->skillid;
        if (!GameData::SkillExpLv.ContainsKey(key)) {
            GameData::SkillExpLv.Add(key, {});
            GameData::SkillExpLvCopy.Add(key, {});
        }
        GameData::SkillExpLv[key].push_back(step->Clone());
        GameData::SkillExpLvCopy[key].push_back(step->Clone());
    }

    GameData::FightData = t.FightLvJson.data;

    // Waves: the battle counts the parsed records down; the copies stay pristine.
    for (const auto& wave : t.RushEnemyJson.data) {
        GameData::WaveCount.push_back(wave);
        GameData::WaveCountCopy.push_back(wave->Clone());
    }

    // One super-prop flag per skill that has upgrade steps.
    for (const auto& [key, steps] : GameData::SkillExpLv) GameData::isHaveSprop.Add(key, false);

    GameData::AllSuperSkill = t.SuperSkillJson.data;
    GameData::RushBoss = t.RushBossJson.data;
    GameData::AllEnemy = t.EnemyJson.data;
    GameData::AllChapter = t.ChapterJson.data;
    GameData::AllProp = t.PropJson.data;
    GameData::AllSkillRank = t.SkillRankJson.data;
    GameData::HaveSkillAtb = t.SkillAttributeJson.data;

    GameData::Commonprop = t.CommonPropJson.data;
    for (const auto& prop : GameData::Commonprop) GameData::CommonpropCopy.push_back(prop->Clone());

    // Achievements by type; every type starts at stage 1.
    for (const auto& stage : t.ChengJiuJson.data) {
        const int32_t key = stage->leixing;
        if (GameData::AllChengJiu.Add(key, {})) GameData::ChengJiuData[key] = 1;
        GameData::AllChengJiu[key].push_back(stage);
    }

    // Character upgrades by attribute; every attribute starts at level 1.
    for (const auto& level : t.CharUpgradeJson.data) {
        const int32_t key = level->id;
        if (GameData::CharUpgradeData.Add(key, {})) GameData::CharLvData[key] = 1;
        GameData::CharUpgradeData[key].push_back(level);
    }

    // Weapons by id, in file order; the first weapon's first level is the current one.
    for (const auto& weapon : t.WeaponJson.data) GameData::AllWeapon[weapon->id].push_back(weapon);
    if (!GameData::AllWeapon.empty() && !GameData::AllWeapon.ValueAt(0).empty())
        GameData::AllWeapon.ValueAt(0).front()->isCurLv = true;

    // Fragments by the skill they pay for, each group by item id.
    for (const auto& item : t.ItemJson.data) GameData::AllSuiPian[item->skill].push_back(item);
    for (auto& [skill, items] : GameData::AllSuiPian)
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->ID < b->ID; });
}
