/*
 * Builds, checks and moves the account a battle starts from. An account comes from the server
 * settings, from profile text laid over a base, or from the game's globals, and ApplyToGameData
 * writes it back into those globals. The two JSON routes read strictly and finish in Check, which
 * holds the account against limits gathered from the tables. Faults inside them travel as
 * JsonReadError and are turned into a message and false at the public methods, which assign their
 * result only once everything has passed.
 */
#include "sim/SimProfile.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/GameData.h"
#include "data/TableJson.h"
#include "data/WeaponUnlock.h"
#include "net/LoginServer.h"

using nlohmann::json;

namespace {

// What the tables allow an account to hold.
struct Limits {
    std::vector<std::pair<int32_t, std::set<int32_t>>> attributes;  // line id, its levels, in table order
    std::map<int32_t, int32_t> weaponLevels;                        // weapon id -> its number of levels
    std::vector<int32_t> weaponOrder;                               // weapon ids in table order
    std::map<int32_t, size_t> skillSlots;                           // skill id -> fragment kinds
    std::vector<int32_t> skillOrder;
    std::set<int32_t> ranks;
    std::set<int32_t> fragmentItems;
    int32_t chapters = 0;

    // Goes over the table rows once, so that Check and NewAccount can look things up without
    // searching the tables again.
    explicit Limits(const ConfigTables& t) {
        for (const auto& r : t.CharUpgradeJson.data) {
            auto it =
                std::find_if(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == r->id; });
            if (it == attributes.end()) {
                attributes.push_back({r->id, {}});
                it = attributes.end() - 1;
            }
            it->second.insert(r->level);
        }
        for (const auto& w : t.WeaponJson.data) {
            // Must come before the increment, which creates the entry and would make every weapon
            // look already seen. The number of rows then serves as the highest level.
            if (!weaponLevels.count(w->id)) weaponOrder.push_back(w->id);
            weaponLevels[w->id] += 1;
        }
        for (const auto& item : t.ItemJson.data) {
            // The same order applies here: first sight, then count. Three rows naming skill 7 give
            // that skill three slots, so its prop list must hold three ranks.
            if (!skillSlots.count(item->skill)) skillOrder.push_back(item->skill);
            skillSlots[item->skill] += 1;
            fragmentItems.insert(item->ID);
        }
        // Skills are put in id order, while the weapons keep table order because their position
        // has a meaning in NewAccount.
        std::sort(skillOrder.begin(), skillOrder.end());
        for (const auto& r : t.SkillRankJson.data) ranks.insert(r->level);
        chapters = static_cast<int32_t>(t.ChapterJson.data.size());
    }
};

// The keys a record reads: those its writer gives.
template <class T>
std::set<std::string> KeysOf() {
    // Writes a default record and collects its keys, so the list follows the type's writer. A
    // field the writer leaves out would be refused as unknown when read.
    json j = T{};
    std::set<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.insert(it.key());
    return keys;
}

// A misspelled key would otherwise go unnoticed and leave the base value in place: "weapon" for
// "weapons" is reported, not skipped.
void OnlyKeys(const json& object, const std::set<std::string>& allowed, const std::string& where) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!allowed.count(it.key())) throw JsonReadError(where, "unknown key \"" + it.key() + "\"");
}

// A record read strictly, keys absent keeping the values of `base`.
template <class T>
T ReadOver(const json& value, const T& base, const std::string& where) {
    // The type is tested before the keys, so a number or a list in place of an object gets a
    // message of its own.
    if (!value.is_object()) throw JsonReadError(where, "expected an object, found " + DescribeJson(value));
    OnlyKeys(value, KeysOf<T>(), where);
    // Lays the given keys over the base as JSON and reads the merged object, so the reader finds
    // the absent keys too. A base of a = 1, b = 2 with b = 5 given reads as a = 1, b = 5. A value
    // that is itself a list or object is replaced whole.
    json merged = base;
    for (auto it = value.begin(); it != value.end(); ++it) merged[it.key()] = *it;
    try {
        T out;
        from_json(merged, out);
        return out;
    } catch (const JsonReadError& e) {
        // The reader knows just the key inside the record; this adds the place of the record
        // itself to the error.
        throw e.Under(where);
    }
}

// Entries are read over a default record, not over the entry of the base account at the same
// position, so a key left out takes the type's default.
template <class T>
std::vector<T> ReadList(const json& value, const std::string& where) {
    if (!value.is_array()) throw JsonReadError(where, "expected an array, found " + DescribeJson(value));
    std::vector<T> out;
    for (size_t i = 0; i < value.size(); ++i)
        out.push_back(ReadOver(value[i], T{}, where + "[" + std::to_string(i) + "]"));
    return out;
}

std::string RangeText(const std::set<int32_t>& s) {
    // begin and rbegin may not be read on an empty set. The text names the lowest and highest
    // value and does not show gaps: 1, 2 and 5 read as "1 to 5".
    if (s.empty()) return "none";
    return std::to_string(*s.begin()) + " to " + std::to_string(*s.rbegin());
}

// The account against the tables: every level must have its row.
void Check(const SimProfile& p, const Limits& t) {
    // The checks throw at the first fault, so a message names one problem at a time, with the path
    // of the value that caused it.
    if (p.role.CurChapterLv < 1 || p.role.CurChapterLv > t.chapters)
        throw JsonReadError("role.CurChapterLv", "chapter " + std::to_string(p.role.CurChapterLv) +
                                                     " is not in the chapter table (1 to " +
                                                     std::to_string(t.chapters) + ")");
    if (p.role.BaseHp <= 0) throw JsonReadError("role.BaseHp", "the hero needs hit points above 0");

    // The sizes must agree before the loop below, which uses the same index for the account's
    // levels and the table's lines.
    if (p.attribute_levels.size() != t.attributes.size())
        throw JsonReadError("attribute_levels", "expected " + std::to_string(t.attributes.size()) +
                                                    " levels, one per attribute line of CharUpgradeJson, found " +
                                                    std::to_string(p.attribute_levels.size()));
    for (size_t i = 0; i < p.attribute_levels.size(); ++i) {
        const auto& levels = t.attributes[i].second;
        // Looks for the exact level instead of comparing with a highest one, so a gap in the
        // table's levels is refused as well.
        if (!levels.count(p.attribute_levels[i]))
            throw JsonReadError("attribute_levels[" + std::to_string(i) + "]",
                                "level " + std::to_string(p.attribute_levels[i]) +
                                    " has no row in CharUpgradeJson (levels " + RangeText(levels) + ")");
    }

    if (p.weapons.empty()) throw JsonReadError("weapons", "the account needs at least one weapon");
    std::set<int32_t> seen;
    for (size_t i = 0; i < p.weapons.size(); ++i) {
        const WeaponInfo& w = p.weapons[i];
        const std::string where = "weapons[" + std::to_string(i) + "]";
        auto it = t.weaponLevels.find(w.id);
        if (it == t.weaponLevels.end())
            throw JsonReadError(where + ".id", "weapon " + std::to_string(w.id) + " is not in WeaponJson");
        // insert reports false when the id is already there, which is how a repeated weapon is
        // found.
        if (!seen.insert(w.id).second)
            throw JsonReadError(where + ".id", "weapon " + std::to_string(w.id) + " is listed twice");
        // Counts rows, so a weapon with 10 rows accepts levels 1 to 10.
        if (w.lvl < 1 || w.lvl > it->second)
            throw JsonReadError(where + ".lvl", "level " + std::to_string(w.lvl) +
                                                    " has no row in WeaponJson (levels 1 to " +
                                                    std::to_string(it->second) + ")");
    }

    // An empty skill list passes, unlike an empty weapon list; the skills that are listed must be
    // complete.
    std::set<int32_t> skillsSeen;
    for (size_t i = 0; i < p.skills.size(); ++i) {
        const SkillItem& s = p.skills[i];
        const std::string where = "skills[" + std::to_string(i) + "]";
        auto it = t.skillSlots.find(s.id);
        if (it == t.skillSlots.end())
            throw JsonReadError(where + ".id", "skill " + std::to_string(s.id) + " has no fragments in ItemJson");
        if (!skillsSeen.insert(s.id).second)
            throw JsonReadError(where + ".id", "skill " + std::to_string(s.id) + " is listed twice");
        // One rank is needed for each fragment slot of the skill, no more and no fewer.
        if (s.prop.size() != it->second)
            throw JsonReadError(where + ".prop", "expected " + std::to_string(it->second) + " ranks, found " +
                                                     std::to_string(s.prop.size()));
        for (size_t k = 0; k < s.prop.size(); ++k)
            if (!t.ranks.count(s.prop[k]))
                throw JsonReadError(where + ".prop[" + std::to_string(k) + "]",
                                    "rank " + std::to_string(s.prop[k]) + " has no row in SkillRankJson (ranks " +
                                        RangeText(t.ranks) + ")");
    }

    for (size_t i = 0; i < p.fragments.size(); ++i) {
        const FragmentsItem& f = p.fragments[i];
        const std::string where = "fragments[" + std::to_string(i) + "]";
        if (!t.fragmentItems.count(f.id))
            throw JsonReadError(where + ".id", "item " + std::to_string(f.id) + " is not in ItemJson");
        // A count of 0 is accepted.
        if (f.num < 0) throw JsonReadError(where + ".num", "a count cannot be negative");
    }
}

}  // namespace

// Starts from the settings' role, chapter limit, rank and fragment count and takes the rest from
// the tables. On failure out keeps its former value.
bool SimProfile::NewAccount(const ConfigTables& tables, std::string_view serverConfigText, SimProfile& out,
                            std::string& error) {
    json config;
    if (!ParseJsonText(serverConfigText, config, error)) return false;
    const Limits t(tables);
    try {
        if (!config.is_object()) throw JsonReadError("", "expected an object");
        auto na = config.find("new_account");
        if (na == config.end()) throw JsonReadError("new_account", "missing");
        if (!na->is_object()) throw JsonReadError("new_account", "expected an object, found " + DescribeJson(*na));

        SimProfile p;
        if (auto r = na->find("role"); r != na->end()) p.role = ReadOver(*r, RoleBaseData{}, "new_account.role");
        // -1 stands for a rank that was not given, since 0 has to remain usable as a rank.
        // Fragments default to none.
        int32_t fragments = 0, rank = -1;
        if (auto f = na->find("fragments"); f != na->end()) ReadKey(*na, "fragments", fragments);
        if (auto r = na->find("skill_rank"); r != na->end()) ReadKey(*na, "skill_rank", rank);
        int32_t maxChapter = t.chapters;
        if (auto rules = config.find("rules");
            rules != config.end() && rules->is_object() && rules->contains("max_chapter")) {
            int32_t m = 0;
            ReadKey(*rules, "max_chapter", m);
            // The setting can lower the limit but not raise it above the table: 20 rows with
            // max_chapter 50 stay at 20.
            maxChapter = std::min(maxChapter, m);
        }
        // Must run before the first rank is taken below, because reading the start of an empty set
        // is undefined.
        if (t.attributes.empty() || t.weaponOrder.empty() || t.ranks.empty() || t.chapters == 0)
            throw JsonReadError("", "the tables lack attributes, weapons, ranks or chapters");
        // clamp needs its upper bound to be no lower than the lower one, so a max_chapter of 0 is
        // lifted to 1. With a limit of 10, a role at chapter 15 starts at 10.
        p.role.CurChapterLv = std::clamp(p.role.CurChapterLv, 1, std::max(1, maxChapter));

        // The levels are a sorted set, so each line starts at its lowest one. The list is filled
        // in table order, as Check expects.
        for (const auto& [id, levels] : t.attributes) p.attribute_levels.push_back(*levels.begin());
        // The position in the table decides which weapons are open and that the first is in use,
        // so the sort by id has to wait until after the loop. Table order 5, 2 marks weapon 5 as
        // used, and the list ends up as 2, 5.
        for (size_t i = 0; i < t.weaponOrder.size(); ++i) {
            WeaponInfo w;
            w.id = t.weaponOrder[i];
            w.lvl = 1;
            w.unlock = WeaponUnlock::OpenFromStart(i);
            w.used = i == 0;
            p.weapons.push_back(w);
        }
        std::sort(p.weapons.begin(), p.weapons.end(),
                  [](const WeaponInfo& a, const WeaponInfo& b) { return a.id < b.id; });
        // A rank from the settings is taken as it is; Check refuses it later if SkillRankJson has
        // no such row.
        const int32_t firstRank = rank >= 0 ? rank : *t.ranks.begin();
        for (int32_t id : t.skillOrder)
            p.skills.push_back(SkillItem{id, std::vector<int32_t>(t.skillSlots.at(id), firstRank)});
        if (fragments > 0)
            for (int32_t item : t.fragmentItems) p.fragments.push_back(FragmentsItem{item, fragments});
        Check(p, t);
        out = std::move(p);
        return true;
    } catch (const JsonReadError& e) {
        error = std::string("the server settings: ") + e.what();
        return false;
    }
}

// Lays profile text over a base account. The role is merged key by key, while a list that is
// present replaces the base's list completely.
bool SimProfile::Read(std::string_view text, std::string_view name, const ConfigTables& tables, const SimProfile& base,
                      SimProfile& out, std::string& error) {
    json j;
    std::string parseError;
    if (!ParseJsonText(text, j, parseError)) {
        error = std::string(name) + ": " + parseError;
        return false;
    }
    try {
        if (!j.is_object()) throw JsonReadError("", "a profile is a JSON object, found " + DescribeJson(j));
        // "notes" is allowed so that a profile can carry remarks; its content is never read.
        OnlyKeys(j, {"role", "attribute_levels", "weapons", "skills", "fragments", "notes"}, "");
        SimProfile p = base;
        if (auto it = j.find("role"); it != j.end()) p.role = ReadOver(*it, base.role, "role");
        if (j.contains("attribute_levels")) {
            p.attribute_levels.clear();
            ReadKey(j, "attribute_levels", p.attribute_levels);
        }
        if (auto it = j.find("weapons"); it != j.end()) p.weapons = ReadList<WeaponInfo>(*it, "weapons");
        if (auto it = j.find("skills"); it != j.end()) p.skills = ReadList<SkillItem>(*it, "skills");
        if (auto it = j.find("fragments"); it != j.end()) p.fragments = ReadList<FragmentsItem>(*it, "fragments");
        // Comes before the sort, so an index in a message such as "weapons[1].id" matches the
        // order in the profile text.
        Check(p, Limits(tables));
        std::stable_sort(p.weapons.begin(), p.weapons.end(),
                         [](const WeaponInfo& a, const WeaponInfo& b) { return a.id < b.id; });
        // Assigned last because out may be the same object as base.
        out = std::move(p);
        return true;
    } catch (const JsonReadError& e) {
        error = std::string(name) + ": " + e.what();
        return false;
    }
}

// The path doubles as the name in the messages, so a fault in the content also tells which file it
// is in.
bool SimProfile::ReadFile(const std::string& path, const ConfigTables& tables, const SimProfile& base, SimProfile& out,
                          std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Read(text.str(), path, tables, base, out, error);
}

// Copies the current account out of the globals. The role comes from the stored login, not from
// UserData, which holds the values derived from it. Nothing is checked here.
SimProfile SimProfile::FromGameData() {
    SimProfile p;
    p.role = GameData::UserLoginData.role_data;
    p.attribute_levels = GameData::LianTiAtributeLv;
    p.weapons = GameData::WeaponInfoData;
    p.skills = GameData::SkillFragData;
    p.fragments = GameData::FragmentData;
    return p;
}

// Writes all five sections under the keys that Read accepts, so the text can be read back as a
// profile, and its lists then replace those of whatever base is used.
std::string SimProfile::ToJson() const {
    json j;
    j["role"] = role;
    j["attribute_levels"] = attribute_levels;
    j["weapons"] = weapons;
    j["skills"] = skills;
    j["fragments"] = fragments;
    return j.dump();
}

// Overwrites the global account, so it has to run before code that reads the account from
// GameData.
void SimProfile::ApplyToGameData() const {
    LoginData login;
    // Starting from a new LoginData means that nothing but the success flag and the role is
    // carried into the stored login.
    login.success = true;
    login.role_data = role;
    GameData::UserLoginData = login;
    // The hero's values from the base values, as the login reply stores them.
    LoginServer::CopyBaseValues(role, GameData::UserData);
    GameData::AccountEnemyAttackSpeed = role.EnemyAttackSpeed;
    GameData::AccountEnemyMoveSpeed = role.EnemyMoveSpeed;
    GameData::LianTiAtributeLv = attribute_levels;
    GameData::WeaponInfoData = weapons;
    // Sorted again because a profile need not come from the JSON readers, which sort by id
    // themselves; one from FromGameData or filled in by hand can be in any order.
    std::stable_sort(GameData::WeaponInfoData.begin(), GameData::WeaponInfoData.end(),
                     [](const WeaponInfo& a, const WeaponInfo& b) { return a.id < b.id; });
    GameData::SkillFragData = skills;
    GameData::FragmentData = fragments;
}
