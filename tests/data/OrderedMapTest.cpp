/*
 * Pins down the order, the refusals and the lookups of a map with int32_t keys. One test fills a
 * map and reads it back as a key list, by position and by iteration, expecting one order from all
 * three; the other checks that asking for absent keys leaves the size alone.
 */
#include <gtest/gtest.h>

#include "data/OrderedMap.h"

namespace {

TEST(OrderedMap, KeepsFirstInsertionOrderAndRefusesAKeyTwice) {
    OrderedMap<int> map;
    EXPECT_TRUE(map.Add(3, 30));
    EXPECT_TRUE(map.Add(1, 10));
    EXPECT_TRUE(map.Add(2, 20));
    EXPECT_FALSE(map.Add(1, 99));  // refused, value unchanged
    EXPECT_EQ(map.Get(1), 10);
    map[3] = 33;  // assigning keeps the position
    map[7] = 70;  // a new key goes to the end
    EXPECT_EQ(map.Keys(), (std::vector<int32_t>{3, 1, 2, 7}));
    ASSERT_EQ(map.size(), 4u);
    // Positions count from 0 in insertion order, so key 3 is at 0 although 1 and 2 are smaller.
    EXPECT_EQ(map.KeyAt(0), 3);
    EXPECT_EQ(map.ValueAt(0), 33);
    EXPECT_EQ(map.ValueAt(3), 70);
    std::vector<std::pair<int32_t, int>> walked;
    for (const auto& [key, value] : map) walked.emplace_back(key, value);
    EXPECT_EQ(walked, (std::vector<std::pair<int32_t, int>>{{3, 33}, {1, 10}, {2, 20}, {7, 70}}));
}

TEST(OrderedMap, LookupsOfMissingKeysAddNothing) {
    OrderedMap<bool> flags;
    flags.Add(-4, true);
    EXPECT_EQ(flags.Find(5), nullptr);
    EXPECT_FALSE(flags.ContainsKey(5));
    EXPECT_FALSE(flags.Get(5));
    EXPECT_TRUE(flags.Get(5, true));
    EXPECT_EQ(flags.size(), 1u);
    ASSERT_NE(flags.Find(-4), nullptr);
    *flags.Find(-4) = false;
    EXPECT_FALSE(flags.Get(-4, true));
    // With one entry, position 1 is the first outside the range.
    EXPECT_THROW(flags.KeyAt(1), std::out_of_range);
    flags.clear();
    EXPECT_TRUE(flags.empty());
    EXPECT_TRUE(flags.Add(-4, true));  // a cleared map takes its keys again
}

}  // namespace
