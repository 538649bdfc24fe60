#pragma once
#include <cstdint>

// The account's state of one weapon.
struct WeaponInfo {
    bool unlock = false;
    bool used = false;
    int32_t lvl = 0;
    int32_t id = 0;
    int32_t exp = 0;
};
