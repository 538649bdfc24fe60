/*
 * Plain record of weapon values that start at zero, empty or false, and keep that when their key
 * is absent.
 */
#pragma once
#include <cstdint>
#include <string>

#include "data/TableFile.h"

// One level of one weapon (table WeaponJson).
struct Weapon {
    int32_t id = 0;
    std::string name;
    int32_t level = 0;
    int32_t linghun = 0;
    int32_t attackbuf = 0;
    std::string bufname;
    std::string descript;
    std::string res;
    bool isCurLv = false;
};

using WeaponData = TableFile<Weapon>;
