#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/ChengJiu.h"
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
        int status = 200;     // the HTTP status of a refusal
        int retry_after = 0;  // > 0: when a refusal may be tried again, in seconds
        static Result Refuse(std::string code, int status = 200) {
            Result r;
            r.refusal = std::move(code);
            r.status = status;
            return r;
        }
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

    // The shortest battle a chapter allows, in seconds of game time. The
    // battle of an account plays the first `wave` rows of the wave table
    // (the `wave` of its current chapter's row) and is won when every enemy
    // spawned is dead. Enemies spawn one at a time: the first after the first
    // wave's `rushspeed`, each next one after the `rushspeed` of the wave the
    // previous one came from; a boss comes with the ordinary enemy whose count
    // its rush value names, so it adds no time. The last enemy cannot die
    // before it spawns: the sum of those delays is the least a win takes.
    double ShortestBattleSeconds(int32_t chapter) const;
    // The plain level-passed report, under the time rule: the chapter's
    // shortest battle (times `verify.pass_min_time_share`) must have gone by
    // since the login or the previous accepted pass, whichever came later, so
    // one battle pays at most once. Refused "pass_too_soon" with the seconds
    // left; nothing changes then.
    Result PlainPass(AccountTx& tx, int32_t uid, int32_t level, int64_t login_ms, int64_t now_ms) const;
    // A win the verifier replayed from its ticket: the ticket is used up, the
    // pass is paid as PassLevel pays it and the battle's kills are counted.
    Result VerifiedPass(AccountTx& tx, int32_t uid, int32_t level, const std::string& ticket, int32_t kills,
                        int64_t now_ms) const;
    // The account as a battle starts from it, in the profile form the
    // verifier reads: "role", "attribute_levels", "weapons", "skills", "fragments".
    std::string StartState(AccountTx& tx, int32_t uid) const;

    // The progress counters the achievements count, by their names in the
    // client's state. The server raises all but the kills itself; the
    // battle reports those.
    static constexpr const char* kKills = "KillEnemyCount";
    static constexpr const char* kUpgrades = "LianTiCount";
    static constexpr const char* kDraws = "QiuDaoCount";
    static constexpr const char* kAdverts = "KanGuangGao";
    static constexpr const char* kInfusions = "ShenBingZhuHun";
    static constexpr const char* kChaptersCleared = "ChaptersCleared";

    bool KnownChest(int32_t goods) const { return config_.shop_chests.count(goods) != 0; }
    bool KnownAchievement(int32_t type) const { return achievements_.count(type) != 0; }
    // The most kills one battle can have: every wave and every boss of the tables.
    int32_t MaxBattleKills() const { return max_battle_kills_; }

    // Adds the kills of battles not reported yet (at most one battle's worth)
    // and gives the achievement state: the counters, each type's step and the
    // spirit stones.
    Result Achievements(AccountTx& tx, int32_t uid, int32_t kills) const;
    // Claims the current step of an achievement type once it is done.
    Result ClaimAchievement(AccountTx& tx, int32_t uid, int32_t type) const;
    // Buys one chest of the shop: the price is paid and the fragments drawn
    // here go into the account's stock. `random(lo, hi)` is an integer in [lo, hi).
    using Random = std::function<int32_t(int32_t lo, int32_t hi)>;
    Result OpenChest(AccountTx& tx, int32_t uid, int32_t goods, const Random& random) const;
    // Pays one finished rewarded advert of a placement, once per transaction
    // id and at most the placement's daily cap per day.
    Result AdvertReward(AccountTx& tx, int32_t uid, const std::string& placement, const std::string& trans_id,
                        int64_t day) const;
    // The tier of a draw: the 1-based position of the first threshold at
    // or above it, 0 when none is.
    static int32_t TierOf(const std::vector<int32_t>& thresholds, int32_t value);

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

    struct Granted {
        int32_t LingShi = 0, Gold = 0, LingHun = 0, fragments = 0;
    };
    Granted Grant(AccountTx& tx, int32_t uid, RoleBaseData& role, const Reward& reward, int32_t chapter) const;
    void Bump(AccountTx& tx, int32_t uid, const char* counter, int32_t by) const;
    // Whether the account's current step of `type` is done.
    bool StepDone(int32_t type, const ChengJiu& step, const std::map<std::string, int32_t>& counters,
                  const RoleBaseData& role) const;
    void WriteProgress(AccountTx& tx, int32_t uid, const RoleBaseData& role, JsonWriter& reply) const;
    int32_t StepOf(AccountTx& tx, int32_t uid, int32_t type) const;

    std::vector<Attribute> attributes_;
    std::vector<WeaponLine> weapons_;       // in table order
    std::map<int32_t, int32_t> rank_cost_;  // fragments to reach each rank
    std::map<int32_t, FragmentKind> fragments_;
    std::vector<SkillLine> skills_;
    std::map<int32_t, std::vector<int32_t>> suipian_;  // fragment ids by skill (the chests' tiers), ascending
    std::map<int32_t, std::vector<std::shared_ptr<ChengJiu>>> achievements_;  // steps by type, table order
    std::vector<int32_t> achievement_order_;                                  // types in the order they first occur
    int32_t max_battle_kills_ = 0;
    std::vector<double> shortest_battle_;  // seconds, by chapter - 1
    int32_t first_rank_ = 0;
    int32_t max_chapter_ = 0;
    Config config_;
};

}  // namespace server
