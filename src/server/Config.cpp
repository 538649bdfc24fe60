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

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error("config: " + where + ": " + what);
}

// Refuses every key of `obj` that is not in `known`.
void OnlyKeys(const json& obj, const std::string& where, std::initializer_list<const char*> known) {
    if (!obj.is_object()) Fail(where, "must be an object");
    std::set<std::string> names(known.begin(), known.end());
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!names.count(it.key())) Fail(where + "." + it.key(), "unknown setting");
}

template <class T>
void ReadInt(const json& obj, const std::string& where, const char* key, T& out, int64_t lo, int64_t hi) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_number_integer()) Fail(where + "." + key, "must be an integer");
    int64_t v = it->get<int64_t>();
    if (v < lo || v > hi) Fail(where + "." + key, "out of range");
    out = static_cast<T>(v);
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
    out.clear();
    for (const auto& v : *it) {
        if (!v.is_string()) Fail(where + "." + key, "must be a list of strings");
        out.push_back(v.get<std::string>());
    }
}

constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();

void ReadRole(const json& obj, const std::string& where, RoleBaseData& role) {
    if (!obj.is_object()) Fail(where, "must be an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const RoleField* field = nullptr;
        for (const auto& f : RoleFields())
            if (f.name == it.key()) field = &f;
        if (!field) Fail(where + "." + it.key(), "unknown role field");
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

void ReadReward(const json& obj, const std::string& where, Reward& r, bool per_chapter) {
    if (per_chapter)
        OnlyKeys(obj, where, {"LingShi", "Gold", "LingHun", "fragments", "LingShi_per_chapter", "Gold_per_chapter",
                              "LingHun_per_chapter"});
    else
        OnlyKeys(obj, where, {"LingShi", "Gold", "LingHun", "fragments"});
    ReadInt(obj, where, "LingShi", r.LingShi, 0, kI32Max);
    ReadInt(obj, where, "Gold", r.Gold, 0, kI32Max);
    ReadInt(obj, where, "LingHun", r.LingHun, 0, kI32Max);
    ReadInt(obj, where, "fragments", r.fragments, 0, kI32Max);
    ReadInt(obj, where, "LingShi_per_chapter", r.LingShi_per_chapter, 0, kI32Max);
    ReadInt(obj, where, "Gold_per_chapter", r.Gold_per_chapter, 0, kI32Max);
    ReadInt(obj, where, "LingHun_per_chapter", r.LingHun_per_chapter, 0, kI32Max);
}

}  // namespace

Config ParseConfig(const std::string& text) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        Fail("file", std::string("not valid JSON: ") + e.what());
    }
    Config c;
    OnlyKeys(root, "root", {"listen", "web", "threads", "limits", "storage", "session", "login", "new_account", "rules", "rewards"});
    ReadString(root, "root", "listen", c.listen);
    ReadString(root, "root", "web", c.web);
    ReadInt(root, "root", "threads", c.threads, 0, 1024);
    if (auto it = root.find("limits"); it != root.end()) {
        OnlyKeys(*it, "limits", {"max_connections", "max_request_bytes", "max_target_bytes", "read_timeout_seconds", "write_timeout_seconds"});
        ReadInt(*it, "limits", "max_connections", c.max_connections, 1, 1000000);
        ReadInt(*it, "limits", "max_request_bytes", c.max_request_bytes, 256, 1 << 20);
        ReadInt(*it, "limits", "max_target_bytes", c.max_target_bytes, 64, 1 << 20);
        ReadInt(*it, "limits", "read_timeout_seconds", c.read_timeout_seconds, 1, 3600);
        ReadInt(*it, "limits", "write_timeout_seconds", c.write_timeout_seconds, 1, 3600);
    }
    if (auto it = root.find("storage"); it != root.end()) {
        OnlyKeys(*it, "storage", {"db", "sqlite_synchronous", "busy_timeout_ms"});
        ReadString(*it, "storage", "db", c.db);
        ReadString(*it, "storage", "sqlite_synchronous", c.sqlite_synchronous);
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
    return c;
}

Config LoadConfig(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("config: cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ParseConfig(ss.str());
}

}  // namespace server
