#pragma once
#include "server/AccountTx.h"
#include "server/SqlConnection.h"

namespace server {

// The account data over an SQL connection whose transaction is open.
// An account as a SQL transaction locked it (outside the class, so that
// std::optional sees it whole on every compiler).
struct SqlLockedAccount {
    int32_t uid = 0;
    std::optional<SessionRecord> session;
    RoleBaseData role;
    // Its attribute levels by id, once read in the transaction.
    std::optional<std::vector<std::pair<int32_t, int32_t>>> attributes;
};

class SqlAccountTx : public AccountTx {
public:
    // `carried` keeps the locked account past this object, for the next
    // request in the same transaction.
    explicit SqlAccountTx(SqlConnection& db, std::optional<SqlLockedAccount>* carried = nullptr)
        : db_(db), locked_(carried ? *carried : own_) {}

    std::optional<int32_t> FindAccount(const std::string& device) override;
    std::optional<int32_t> CreateAccount(const std::string& device, const std::string& platform,
                                         const RoleBaseData& role, int64_t now) override;
    bool LockAccount(int32_t uid) override;
    bool RenameAccount(int32_t uid, const std::string& device) override;
    std::optional<RoleBaseData> GetRole(int32_t uid) override;
    void PutRole(int32_t uid, const RoleBaseData& role) override;
    std::optional<SessionRecord> GetSession(int32_t uid) override;
    void PutSession(int32_t uid, const SessionRecord& session) override;
    std::vector<std::pair<int32_t, int32_t>> GetAttributes(int32_t uid) override;
    void PutAttribute(int32_t uid, int32_t id, int32_t level) override;
    std::vector<WeaponInfo> GetWeapons(int32_t uid) override;
    void PutWeapon(int32_t uid, const WeaponInfo& weapon) override;
    std::vector<SkillItem> GetSkills(int32_t uid) override;
    void PutSkill(int32_t uid, const SkillItem& skill) override;
    std::vector<FragmentsItem> GetFragments(int32_t uid) override;
    void PutFragment(int32_t uid, const FragmentsItem& fragment) override;
    std::map<std::string, int32_t> GetCounters(int32_t uid) override;
    void PutCounter(int32_t uid, const std::string& name, int32_t value) override;
    void AddCounter(int32_t uid, const std::string& name, int32_t by) override;
    std::vector<std::pair<int32_t, int32_t>> GetAchievementSteps(int32_t uid) override;
    void PutAchievementStep(int32_t uid, int32_t type, int32_t step) override;
    bool AddAdvertView(int32_t uid, const std::string& trans_id, const std::string& placement, int64_t day) override;
    int32_t CountAdvertViews(int32_t uid, const std::string& placement, int64_t day) override;
    void AddLedger(const std::vector<LedgerEntry>& entries) override;
    std::vector<LedgerEntry> GetLedger(int32_t uid) override;
    std::optional<std::string> GetBan(int32_t uid) override;
    void PutBan(int32_t uid, const std::optional<std::string>& reason, int64_t now) override;
    std::optional<std::string> GetDevice(int32_t uid) override;
    void AddTicket(const BattleTicket& ticket, int64_t expired_before_ms, int keep) override;
    std::optional<BattleTicket> GetTicket(const std::string& id) override;
    bool UseTicket(const std::string& id, int32_t uid) override;
    std::optional<int64_t> GetLastPass(int32_t uid) override;
    void PutLastPass(int32_t uid, int64_t time_ms) override;
    bool DeleteAccount(int32_t uid) override;

private:
    static RoleBaseData RoleOf(const SqlRows& rows, int first);

    SqlConnection& db_;
    // The account this transaction locked, as it read it then and has
    // written it since: its session and role need no second read, and the
    // lock, held to the transaction's end, no second statement.
    std::optional<SqlLockedAccount> own_;
    std::optional<SqlLockedAccount>& locked_;
};

}  // namespace server
