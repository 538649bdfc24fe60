/*
 * Applies the game's rules to one account inside the caller's storage transaction. The constructor
 * condenses the tables and settings into lookup structures once, and the const methods after it
 * work from those. A request typically reads the role, checks whether it can go ahead, writes the
 * changed rows through tx and puts the new state in the reply; a failed check comes back as a
 * Result with a refusal code. AttributeLevels, Weapons and Skills lay stored rows over table
 * defaults. PlainPass and VerifiedPass are two gates in front of PassLevel, which pays through
 * Grant, while counters raised by Bump decide which achievement steps can be claimed.
 */
#include "server/GameRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "data/WeaponUnlock.h"
#include "engine/core/Assert.h"

namespace server {

namespace {

// Currencies never pass the range of their 32-bit fields.
int32_t AddClamped(int32_t a, int32_t b) {
    // The sum is taken in 64 bits, because two int32_t values could overflow before the cap is
    // applied. 2147483647 + 60 stays at 2147483647.
    int64_t sum = int64_t{a} + int64_t{b};
    return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Rows may come in any order for attributes, ranks and fragments, which are keyed or sorted here.
// Weapons are different: both the order of the weapons and the order of the rows within one weapon
// carry meaning.
GameRules::GameRules(const ConfigTables& tables, const Config& config) : config_(config) {
    for (const auto& r : tables.CharUpgradeJson.data) {
        auto it =
            std::find_if(attributes_.begin(), attributes_.end(), [&](const Attribute& a) { return a.id == r->id; });
        if (it == attributes_.end()) {
            // The entry starts with this row's level as its first level, and the min below lowers
            // it if a later row of the same attribute has a smaller one.
            attributes_.push_back({r->id, {}, r->level});
            it = attributes_.end() - 1;
        }
        // The cost filed under a level is the price of reaching it, since UpgradeAttribute looks
        // up level + 1. If a level appears twice, emplace keeps the first row.
        it->cost_by_level.emplace(r->level, r->cost);
        it->first_level = std::min(it->first_level, r->level);
    }
    for (const auto& r : tables.WeaponJson.data) {
        auto it = std::find_if(weapons_.begin(), weapons_.end(), [&](const WeaponLine& w) { return w.id == r->id; });
        if (it == weapons_.end()) {
            weapons_.push_back({r->id, {}});
            it = weapons_.end() - 1;
        }
        // The position in linghun stands for the level: UpgradeWeapon reads index lvl for the
        // souls needed to go from lvl to lvl + 1. Reordering a weapon's rows would therefore
        // change its prices.
        it->linghun.push_back(r->linghun);
    }
    for (const auto& r : tables.SkillRankJson.data) rank_cost_.emplace(r->level, r->cost);
    // Fragments by skill, in id order: the n-th fragment of a skill pays for its n-th attribute.
    std::map<int32_t, std::vector<int32_t>> by_skill;
    std::vector<int32_t> skill_order;
    for (const auto& r : tables.ItemJson.data) {
        if (!by_skill.count(r->skill)) skill_order.push_back(r->skill);
        by_skill[r->skill].push_back(r->ID);
    }
    for (int32_t skill : skill_order) {
        auto& ids = by_skill[skill];
        // Sorting makes the slot depend on the item ids and not on the row order. If skill 2 has
        // items 7, 5 and 9, then 5 pays for slot 0, 7 for slot 1 and 9 for slot 2.
        std::sort(ids.begin(), ids.end());
        for (size_t i = 0; i < ids.size(); ++i) fragments_[ids[i]] = FragmentKind{skill, i};
        skills_.push_back({skill, ids.size()});
        // The same ids are also kept by skill, because OpenChest starts from a tier, which is a
        // skill id, and needs the group to draw from.
        suipian_[skill] = ids;
    }
    for (const auto& r : tables.ChengJiuJson.data) {
        // The map sorts by type, so the order in which types first appear in the table is kept
        // separately; WriteProgress lists the steps in that order.
        if (!achievements_.count(r->leixing)) achievement_order_.push_back(r->leixing);
        achievements_[r->leixing].push_back(r);
    }
    // An upper bound for the kills one report may add: one for each boss row plus the enemies of
    // each wave. Three boss rows and waves of 20, 0 and 30 give 53. It is at least 1, and the sum
    // is 64-bit so large tables cannot overflow it before the clamp.
    int64_t kills = int64_t(tables.RushBossJson.data.size());
    for (const auto& w : tables.RushEnemyJson.data) kills += std::max(0, w->enemy);
    max_battle_kills_ = static_cast<int32_t>(std::clamp<int64_t>(kills, 1, std::numeric_limits<int32_t>::max()));
    // Sorting here does not disturb fragments_, which refers to a skill by its id and not by its
    // position in skills_.
    std::sort(skills_.begin(), skills_.end(), [](const SkillLine& a, const SkillLine& b) { return a.id < b.id; });

    // These checks must come before the lines below: first_rank_ may read the first entry of
    // rank_cost_, and CreateAccount clamps to a range of 1 to max_chapter_, which needs at least
    // one chapter.
    if (attributes_.empty()) throw std::runtime_error("tables: CharUpgradeJson has no attribute");
    if (weapons_.empty()) throw std::runtime_error("tables: WeaponJson has no weapon");
    if (rank_cost_.empty()) throw std::runtime_error("tables: SkillRankJson has no rank");
    if (tables.ChapterJson.data.empty()) throw std::runtime_error("tables: ChapterJson has no chapter");
    // Rank 0 is a valid setting, so only a negative value selects the table's lowest rank.
    first_rank_ = config_.new_account_skill_rank >= 0 ? config_.new_account_skill_rank : rank_cost_.begin()->first;
    max_chapter_ = static_cast<int32_t>(tables.ChapterJson.data.size());
    const auto& rows = tables.RushEnemyJson.data;
    // A negative rushspeed counts as no delay, so it cannot shorten the battle.
    auto delay = [&](size_t k) { return std::max(0.0, double{rows[k]->rushspeed}); };
    for (const auto& chapter : tables.ChapterJson.data) {
        // The first spawn after the first wave's delay, then after every
        // spawn its wave's delay, but for the last spawn's: nothing follows it.
        size_t waves = std::min(static_cast<size_t>(std::max(0, chapter->wave)), rows.size());
        // Example: 3 enemies at 2 s, then 5 at 1 s. The products give 6 + 5 = 11; adding the first
        // delay and taking off the last gives 11 + 2 - 1 = 12. Spawns then fall at 2, 4, 6, 8, 9,
        // 10, 11 and 12 s.
        double seconds = 0;
        std::optional<size_t> last;
        for (size_t k = 0; k < waves; ++k) {
            // A wave without enemies adds no time and must not become the last wave, or the wrong
            // delay would be taken off at the end.
            if (rows[k]->enemy <= 0) continue;
            seconds += delay(k) * rows[k]->enemy;
            last = k;
        }
        // A chapter that spawns nothing has no last wave and keeps a shortest time of 0.
        if (last) seconds += delay(0) - delay(*last);
        shortest_battle_.push_back(std::max(0.0, seconds));
    }
    // The setting can only lower the limit; a value beyond the table is cut to the number of
    // chapters. shortest_battle_ still covers the whole table.
    if (config_.max_chapter > 0) max_chapter_ = std::min(max_chapter_, config_.max_chapter);
}

bool GameRules::KnownAttribute(int32_t id) const {
    return std::any_of(attributes_.begin(), attributes_.end(), [&](const Attribute& a) { return a.id == id; });
}

bool GameRules::KnownWeapon(int32_t id) const {
    return std::any_of(weapons_.begin(), weapons_.end(), [&](const WeaponLine& w) { return w.id == id; });
}

bool GameRules::KnownFragment(int32_t item_id) const { return fragments_.count(item_id) != 0; }

// Writes the starting rows of a new account: attributes at their first level, weapons at level 1
// and skill slots at first_rank_. Without a uid from storage it returns before writing any of
// them.
std::optional<int32_t> GameRules::CreateAccount(AccountTx& tx, const std::string& device, const std::string& platform,
                                                int64_t now) const {
    // Works on a copy, so clamping the chapter leaves the shared settings as they are.
    RoleBaseData role = config_.new_account_role;
    role.CurChapterLv = std::clamp(role.CurChapterLv, 1, max_chapter_);
    auto uid = tx.CreateAccount(device, platform, role, now);
    if (!uid) return std::nullopt;
    for (const auto& a : attributes_) tx.PutAttribute(*uid, a.id, a.first_level);
    // The first weapon of the table is the hero's own, unlocked and in use.
    for (size_t i = 0; i < weapons_.size(); ++i) {
        WeaponInfo w;
        w.id = weapons_[i].id;
        w.lvl = 1;
        w.unlock = WeaponUnlock::OpenFromStart(i);
        w.used = i == 0;
        tx.PutWeapon(*uid, w);
    }
    for (const auto& s : skills_) tx.PutSkill(*uid, SkillItem{s.id, std::vector<int32_t>(s.slots, first_rank_)});
    // With a count of 0 no stacks are stored; UpgradeSkill and Grant read a missing stack as 0.
    if (config_.new_account_fragments > 0)
        for (const auto& [item, kind] : fragments_)
            tx.PutFragment(*uid, FragmentsItem{item, config_.new_account_fragments});
    return uid;
}

// The result runs parallel to attributes_, one level for each entry in the same order, and
// UpgradeAttribute relies on that when it uses one index for both. Stored ids that the tables do
// not have are left out.
std::vector<int32_t> GameRules::AttributeLevels(AccountTx& tx, int32_t uid) const {
    auto stored = tx.GetAttributes(uid);
    std::vector<int32_t> out;
    for (const auto& a : attributes_) {
        int32_t level = a.first_level;
        for (const auto& [id, lv] : stored)
            if (id == a.id) level = lv;
        out.push_back(level);
    }
    return out;
}

// Gives one row per weapon of the tables, filling in a level 1 row where the account has none
// stored.
std::vector<WeaponInfo> GameRules::Weapons(AccountTx& tx, int32_t uid) const {
    auto stored = tx.GetWeapons(uid);
    std::vector<WeaponInfo> out;
    for (const auto& line : weapons_) {
        WeaponInfo w;
        w.id = line.id;
        w.lvl = 1;
        for (const auto& s : stored)
            if (s.id == line.id) w = s;
        out.push_back(w);
    }
    // From here on a position no longer matches weapons_, which stays in table order. Callers have
    // to find a weapon in this list by id.
    std::sort(out.begin(), out.end(), [](const WeaponInfo& a, const WeaponInfo& b) { return a.id < b.id; });
    return out;
}

// Stored ranks are laid over a full set of first_rank_ slots, so the result has the slot count of
// the tables. Stored {3, 4} with three slots and a first rank of 1 gives {3, 4, 1}; surplus stored
// slots are dropped.
std::vector<SkillItem> GameRules::Skills(AccountTx& tx, int32_t uid) const {
    auto stored = tx.GetSkills(uid);
    std::vector<SkillItem> out;
    for (const auto& line : skills_) {
        SkillItem item{line.id, std::vector<int32_t>(line.slots, first_rank_)};
        for (const auto& s : stored)
            if (s.id == line.id)
                for (size_t i = 0; i < std::min(s.prop.size(), line.slots); ++i) item.prop[i] = s.prop[i];
        out.push_back(std::move(item));
    }
    return out;
}

// Unlike the other readers this one fills in nothing: a kind the account has no row for is absent,
// and callers must treat that as 0.
std::vector<FragmentsItem> GameRules::Fragments(AccountTx& tx, int32_t uid) const {
    std::vector<FragmentsItem> out;
    for (const auto& f : tx.GetFragments(uid))
        if (fragments_.count(f.id)) out.push_back(f);
    return out;
}

// Raises one attribute by one level. With 500 gold at level 3 and a cost of 200 filed under level
// 4, the account ends at level 4 with 300 gold.
GameRules::Result GameRules::UpgradeAttribute(AccountTx& tx, int32_t uid, int32_t id) const {
    auto role = tx.GetRole(uid);
    if (!role) return Result::Refuse("no_account");
    // The endpoint checked the id against KnownAttribute.
    BW_ASSERT(KnownAttribute(id), "an attribute of the tables");
    // The search has no end test; it stops only because the id is known to be in attributes_.
    size_t index = 0;
    while (attributes_[index].id != id) ++index;
    const Attribute& attr = attributes_[index];
    int32_t level = AttributeLevels(tx, uid)[index];
    // A level without a cost row cannot be reached, so a gap in the table ends the upgrades just
    // as its last level does.
    auto next = attr.cost_by_level.find(level + 1);
    if (next == attr.cost_by_level.end()) return Result::Refuse("max_level");
    if (role->Gold < next->second) return Result::Refuse("not_enough_gold");
    role->Gold -= next->second;
    tx.PutRole(uid, *role);
    tx.PutAttribute(uid, id, level + 1);
    Bump(tx, uid, kUpgrades, 1);
    Result r;
    r.reply.Key("Gold").Int(role->Gold).Key("level").Int(level + 1);
    return r;
}

// Moves souls from the role into a weapon's exp and raises the level once the need is met. One
// call gains at most one level, because spend never exceeds what is still needed.
GameRules::Result GameRules::UpgradeWeapon(AccountTx& tx, int32_t uid, int32_t id) const {
    auto role = tx.GetRole(uid);
    if (!role) return Result::Refuse("no_account");
    // The endpoint checked the id against KnownWeapon; every weapon of the
    // tables has its row (Weapons fills the missing ones).
    BW_ASSERT(KnownWeapon(id), "a weapon of the tables");
    // This index is the weapon's place in the tables, which the unlock rule below works with. It
    // is separate from the iterator w, which points into the list sorted by id.
    size_t line = 0;
    while (weapons_[line].id != id) ++line;
    const auto& levels = weapons_[line].linghun;
    auto weapons = Weapons(tx, uid);
    auto w = std::find_if(weapons.begin(), weapons.end(), [&](const WeaponInfo& x) { return x.id == id; });
    BW_ASSERT(w != weapons.end(), "the account's row of the weapon");
    if (!w->unlock) return Result::Refuse("weapon_locked");
    // Keeps the index levels[lvl] in range: with 3 entries, level 2 reads the last one and level 3
    // is the maximum.
    if (w->lvl >= static_cast<int32_t>(levels.size())) return Result::Refuse("max_level");
    // Souls go toward the next level's need: all the account holds, or at
    // most one infusion's worth when the settings give one.
    int32_t need = std::max(0, levels[static_cast<size_t>(w->lvl)] - w->exp);
    // With no infusion limit, a partial payment is accepted. If the next level needs 100, exp is
    // 30 and the account holds 50 souls, all 50 go in and exp becomes 80. With a limit of 60 the
    // same account is refused, because the whole instalment must be affordable.
    int32_t spend = std::min(need, role->LingHun);
    if (config_.weapon_infusion_souls > 0) {
        spend = std::min(need, config_.weapon_infusion_souls);
        if (role->LingHun < spend) return Result::Refuse("not_enough_souls");
    } else if (need > 0 && spend == 0) {
        return Result::Refuse("not_enough_souls");
    }
    role->LingHun -= spend;
    w->exp += spend;
    // A need already met, or a level that costs nothing, passes with a spend of 0, so the weapon
    // still levels up. Exp restarts at 0 for each level.
    if (w->exp >= levels[static_cast<size_t>(w->lvl)]) {
        w->lvl += 1;
        w->exp = 0;
    }
    tx.PutWeapon(uid, *w);
    // Reaching certain levels opens another weapon. OpenedBy answers with a place in weapons_, so
    // it is turned into an id before searching the sorted list.
    if (auto opened = WeaponUnlock::OpenedBy(line, w->lvl, levels.size(), weapons_.size())) {
        auto next = std::find_if(weapons.begin(), weapons.end(),
                                 [&](const WeaponInfo& x) { return x.id == weapons_[*opened].id; });
        BW_ASSERT(next != weapons.end(), "the account's row of the next weapon");
        // An already open weapon is not written again.
        if (!next->unlock) {
            next->unlock = true;
            tx.PutWeapon(uid, *next);
        }
    }
    tx.PutRole(uid, *role);
    Bump(tx, uid, kInfusions, 1);
    Result r;
    r.reply.Key("exp").Int(w->exp).Key("level").Int(w->lvl).Key("LingHun").Int(role->LingHun);
    return r;
}

// Puts one weapon in use and takes the others out of use. The id must belong to the tables, for
// only then does Weapons hold a row for it.
GameRules::Result GameRules::ChangeWeapon(AccountTx& tx, int32_t uid, int32_t id) const {
    auto weapons = Weapons(tx, uid);
    auto chosen = std::find_if(weapons.begin(), weapons.end(), [&](const WeaponInfo& x) { return x.id == id; });
    if (!chosen->unlock) return Result::Refuse("weapon_locked");
    for (auto& w : weapons) {
        bool used = w.id == id;
        // Only rows whose flag changes are written, usually the old weapon and the new one.
        // Choosing the weapon already in use writes nothing and still answers with the list.
        if (w.used != used) {
            w.used = used;
            tx.PutWeapon(uid, w);
        }
    }
    Result r;
    r.reply.Key("id").Int(id).Key("data").List(weapons);
    return r;
}

// The fragment's item id decides both the skill and the slot to raise. It must be a known
// fragment, since at() throws for others.
GameRules::Result GameRules::UpgradeSkill(AccountTx& tx, int32_t uid, int32_t item_id) const {
    const FragmentKind& kind = fragments_.at(item_id);
    auto skills = Skills(tx, uid);
    auto skill = std::find_if(skills.begin(), skills.end(), [&](const SkillItem& s) { return s.id == kind.skill; });
    int32_t rank = skill->prop[kind.slot];
    // Two limits end in the same refusal: the configured highest rank, and a rank table that has
    // no row for the next rank.
    if (rank >= config_.skill_max_rank) return Result::Refuse("max_rank");
    auto next = rank_cost_.find(rank + 1);
    if (next == rank_cost_.end()) return Result::Refuse("max_rank");
    auto fragments = Fragments(tx, uid);
    auto stack =
        std::find_if(fragments.begin(), fragments.end(), [&](const FragmentsItem& f) { return f.id == item_id; });
    int32_t owned = stack == fragments.end() ? 0 : stack->num;
    if (owned < next->second) return Result::Refuse("not_enough_fragments");
    // Reached without a stack only when the next rank costs no fragments, as 0 owned would
    // otherwise have been refused. An empty stack is added so the code below has one to write.
    if (stack == fragments.end()) {
        fragments.push_back(FragmentsItem{item_id, 0});
        std::sort(fragments.begin(), fragments.end(),
                  [](const FragmentsItem& a, const FragmentsItem& b) { return a.id < b.id; });
        // The insertion and the sort invalidate the earlier iterator, so the stack has to be
        // looked up again.
        stack =
            std::find_if(fragments.begin(), fragments.end(), [&](const FragmentsItem& f) { return f.id == item_id; });
    }
    stack->num = owned - next->second;
    tx.PutFragment(uid, *stack);
    skill->prop[kind.slot] = rank + 1;
    tx.PutSkill(uid, *skill);
    Result r;
    r.reply.Key("fragments").List(fragments).Key("skill").Record(*skill);
    return r;
}

// Adds a reward to the role in memory and to the stored fragments. The role itself is not stored
// here, so the caller must call PutRole afterwards.
GameRules::Granted GameRules::Grant(AccountTx& tx, int32_t uid, RoleBaseData& role, const Reward& reward,
                                    int32_t chapter) const {
    auto amount = [&](int32_t base, int32_t per_chapter) {
        // A base of 100 with 10 per chapter pays 150 at chapter 5. The product is computed in 64
        // bits and then capped.
        int64_t v = int64_t{base} + int64_t{per_chapter} * chapter;
        return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
    };
    // Granted holds the amounts of the reward itself; a balance that hits the cap may rise by
    // less.
    Granted g;
    g.LingShi = amount(reward.LingShi, reward.LingShi_per_chapter);
    g.Gold = amount(reward.Gold, reward.Gold_per_chapter);
    g.LingHun = amount(reward.LingHun, reward.LingHun_per_chapter);
    g.fragments = reward.fragments;
    role.LingShi = AddClamped(role.LingShi, g.LingShi);
    role.Gold = AddClamped(role.Gold, g.Gold);
    role.LingHun = AddClamped(role.LingHun, g.LingHun);
    if (reward.fragments > 0) {
        auto stored = Fragments(tx, uid);
        // Goes through the kinds of the tables and not the stored stacks, so a kind the account
        // never had gets a stack too.
        for (const auto& [item, kind] : fragments_) {
            int32_t num = 0;
            for (const auto& f : stored)
                if (f.id == item) num = f.num;
            tx.PutFragment(uid, FragmentsItem{item, AddClamped(num, reward.fragments)});
        }
    }
    return g;
}

// The reported level is the chapter that would be open after the win. At chapter 5, level 6 means
// that chapter 5 was won, level 5 means an earlier one was, and other values are refused.
GameRules::Result GameRules::PassLevel(AccountTx& tx, int32_t uid, int32_t level) const {
    auto role = tx.GetRole(uid);
    if (!role) return Result::Refuse("no_account");
    int32_t current = role->CurChapterLv;
    // The chapters cleared so far; the account's chapter says as much for
    // every chapter but the last, whose clear opens nothing.
    int32_t cleared = std::max(tx.GetCounters(uid)[kChaptersCleared], current - 1);
    Granted g;
    // The second condition stops the last chapter from paying its first reward twice. With 10
    // chapters, the first report of 11 finds 9 cleared, pays and stores 10; the next finds 10
    // cleared and falls to the branch below.
    if (level == current + 1 && cleared < current) {
        // The highest chapter won for the first time: the next one opens, unless it was the last.
        g = Grant(tx, uid, *role, config_.highest_chapter, current);
        if (current < max_chapter_) role->CurChapterLv = level;
        tx.PutCounter(uid, kChaptersCleared, current);
    } else if (level == current || level == current + 1) {
        // An earlier chapter won again, or the last one replayed.
        g = Grant(tx, uid, *role, config_.earlier_chapter, 0);
    } else {
        return Result::Refuse("bad_level");
    }
    tx.PutRole(uid, *role);
    Result r;
    r.reply.Key("lingshi").Int(role->LingShi);
    r.reply.Key("granted").BeginObject();
    r.reply.Key("LingShi").Int(g.LingShi).Key("Gold").Int(g.Gold).Key("LingHun").Int(g.LingHun);
    r.reply.Key("fragments").Int(g.fragments).EndObject();
    r.reply.Key("Gold").Int(role->Gold).Key("LingHun").Int(role->LingHun).Key("CurChapterLv").Int(role->CurChapterLv);
    r.reply.Key("fragments").List(Fragments(tx, uid));
    return r;
}

// A chapter past the end of the table uses the last chapter's time, and one below 1 gives 0.
// Chapters count from 1, hence the index less one.
double GameRules::ShortestBattleSeconds(int32_t chapter) const {
    if (chapter < 1 || shortest_battle_.empty()) return 0;
    return shortest_battle_[static_cast<size_t>(std::min<int64_t>(chapter, int64_t(shortest_battle_.size())) - 1)];
}

// Takes a win without a battle record, provided enough time has passed. The required time is that
// of the account's current chapter, even when the report is for an earlier one.
GameRules::Result GameRules::PlainPass(AccountTx& tx, int32_t uid, int32_t level, int64_t login_ms,
                                       int64_t now_ms) const {
    auto role = tx.GetRole(uid);
    if (!role) return Result::Refuse("no_account");
    // The wait runs from the later of the two moments, so neither a fresh login nor a recent pass
    // can be skipped over.
    int64_t since = std::max(login_ms, tx.GetLastPass(uid).value_or(0));
    // Whole seconds, rounded down: the battle's float delays never make it longer.
    auto need_ms =
        static_cast<int64_t>(std::floor(ShortestBattleSeconds(role->CurChapterLv) * config_.pass_min_time_share)) *
        1000;
    if (now_ms - since < need_ms) {
        Result r = Result::Refuse("pass_too_soon", 429);
        // Rounds up to whole seconds, so a client that waits that long is not early again. With
        // 12000 ms needed and 9500 gone, 2500 remain and the answer is 3.
        r.retry_after = static_cast<int>(std::max<int64_t>(1, (need_ms - (now_ms - since) + 999) / 1000));
        return r;
    }
    Result r = PassLevel(tx, uid, level);
    // A refused report leaves the last pass time alone, so it does not restart the wait.
    if (r.refusal.empty()) tx.PutLastPass(uid, now_ms);
    return r;
}

// Takes a win against a ticket, with no time rule of its own. The ticket must belong to this
// account, be for the same level and be unused.
GameRules::Result GameRules::VerifiedPass(AccountTx& tx, int32_t uid, int32_t level, const std::string& ticket,
                                          int32_t kills, int64_t now_ms) const {
    // The account is locked, so no other report of this ticket runs meanwhile;
    // the conditional update guards it all the same.
    auto t = tx.GetTicket(ticket);
    // A ticket of another account gets the same answer as one that does not exist.
    if (!t || t->uid != uid) return Result::Refuse("unknown_ticket", 400);
    if (t->level != level) return Result::Refuse("ticket_level", 400);
    // Marked as used only after the owner and the level match, so a report with the wrong level
    // does not spend the ticket.
    if (t->used || !tx.UseTicket(ticket, uid)) return Result::Refuse("ticket_used", 409);
    Result r = PassLevel(tx, uid, level);
    if (!r.refusal.empty()) return r;
    if (kills > 0) Bump(tx, uid, kKills, std::min(kills, max_battle_kills_));
    // Storing the time here makes a later PlainPass count its wait from this win as well.
    tx.PutLastPass(uid, now_ms);
    return r;
}

// Returns the account's state as the text of one JSON object, or an empty string when there is no
// such account.
std::string GameRules::StartState(AccountTx& tx, int32_t uid) const {
    auto role = tx.GetRole(uid);
    if (!role) return std::string();
    JsonWriter w;
    w.Key("role").Record(*role);
    // The levels are written without ids, so a reader has to know the order of attributes_ to
    // match them up.
    w.Key("attribute_levels").BeginArray();
    for (int32_t level : AttributeLevels(tx, uid)) w.Int(level);
    w.EndArray();
    w.Key("weapons").List(Weapons(tx, uid));
    w.Key("skills").List(Skills(tx, uid));
    w.Key("fragments").List(Fragments(tx, uid));
    return "{" + w.Members() + "}";
}

void GameRules::Bump(AccountTx& tx, int32_t uid, const char* counter, int32_t by) const {
    tx.AddCounter(uid, counter, by);
}

// Steps count from 1, and a type with no stored row is still at its first step.
int32_t GameRules::StepOf(AccountTx& tx, int32_t uid, int32_t type) const {
    for (const auto& [t, step] : tx.GetAchievementSteps(uid))
        if (t == type) return step;
    return 1;
}

// Returns the tier counted from 1, or 0 when the value lies above the last threshold. With {65,
// 90, 98, 100}, 65 gives tier 1, 66 gives 2 and 99 gives 4. The thresholds must be in rising
// order.
int32_t GameRules::TierOf(const std::vector<int32_t>& thresholds, int32_t value) {
    for (size_t i = 0; i < thresholds.size(); ++i)
        if (thresholds[i] >= value) return static_cast<int32_t>(i) + 1;
    return 0;
}

bool GameRules::StepDone(int32_t type, const ChengJiu& step, const std::map<std::string, int32_t>& counters,
                         const RoleBaseData& role) const {
    // A counter that was never raised has no entry and reads as 0.
    auto value = [&](const char* name) {
        auto it = counters.find(name);
        return it == counters.end() ? 0 : it->second;
    };
    switch (type) {
        case 1: return value(kKills) >= step.cishu;
        // Takes the larger of the counter and the chapter before the current one, as PassLevel
        // does. An account at chapter 6 without the counter has 5 chapters cleared.
        case 2: return step.chapter <= std::max(value(kChaptersCleared), role.CurChapterLv - 1);
        case 4: return value(kUpgrades) >= step.cishu;
        case 5: return value(kDraws) >= step.cishu;
        case 6: return value(kAdverts) >= step.cishu;
        case 7: return value(kInfusions) >= step.cishu;
        default: return false;  // a type without a progress rule is never done
    }
}

// Appends counters, steps and balance to a reply that may already hold other keys. Counters and
// steps are read from storage, so callers write their changes first; LingShi comes from the role
// passed in.
void GameRules::WriteProgress(AccountTx& tx, int32_t uid, const RoleBaseData& role, JsonWriter& reply) const {
    auto counters = tx.GetCounters(uid);
    reply.Key("counters").BeginObject();
    // Indexing the local map gives 0 for a counter with no entry, so the reply always has these
    // keys.
    for (const char* name : {kKills, kUpgrades, kDraws, kAdverts, kInfusions}) reply.Key(name).Int(counters[name]);
    reply.Key(kChaptersCleared).Int(std::max(counters[kChaptersCleared], role.CurChapterLv - 1));
    reply.EndObject();
    auto stored = tx.GetAchievementSteps(uid);
    reply.Key("steps").BeginArray();
    for (int32_t type : achievement_order_) {
        int32_t step = 1;
        for (const auto& [t, s] : stored)
            if (t == type) step = s;
        reply.BeginObject().Key("type").Int(type).Key("rank").Int(step).EndObject();
    }
    reply.EndArray();
    reply.Key("LingShi").Int(role.LingShi);
}

// Adds reported kills, if there are any, and then answers with the progress, so the reply is read
// after the addition. One report adds at most max_battle_kills_.
GameRules::Result GameRules::Achievements(AccountTx& tx, int32_t uid, int32_t kills) const {
    auto role = tx.GetRole(uid);
    if (!role) return Result::Refuse("no_account");
    if (kills > 0) Bump(tx, uid, kKills, std::min(kills, max_battle_kills_));
    Result r;
    WriteProgress(tx, uid, *role, r.reply);
    return r;
}

// Claims the current step of one type and moves on to the next; several finished steps take
// several calls. The type must be in the tables, since at() throws for others.
GameRules::Result GameRules::ClaimAchievement(AccountTx& tx, int32_t uid, int32_t type) const {
    auto role = tx.GetRole(uid);
    if (!role) return Result::Refuse("no_account");
    int32_t step = StepOf(tx, uid, type);
    std::shared_ptr<ChengJiu> row;
    for (const auto& r : achievements_.at(type))
        if (r->rank == step) {
            row = r;
            break;
        }
    // After the last step is claimed the stored step is one past the table: with 3 steps it
    // becomes 4, no row has that rank, and further claims end here.
    if (!row) return Result::Refuse("all_claimed");
    if (!StepDone(type, *row, tx.GetCounters(uid), *role)) return Result::Refuse("not_done");
    tx.PutAchievementStep(uid, type, step + 1);
    role->LingShi = AddClamped(role->LingShi, config_.achievement_reward);
    tx.PutRole(uid, *role);
    Result r;
    r.reply.Key("granted").Int(config_.achievement_reward);
    WriteProgress(tx, uid, *role, r.reply);
    return r;
}

// Charges the price once and then makes count separate draws, so the same fragment can come up
// more than once. The goods number must be a key of shop_chests.
GameRules::Result GameRules::OpenChest(AccountTx& tx, int32_t uid, int32_t goods, const Random& random) const {
    auto role = tx.GetRole(uid);
    if (!role) return Result::Refuse("no_account");
    const ShopChest& chest = config_.shop_chests.at(goods);
    if (role->LingShi < chest.price) return Result::Refuse("not_enough_lingshi");
    role->LingShi -= chest.price;
    auto fragments = Fragments(tx, uid);
    std::vector<int32_t> items;
    for (int32_t i = 0; i < chest.count; ++i) {
        // A draw of 1 to 99 picks the tier; one fragment of that tier's group, evenly.
        int32_t tier = TierOf(chest.thresholds, random(1, 100));
        auto group = suipian_.find(tier);
        // A tier without fragments yields nothing for this draw, so items may hold fewer entries
        // than count.
        if (group == suipian_.end() || group->second.empty()) continue;
        // random must leave out its upper bound, as the draw of 1 to 99 from random(1, 100)
        // implies; a group of 3 then gives indexes 0 to 2.
        int32_t id = group->second[static_cast<size_t>(random(0, static_cast<int32_t>(group->second.size())))];
        items.push_back(id);
        // Looked up afresh for each draw, because adding a stack may move the vector's contents.
        auto stack =
            std::find_if(fragments.begin(), fragments.end(), [&](const FragmentsItem& f) { return f.id == id; });
        if (stack == fragments.end()) {
            fragments.push_back(FragmentsItem{id, 0});
            stack = fragments.end() - 1;
        }
        stack->num = AddClamped(stack->num, 1);
    }
    // New stacks were appended at the end, so the list is put back in id order for the reply.
    std::sort(fragments.begin(), fragments.end(),
              [](const FragmentsItem& a, const FragmentsItem& b) { return a.id < b.id; });
    for (const auto& f : fragments) tx.PutFragment(uid, f);
    tx.PutRole(uid, *role);
    // Counts opened chests, not fragments: a chest of 12 raises the counter by 1.
    Bump(tx, uid, kDraws, 1);
    Result r;
    r.reply.Key("items").BeginArray();
    for (int32_t id : items) r.reply.Int(id);
    r.reply.EndArray();
    r.reply.Key("LingShi").Int(role->LingShi).Key("QiuDaoCount").Int(tx.GetCounters(uid)[kDraws]);
    r.reply.Key("fragments").List(fragments);
    return r;
}

// Counts one advert view, identified by trans_id, and pays its placement's reward. The placement
// must be a key of advert_placements.
GameRules::Result GameRules::AdvertReward(AccountTx& tx, int32_t uid, const std::string& placement,
                                          const std::string& trans_id, int64_t day) const {
    auto role = tx.GetRole(uid);
    if (!role) return Result::Refuse("no_account");
    const AdvertPlacement& p = config_.advert_placements.at(placement);
    Result r;
    if (!tx.AddAdvertView(uid, trans_id, placement, day)) {
        // The same view reported again (a network retries until it hears back): paid once already.
        r.reply.Key("repeated").Bool(true);
    } else {
        // The count is taken after the new view was added, hence > and not >=. With a cap of 10, a
        // count of 10 is still paid and 11 is refused.
        if (tx.CountAdvertViews(uid, placement, day) > p.daily_cap) return Result::Refuse("daily_cap");
        // Placements with another currency change no balance here, yet their views still raise the
        // advert counter below.
        if (p.currency == "LingShi") {
            role->LingShi = AddClamped(role->LingShi, p.amount);
            role->GetDimondCount = AddClamped(role->GetDimondCount, 1);
            tx.PutRole(uid, *role);
        }
        Bump(tx, uid, kAdverts, 1);
        r.reply.Key("repeated").Bool(false);
    }
    // A repeated report gets the same keys with the current balances, so a client that missed the
    // first answer can catch up.
    r.reply.Key("LingShi").Int(role->LingShi).Key("GetDimondCount").Int(role->GetDimondCount);
    r.reply.Key("KanGuangGao").Int(tx.GetCounters(uid)[kAdverts]);
    r.reply.Key("today").Int(tx.CountAdvertViews(uid, placement, day)).Key("daily_cap").Int(p.daily_cap);
    return r;
}

}  // namespace server
