#pragma once
#include <map>
#include <optional>
#include <string>

#include "server/AccountTx.h"

namespace server {

// Who is changing the account: the ledger rows of a transaction carry it.
struct LedgerSource {
    std::string endpoint;  // "LianTi", …, "admin"
    std::string request;   // the request's id
    int64_t time_ms = 0;
};

// The account data of a transaction that writes the ledger: every write of
// a role, an attribute, a weapon, a skill or a fragment stack is compared
// with what the account held (as read earlier in the same transaction, or
// read here), and each balance or level it changes becomes a ledger row in
// the same transaction, once Flush writes them. The rules write through it
// and never write the ledger themselves.
class LedgerTx : public AccountTx {
public:
    LedgerTx(AccountTx& inner, LedgerSource source) : tx_(inner), source_(std::move(source)) {}

    // Writes the rows of the changes so far; before the transaction commits.
    void Flush();

    std::optional<int32_t> FindAccount(const std::string& device) override { return tx_.FindAccount(device); }
    std::optional<int32_t> CreateAccount(const std::string& device, const std::string& platform,
                                         const RoleBaseData& role, int64_t now) override;
    bool RenameAccount(int32_t uid, const std::string& device) override { return tx_.RenameAccount(uid, device); }
    bool LockAccount(int32_t uid) override { return tx_.LockAccount(uid); }

    std::optional<RoleBaseData> GetRole(int32_t uid) override;
    void PutRole(int32_t uid, const RoleBaseData& role) override;
    std::optional<SessionRecord> GetSession(int32_t uid) override { return tx_.GetSession(uid); }
    void PutSession(int32_t uid, const SessionRecord& session) override { tx_.PutSession(uid, session); }
    std::vector<std::pair<int32_t, int32_t>> GetAttributes(int32_t uid) override;
    void PutAttribute(int32_t uid, int32_t id, int32_t level) override;
    std::vector<WeaponInfo> GetWeapons(int32_t uid) override;
    void PutWeapon(int32_t uid, const WeaponInfo& weapon) override;
    std::vector<SkillItem> GetSkills(int32_t uid) override;
    void PutSkill(int32_t uid, const SkillItem& skill) override;
    std::vector<FragmentsItem> GetFragments(int32_t uid) override;
    void PutFragment(int32_t uid, const FragmentsItem& fragment) override;
    std::map<std::string, int32_t> GetCounters(int32_t uid) override { return tx_.GetCounters(uid); }
    void PutCounter(int32_t uid, const std::string& name, int32_t value) override { tx_.PutCounter(uid, name, value); }
    void AddCounter(int32_t uid, const std::string& name, int32_t by) override { tx_.AddCounter(uid, name, by); }
    std::vector<std::pair<int32_t, int32_t>> GetAchievementSteps(int32_t uid) override {
        return tx_.GetAchievementSteps(uid);
    }
    void PutAchievementStep(int32_t uid, int32_t type, int32_t step) override {
        tx_.PutAchievementStep(uid, type, step);
    }
    bool AddAdvertView(int32_t uid, const std::string& trans_id, const std::string& placement, int64_t day) override {
        return tx_.AddAdvertView(uid, trans_id, placement, day);
    }
    int32_t CountAdvertViews(int32_t uid, const std::string& placement, int64_t day) override {
        return tx_.CountAdvertViews(uid, placement, day);
    }
    void AddLedger(const std::vector<LedgerEntry>& entries) override {
        Flush();
        tx_.AddLedger(entries);
    }
    std::vector<LedgerEntry> GetLedger(int32_t uid) override {
        Flush();
        return tx_.GetLedger(uid);
    }
    std::optional<std::string> GetBan(int32_t uid) override { return tx_.GetBan(uid); }
    void PutBan(int32_t uid, const std::optional<std::string>& reason, int64_t now) override {
        tx_.PutBan(uid, reason, now);
    }
    std::optional<std::string> GetDevice(int32_t uid) override { return tx_.GetDevice(uid); }
    void AddTicket(const BattleTicket& ticket, int64_t expired_before_ms, int keep) override {
        tx_.AddTicket(ticket, expired_before_ms, keep);
    }
    std::optional<BattleTicket> GetTicket(const std::string& id) override { return tx_.GetTicket(id); }
    bool UseTicket(const std::string& id, int32_t uid) override { return tx_.UseTicket(id, uid); }
    std::optional<int64_t> GetLastPass(int32_t uid) override { return tx_.GetLastPass(uid); }
    void PutLastPass(int32_t uid, int64_t time_ms) override { tx_.PutLastPass(uid, time_ms); }
    bool DeleteAccount(int32_t uid) override;

private:
    // What the account holds as this transaction last saw it, by uid.
    struct Seen {
        std::optional<RoleBaseData> role;
        std::optional<std::map<int32_t, int32_t>> attributes;           // id -> level
        std::optional<std::map<int32_t, int32_t>> weapons;              // id -> level
        std::optional<std::map<int32_t, std::vector<int32_t>>> skills;  // id -> ranks
        std::optional<std::map<int32_t, int32_t>> fragments;            // id -> count
    };
    void Record(int32_t uid, std::string what, int64_t before, int64_t after);

    AccountTx& tx_;
    LedgerSource source_;
    std::map<int32_t, Seen> seen_;
    std::vector<LedgerEntry> pending_;
};

}  // namespace server
