#pragma once
#include <cstdint>
#include <string>

#include "data/TableFile.h"

// One chapter (table ChapterJson); chapter n is the record at position n - 1.
struct Chapter {
    int32_t chapter = 0;
    int32_t wave = 0;
    float hp = 0;
    float attack = 0;
    float move = 0;
    std::string tips1;
    std::string tips2;
    std::string tips3;
    std::string tips4;
};

using ChapterData = TableFile<Chapter>;
