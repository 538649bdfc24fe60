#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/WeaponInfo.h"
// The reply to the weapons request: the state of every weapon of the account.
struct WeaponInfoDataS2C {
    std::string success;
    std::vector<WeaponInfo> data;
};

void from_json(const nlohmann::json& j, WeaponInfoDataS2C& record);
void to_json(nlohmann::json& j, const WeaponInfoDataS2C& record);
