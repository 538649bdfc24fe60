/*
 * Gives the plain record for one row of the character-upgrade table, its numbers zero until a row
 * is read, and the table type that holds such rows.
 */
#pragma once
#include <cstdint>
#include <string>

#include "data/TableFile.h"

// One level of one character attribute (table CharUpgradeJson).
struct CharUpgrade {
    int32_t id = 0;
    int32_t level = 0;
    int32_t exp = 0;
    float def = 0;
    float crt = 0;
    float miss = 0;
    float cd = 0;
    int32_t heal = 0;
    int32_t heallv = 0;
    float enemyhp = 0;
    int32_t enemyspd = 0;
    int32_t expup = 0;
    int32_t cost = 0;
    std::string res;
    std::string name;
    std::string title;
};

using CharUpgradeData = TableFile<CharUpgrade>;
