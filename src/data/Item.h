#pragma once
#include <cstdint>
#include <string>

#include "data/TableFile.h"

// One kind of skill fragment (table ItemJson); `skill` is the skill it pays for.
struct Item {
    int32_t ID = 0;
    std::string res;
    int32_t rare = 0;
    int32_t skill = 0;
};

using ItemData = TableFile<Item>;
