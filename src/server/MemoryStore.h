#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "server/AccountDatabase.h"

namespace server {

// The account database in memory, for tests: the same interface and the
// same transaction rules (all or nothing, one writer at a time), no file.
class MemoryStore : public AccountDatabase {
public:
    struct Account {
        std::string device, platform;
        int64_t created_at = 0;
        RoleBaseData role;
        std::optional<SessionRecord> session;
        std::map<int32_t, int32_t> attributes;
        std::map<int32_t, WeaponInfo> weapons;
        std::map<int32_t, SkillItem> skills;
        std::map<int32_t, FragmentsItem> fragments;
        std::map<std::string, int32_t> counters;
        std::map<int32_t, int32_t> achievement_steps;
        std::map<std::string, std::pair<std::string, int64_t>> advert_views;  // trans id -> (placement, day)
        std::optional<std::string> ban;
        std::map<std::string, BattleTicket> tickets;  // by ticket id
        std::optional<int64_t> last_pass_ms;
    };
    struct State {
        int32_t next_uid = 1;
        std::map<int32_t, Account> accounts;
        std::map<std::string, int32_t> devices;
        std::map<std::string, int32_t> ticket_owner;  // ticket id -> uid (the account holds the ticket)
        std::vector<LedgerEntry> ledger;
        int64_t next_ledger_id = 1;
    };

    std::unique_ptr<AccountStore> Connect() override;
    std::string Kind() const override { return "memory"; }

private:
    friend class MemoryConnection;
    std::mutex mutex_;
    State state_;
};

}  // namespace server
