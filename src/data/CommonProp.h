/*
 * A row of the equipment table, derived from the shared prop base so that it can sit in a mixed
 * list and be told apart by dynamic cast.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "data/BaseProp.h"
#include "data/TableFile.h"

// A piece of equipment enemies can drop (table CommonPropJson; `type` 2).
struct CommonProp : BaseProp {
    int32_t ID = 0;
    std::string name;
    std::string desript;
    int32_t rare = 0;
    std::string res;
    int32_t attackbuf = 0;
    float enemyspeed = 0;
    float playerspedd = 0;
    float def = 0;
    float crt = 0;
    float enemyattackspeed = 0;
    int32_t heal = 0;
    float miss = 0;

    // Held props are compared by pointer, so a clone counts as a different prop from its source.
    std::shared_ptr<CommonProp> Clone() const { return std::make_shared<CommonProp>(*this); }
};

using CommonPropData = TableFile<CommonProp>;
