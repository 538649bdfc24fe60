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
    };
    struct State {
        int32_t next_uid = 1;
        std::map<int32_t, Account> accounts;
        std::map<std::string, int32_t> devices;
    };

    std::unique_ptr<AccountStore> Connect() override;
    std::string Kind() const override { return "memory"; }

private:
    friend class MemoryConnection;
    std::mutex mutex_;
    State state_;
};

}  // namespace server
