#pragma once
#include <cstdint>
#include <string>

#include "data/RoleBaseData.h"

// The login reply: the session credentials echoed in every later request and
// the role record. `success` is a JSON boolean here, unlike every other reply.
struct LoginData {
    int32_t uid = 0;
    std::string code;
    int64_t time = 0;
    std::string session;
    bool success = false;
    RoleBaseData role_data;
};
