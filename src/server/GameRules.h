#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/ConfigTables.h"
#include "server/AccountTx.h"
#include "server/Config.h"
#include "server/JsonWriter.h"

namespace server {

// The account's rules, read from the game's tables: what an upgrade costs,
// what a level passed pays, and what a new account starts with. Every
// operation works inside the caller's transaction, on an account whose row
// the caller has locked; it either changes the account and gives the reply,
// or changes nothing and gives a refusal code.
class GameRules {
public:
    struct Result {
        std::string refusal;  // empty on success
        JsonWriter reply;     // the reply's fields beside "success"
        static Result Refuse(std::string code) { return {std::move(code), {}}; }
    };

    // Throws std::runtime_error when the tables lack what the rules need.
    GameRules(const ConfigTables& tables, const Config& config);

    // Parameter checks, before any transaction.
    bool KnownAttribute(int32_t id) const;
    bool KnownWeapon(int32_t id) const;
    bool KnownFragment(int32_t item_id) const;
    bool ChapterInRange(int32_t level) const { return level >= 1 && level <= max_chapter_ + 1; }
    int32_t MaxChapter() const { return max_chapter_; }

    // Creates a new device's account with the new-account values; returns
    // nothing when another request created it first.
    std::optional<int32_t> CreateAccount(AccountTx& tx, const std::string& device, const std::string& platform,
                                         int64_t now) const;

    // The account as the client sees it: one entry per table entry, in the
    // tables' order (weapons by ascending id), defaults for entries that the
    // tables gained after the account was made.
    std::vector<int32_t> AttributeLevels(AccountTx& tx, int32_t uid) const;
    std::vector<WeaponInfo> Weapons(AccountTx& tx, int32_t uid) const;
    std::vector<SkillItem> Skills(AccountTx& tx, int32_t uid) const;
    std::vector<FragmentsItem> Fragments(AccountTx& tx, int32_t uid) const;

    Result UpgradeAttribute(AccountTx& tx, int32_t uid, int32_t id) const;
    Result UpgradeWeapon(AccountTx& tx, int32_t uid, int32_t id) const;
    Result ChangeWeapon(AccountTx& tx, int32_t uid, int32_t id) const;
    Result UpgradeSkill(AccountTx& tx, int32_t uid, int32_t item_id) const;
    Result PassLevel(AccountTx& tx, int32_t uid, int32_t level) const;

private:
    struct Attribute {
        int32_t id;
        std::map<int32_t, int32_t> cost_by_level;  // gold to reach each level
        int32_t first_level;
    };
    struct WeaponLine {
        int32_t id;
        std::vector<int32_t> linghun;  // souls to reach level n at position n - 1
    };
    struct FragmentKind {
        int32_t skill;
        size_t slot;  // which attribute of the skill it pays for
    };
    struct SkillLine {
        int32_t id;
        size_t slots;
    };

    void Grant(AccountTx& tx, int32_t uid, RoleBaseData& role, const Reward& reward, int32_t chapter) const;

    std::vector<Attribute> attributes_;
    std::vector<WeaponLine> weapons_;  // in table order
    std::map<int32_t, int32_t> rank_cost_;  // fragments to reach each rank
    std::map<int32_t, FragmentKind> fragments_;
    std::vector<SkillLine> skills_;
    int32_t first_rank_ = 0;
    int32_t max_chapter_ = 0;
    Config config_;
};

}  // namespace server
