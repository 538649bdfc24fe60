#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "data/RoleBaseData.h"

namespace server {

// One field of the role record, by name: the same names serve the JSON of
// the replies, the config file and the columns of the accounts table.
struct RoleField {
    std::string_view name;
    int32_t RoleBaseData::*integer = nullptr;  // set for int32 fields
    float RoleBaseData::*real = nullptr;       // set for float fields
};

// Every field of RoleBaseData, in declaration order.
std::span<const RoleField> RoleFields();

}  // namespace server
