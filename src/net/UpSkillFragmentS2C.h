#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/FragmentsItem.h"
#include "data/SkillItem.h"
// The reply to a skill strengthening: the whole fragment stock after paying and the skill's new state.
struct UpSkillFragmentS2C {
    std::string success;
    std::vector<FragmentsItem> fragments;
    SkillItem skill;
};

void from_json(const nlohmann::json& j, UpSkillFragmentS2C& record);
void to_json(nlohmann::json& j, const UpSkillFragmentS2C& record);
