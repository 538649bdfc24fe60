#pragma once
#include <cstdint>

// A stack of skill fragments the account holds: item id and count.
struct FragmentsItem {
    int32_t id = 0;
    int32_t num = 0;
};
