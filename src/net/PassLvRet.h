#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The reply to a won chapter: the spirit stones after the reward.
struct PassLvRet {
    int32_t lingshi = 0;
    std::string success;
};

void from_json(const nlohmann::json& j, PassLvRet& record);
void to_json(nlohmann::json& j, const PassLvRet& record);
