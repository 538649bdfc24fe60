// Fuzz target: the request target parser and the integer and text checks,
// then the whole request handler on an in-memory account store.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/Api.h"
#include "server/MemoryStore.h"
#include "server/Query.h"

namespace {

ConfigTables SmallTables() {
    ConfigTables t;
    for (int id = 1; id <= 2; ++id)
        for (int lv = 1; lv <= 3; ++lv) {
            CharUpgrade r;
            r.id = id;
            r.level = lv;
            r.cost = lv * 10;
            t.CharUpgradeJson.data.push_back(std::make_shared<CharUpgrade>(r));
        }
    for (int id = 1; id <= 2; ++id)
        for (int lv = 1; lv <= 2; ++lv) {
            Weapon w;
            w.id = id;
            w.level = lv;
            w.linghun = lv == 1 ? 0 : 50;
            t.WeaponJson.data.push_back(std::make_shared<Weapon>(w));
        }
    for (int lv = 1; lv <= 3; ++lv) {
        SkillRank r;
        r.level = lv;
        r.cost = lv - 1;
        t.SkillRankJson.data.push_back(std::make_shared<SkillRank>(r));
    }
    for (int id : {101, 102, 103, 104}) {
        Item i;
        i.ID = id;
        i.skill = 1;
        t.ItemJson.data.push_back(std::make_shared<Item>(i));
    }
    t.ChapterJson.data.push_back(std::make_shared<Chapter>());
    t.ChapterJson.data.push_back(std::make_shared<Chapter>());
    return t;
}

// A handler on a fresh store every few hundred inputs, so that the store stays small.
struct Rig {
    // The plain level-passed report is fuzzed with its rules, not refused outright.
    server::Config config = [] {
        server::Config c;
        c.verify_enabled = false;
        return c;
    }();
    ConfigTables tables = SmallTables();
    server::GameRules rules{tables, config};
    server::Metrics metrics{1};
    std::unique_ptr<server::MemoryStore> db;
    std::unique_ptr<server::Api> api;
    int uses = 0;
    std::string credentials;

    server::Api& Get() {
        if (!api || ++uses > 256) {
            api.reset();
            db = std::make_unique<server::MemoryStore>();
            api = std::make_unique<server::Api>(db->Connect(), rules, config, metrics, 0);
            auto login = nlohmann::json::parse(
                api->Handle("/vekt/login?channel=0&version=1.0&platform=PC&account=fuzz&device=").body);
            credentials = "uid=" + std::to_string(login["uid"].get<int>()) +
                          "&session=" + login["session"].get<std::string>() +
                          "&time=" + std::to_string(login["time"].get<int64_t>());
            uses = 0;
        }
        return *api;
    }
};

void CheckReply(const server::HttpReply& reply) {
    if (reply.status < 200 || reply.status > 599) __builtin_trap();
    if (std::string_view(reply.content_type) != "application/json") return;
    auto j = nlohmann::json::parse(reply.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) __builtin_trap();
    // /healthz says how the database is, in a "status" of its own.
    if (j.contains("status") && !j.contains("success")) {
        if (j["status"] != "ok" && j["status"] != "unavailable") __builtin_trap();
        return;
    }
    if (!j.contains("success")) __builtin_trap();
    // A refusal always names its reason.
    bool ok = j["success"] == "success" || j["success"] == true;
    if (!ok && !j.contains("code")) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto q = server::Query::Parse(text, error);
    if (q) {
        // Whatever parses is clean text with unique keys.
        for (const auto& [k, v] : q->Params()) {
            if (!server::Query::IsCleanText(k) || !server::Query::IsCleanText(v) || k.empty()) __builtin_trap();
            if (q->Find(k) != &v) __builtin_trap();
        }
    } else if (error.empty()) {
        __builtin_trap();
    }
    auto n =
        server::Query::ParseInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (n && (*n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max())) __builtin_trap();

    if (size > 1024) return 0;
    static Rig rig;
    server::Api& api = rig.Get();
    CheckReply(api.Handle(text));
    // The same input as the parameters of each endpoint, after valid credentials.
    for (const char* endpoint :
         {"liantixiuling", "weapon", "changeweapon", "updateskill", "levelpassed", "curskill", "battleticket"})
        CheckReply(api.Handle("/vekt/" + std::string(endpoint) + "?" + rig.credentials + "&" + std::string(text)));
    return 0;
}
