/*
 * Checks the configuration tables against each other and against limits built into the game,
 * collecting one text line per problem instead of stopping at the first. A Checker makes a single
 * pass: Skills and UpgradeSteps have to run first, because they fill the two indexes, skillAt_ and
 * stepsOf_, that later checks look up. TableCheck::Check wraps that pass for tables already in
 * memory. TableCheck::Run starts from a folder, checks the contents once reading has succeeded,
 * and turns the outcome into a return value of 0 or 1.
 */
#include "data/TableCheck.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <set>

#include "data/GameData.h"
#include "engine/core/ResourceStore.h"

namespace {

// The skills whose release timers repeat every `cd` seconds (the Tai Chi
// array, 3, and the fire balls, 7, are placed once per change instead).
bool FiresOnCooldown(int32_t id) { return id != 3 && id != 7; }

constexpr int32_t kSoulDart = 6;
constexpr int32_t kTaiChi = 3;
// The soul dart and the Tai Chi bullets fly along the eight directions of the director.
constexpr int32_t kDirections = 8;
// The skills of the game.
constexpr int32_t kFirstSkill = 1;
// Skills() demands a record for every ID in this range, so raising the bound also calls for
// upgrade steps, a super prop, a super form and four items for the new skill. Some messages spell
// out "1 to 10" and have to change with it.
constexpr int32_t kLastSkill = 10;
// The achievement types the achievement screen counts.
const std::set<int32_t> kAchievementTypes{1, 2, 4, 5, 6, 7};

// std::to_string prints six decimals; the trailing zeros go first, then a bare point. 1.5 becomes
// "1.500000" and then "1.5"; 100 becomes "100.000000", "100." and "100", the point keeping the
// erase away from the zeros of the whole number.
std::string Num(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Keeps a reference to the tables, so they must outlive the checker. Records are dereferenced
// without a test, so a table must hold no null entry. The indexes are not cleared between runs;
// use a new object for each pass.
class Checker {
public:
    Checker(const ConfigTables& t, std::string_view folder) : t_(t), folder_(folder) {}

    std::vector<std::string> Run() {
        Skills();
        UpgradeSteps();
        SuperForms();
        FightLevels();
        Waves();
        Chapters();
        Enemies();
        Bosses();
        CommonProps();
        Weapons();
        Items();
        SkillRanks();
        CharUpgrades();
        Achievements();
        // problems_ is a member, so a plain return would copy it; the move hands the list over.
        return std::move(problems_);
    }

private:
    const ConfigTables& t_;
    std::string folder_;
    std::vector<std::string> problems_;
    // IDs outside 1 to 10 are entered too, so IsSkill means "has a record in the skill table", not
    // "is one of the ten".
    std::map<int32_t, size_t> skillAt_;               // skill ID -> first record
    // Steps that name an unknown skill are indexed as well; the lookups that read the lists start
    // from IDs found in skillAt_.
    std::map<int32_t, std::vector<size_t>> stepsOf_;  // skill ID -> its upgrade step records

    // The folder is put in front as it stands and needs its own trailing slash: "tables/" gives
    // "tables/SkillJson.json", an empty folder the bare file name.
    std::string File(const char* name) const { return folder_ + name + ".json"; }
    // Gives the position both ways, counted from 1 for a reader and from 0 as in the JSON array:
    // index 4 reads "record 5 (data[4])".
    std::string At(const char* name, size_t index, const char* key) const {
        return File(name) + ": record " + std::to_string(index + 1) + " (data[" + std::to_string(index) + "]), key \"" +
               key + "\"";
    }
    void Problem(std::string line) { problems_.push_back(std::move(line)); }
    bool IsSkill(int32_t id) const { return skillAt_.count(id) > 0; }

    void Skills() {
        const auto& skills = t_.SkillJson.data;
        for (size_t i = 0; i < skills.size(); ++i) {
            const Skill& s = *skills[i];
            if (s.ID < kFirstSkill || s.ID > kLastSkill)
                Problem(At("SkillJson", i, "ID") + ": skill ID " + std::to_string(s.ID) +
                        " is none of the game's ten skills (1 to 10)");
            // emplace leaves an existing entry alone, so for a repeated ID `it` still leads to the
            // first record. That is the one the message names and the one later checks judge.
            auto [it, fresh] = skillAt_.emplace(s.ID, i);
            if (!fresh)
                Problem(At("SkillJson", i, "ID") + ": skill ID " + std::to_string(s.ID) +
                        " is given twice; the first is record " + std::to_string(it->second + 1));
            // Written as a negation so that a cd that is not a number fails as well; `s.cd <= 0`
            // would let it pass.
            if (FiresOnCooldown(s.ID) && !(s.cd > 0))
                Problem(At("SkillJson", i, "cd") + ": the skill fires every cd seconds, so cd must be above 0, found " +
                        Num(s.cd));
        }
        // The loop above sees the records that exist; absent skills need this second pass over the
        // IDs. An empty table gives ten lines here.
        for (int32_t id = kFirstSkill; id <= kLastSkill; ++id)
            if (!IsSkill(id))
                Problem(File("SkillJson") + ": no skill with ID " + std::to_string(id) +
                        "; the game has the ten skills 1 to 10");
    }

    void UpgradeSteps() {
        const auto& steps = t_.SkillUpJson.data;
        for (size_t i = 0; i < steps.size(); ++i) {
            const SkillUp& u = *steps[i];
            // Indexed before the skill is looked up, in file order, so the lists hold ascending
            // record positions.
            stepsOf_[u.skillid].push_back(i);
            if (!IsSkill(u.skillid))
                Problem(At("SkillUpJson", i, "skillid") + ": no skill with ID " + std::to_string(u.skillid) + " in " +
                        File("SkillJson"));
            // An upgrade step takes this share off the current cooldown: 99 leaves a hundredth of
            // it, 100 leaves zero and more would turn it negative. The tick interval below shrinks
            // the same way and has the same bound. Negative values pass and lengthen the time.
            if (u.cd >= 100)
                Problem(At("SkillUpJson", i, "cd") + ": shortening the cooldown by " + std::to_string(u.cd) +
                        " percent leaves none; it must stay below 100");
            if (u.hurtinterval >= 100)
                Problem(At("SkillUpJson", i, "hurtinterval") + ": shortening the tick interval by " +
                        Num(u.hurtinterval) + " percent leaves none; it must stay below 100");
        }
        // Uses count, not [], because [] would insert an empty list and SuperForms would then take
        // the skill for one that has steps.
        for (const auto& [id, index] : skillAt_)
            if (!stepsOf_.count(id))
                Problem(At("SkillJson", index, "ID") + ": skill " + std::to_string(id) + " has no upgrade step in " +
                        File("SkillUpJson") + "; the level-up choice looks up every skill's steps");
    }

    // The steps a skill takes in one battle before its queue is dropped or runs out.
    size_t StepsTaken(const Skill& s, size_t steps) const {
        // If the full level were 6, a skill at level 1 with 8 steps would take min(8, 5) = 5, and
        // with 3 steps all 3. A skill that starts at or above the full level counts one step;
        // without that case the difference would be zero, or negative and huge once cast to
        // size_t.
        const int32_t full = GameData::SuperSkillFullLv;
        const size_t toFull = s.lv < full ? static_cast<size_t>(full - s.lv) : 1;
        return std::min(steps, toFull);
    }

    // Works in three parts: it indexes the super props and super forms by skill, then demands one
    // of both for every skill that has upgrade steps, and last bounds the number of soul darts.
    void SuperForms() {
        std::map<int32_t, size_t> propOf, superOf;
        const auto& props = t_.PropJson.data;
        for (size_t i = 0; i < props.size(); ++i) {
            const SuperProp& p = *props[i];
            if (p.type != 1)
                Problem(At("PropJson", i, "type") + ": a super prop has type 1, found " + std::to_string(p.type));
            if (!IsSkill(p.superskillid))
                Problem(At("PropJson", i, "superskillid") + ": no skill with ID " + std::to_string(p.superskillid) +
                        " in " + File("SkillJson"));
            // The first prop of a skill holds the entry and later ones are reported against it. A
            // prop for an unknown skill is entered too, so two of those also show up as
            // duplicates.
            auto [it, fresh] = propOf.emplace(p.superskillid, i);
            if (!fresh)
                Problem(At("PropJson", i, "superskillid") + ": skill " + std::to_string(p.superskillid) +
                        " already has its super prop in record " + std::to_string(it->second + 1) +
                        "; this one never drops");
        }
        const auto& supers = t_.SuperSkillJson.data;
        for (size_t i = 0; i < supers.size(); ++i) {
            const SuperSkill& s = *supers[i];
            if (!IsSkill(s.ID))
                Problem(At("SuperSkillJson", i, "ID") + ": no skill with ID " + std::to_string(s.ID) + " in " +
                        File("SkillJson"));
            auto [it, fresh] = superOf.emplace(s.ID, i);
            if (!fresh)
                Problem(At("SuperSkillJson", i, "ID") + ": skill " + std::to_string(s.ID) +
                        " already has its super form in record " + std::to_string(it->second + 1));
            // Both ends are allowed: 0 and 8 pass, -1 and 9 do not. Other skills may hold any
            // count2.
            if (s.ID == kTaiChi && (s.count2 < 0 || s.count2 > kDirections))
                Problem(At("SuperSkillJson", i, "count2") + ": the super Tai Chi array fires count2 bullets along " +
                        std::to_string(kDirections) + " directions; it must be 0 to 8, found " +
                        std::to_string(s.count2));
        }
        // A boss drops the super prop of a skill whose upgrade queue is empty:
        // reaching SuperSkillFullLv drops the rest of the queue, and taking
        // every step empties it too. Every skill with steps gets there.
        for (const auto& [id, index] : skillAt_) {
            auto steps = stepsOf_.find(id);
            // UpgradeSteps has already reported a skill without steps, and without them its queue
            // does not lead to a super form, so it gets no second complaint.
            if (steps == stepsOf_.end()) continue;
            const Skill& s = *t_.SkillJson.data[index];
            const size_t count = steps->second.size();
            const int32_t full = GameData::SuperSkillFullLv;
            const size_t taken = StepsTaken(s, count);
            // Explains in the message how the queue empties. With a full level of 6, level 1 and 8
            // steps read "from level 1, 5 steps take it to level 6"; level 1 and 3 steps read "its
            // 3 steps run out at level 4". The sum is made in 64 bits so that an extreme lv in the
            // table cannot overflow it.
            const std::string how = s.lv + static_cast<int64_t>(count) >= full
                                        ? "from level " + std::to_string(s.lv) + ", " + std::to_string(taken) +
                                              (taken == 1 ? " step takes" : " steps take") + " it to level " +
                                              std::to_string(full)
                                        : (count == 1 ? std::string("its only step runs out")
                                                      : "its " + std::to_string(count) + " steps run out") +
                                              " at level " + std::to_string(s.lv + static_cast<int64_t>(count));
            // The prop and the super form are tested apart, so a skill that lacks both gets two
            // lines.
            if (!propOf.count(id))
                Problem(At("SkillJson", index, "ID") + ": skill " + std::to_string(id) +
                        " can empty its upgrade queue (" + how + "), so a boss drops its super prop, but " +
                        File("PropJson") + " has no super prop with superskillid " + std::to_string(id));
            if (!superOf.count(id))
                Problem(At("SkillJson", index, "ID") + ": skill " + std::to_string(id) +
                        " can empty its upgrade queue (" + how + ") and turn super, but " + File("SuperSkillJson") +
                        " has no row with ID " + std::to_string(id));
        }
        // The normal soul dart throws `count` darts along the eight directions.
        if (auto dart = skillAt_.find(kSoulDart); dart != skillAt_.end()) {
            const Skill& s = *t_.SkillJson.data[dart->second];
            std::vector<int32_t> adds;
            // Without steps `adds` stays empty and the starting count alone is judged.
            if (auto steps = stepsOf_.find(kSoulDart); steps != stepsOf_.end())
                for (size_t i : steps->second) adds.push_back(t_.SkillUpJson.data[i]->count);
            // Sorting through reverse iterators puts the largest gains first. The sum below then
            // covers the worst case, whichever steps a battle offers.
            std::sort(adds.rbegin(), adds.rend());
            int64_t most = s.count;
            // StepsTaken is capped at adds.size(), which keeps k in range. A start of 2 with gains
            // 1, 3, 1, 2 and three steps taken gives 2 + 3 + 2 + 1 = 8, which passes. Negative
            // gains count as 0, since a player may not have taken them when the count peaks.
            for (size_t k = 0; k < StepsTaken(s, adds.size()); ++k) most += std::max(0, adds[k]);
            if (s.count < 0 || most > kDirections)
                Problem(At("SkillJson", dart->second, "count") + ": the soul dart throws count darts along " +
                        std::to_string(kDirections) + " directions, at most 8; with its upgrade steps it can reach " +
                        std::to_string(most));
        }
    }

    void FightLevels() {
        const auto& levels = t_.FightLvJson.data;
        if (levels.empty()) Problem(File("FightLvJson") + ": the table holds no level");
        for (size_t i = 0; i < levels.size(); ++i) {
            const FightExp& l = *levels[i];
            // The level is tied to the position: record 1 must be level 1, with no gap and no
            // repeat.
            if (l.Lv != static_cast<int32_t>(i + 1))
                Problem(At("FightLvJson", i, "Lv") + ": levels count 1, 2, 3 ... in order; expected " +
                        std::to_string(i + 1) + ", found " + std::to_string(l.Lv));
            if (i == 0 && l.TotleLv <= 0)
                Problem(At("FightLvJson", i, "TotleLv") + ": the first level must end above 0 experience, found " +
                        std::to_string(l.TotleLv));
            // Compares with the record just before, and equal values fail too: 10, 25, 25 is
            // reported at the third record. After a dip such as 10, 5, 20 just the second is
            // reported.
            if (i > 0 && l.TotleLv <= levels[i - 1]->TotleLv)
                Problem(At("FightLvJson", i, "TotleLv") + ": each level must end above the one before (" +
                        std::to_string(levels[i - 1]->TotleLv) + "), found " + std::to_string(l.TotleLv));
        }
    }

    void Waves() {
        const auto& waves = t_.RushEnemyJson.data;
        if (waves.empty()) Problem(File("RushEnemyJson") + ": the table holds no wave");
        for (size_t i = 0; i < waves.size(); ++i) {
            // An empty wave is allowed here; Chapters() rejects a chapter whose waves are all
            // empty.
            if (waves[i]->enemy < 0)
                Problem(At("RushEnemyJson", i, "enemy") + ": a wave cannot hold " + std::to_string(waves[i]->enemy) +
                        " enemies");
            // The negated test also catches a value that is not a number.
            if (!(waves[i]->rushspeed > 0))
                Problem(At("RushEnemyJson", i, "rushspeed") +
                        ": enemies spawn every rushspeed seconds, so it must be above 0, found " +
                        Num(waves[i]->rushspeed));
        }
    }

    void Chapters() {
        const auto& chapters = t_.ChapterJson.data;
        const auto& waves = t_.RushEnemyJson.data;
        // The chapter list scrolls by ChapterPos[CurChapterLv], and chapter n is record n - 1.
        const size_t needed = GameData::ChapterPos.size() - 1;
        // Eleven scroll positions ask for ten chapters. A longer table passes. ChapterPos must not
        // be empty, or the subtraction above would wrap round.
        if (chapters.size() < needed)
            Problem(File("ChapterJson") + ": the chapter list reaches chapter " + std::to_string(needed) +
                    " (one scroll position per chapter), but the table holds " + std::to_string(chapters.size()) +
                    " chapters");
        for (size_t i = 0; i < chapters.size(); ++i) {
            const Chapter& c = *chapters[i];
            // The order of these branches matters: a negative wave cast to size_t would become
            // huge, so it is caught first, and the last branch can then index waves 0 to wave - 1
            // without leaving the table.
            if (c.wave < 1) {
                Problem(At("ChapterJson", i, "wave") + ": a chapter plays at least one wave, found " +
                        std::to_string(c.wave));
            } else if (static_cast<size_t>(c.wave) > waves.size()) {
                Problem(At("ChapterJson", i, "wave") + ": the chapter plays " + std::to_string(c.wave) +
                        " waves, but " + File("RushEnemyJson") + " holds " + std::to_string(waves.size()));
            } else {
                int64_t total = 0;
                // Negative counts, already reported by Waves(), add 0 so that they cannot cancel
                // real enemies: -5 and 5 make 5. With waves of 0 and 4 enemies, a chapter of one
                // wave totals 0 and is reported, while one of two waves totals 4 and passes.
                for (int32_t w = 0; w < c.wave; ++w) total += std::max(0, waves[static_cast<size_t>(w)]->enemy);
                if (total == 0)
                    Problem(At("ChapterJson", i, "wave") + ": the chapter's " + std::to_string(c.wave) +
                            " waves hold no enemy, so its battle can never be won");
            }
            if (!(c.hp > 0))
                Problem(At("ChapterJson", i, "hp") + ": the enemies' hit points multiplier must be above 0, found " +
                        Num(c.hp));
            if (!(c.move > 0))
                Problem(At("ChapterJson", i, "move") + ": the enemies' speed multiplier must be above 0, found " +
                        Num(c.move));
            // Zero is accepted here, unlike for hp and move.
            if (c.attack < 0)
                Problem(At("ChapterJson", i, "attack") + ": the enemies' damage multiplier cannot be negative, found " +
                        Num(c.attack));
        }
    }

    // The longest battle: the largest chapter wave count that the wave table holds.
    size_t LongestBattle() const {
        // Chapters that ask for more waves than exist are capped, as Chapters() reports them
        // itself: 3, 12 and 8 waves over a table of 10 give 10. Counts of 0 or less are skipped
        // before the cast to size_t. With no usable chapter the result is 0 and Enemies() demands
        // no minimum.
        size_t most = 0;
        for (const auto& c : t_.ChapterJson.data)
            if (c->wave > 0)
                most = std::max(most, std::min(static_cast<size_t>(c->wave), t_.RushEnemyJson.data.size()));
        return most;
    }

    void Enemies() {
        const auto& enemies = t_.EnemyJson.data;
        const size_t longest = LongestBattle();
        // One line covers the whole gap: with a longest battle of 10 waves, 8 enemies give "wave 9
        // to 10 has none" and 9 enemies give "wave 10 has none". Surplus enemies are fine, since a
        // boss may refer to them.
        if (enemies.size() < longest)
            Problem(File("EnemyJson") + ": wave i spawns the enemy at position i and the longest chapter plays " +
                    std::to_string(longest) + " waves, but the table holds " + std::to_string(enemies.size()) +
                    " enemies: wave " +
                    (enemies.size() + 1 == longest
                         ? std::to_string(longest)
                         : std::to_string(enemies.size() + 1) + " to " + std::to_string(longest)) +
                    " has none");
        for (size_t i = 0; i < enemies.size(); ++i) {
            const Enemy& e = *enemies[i];
            if (e.perfab.empty()) Problem(At("EnemyJson", i, "perfab") + ": the enemy names no template");
            if (e.hp <= 0)
                Problem(At("EnemyJson", i, "hp") + ": an enemy needs hit points above 0, found " +
                        std::to_string(e.hp));
        }
    }

    void Bosses() {
        // Bosses refer to an enemy by its id, while waves take enemies by position. Reordering
        // EnemyJson therefore leaves this check's result unchanged but changes which enemy a wave
        // gets.
        std::set<int32_t> ids;
        for (const auto& e : t_.EnemyJson.data) ids.insert(e->id);
        const auto& rushes = t_.RushBossJson.data;
        for (size_t i = 0; i < rushes.size(); ++i) {
            if (!ids.count(rushes[i]->Boss))
                Problem(At("RushBossJson", i, "Boss") + ": no enemy with id " + std::to_string(rushes[i]->Boss) +
                        " in " + File("EnemyJson"));
            if (rushes[i]->Value < 1)
                Problem(At("RushBossJson", i, "Value") +
                        ": the boss comes when the spawn count reaches Value, which starts at 1; found " +
                        std::to_string(rushes[i]->Value));
        }
    }

    void CommonProps() {
        const auto& props = t_.CommonPropJson.data;
        for (size_t i = 0; i < props.size(); ++i) {
            // Common props carry type 2 and super props type 1, checked in SuperForms(); a row
            // placed in the wrong table shows up here.
            if (props[i]->type != 2)
                Problem(At("CommonPropJson", i, "type") + ": a common prop has type 2, found " +
                        std::to_string(props[i]->type));
            if (props[i]->rare < 1 || props[i]->rare > 3)
                Problem(At("CommonPropJson", i, "rare") + ": rarity is 1, 2 or 3 (it picks the drop), found " +
                        std::to_string(props[i]->rare));
        }
    }

    // Checks two orders at once: ids must rise at their first appearance, and levels must count up
    // within an id. Records of different weapons may interleave: ids 1, 1, 2, 1 with levels 1, 2,
    // 1, 3 pass. Gaps between ids are allowed.
    void Weapons() {
        const auto& weapons = t_.WeaponJson.data;
        if (weapons.empty()) Problem(File("WeaponJson") + ": the table holds no weapon");
        std::map<int32_t, int32_t> levels;  // weapon id -> records so far
        int32_t lastNew = 0;
        // Keeps the first record from being compared with the initial lastNew, so a table may open
        // with id 0 or a negative one.
        bool first = true;
        for (size_t i = 0; i < weapons.size(); ++i) {
            const Weapon& w = *weapons[i];
            auto [it, fresh] = levels.emplace(w.id, 0);
            if (fresh) {
                if (!first && w.id <= lastNew)
                    Problem(At("WeaponJson", i, "id") +
                            ": weapons come in ascending id order, as the account lists them; " + std::to_string(w.id) +
                            " comes after " + std::to_string(lastNew));
                // Keeps the highest id met, not the latest: with 1, 5, 3, 4 both 3 and 4 are
                // reported as coming after 5.
                lastNew = std::max(lastNew, w.id);
                first = false;
            }
            // The counter advances even when the level is wrong, so one slip gives one line:
            // levels 1, 3, 3 are reported at the second record alone.
            const int32_t expected = ++it->second;
            if (w.level != expected)
                Problem(At("WeaponJson", i, "level") + ": the levels of weapon " + std::to_string(w.id) +
                        " run 1, 2, 3 ... in order; expected " + std::to_string(expected) + ", found " +
                        std::to_string(w.level));
        }
    }

    void Items() {
        const auto& items = t_.ItemJson.data;
        std::map<int32_t, size_t> itemAt;
        std::map<int32_t, int32_t> perSkill;
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& it = *items[i];
            auto [seen, fresh] = itemAt.emplace(it.ID, i);
            if (!fresh)
                Problem(At("ItemJson", i, "ID") + ": item ID " + std::to_string(it.ID) +
                        " is given twice; the first is record " + std::to_string(seen->second + 1));
            if (!IsSkill(it.skill))
                Problem(At("ItemJson", i, "skill") + ": no skill with ID " + std::to_string(it.skill) + " in " +
                        File("SkillJson"));
            // Repeated items and items of unknown skills are counted too, so a duplicate ID can
            // make up the four and still be reported above.
            ++perSkill[it.skill];
        }
        for (const auto& [id, index] : skillAt_) {
            // Asks count first because [] would insert an entry. A skill without items is reported
            // with 0; five items are as wrong as three.
            const int32_t n = perSkill.count(id) ? perSkill[id] : 0;
            if (n != 4)
                Problem(File("ItemJson") + ": skill " + std::to_string(id) + " has " + std::to_string(n) +
                        " fragment items; its four attributes are paid with one each, so it needs 4");
        }
    }

    void SkillRanks() {
        const auto& ranks = t_.SkillRankJson.data;
        std::map<int32_t, size_t> rankAt;
        for (size_t i = 0; i < ranks.size(); ++i) {
            // Ranks are found by their level value, so the rows may come in any order, and rows
            // beyond the top rank are accepted.
            auto [seen, fresh] = rankAt.emplace(ranks[i]->level, i);
            if (!fresh)
                Problem(At("SkillRankJson", i, "level") + ": rank " + std::to_string(ranks[i]->level) +
                        " is given twice; the first is record " + std::to_string(seen->second + 1));
        }
        std::vector<int32_t> missing;
        for (int32_t level = 1; level <= GameData::AttributeTotleLv; ++level)
            if (!rankAt.count(level)) missing.push_back(level);
        // All absent ranks go into one line: without rows for 3 and 7 the message ends in "no row
        // has level 3, 7".
        if (!missing.empty()) {
            std::string list;
            for (int32_t l : missing) list += (list.empty() ? "" : ", ") + std::to_string(l);
            Problem(File("SkillRankJson") + ": the skill attributes rise to rank " +
                    std::to_string(GameData::AttributeTotleLv) + ", but no row has level " + list);
        }
    }

    void CharUpgrades() {
        const auto& rows = t_.CharUpgradeJson.data;
        std::map<int32_t, int32_t> levels;
        int32_t lines = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const CharUpgrade& r = *rows[i];
            auto [it, fresh] = levels.emplace(r.id, 0);
            // ++lines runs only for a new id, because && skips it otherwise; moving it out would
            // count records instead of attributes. Ids 1, 1, 2, 4 are reported at the 4, the third
            // new id, where 3 was expected. Unlike weapon ids, these may have no gaps.
            if (fresh && r.id != ++lines)
                Problem(At("CharUpgradeJson", i, "id") +
                        ": attribute n is entry n of the account's levels, so the lines are numbered 1, 2, 3 ... in "
                        "file order; expected " +
                        std::to_string(lines) + ", found " + std::to_string(r.id));
            const int32_t expected = ++it->second;
            if (r.level != expected)
                Problem(At("CharUpgradeJson", i, "level") + ": the levels of attribute " + std::to_string(r.id) +
                        " run 1, 2, 3 ... in order; expected " + std::to_string(expected) + ", found " +
                        std::to_string(r.level));
        }
    }

    void Achievements() {
        const auto& stages = t_.ChengJiuJson.data;
        std::map<int32_t, int32_t> ranks;
        for (size_t i = 0; i < stages.size(); ++i) {
            const ChengJiu& c = *stages[i];
            // Types without any stage are not reported. The message lists the types in words and
            // has to follow kAchievementTypes.
            if (!kAchievementTypes.count(c.leixing))
                Problem(At("ChengJiuJson", i, "leixing") + ": no achievement type " + std::to_string(c.leixing) +
                        " (the types are 1, 2, 4, 5, 6 and 7)");
            // A new type starts at 0 and so expects rank 1 first. Counting by type lets the stages
            // of different types interleave in the file.
            const int32_t expected = ++ranks[c.leixing];
            if (c.rank != expected)
                Problem(At("ChengJiuJson", i, "rank") + ": the stages of type " + std::to_string(c.leixing) +
                        " run 1, 2, 3 ... in order; expected " + std::to_string(expected) + ", found " +
                        std::to_string(c.rank));
        }
    }
};

}  // namespace

// The folder does no more than prefix the file names in the messages; nothing is read from it. The
// returned lines are plain strings and may outlive the tables.
std::vector<std::string> TableCheck::Check(const ConfigTables& tables, std::string_view folder) {
    return Checker(tables, folder).Run();
}

// Problems go to `err` and the record counts to `out`, so after a failure `out` has received
// nothing.
int TableCheck::Run(const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    // The overload with an error code does not throw; a missing path, a plain file and a path that
    // cannot be queried all end in this branch.
    if (!std::filesystem::is_directory(dir, ec)) {
        err << dir.string() << ": no such folder\n";
        return 1;
    }
    engine::FileResourceStore store(dir);
    ConfigTables tables;
    std::vector<std::string> problems;
    // Contents are checked once Read has succeeded, because the cross-references would mean little
    // with a table absent. When Read fails, the lines it left in `problems` are what gets printed.
    if (ConfigTables::Read(store, "", tables, problems)) problems = Check(tables);
    if (!problems.empty()) {
        for (const auto& p : problems) err << p << '\n';
        return 1;
    }
    // The lambda is generic because the record type differs from table to table. An empty table
    // prints "0 records", a single one "1 record".
    tables.ForEach([&](const char* name, const auto& table) {
        out << name << ": " << table.data.size() << (table.data.size() == 1 ? " record" : " records") << '\n';
    });
    return 0;
}
