/*
 * Keeps the accounts in process memory behind the transaction interface. A run takes the store's
 * mutex, copies the whole state, gives the body a transaction on that copy and moves the copy back
 * only if the body returns true. The account methods can therefore edit in place, with no locking
 * or undo of their own. Account data is looked up by uid through one helper; for an unknown uid,
 * reads come back empty and writes to the account do nothing.
 */
#include "server/MemoryStore.h"

#include <algorithm>

namespace server {

namespace {

// The account data of one in-memory transaction: a private copy of the state.
class MemoryTx : public AccountTx {
public:
    // Keeps a reference, so the state must outlive the transaction.
    explicit MemoryTx(MemoryStore::State& s) : s_(s) {}

    std::optional<int32_t> FindAccount(const std::string& device) override {
        auto it = s_.devices.find(device);
        if (it == s_.devices.end()) return std::nullopt;
        return it->second;
    }
    std::optional<int32_t> CreateAccount(const std::string& device, const std::string& platform,
                                         const RoleBaseData& role, int64_t now) override {
        // A device belongs to one account at most. The check comes before a uid is drawn, so a
        // refusal uses up no number.
        if (s_.devices.count(device)) return std::nullopt;
        int32_t uid = s_.next_uid++;
        MemoryStore::Account a;
        a.device = device;
        a.platform = platform;
        a.created_at = now;
        a.role = role;
        s_.accounts.emplace(uid, std::move(a));
        s_.devices.emplace(device, uid);
        return uid;
    }
    // The connection holds the store's mutex for the whole transaction, so there is nothing left
    // to lock and the answer is just whether the account exists.
    bool LockAccount(int32_t uid) override { return s_.accounts.count(uid) != 0; }
    bool RenameAccount(int32_t uid, const std::string& device) override {
        auto it = s_.accounts.find(uid);
        // The new name must be free in the index, so renaming an account to the device it already
        // has returns false too.
        if (it == s_.accounts.end() || s_.devices.count(device)) return false;
        // Needs the old name, so it comes before the assignment; otherwise the old device would
        // still lead FindAccount to this account.
        s_.devices.erase(it->second.device);
        it->second.device = device;
        s_.devices[device] = uid;
        return true;
    }
    std::optional<RoleBaseData> GetRole(int32_t uid) override {
        auto* a = Find(uid);
        if (!a) return std::nullopt;
        return a->role;
    }
    void PutRole(int32_t uid, const RoleBaseData& role) override {
        if (auto* a = Find(uid)) a->role = role;
    }
    std::optional<SessionRecord> GetSession(int32_t uid) override {
        auto* a = Find(uid);
        if (!a) return std::nullopt;
        return a->session;
    }
    void PutSession(int32_t uid, const SessionRecord& session) override {
        if (auto* a = Find(uid)) a->session = session;
    }
    std::vector<std::pair<int32_t, int32_t>> GetAttributes(int32_t uid) override {
        std::vector<std::pair<int32_t, int32_t>> out;
        if (auto* a = Find(uid))
            for (auto& [id, lv] : a->attributes) out.emplace_back(id, lv);
        return out;
    }
    void PutAttribute(int32_t uid, int32_t id, int32_t level) override {
        if (auto* a = Find(uid)) a->attributes[id] = level;
    }
    std::vector<WeaponInfo> GetWeapons(int32_t uid) override { return Values(uid, &MemoryStore::Account::weapons); }
    void PutWeapon(int32_t uid, const WeaponInfo& w) override {
        if (auto* a = Find(uid)) a->weapons[w.id] = w;
    }
    std::vector<SkillItem> GetSkills(int32_t uid) override { return Values(uid, &MemoryStore::Account::skills); }
    void PutSkill(int32_t uid, const SkillItem& s) override {
        if (auto* a = Find(uid)) a->skills[s.id] = s;
    }
    std::vector<FragmentsItem> GetFragments(int32_t uid) override {
        return Values(uid, &MemoryStore::Account::fragments);
    }
    void PutFragment(int32_t uid, const FragmentsItem& f) override {
        if (auto* a = Find(uid)) a->fragments[f.id] = f;
    }

    std::map<std::string, int32_t> GetCounters(int32_t uid) override {
        auto* a = Find(uid);
        return a ? a->counters : std::map<std::string, int32_t>{};
    }
    void PutCounter(int32_t uid, const std::string& name, int32_t value) override {
        if (auto* a = Find(uid)) a->counters[name] = value;
    }
    std::vector<std::pair<int32_t, int32_t>> GetAchievementSteps(int32_t uid) override {
        std::vector<std::pair<int32_t, int32_t>> out;
        if (auto* a = Find(uid))
            for (auto& [type, step] : a->achievement_steps) out.emplace_back(type, step);
        return out;
    }
    void PutAchievementStep(int32_t uid, int32_t type, int32_t step) override {
        if (auto* a = Find(uid)) a->achievement_steps[type] = step;
    }
    bool AddAdvertView(int32_t uid, const std::string& trans_id, const std::string& placement, int64_t day) override {
        auto* a = Find(uid);
        // emplace leaves an existing key alone, so a trans_id already stored for this account
        // gives false and keeps its first placement and day.
        return a && a->advert_views.emplace(trans_id, std::make_pair(placement, day)).second;
    }
    int32_t CountAdvertViews(int32_t uid, const std::string& placement, int64_t day) override {
        int32_t n = 0;
        if (auto* a = Find(uid))
            for (auto& [id, view] : a->advert_views)
                if (view.first == placement && view.second == day) ++n;
        return n;
    }

    void AddLedger(const std::vector<LedgerEntry>& entries) override {
        for (const auto& e : entries) {
            s_.ledger.push_back(e);
            // Replaces whatever id the caller filled in. The numbers rise in order of arrival
            // across all accounts, not per uid.
            s_.ledger.back().id = s_.next_ledger_id++;
        }
    }
    std::vector<LedgerEntry> GetLedger(int32_t uid) override {
        std::vector<LedgerEntry> out;
        for (const auto& e : s_.ledger)
            if (e.uid == uid) out.push_back(e);
        return out;
    }
    std::optional<std::string> GetBan(int32_t uid) override {
        auto* a = Find(uid);
        return a ? a->ban : std::nullopt;
    }
    void PutBan(int32_t uid, const std::optional<std::string>& reason, int64_t) override {
        // Assigns the optional whole, so an empty reason optional lifts the ban.
        if (auto* a = Find(uid)) a->ban = reason;
    }
    std::optional<std::string> GetDevice(int32_t uid) override {
        auto* a = Find(uid);
        if (!a) return std::nullopt;
        return a->device;
    }
    void AddTicket(const BattleTicket& t, int64_t expired_before_ms, int keep) override {
        auto* a = Find(t.uid);
        if (!a) return;
        // erase returns the next iterator, which keeps the loop valid while it removes. With
        // expired_before_ms at 1000, a ticket created at 999 goes and one created at 1000 stays.
        for (auto it = a->tickets.begin(); it != a->tickets.end();)
            it = it->second.created_ms < expired_before_ms ? a->tickets.erase(it) : std::next(it);
        a->tickets[t.id] = t;
        s_.ticket_owner[t.id] = t.uid;
        // Trimming follows the insertion, so the new ticket counts too: with keep 3 and four held,
        // the one with the earliest created_ms goes. A keep of 0 or less removes them all, the new
        // one included; without the clamp, a negative keep would turn into a huge size_t and trim
        // nothing.
        while (a->tickets.size() > static_cast<size_t>(std::max(keep, 0))) {
            auto oldest = std::min_element(a->tickets.begin(), a->tickets.end(), [](const auto& x, const auto& y) {
                return x.second.created_ms < y.second.created_ms;
            });
            a->tickets.erase(oldest);
        }
    }
    std::optional<BattleTicket> GetTicket(const std::string& id) override {
        auto owner = s_.ticket_owner.find(id);
        if (owner == s_.ticket_owner.end()) return std::nullopt;
        auto* a = Find(owner->second);
        // The owner index may still list a ticket that AddTicket has dropped or whose account was
        // deleted, so both the account and the ticket are checked.
        if (!a || !a->tickets.count(id)) return std::nullopt;
        return a->tickets.at(id);
    }
    bool UseTicket(const std::string& id, int32_t uid) override {
        auto* a = Find(uid);
        if (!a) return false;
        auto it = a->tickets.find(id);
        // Succeeds once per ticket. Only the tickets of the given uid are searched, so another
        // account's id fails like an unknown one. A used ticket stays stored, and GetTicket still
        // returns it with its flag set.
        if (it == a->tickets.end() || it->second.used) return false;
        it->second.used = true;
        return true;
    }
    std::optional<int64_t> GetLastPass(int32_t uid) override {
        auto* a = Find(uid);
        return a ? a->last_pass_ms : std::nullopt;
    }
    void PutLastPass(int32_t uid, int64_t time_ms) override {
        if (auto* a = Find(uid)) a->last_pass_ms = time_ms;
    }
    bool DeleteAccount(int32_t uid) override {
        auto* a = Find(uid);
        if (!a) return false;
        // The device name is read through a pointer into accounts, so this index entry goes first,
        // while the account still exists.
        s_.devices.erase(a->device);
        s_.accounts.erase(uid);
        // Ledger rows live beside the accounts, not inside them, and need their own sweep; the
        // rows of other uids keep their order.
        s_.ledger.erase(
            std::remove_if(s_.ledger.begin(), s_.ledger.end(), [&](const LedgerEntry& e) { return e.uid == uid; }),
            s_.ledger.end());
        return true;
    }

private:
    // The pointer leads into the transaction's copy and is good until that account is erased.
    MemoryStore::Account* Find(int32_t uid) {
        auto it = s_.accounts.find(uid);
        return it == s_.accounts.end() ? nullptr : &it->second;
    }
    // The member pointer picks which map of the account to copy, so weapons, skills and fragments
    // share one loop. Values come out in ascending key order, as std::map iterates.
    template <class T>
    std::vector<T> Values(int32_t uid, std::map<int32_t, T> MemoryStore::Account::*member) {
        std::vector<T> out;
        if (auto* a = Find(uid))
            for (auto& [id, v] : a->*member) out.push_back(v);
        return out;
    }

    MemoryStore::State& s_;
};

}  // namespace

// One connection: every transaction works on a copy and replaces the state
// when it commits, so a failed or refused transaction leaves no trace.
class MemoryConnection : public AccountStore {
public:
    explicit MemoryConnection(MemoryStore& db) : db_(db) {}
    void Run(Mode, const std::function<bool(AccountTx&)>& body) override {
        // Held until the body has returned, so transactions on one store run one at a time. A body
        // must not call Run on the same store, as std::mutex can't be locked again by its holder.
        std::lock_guard<std::mutex> lock(db_.mutex_);
        MemoryStore::State copy = db_.state_;
        MemoryTx tx(copy);
        // If the body throws, this assignment is skipped as well, and the lock is released on the
        // way out.
        if (body(tx)) db_.state_ = std::move(copy);
    }
    bool Healthy() override { return true; }

private:
    MemoryStore& db_;
};

// Connections refer back to this store and share its state, so the store must outlive them.
std::unique_ptr<AccountStore> MemoryStore::Connect() { return std::make_unique<MemoryConnection>(*this); }

}  // namespace server
