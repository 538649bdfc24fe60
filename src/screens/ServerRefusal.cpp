/*
 * Reads the server's JSON replies and turns a refusal into text for the player. All the functions
 * go through ParseObject, where a null value stands for "not a JSON object".
 */
#include "screens/ServerRefusal.h"

#include <exception>

#include <nlohmann/json.hpp>

namespace {

// With exceptions switched off, a parse failure yields a discarded value, which is not an object
// and so becomes null. An empty object {} is kept and counts as readable.
nlohmann::json ParseObject(std::string_view text) {
    try {
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        return j.is_object() ? j : nlohmann::json();
    } catch (const std::exception&) {
        return nlohmann::json();
    }
}

struct CodeMessage {
    std::string_view code;
    const char* message;
};

const CodeMessage kMessages[] = {
    {"bad_session", ServerRefusal::kSessionOver},    {"session_expired", ServerRefusal::kSessionOver},
    {"storage_unavailable", ServerRefusal::kBusy},   {"internal_error", ServerRefusal::kBusy},
    {"max_level", ServerRefusal::kMaxLevel},         {"max_rank", ServerRefusal::kMaxLevel},
    {"weapon_locked", ServerRefusal::kWeaponLocked}, {"not_enough_gold", "锐金不足，无法升级"},
    {"not_enough_souls", "灵魂不足，无法铸魂"},      {"not_enough_fragments", "碎片不足，无法强化"},
};

}  // namespace

bool ServerRefusal::Readable(std::string_view text) { return !ParseObject(text).is_null(); }

bool ServerRefusal::Succeeded(std::string_view text) {
    nlohmann::json j = ParseObject(text);
    if (j.is_null()) return false;
    auto it = j.find("success");
    // Only the string "success" counts; a boolean true does not.
    return it != j.end() && it->is_string() && it->get<std::string>() == "success";
}

std::string ServerRefusal::CodeOf(std::string_view text) {
    nlohmann::json j = ParseObject(text);
    if (j.is_null()) return "";
    auto it = j.find("code");
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// An unreadable text gives kUnreachable, "max_rank" gives kMaxLevel, and a missing or unlisted
// code gives the caller's fallback.
std::string ServerRefusal::MessageFor(std::string_view text, const std::string& fallback) {
    if (!Readable(text)) return kUnreachable;
    std::string code = CodeOf(text);
    for (const CodeMessage& m : kMessages)
        if (m.code == code) return m.message;
    return fallback;
}
