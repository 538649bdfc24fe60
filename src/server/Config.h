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

// The server's settings, read from config/server.json. Every field has a
// working default, so a missing key (or a missing file) still gives a server.
struct Config {
    // Network.
    std::string listen = "127.0.0.1:8640";
    int threads = 0;                    // 0: one event loop per core
    int max_connections = 10000;
    int max_request_bytes = 8192;       // request line and headers together
    int max_target_bytes = 2048;        // the path with its query
    int read_timeout_seconds = 15;      // a request must arrive whole within this
    int write_timeout_seconds = 15;
    // The browser build's page, served next to the game's endpoints when the
    // folder exists (relative: to the working folder, else the source tree);
    // empty: none.
    std::string web = "build/web/site";

    // Storage.
    std::string db = "sqlite:var/accounts.db";
    std::string sqlite_synchronous = "NORMAL";  // NORMAL keeps every commit across a process kill; FULL also across power loss
    int busy_timeout_ms = 5000;

    // Sessions.
    int64_t session_lifetime_seconds = 86400;

    // Login.
    std::vector<std::string> accepted_versions = {"1.0"};
    std::vector<std::string> accepted_platforms = {"PC", "Android"};
    int max_account_bytes = 128;

    // New accounts.
    RoleBaseData new_account_role;      // the role record a new device starts with
    int32_t new_account_fragments = 0;  // count of every fragment kind a new account holds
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
};

// Reads a config file. Unknown keys are refused, so a misspelt setting is
// seen at start-up instead of silently doing nothing. Throws std::runtime_error
// with the key at fault.
Config LoadConfig(const std::string& path);
Config ParseConfig(const std::string& json_text);

}  // namespace server
