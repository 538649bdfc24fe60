#include "data/WeaponUnlock.h"

#include <gtest/gtest.h>

// The server and the weapon panel both open weapons by this one rule.
TEST(WeaponUnlock, OnlyTheLastLevelOpensTheNextWeaponAndTheLastWeaponOpensNone) {
    struct Case {
        std::size_t position;
        std::int32_t level;
        std::size_t levels, weapons;
        std::optional<std::size_t> opened;
    } cases[] = {
        {0, 4, 5, 4, std::nullopt},  // one level short
        {0, 5, 5, 4, 1},             // the last level
        {2, 5, 5, 4, 3},
        {3, 5, 5, 4, std::nullopt},  // the last weapon
        {0, 1, 1, 1, std::nullopt},  // a table of one weapon
    };
    for (const Case& c : cases)
        EXPECT_EQ(WeaponUnlock::OpenedBy(c.position, c.level, c.levels, c.weapons), c.opened)
            << "weapon " << c.position << " at level " << c.level;
    EXPECT_TRUE(WeaponUnlock::OpenFromStart(0));
    EXPECT_FALSE(WeaponUnlock::OpenFromStart(1));
}
