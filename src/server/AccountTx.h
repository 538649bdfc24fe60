#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/FragmentsItem.h"
#include "data/RoleBaseData.h"
#include "data/SkillItem.h"
#include "data/WeaponInfo.h"

namespace server {

// The live session of an account: the hash of its token, the login time that
// the client echoes, and when it ends (seconds since the epoch).
struct SessionRecord {
    std::string token_hash;
    int64_t time = 0;
    int64_t expires_at = 0;
};

// One change of a balance or a level, as the ledger keeps it. `what` names
// the value: "Gold", "LingShi", "LingHun", "CurChapterLv", "attribute:ID",
// "weapon:ID" (its level), "skill:ID:SLOT" (a rank), "fragment:ID".
struct LedgerEntry {
    int64_t id = 0;  // the row's place in the ledger, ascending
    int32_t uid = 0;
    std::string what;
    int64_t before = 0, after = 0;
    std::string endpoint;  // the endpoint that changed it, "admin" for the operator
    std::string request;   // the request's id
    int64_t time_ms = 0;   // milliseconds since the epoch
};

// A battle's ticket: the seed the server chose for it and the account as the
// battle starts (the profile form, JSON), kept until the win is reported.
struct BattleTicket {
    std::string id;  // unguessable, 1 to 64 of [A-Za-z0-9_-]
    int32_t uid = 0;
    int32_t level = 0;
    uint64_t seed = 0;
    std::string start_state;
    int64_t created_ms = 0;
    bool used = false;
};

// The account data as one transaction sees it. Lists come sorted by id.
class AccountTx {
public:
    virtual ~AccountTx() = default;

    // The uid of a device's account, or nothing when the device is new.
    virtual std::optional<int32_t> FindAccount(const std::string& device) = 0;
    // Creates the account of a new device; returns its uid, or nothing when
    // another request created it first (then FindAccount finds it).
    virtual std::optional<int32_t> CreateAccount(const std::string& device, const std::string& platform,
                                                 const RoleBaseData& role, int64_t now) = 0;
    // Gives the account a new device name (the desktop's old names move to
    // new ones once). False when the store cannot.
    virtual bool RenameAccount(int32_t /*uid*/, const std::string& /*device*/) { return false; }
    // Holds the account's row for the rest of the transaction, so that two
    // requests for one account take turns. False when there is no such account.
    virtual bool LockAccount(int32_t uid) = 0;

    virtual std::optional<RoleBaseData> GetRole(int32_t uid) = 0;
    virtual void PutRole(int32_t uid, const RoleBaseData& role) = 0;

    virtual std::optional<SessionRecord> GetSession(int32_t uid) = 0;
    virtual void PutSession(int32_t uid, const SessionRecord& session) = 0;

    // (attribute id, level) pairs.
    virtual std::vector<std::pair<int32_t, int32_t>> GetAttributes(int32_t uid) = 0;
    virtual void PutAttribute(int32_t uid, int32_t id, int32_t level) = 0;

    virtual std::vector<WeaponInfo> GetWeapons(int32_t uid) = 0;
    virtual void PutWeapon(int32_t uid, const WeaponInfo& weapon) = 0;

    virtual std::vector<SkillItem> GetSkills(int32_t uid) = 0;
    virtual void PutSkill(int32_t uid, const SkillItem& skill) = 0;

    virtual std::vector<FragmentsItem> GetFragments(int32_t uid) = 0;
    virtual void PutFragment(int32_t uid, const FragmentsItem& fragment) = 0;

    // The account's progress counters by name ("KillEnemyCount", ...); a
    // counter never written is absent (0).
    virtual std::map<std::string, int32_t> GetCounters(int32_t uid) = 0;
    virtual void PutCounter(int32_t uid, const std::string& name, int32_t value) = 0;
    // Adds `by` (0 or more) to a counter, at most up to the largest int32.
    // Needs no read of the counters first (on SQL, one write).
    virtual void AddCounter(int32_t uid, const std::string& name, int32_t by) {
        int64_t sum = int64_t{GetCounters(uid)[name]} + by;
        PutCounter(uid, name, static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX)));
    }

    // (achievement type, current step) pairs; a type never claimed is absent (step 1).
    virtual std::vector<std::pair<int32_t, int32_t>> GetAchievementSteps(int32_t uid) = 0;
    virtual void PutAchievementStep(int32_t uid, int32_t type, int32_t step) = 0;

    // Records one rewarded advert view, by the advert network's transaction
    // id; false when that transaction was recorded before (nothing changes).
    virtual bool AddAdvertView(int32_t uid, const std::string& trans_id, const std::string& placement, int64_t day) = 0;
    // The views of a placement recorded on a day (days since the epoch, UTC).
    virtual int32_t CountAdvertViews(int32_t uid, const std::string& placement, int64_t day) = 0;

    // The ledger of balances and levels (LedgerTx writes it), oldest first.
    virtual void AddLedger(const std::vector<LedgerEntry>& entries) = 0;
    virtual std::vector<LedgerEntry> GetLedger(int32_t uid) = 0;

    // An operator's ban: the reason, or nothing when the account is not banned.
    virtual std::optional<std::string> GetBan(int32_t uid) = 0;
    virtual void PutBan(int32_t uid, const std::optional<std::string>& reason, int64_t now) = 0;
    // The device of an account, or nothing when there is no such account.
    virtual std::optional<std::string> GetDevice(int32_t uid) = 0;
    // Battle tickets. AddTicket also forgets the account's tickets made before
    // `expired_before_ms` and, beyond `keep` tickets, its oldest.
    virtual void AddTicket(const BattleTicket& ticket, int64_t expired_before_ms, int keep) = 0;
    virtual std::optional<BattleTicket> GetTicket(const std::string& id) = 0;
    // Marks the account's unused ticket used; false when it is not the
    // account's, is gone or was used already.
    virtual bool UseTicket(const std::string& id, int32_t uid) = 0;
    // When the account's last pass was accepted (ms since the epoch), if ever.
    virtual std::optional<int64_t> GetLastPass(int32_t uid) = 0;
    virtual void PutLastPass(int32_t uid, int64_t time_ms) = 0;

    // Removes the account and everything kept about it, its ledger included.
    virtual bool DeleteAccount(int32_t uid) = 0;
};

}  // namespace server
