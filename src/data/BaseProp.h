#pragma once
#include <cstdint>

// What the two prop kinds share. `type` tells them apart: 1 for a super prop,
// 2 for a common prop; the table files give it, nothing sets it. A list of
// props held (the backpack) holds both kinds through this base.
struct BaseProp {
    int32_t type = 0;

    BaseProp() = default;
    BaseProp(const BaseProp&) = default;
    BaseProp& operator=(const BaseProp&) = default;
    virtual ~BaseProp() = default;
};
