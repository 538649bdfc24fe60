// JSON reading and writing of the server's reply records.
#include <charconv>

#include "data/TableJson.h"
#include "net/LianTiC2S.h"
#include "net/LianTiS2C.h"
#include "net/PassLvRet.h"
#include "net/ProgressReplies.h"
#include "net/SkillFragmentS2C.h"
#include "net/UpSkillFragmentS2C.h"
#include "net/UpWeaponReply.h"
#include "net/WeaponInfoDataS2C.h"

using nlohmann::json;

// The JSON library finds this overload by its argument type when it turns a tree into the record,
// so it has to stay in the record's own namespace, here the global one. Fields are set one after
// another straight in r, so a read that stops partway leaves the earlier ones changed.
// ServerReply::ReadSuccess therefore reads into a local record and moves it out only at the end.
void from_json(const json& j, LianTiC2S& r) {
    RequireObject(j);
    ReadKey(j, "success", r.success);
    ReadKey(j, "data", r.data);
}
// Each inner pair starts with a string, which makes the JSON library build an object and not an
// array of arrays. The assignment replaces whatever j held before.
void to_json(json& j, const LianTiC2S& r) { j = json{{"success", r.success}, {"data", r.data}}; }

void from_json(const json& j, LianTiS2C& r) {
    RequireObject(j);
    ReadKey(j, "success", r.success);
    ReadKey(j, "Gold", r.Gold);
    ReadKey(j, "level", r.level);
}
void to_json(json& j, const LianTiS2C& r) { j = json{{"success", r.success}, {"Gold", r.Gold}, {"level", r.level}}; }

void from_json(const json& j, WeaponInfoDataS2C& r) {
    RequireObject(j);
    ReadKey(j, "success", r.success);
    ReadKey(j, "data", r.data);
}
void to_json(json& j, const WeaponInfoDataS2C& r) { j = json{{"success", r.success}, {"data", r.data}}; }

void from_json(const json& j, SkillFragmentS2C& r) {
    RequireObject(j);
    ReadKey(j, "skill", r.skill);
    ReadKey(j, "success", r.success);
    ReadKey(j, "fragments", r.fragments);
}
void to_json(json& j, const SkillFragmentS2C& r) {
    j = json{{"skill", r.skill}, {"success", r.success}, {"fragments", r.fragments}};
}

void from_json(const json& j, UpSkillFragmentS2C& r) {
    RequireObject(j);
    ReadKey(j, "success", r.success);
    ReadKey(j, "fragments", r.fragments);
    ReadKey(j, "skill", r.skill);
}
void to_json(json& j, const UpSkillFragmentS2C& r) {
    j = json{{"success", r.success}, {"fragments", r.fragments}, {"skill", r.skill}};
}

// has_totals and has_fragments note whether the optional keys arrived, because the value alone
// cannot tell a stock of 0 from a key that was not sent. to_json uses the same flags to write
// those keys back.
void from_json(const json& j, PassLvRet& r) {
    RequireObject(j);
    ReadKey(j, "lingshi", r.lingshi);
    ReadKey(j, "success", r.success);
    // A missing "granted", or one that is no object (null, for instance), is passed over and
    // r.granted keeps what it had.
    if (auto g = j.find("granted"); g != j.end() && g->is_object()) {
        ReadKey(*g, "LingShi", r.granted.LingShi);
        ReadKey(*g, "Gold", r.granted.Gold);
        ReadKey(*g, "LingHun", r.granted.LingHun);
        ReadKey(*g, "fragments", r.granted.fragments);
    }
    // Both keys are needed: a reply with "Gold" but no "LingHun" leaves has_totals false, and
    // to_json then writes neither.
    r.has_totals = j.contains("Gold") && j.contains("LingHun");
    ReadKey(j, "Gold", r.Gold);
    ReadKey(j, "LingHun", r.LingHun);
    ReadKey(j, "CurChapterLv", r.CurChapterLv);
    r.has_fragments = j.contains("fragments");
    ReadKey(j, "fragments", r.fragments);
}
void to_json(json& j, const PassLvRet& r) {
    j = json{{"lingshi", r.lingshi}, {"success", r.success}};
    // Written even when the reply that was read had no "granted", so reading and writing back can
    // add this object.
    j["granted"] = json{{"LingShi", r.granted.LingShi},
                        {"Gold", r.granted.Gold},
                        {"LingHun", r.granted.LingHun},
                        {"fragments", r.granted.fragments}};
    if (r.has_totals) {
        j["Gold"] = r.Gold;
        j["LingHun"] = r.LingHun;
    }
    // This field has no flag of its own: 0 or less counts as absent and no key is written.
    if (r.CurChapterLv > 0) j["CurChapterLv"] = r.CurChapterLv;
    if (r.has_fragments) j["fragments"] = r.fragments;
}

void from_json(const json& j, ChengJiuS2C& r) {
    RequireObject(j);
    ReadKey(j, "success", r.success);
    // Unlike "granted" in PassLvRet, "counters" may be absent, but once present it has to pass
    // RequireObject.
    if (auto c = j.find("counters"); c != j.end()) {
        RequireObject(*c);
        ReadKey(*c, "KillEnemyCount", r.counters.KillEnemyCount);
        ReadKey(*c, "LianTiCount", r.counters.LianTiCount);
        ReadKey(*c, "QiuDaoCount", r.counters.QiuDaoCount);
        ReadKey(*c, "KanGuangGao", r.counters.KanGuangGao);
        ReadKey(*c, "ShenBingZhuHun", r.counters.ShenBingZhuHun);
        ReadKey(*c, "ChaptersCleared", r.counters.ChaptersCleared);
    }
    if (auto s = j.find("steps"); s != j.end()) {
        // The key may be left out, but a null or an object under it ends the read with an error
        // that names "steps".
        if (!s->is_array()) throw JsonReadError("steps", "expected an array, found " + DescribeJson(*s));
        for (const auto& e : *s) {
            RequireObject(e);
            ChengJiuS2C::Step step;
            ReadKey(e, "type", step.type);
            ReadKey(e, "rank", step.rank);
            // Steps are appended and r.steps is not cleared first, so r should be a fresh record;
            // otherwise the old steps stay in front.
            r.steps.push_back(step);
        }
    }
    ReadKey(j, "LingShi", r.LingShi);
}

void from_json(const json& j, ShopChestS2C& r) {
    RequireObject(j);
    ReadKey(j, "success", r.success);
    ReadKey(j, "items", r.items);
    ReadKey(j, "LingShi", r.LingShi);
    ReadKey(j, "QiuDaoCount", r.QiuDaoCount);
    ReadKey(j, "fragments", r.fragments);
}

void from_json(const json& j, AdvertRewardS2C& r) {
    RequireObject(j);
    ReadKey(j, "success", r.success);
    ReadKey(j, "repeated", r.repeated);
    ReadKey(j, "LingShi", r.LingShi);
    ReadKey(j, "GetDimondCount", r.GetDimondCount);
    ReadKey(j, "KanGuangGao", r.KanGuangGao);
    ReadKey(j, "today", r.today);
    ReadKey(j, "daily_cap", r.daily_cap);
}

namespace {
// A value's text form: a string as it stands, anything else as JSON writes it.
std::string TextOf(const json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// A decimal 32-bit integer with an optional sign, blanks around it allowed.
bool ParseInt32(std::string_view text, int32_t& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // std::from_chars takes a "-" but no "+", so the plus is removed by hand. The check after it
    // keeps "+-5" from being read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;
    }
    if (text.empty()) return false;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12" passes, "12.0" stops at the point and is refused, and
    // "2147483648" is refused as out of range.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}
}  // namespace

// Works on a local reply and moves it to `out` in the last step, so each early return leaves `out`
// alone and puts the reason in `error`.
bool UpWeaponReply::Read(std::string_view text, UpWeaponReply& out, std::string& error) {
    json tree;
    try {
        if (!ParseJsonText(text, tree, error)) return false;
    } catch (const std::exception& e) {  // a number beyond every range ("1e400")
        error = std::string("not valid JSON: ") + e.what();
        return false;
    }
    if (!tree.is_object()) {
        error = "expected an object, found " + DescribeJson(tree);
        return false;
    }
    auto success = tree.find("success");
    if (success == tree.end()) {
        error = "success: missing";
        return false;
    }
    UpWeaponReply reply;
    // A boolean true becomes the text "true", which is not "success", so such a reply is read as a
    // refusal and its numbers stay 0.
    reply.success = TextOf(*success);
    if (reply.success == "success") {
        // The first entry is spelled out as a std::pair to fix the list's element type; the bare
        // braces after it convert to that type. The keys are checked in this order, so with
        // several missing the error names the first.
        for (auto [key, field] : {std::pair{"exp", &reply.exp}, {"level", &reply.level}, {"LingHun", &reply.LingHun}}) {
            auto it = tree.find(key);
            if (it == tree.end()) {
                error = std::string(key) + ": missing";
                return false;
            }
            if (!ParseInt32(TextOf(*it), *field)) {
                error = std::string(key) + ": expected a 32-bit integer, found " + DescribeJson(*it);
                return false;
            }
        }
    }
    out = std::move(reply);
    return true;
}
