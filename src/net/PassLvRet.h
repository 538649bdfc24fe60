#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/FragmentsItem.h"

// The reply to a won chapter: the spirit stones after the reward.
// Our server adds what the pass granted and the account's totals after it,
// so the screens can show what the server holds; an older reply without them
// leaves them at 0 (has_totals false).
struct PassLvRet {
    int32_t lingshi = 0;
    std::string success;

    struct Granted {
        int32_t LingShi = 0;
        int32_t Gold = 0;
        int32_t LingHun = 0;
        int32_t fragments = 0;  // fragments added to each skill's pile
    };
    Granted granted;
    bool has_totals = false;  // true when Gold and LingHun below came with the reply
    int32_t Gold = 0;
    int32_t LingHun = 0;
    // The account's chapter and whole fragment stock after the pass (0 and
    // has_fragments false when the reply has none).
    int32_t CurChapterLv = 0;
    bool has_fragments = false;
    std::vector<FragmentsItem> fragments;
};

void from_json(const nlohmann::json& j, PassLvRet& record);
void to_json(nlohmann::json& j, const PassLvRet& record);
