#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The reply to the attribute levels request: the level of each character attribute, attribute 1 first.
struct LianTiC2S {
    std::string success;
    std::vector<int32_t> data;
};

void from_json(const nlohmann::json& j, LianTiC2S& record);
void to_json(nlohmann::json& j, const LianTiC2S& record);
