#pragma once
#include <cstdint>
#include <string>

#include "data/TableFile.h"

// One stage of one achievement type (table ChengJiuJson).
struct ChengJiu {
    int32_t ID = 0;
    std::string title;
    int32_t leixing = 0;
    int32_t cishu = 0;
    int32_t rank = 0;
    int32_t chapter = 0;
    int32_t skill = 0;
    int32_t skilllv = 0;
};

using ChengJiuData = TableFile<ChengJiu>;
