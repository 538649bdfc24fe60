/*
 * Turns the JSON text of the settings into a Config, starting from the values a fresh Config holds
 * and overwriting those the text names. LoadConfig reads the file and hands its text to
 * ParseConfig, which goes through the root and then section by section. For a section that is
 * present, the keys are first checked against a list of known names, and small readers then check
 * type and range before they store a value. The first problem ends the parse with a
 * std::runtime_error that names the setting by its dotted path, so a caller gets either a complete
 * Config or none.
 */
#include "server/Config.h"

#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "server/RoleFields.h"

namespace server {

namespace {

using nlohmann::json;

// Being [[noreturn]], it lets the readers go on after a failed check without an else or a return.
// A call reads like "config: limits.login_burst: out of range".
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error("config: " + where + ": " + what);
}

// Refuses every key of `obj` that is not in `known`.
void OnlyKeys(const json& obj, const std::string& where, std::initializer_list<const char*> known) {
    // This has to come first: it.key() below works for objects alone, and callers rely on the
    // check before they call find() on the same value. A section written as null is refused here
    // too.
    if (!obj.is_object()) Fail(where, "must be an object");
    std::set<std::string> names(known.begin(), known.end());
    // A misspelt setting stops the load instead of silently leaving the default in force.
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!names.count(it.key())) Fail(where + "." + it.key(), "unknown setting");
}

// Stores obj[key] in `out` if it lies in lo..hi, both ends included. A missing key leaves `out` as
// it was, which is how defaults survive. The caller has to pick lo and hi so that they fit T,
// because the cast at the end is not checked again.
template <class T>
void ReadInt(const json& obj, const std::string& where, const char* key, T& out, int64_t lo, int64_t hi) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    // The JSON type decides, not the value: 5.0 is a floating-point number and is refused where 5
    // is accepted.
    if (!it->is_number_integer()) Fail(where + "." + key, "must be an integer");
    int64_t v = it->get<int64_t>();
    // Compared as 64-bit values before the cast, so a number too large for a 32-bit T, such as
    // 4294967297, is refused rather than cut down to 1.
    if (v < lo || v > hi) Fail(where + "." + key, "out of range");
    out = static_cast<T>(v);
}

// Like ReadInt for a double: whole numbers are accepted as well, and a missing key keeps the
// default. The range is 0 to 1e9 for every caller, so a setting with a tighter limit has to check
// it after the call, as pass_min_time_share does.
void ReadRate(const json& obj, const std::string& where, const char* key, double& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_number()) Fail(where + "." + key, "must be a number");
    double v = it->get<double>();
    // Written as a negated "in range" so that a NaN, for which every comparison is false, would be
    // refused too.
    if (!(v >= 0 && v <= 1e9)) Fail(where + "." + key, "out of range");
    out = v;
}

void ReadString(const json& obj, const std::string& where, const char* key, std::string& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_string()) Fail(where + "." + key, "must be a string");
    out = it->get<std::string>();
}

void ReadStrings(const json& obj, const std::string& where, const char* key, std::vector<std::string>& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_array()) Fail(where + "." + key, "must be a list of strings");
    // A list in the settings replaces the default list instead of adding to it, and [] leaves it
    // empty. A bad element further on throws with `out` half filled, which does no harm because
    // ParseConfig's Config is dropped with the exception.
    out.clear();
    for (const auto& v : *it) {
        if (!v.is_string()) Fail(where + "." + key, "must be a list of strings");
        out.push_back(v.get<std::string>());
    }
}

// Kept as int64_t so that the range checks compare in 64 bits: 2147483647 passes and 2147483648
// fails.
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();

// Overwrites the fields of `role` that `obj` names and leaves the others alone. There is no
// OnlyKeys call because the RoleFields() table is itself the list of known names, so a field added
// there can be set here without a change.
void ReadRole(const json& obj, const std::string& where, RoleBaseData& role) {
    if (!obj.is_object()) Fail(where, "must be an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        // Points into the RoleFields() table and is used after the search loop, so the table has
        // to outlive that loop.
        const RoleField* field = nullptr;
        for (const auto& f : RoleFields())
            if (f.name == it.key()) field = &f;
        if (!field) Fail(where + "." + it.key(), "unknown role field");
        // A table entry holds pointers to members of RoleBaseData: if `integer` is set the value
        // goes there, otherwise through `real`, which then must not be null.
        if (field->integer) {
            if (!it->is_number_integer()) Fail(where + "." + it.key(), "must be an integer");
            int64_t v = it->get<int64_t>();
            if (v < 0 || v > kI32Max) Fail(where + "." + it.key(), "out of range");
            role.*(field->integer) = static_cast<int32_t>(v);
        } else {
            if (!it->is_number()) Fail(where + "." + it.key(), "must be a number");
            role.*(field->real) = it->get<float>();
        }
    }
}

// Reads one reward. The per-chapter amounts are legal keys when `per_chapter` is true; otherwise
// OnlyKeys refuses them, so "Gold_per_chapter" under earlier_chapter fails with "config:
// rewards.earlier_chapter.Gold_per_chapter: unknown setting".
void ReadReward(const json& obj, const std::string& where, Reward& r, bool per_chapter) {
    if (per_chapter)
        OnlyKeys(obj, where,
                 {"LingShi", "Gold", "LingHun", "fragments", "LingShi_per_chapter", "Gold_per_chapter",
                  "LingHun_per_chapter"});
    else OnlyKeys(obj, where, {"LingShi", "Gold", "LingHun", "fragments"});
    ReadInt(obj, where, "LingShi", r.LingShi, 0, kI32Max);
    ReadInt(obj, where, "Gold", r.Gold, 0, kI32Max);
    ReadInt(obj, where, "LingHun", r.LingHun, 0, kI32Max);
    ReadInt(obj, where, "fragments", r.fragments, 0, kI32Max);
    // Without `per_chapter` these three find no key, since OnlyKeys has already thrown on one, and
    // so leave the fields unchanged.
    ReadInt(obj, where, "LingShi_per_chapter", r.LingShi_per_chapter, 0, kI32Max);
    ReadInt(obj, where, "Gold_per_chapter", r.Gold_per_chapter, 0, kI32Max);
    ReadInt(obj, where, "LingHun_per_chapter", r.LingHun_per_chapter, 0, kI32Max);
}

}  // namespace

// Builds the Config from JSON text and throws std::runtime_error on the first bad setting. A new
// setting needs both its name in the section's OnlyKeys list and a reader call: without the name
// it is refused, without the call it is accepted and ignored.
Config ParseConfig(const std::string& text) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        // The JSON library's exceptions are not std::runtime_error, so a syntax error is rethrown
        // as one and callers have a single type to catch.
        Fail("file", std::string("not valid JSON: ") + e.what());
    }
    Config c;
    OnlyKeys(root, "root",
             {"listen", "metrics_listen", "web", "threads", "limits", "storage", "session", "login", "new_account",
              "rules", "rewards", "shop", "achievements", "adverts", "verify"});
    ReadString(root, "root", "listen", c.listen);
    ReadString(root, "root", "metrics_listen", c.metrics_listen);
    ReadString(root, "root", "web", c.web);
    ReadInt(root, "root", "threads", c.threads, 0, 1024);
    // Each section follows this pattern: if it is absent the whole block is skipped and its
    // defaults stay, and if it is present OnlyKeys runs before anything is read.
    if (auto it = root.find("limits"); it != root.end()) {
        OnlyKeys(*it, "limits",
                 {"max_connections", "max_connections_per_address", "shed_idle_percent", "max_request_bytes",
                  "max_target_bytes", "read_timeout_seconds", "write_timeout_seconds", "logins_per_second",
                  "login_burst", "new_accounts_per_second", "new_account_burst", "writes_per_second", "write_burst"});
        ReadInt(*it, "limits", "max_connections", c.max_connections, 1, 1000000);
        ReadInt(*it, "limits", "max_connections_per_address", c.max_connections_per_address, 0, 1000000);
        ReadInt(*it, "limits", "shed_idle_percent", c.shed_idle_percent, 1, 100);
        ReadRate(*it, "limits", "logins_per_second", c.logins_per_second);
        ReadInt(*it, "limits", "login_burst", c.login_burst, 1, 1000000);
        ReadRate(*it, "limits", "new_accounts_per_second", c.new_accounts_per_second);
        ReadInt(*it, "limits", "new_account_burst", c.new_account_burst, 1, 1000000);
        ReadRate(*it, "limits", "writes_per_second", c.writes_per_second);
        ReadInt(*it, "limits", "write_burst", c.write_burst, 1, 1000000);
        ReadInt(*it, "limits", "max_request_bytes", c.max_request_bytes, 256, 1 << 20);
        ReadInt(*it, "limits", "max_target_bytes", c.max_target_bytes, 64, 1 << 20);
        ReadInt(*it, "limits", "read_timeout_seconds", c.read_timeout_seconds, 1, 3600);
        ReadInt(*it, "limits", "write_timeout_seconds", c.write_timeout_seconds, 1, 3600);
    }
    if (auto it = root.find("storage"); it != root.end()) {
        OnlyKeys(*it, "storage",
                 {"db", "sqlite_synchronous", "busy_timeout_ms", "workers", "deadline_ms", "health_deadline_ms",
                  "queue_limit", "group_commit_max", "account_group_max", "pg_connect_timeout_seconds",
                  "pg_statement_timeout_ms"});
        ReadInt(*it, "storage", "workers", c.storage_workers, 1, 1024);
        ReadInt(*it, "storage", "deadline_ms", c.storage_deadline_ms, 10, 600000);
        ReadInt(*it, "storage", "health_deadline_ms", c.health_deadline_ms, 10, 600000);
        ReadInt(*it, "storage", "queue_limit", c.storage_queue_limit, 1, 10000000);
        ReadInt(*it, "storage", "group_commit_max", c.group_commit_max, 1, 10000);
        // Each request of a group is a savepoint; PostgreSQL keeps 64 of them per
        // transaction in shared memory, and more slow down every snapshot.
        ReadInt(*it, "storage", "account_group_max", c.account_group_max, 1, 64);
        ReadInt(*it, "storage", "pg_connect_timeout_seconds", c.pg_connect_timeout_seconds, 2, 3600);
        ReadInt(*it, "storage", "pg_statement_timeout_ms", c.pg_statement_timeout_ms, 0, 3600000);
        ReadString(*it, "storage", "db", c.db);
        ReadString(*it, "storage", "sqlite_synchronous", c.sqlite_synchronous);
        // Tests the resulting value, not the key, so a default left in place has to pass as well.
        // The comparison is exact: "normal" is refused.
        if (c.sqlite_synchronous != "NORMAL" && c.sqlite_synchronous != "FULL" && c.sqlite_synchronous != "EXTRA")
            Fail("storage.sqlite_synchronous", "must be NORMAL, FULL or EXTRA");
        ReadInt(*it, "storage", "busy_timeout_ms", c.busy_timeout_ms, 0, 600000);
    }
    if (auto it = root.find("session"); it != root.end()) {
        OnlyKeys(*it, "session", {"lifetime_seconds"});
        ReadInt(*it, "session", "lifetime_seconds", c.session_lifetime_seconds, 1, int64_t{10} * 365 * 86400);
    }
    if (auto it = root.find("login"); it != root.end()) {
        OnlyKeys(*it, "login", {"versions", "platforms", "max_account_bytes"});
        ReadStrings(*it, "login", "versions", c.accepted_versions);
        ReadStrings(*it, "login", "platforms", c.accepted_platforms);
        ReadInt(*it, "login", "max_account_bytes", c.max_account_bytes, 1, 1024);
    }
    if (auto it = root.find("new_account"); it != root.end()) {
        OnlyKeys(*it, "new_account", {"role", "fragments", "skill_rank"});
        if (auto r = it->find("role"); r != it->end()) ReadRole(*r, "new_account.role", c.new_account_role);
        ReadInt(*it, "new_account", "fragments", c.new_account_fragments, 0, kI32Max);
        // Unlike the other whole-number settings, this one may be negative: -1 is accepted.
        ReadInt(*it, "new_account", "skill_rank", c.new_account_skill_rank, -1, 1000);
    }
    if (auto it = root.find("rules"); it != root.end()) {
        OnlyKeys(*it, "rules", {"weapon_infusion_souls", "skill_max_rank", "max_chapter"});
        ReadInt(*it, "rules", "max_chapter", c.max_chapter, 0, 100000);
        ReadInt(*it, "rules", "weapon_infusion_souls", c.weapon_infusion_souls, 0, kI32Max);
        ReadInt(*it, "rules", "skill_max_rank", c.skill_max_rank, 1, 1000);
    }
    if (auto it = root.find("rewards"); it != root.end()) {
        OnlyKeys(*it, "rewards", {"highest_chapter", "earlier_chapter"});
        if (auto r = it->find("highest_chapter"); r != it->end())
            ReadReward(*r, "rewards.highest_chapter", c.highest_chapter, true);
        if (auto r = it->find("earlier_chapter"); r != it->end())
            ReadReward(*r, "rewards.earlier_chapter", c.earlier_chapter, false);
    }
    if (auto it = root.find("shop"); it != root.end()) {
        OnlyKeys(*it, "shop", {"chests"});
        if (auto chests = it->find("chests"); chests != it->end()) {
            if (!chests->is_object()) Fail("shop.chests", "must be an object");
            // Chests given here replace the default ones as a whole; an empty object leaves no
            // chest.
            c.shop_chests.clear();
            for (auto ch = chests->begin(); ch != chests->end(); ++ch) {
                std::string where = "shop.chests." + ch.key();
                int32_t goods = 0;
                try {
                    // std::stoi stops at the first character that is not a digit, so the length it
                    // used is compared with the key's: "12x" gives 12 with 2 of 3 characters used
                    // and is refused.
                    size_t used = 0;
                    goods = std::stoi(ch.key(), &used);
                    // Caught just below together with std::stoi's own exceptions for text without
                    // a number and for one too large, so all three end in the same message.
                    if (used != ch.key().size()) throw std::invalid_argument("trailing text");
                } catch (const std::exception&) {
                    Fail(where, "the key must be a goods number");
                }
                OnlyKeys(*ch, where, {"price", "count", "thresholds"});
                ShopChest chest;
                ReadInt(*ch, where, "price", chest.price, 0, kI32Max);
                ReadInt(*ch, where, "count", chest.count, 1, 1000);
                // Thresholds are required, while a missing price or count keeps the value a new
                // ShopChest has.
                auto t = ch->find("thresholds");
                if (t == ch->end() || !t->is_array() || t->empty())
                    Fail(where + ".thresholds", "must be a list of integers");
                for (const auto& v : *t) {
                    if (!v.is_number_integer()) Fail(where + ".thresholds", "must be a list of integers");
                    chest.thresholds.push_back(v.get<int32_t>());
                }
                // Every draw of 1 to 99 must fall in a tier.
                if (chest.thresholds.back() < 99) Fail(where + ".thresholds", "the last must be at least 99");
                // Keyed by the number, not its text, so "05" and "5" name the same chest and the
                // one visited later replaces the other.
                c.shop_chests[goods] = chest;
            }
        }
    }
    if (auto it = root.find("achievements"); it != root.end()) {
        OnlyKeys(*it, "achievements", {"reward_LingShi"});
        ReadInt(*it, "achievements", "reward_LingShi", c.achievement_reward, 0, kI32Max);
    }
    if (auto it = root.find("adverts"); it != root.end()) {
        OnlyKeys(*it, "adverts", {"callback_secret", "placements"});
        ReadString(*it, "adverts", "callback_secret", c.advert_callback_secret);
        if (auto ps = it->find("placements"); ps != it->end()) {
            if (!ps->is_object()) Fail("adverts.placements", "must be an object");
            // As with the chests, the placements given here replace the defaults as a whole.
            c.advert_placements.clear();
            for (auto p = ps->begin(); p != ps->end(); ++p) {
                std::string where = "adverts.placements." + p.key();
                OnlyKeys(*p, where, {"reward_name", "amount", "currency", "daily_cap"});
                AdvertPlacement placement;
                ReadString(*p, where, "reward_name", placement.reward_name);
                ReadInt(*p, where, "amount", placement.amount, 0, kI32Max);
                ReadString(*p, where, "currency", placement.currency);
                // Checked after the read, so a placement without a currency is tested with the
                // default of AdvertPlacement. Any other name stops the load.
                if (placement.currency != "" && placement.currency != "LingShi")
                    Fail(where + ".currency", "must be \"LingShi\" or \"\"");
                ReadInt(*p, where, "daily_cap", placement.daily_cap, 0, 100000);
                c.advert_placements[p.key()] = placement;
            }
        }
    }
    if (auto it = root.find("verify"); it != root.end()) {
        OnlyKeys(*it, "verify",
                 {"enabled", "ticket_seconds", "max_open_tickets", "max_record_bytes", "workers", "program", "assets",
                  "timeout_seconds", "queue_limit", "pass_min_time_share"});
        // Read by hand because no helper takes a boolean. A "verify" section without this key
        // leaves the default, so its presence alone switches nothing on.
        if (auto e = it->find("enabled"); e != it->end()) {
            if (!e->is_boolean()) Fail("verify.enabled", "must be true or false");
            c.verify_enabled = e->get<bool>();
        }
        ReadInt(*it, "verify", "ticket_seconds", c.ticket_seconds, 1, int64_t{30} * 86400);
        ReadInt(*it, "verify", "max_open_tickets", c.max_open_tickets, 1, 10000);
        ReadInt(*it, "verify", "max_record_bytes", c.max_record_bytes, 64, 64 << 20);
        ReadInt(*it, "verify", "workers", c.verify_workers, 0, 1024);
        ReadString(*it, "verify", "program", c.verify_program);
        ReadString(*it, "verify", "assets", c.verify_assets);
        ReadInt(*it, "verify", "timeout_seconds", c.verify_timeout_seconds, 1, 3600);
        ReadInt(*it, "verify", "queue_limit", c.verify_queue_limit, 1, 1000000);
        ReadRate(*it, "verify", "pass_min_time_share", c.pass_min_time_share);
        // ReadRate has already refused negative values but lets through anything up to 1e9, so the
        // upper end of this share is checked here: 1.5 passes the first check and fails this one.
        if (c.pass_min_time_share > 1) Fail("verify.pass_min_time_share", "must be 0 to 1");
    }
    return c;
}

// Reads the whole file and parses it. A file that can't be opened throws the same exception type
// as a bad setting, and an empty file fails in ParseConfig as invalid JSON rather than giving the
// defaults; "{}" does give them.
Config LoadConfig(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("config: cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ParseConfig(ss.str());
}

}  // namespace server
