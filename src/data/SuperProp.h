#pragma once
#include <cstdint>
#include <string>

#include "data/BaseProp.h"
#include "data/TableFile.h"

// The prop a boss drops that turns skill `superskillid` into its super form
// (table PropJson; `type` 1).
struct SuperProp : BaseProp {
    int32_t id = 0;
    std::string name;
    std::string desript;
    int32_t superskillid = 0;
    std::string res;
};

using SuperPropData = TableFile<SuperProp>;
