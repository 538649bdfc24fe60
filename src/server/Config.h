#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/RoleBaseData.h"

namespace server {

// What a won chapter pays into the account: a fixed amount plus, for the
// highest chapter, an amount per chapter number.
struct Reward {
    int32_t LingShi = 0;
    int32_t Gold = 0;
    int32_t LingHun = 0;
    int32_t fragments = 0;  // added to every fragment stack of the account
    int32_t LingShi_per_chapter = 0;
    int32_t Gold_per_chapter = 0;
    int32_t LingHun_per_chapter = 0;
};

// One chest of the shop: its price in spirit stones, how many fragments it
// yields, and the cumulative percentage thresholds of its tiers (a draw of
// 1 to 99 falls in the first tier whose threshold is at least the draw; the
// tier is the skill whose fragments it gives).
struct ShopChest {
    int32_t price = 0;
    int32_t count = 0;
    std::vector<int32_t> thresholds;
};

// One rewarded-advert placement: what its overlay promises (the reward's
// name and amount, both checked against the callback), the currency the
// amount is paid in ("LingShi", or "" for a reward the battle applies), and
// how many rewards it pays per account and day (UTC).
struct AdvertPlacement {
    std::string reward_name;
    int32_t amount = 0;
    std::string currency;
    int32_t daily_cap = 0;
};

// The server's settings, read from config/server.json. Every field has a
// working default, so a missing key (or a missing file) still gives a server.
struct Config {
    // Network.
    std::string listen = "127.0.0.1:8640";
    int threads = 0;  // 0: one event loop per core; at most one per core
    // Where /metrics is served; empty: beside the game, on `listen`.
    std::string metrics_listen;
    int max_connections = 10000;
    int max_connections_per_address = 1024;  // 0: no cap
    int shed_idle_percent = 90;              // above this share of max_connections, idle keep-alives close first
    int max_request_bytes = 8192;            // request line and headers together
    int max_target_bytes = 2048;             // the path with its query
    int read_timeout_seconds = 15;           // a request must arrive whole within this
    int write_timeout_seconds = 15;
    // The browser build's page, served next to the game's endpoints when the
    // folder exists (relative: to the working folder, else the source tree);
    // empty: none.
    std::string web = "build/web/site";

    // Request limits (token buckets: a burst, then so many a second); a rate of 0 turns one off.
    double logins_per_second = 20;  // per address
    int login_burst = 200;
    double new_accounts_per_second = 1;  // per address
    int new_account_burst = 100;
    double writes_per_second = 30;  // per account
    int write_burst = 300;

    // Storage.
    std::string db = "sqlite:var/accounts.db";
    std::string sqlite_synchronous =
        "NORMAL";  // NORMAL keeps every commit across a process kill; FULL also across power loss
    int busy_timeout_ms = 5000;
    int storage_workers = 8;          // PostgreSQL connections, or SQLite reader connections
    int storage_deadline_ms = 3000;   // a request's storage must be done by then, else 503 storage_timeout
    int health_deadline_ms = 1000;    // /healthz answers 503 when the database does not answer by then
    int storage_queue_limit = 20000;  // storage jobs waiting at most; beyond, 503 storage_busy
    int group_commit_max = 64;        // SQLite: write transactions in one commit at most
    int account_group_max = 32;       // PostgreSQL: one account's queued writes in one transaction at most
    int pg_connect_timeout_seconds = 5;
    int pg_statement_timeout_ms = 0;  // 0: a little past the storage deadline

    // Sessions.
    int64_t session_lifetime_seconds = 86400;

    // Login.
    std::vector<std::string> accepted_versions = {"1.0"};
    std::vector<std::string> accepted_platforms = {"PC", "Android"};
    int max_account_bytes = 128;

    // New accounts.
    RoleBaseData new_account_role;        // the role record a new device starts with
    int32_t new_account_fragments = 0;    // count of every fragment kind a new account holds
    int32_t new_account_skill_rank = -1;  // -1: the lowest rank of the rank table

    // Rules.
    int32_t weapon_infusion_souls = 0;  // souls one weapon upgrade invests at most; 0: all it holds
    int32_t skill_max_rank = 30;
    // The highest chapter an account can reach; 0: the chapter table's last.
    int32_t max_chapter = 0;
    // The account's highest chapter won (it opens the next one, if any). The
    // client reports that chapter's number, so the reward can grow with it.
    Reward highest_chapter;
    // An earlier chapter won again. The client reports only the highest
    // chapter then, so this reward is the same for every chapter.
    Reward earlier_chapter;

    // The shop's chests by goods number (3: CangQiong, 4: XingChen).
    std::map<int32_t, ShopChest> shop_chests = {
        {3, ShopChest{150, 5, {65, 90, 98, 100}}},
        {4, ShopChest{300, 12, {40, 68, 88, 100}}},
    };
    // Spirit stones per claimed achievement step.
    int32_t achievement_reward = 20;

    // Rewarded adverts by placement id (the ids of the client's "adverts").
    std::map<std::string, AdvertPlacement> advert_placements = {
        {"bw_rv_add_ling_shi", AdvertPlacement{"灵石", 60, "LingShi", 10}},
        {"bw_rv_rebirth", AdvertPlacement{"复活", 1, "", 20}},
        {"bw_rv_fresh_skill", AdvertPlacement{"刷新技能", 1, "", 20}},
        {"bw_rv_all_skill_in", AdvertPlacement{"全部获取", 1, "", 20}},
        {"bw_rv_qiu_yuan", AdvertPlacement{"求援", 1, "", 20}},
    };
    // The shared secret of an advert network's signed server-to-server
    // reward callback. Empty: the game's own advert player reports a
    // finished video under the player's session. Set: only callbacks signed
    // with it count (see Api::AdvertReward).
    std::string advert_callback_secret;

    // Verified wins: a battle starts with a ticket (the seed and the account
    // it starts from) and its win is reported with the battle's record, which
    // the verifier processes replay before the pass is paid.
    bool verify_enabled = true;       // false: the plain level-passed report is taken under the time rule
    int64_t ticket_seconds = 7200;    // a ticket is good for this long
    int max_open_tickets = 32;        // per account; a new one beyond drops the oldest
    int max_record_bytes = 262144;    // the largest record body taken
    int verify_workers = 0;           // verifier processes; 0: one per core
    std::string verify_program;       // empty: bladewave-verify next to the server's binary
    std::string verify_assets;        // --assets for the verifier; empty: its own default
    int verify_timeout_seconds = 10;  // one replay (and one wait in the queue) at most
    int verify_queue_limit = 1000;    // jobs waiting at most; beyond, 503 verifier_unavailable
    // The plain report's time rule: a pass counts only when this share of the
    // chapter's shortest battle has gone by since the login or the previous
    // pass. 1: the whole shortest time; 0: no time rule (headless test runs).
    double pass_min_time_share = 1.0;
};

// Reads a config file. Unknown keys are refused, so a misspelt setting is
// seen at start-up instead of silently doing nothing. Throws std::runtime_error
// with the key at fault.
Config LoadConfig(const std::string& path);
Config ParseConfig(const std::string& json_text);

}  // namespace server
