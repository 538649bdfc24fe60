/*
 * Passes account writes on to an inner transaction and turns the changes they make into ledger
 * rows. For each uid it holds the values last read or written; a write is compared with those,
 * after loading them from the inner transaction if none are held, and then replaces them so that
 * the next write compares with it. Rows gather in memory until a flush hands them over, so rows
 * not flushed before the commit are missing from it.
 */
#include "server/LedgerTx.h"

namespace server {

namespace {

// The role's balances and levels that the ledger follows.
struct RoleValue {
    const char* name;
    int32_t RoleBaseData::*field;
};
// CreateAccount and PutRole both loop over this table, so a field listed here is followed by both.
// The names go into the rows as they stand.
constexpr RoleValue kRoleValues[] = {
    {"Gold", &RoleBaseData::Gold},
    {"LingShi", &RoleBaseData::LingShi},
    {"LingHun", &RoleBaseData::LingHun},
    {"CurChapterLv", &RoleBaseData::CurChapterLv},
};

int32_t ValueOr0(const std::map<int32_t, int32_t>& m, int32_t id) {
    auto it = m.find(id);
    return it == m.end() ? 0 : it->second;
}

}  // namespace

void LedgerTx::Record(int32_t uid, std::string what, int64_t before, int64_t after) {
    // Gold written as 80, 80 and 50 from a start of 100 leaves two rows, 100 to 80 and 80 to 50.
    if (before == after) return;
    pending_.push_back(
        LedgerEntry{0, uid, std::move(what), before, after, source_.endpoint, source_.request, source_.time_ms});
}

void LedgerTx::Flush() {
    if (pending_.empty()) return;
    tx_.AddLedger(pending_);
    pending_.clear();
}

std::optional<int32_t> LedgerTx::CreateAccount(const std::string& device, const std::string& platform,
                                               const RoleBaseData& role, int64_t now) {
    auto uid = tx_.CreateAccount(device, platform, role, now);
    if (!uid) return uid;
    // A new account starts from nothing: its first values are its first rows.
    Seen& seen = seen_[*uid];
    seen = Seen{};
    for (const auto& v : kRoleValues) Record(*uid, v.name, 0, role.*(v.field));
    seen.role = role;
    // An empty map means the account is known to hold nothing, while an unset optional makes the
    // first Put read the store.
    seen.attributes.emplace();
    seen.weapons.emplace();
    seen.skills.emplace();
    seen.fragments.emplace();
    return uid;
}

std::optional<RoleBaseData> LedgerTx::GetRole(int32_t uid) {
    auto role = tx_.GetRole(uid);
    seen_[uid].role = role;
    return role;
}

void LedgerTx::PutRole(int32_t uid, const RoleBaseData& role) {
    Seen& seen = seen_[uid];
    // Has to be read before the write below; afterwards the store would return the new role and no
    // change would show.
    if (!seen.role) seen.role = tx_.GetRole(uid);
    RoleBaseData before = seen.role.value_or(RoleBaseData{});
    tx_.PutRole(uid, role);
    for (const auto& v : kRoleValues) Record(uid, v.name, before.*(v.field), role.*(v.field));
    seen.role = role;
}

std::vector<std::pair<int32_t, int32_t>> LedgerTx::GetAttributes(int32_t uid) {
    auto out = tx_.GetAttributes(uid);
    // Starts a fresh map each time, so ids from an earlier read don't linger.
    auto& m = seen_[uid].attributes.emplace();
    for (const auto& [id, level] : out) m[id] = level;
    return out;
}

void LedgerTx::PutAttribute(int32_t uid, int32_t id, int32_t level) {
    Seen& seen = seen_[uid];
    // Fills the entry that seen refers to; std::map references stay valid across insertions, so
    // seen.attributes is set after this call.
    if (!seen.attributes) GetAttributes(uid);
    tx_.PutAttribute(uid, id, level);
    Record(uid, "attribute:" + std::to_string(id), ValueOr0(*seen.attributes, id), level);
    (*seen.attributes)[id] = level;
}

std::vector<WeaponInfo> LedgerTx::GetWeapons(int32_t uid) {
    auto out = tx_.GetWeapons(uid);
    auto& m = seen_[uid].weapons.emplace();
    for (const auto& w : out) m[w.id] = w.lvl;
    return out;
}

void LedgerTx::PutWeapon(int32_t uid, const WeaponInfo& weapon) {
    Seen& seen = seen_[uid];
    if (!seen.weapons) GetWeapons(uid);
    tx_.PutWeapon(uid, weapon);
    Record(uid, "weapon:" + std::to_string(weapon.id), ValueOr0(*seen.weapons, weapon.id), weapon.lvl);
    (*seen.weapons)[weapon.id] = weapon.lvl;
}

std::vector<SkillItem> LedgerTx::GetSkills(int32_t uid) {
    auto out = tx_.GetSkills(uid);
    auto& m = seen_[uid].skills.emplace();
    for (const auto& s : out) m[s.id] = s.prop;
    return out;
}

void LedgerTx::PutSkill(int32_t uid, const SkillItem& skill) {
    Seen& seen = seen_[uid];
    if (!seen.skills) GetSkills(uid);
    tx_.PutSkill(uid, skill);
    auto& ranks = (*seen.skills)[skill.id];
    // Each slot gets its own row: with ranks {2} held and prop {3, 1}, slot 0 goes from 2 to 3 and
    // slot 1 from 0 to 1.
    for (size_t slot = 0; slot < skill.prop.size(); ++slot) {
        int32_t before = slot < ranks.size() ? ranks[slot] : 0;
        Record(uid, "skill:" + std::to_string(skill.id) + ":" + std::to_string(slot), before, skill.prop[slot]);
    }
    // The store writes every slot it is given and keeps the others.
    if (ranks.size() < skill.prop.size()) ranks.resize(skill.prop.size(), 0);
    for (size_t slot = 0; slot < skill.prop.size(); ++slot) ranks[slot] = skill.prop[slot];
}

std::vector<FragmentsItem> LedgerTx::GetFragments(int32_t uid) {
    auto out = tx_.GetFragments(uid);
    auto& m = seen_[uid].fragments.emplace();
    for (const auto& f : out) m[f.id] = f.num;
    return out;
}

void LedgerTx::PutFragment(int32_t uid, const FragmentsItem& fragment) {
    Seen& seen = seen_[uid];
    if (!seen.fragments) GetFragments(uid);
    tx_.PutFragment(uid, fragment);
    Record(uid, "fragment:" + std::to_string(fragment.id), ValueOr0(*seen.fragments, fragment.id), fragment.num);
    (*seen.fragments)[fragment.id] = fragment.num;
}

bool LedgerTx::DeleteAccount(int32_t uid) {
    // Rows still pending must go out before the delete, which in the memory store also removes the
    // uid's ledger; flushed later, they would outlive the account.
    Flush();
    seen_.erase(uid);
    return tx_.DeleteAccount(uid);
}

}  // namespace server
