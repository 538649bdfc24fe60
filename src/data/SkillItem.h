#pragma once
#include <cstdint>
#include <vector>

// The account's strengthening state of one skill: the levels of its four
// attributes, in the order damage, critical rate, critical damage, cool-down.
struct SkillItem {
    int32_t id = 0;
    std::vector<int32_t> prop;
};
