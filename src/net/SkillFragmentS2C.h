#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/FragmentsItem.h"
#include "data/SkillItem.h"
// The reply to the skills request: every skill's strengthening state and the fragment stock.
struct SkillFragmentS2C {
    std::vector<SkillItem> skill;
    std::string success;
    std::vector<FragmentsItem> fragments;
};

void from_json(const nlohmann::json& j, SkillFragmentS2C& record);
void to_json(nlohmann::json& j, const SkillFragmentS2C& record);
