#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The reply to an attribute upgrade: the currency left and the attribute's new level.
struct LianTiS2C {
    std::string success;
    int32_t Gold = 0;
    int32_t level = 0;
};

void from_json(const nlohmann::json& j, LianTiS2C& record);
void to_json(nlohmann::json& j, const LianTiS2C& record);
