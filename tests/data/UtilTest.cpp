/*
 * Exercises the Util helpers for random draws, time text, percentages, curves, lists and names.
 * The tests that draw random numbers first seed the shared generator engine::Rng(), which makes
 * them repeatable whatever ran before. Where exact draws matter, a copy of the generator replays
 * them, because the copy starts from the same state and then advances separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "data/Util.h"
#include "engine/core/Random.h"

namespace {

// P2 and P3 are known just to this test, so the curve helpers must work with any type that has
// suitable coordinates.
struct P2 {
    float x = 0, y = 0;
};
struct P3 {
    float x = 0, y = 0, z = 0;
};

TEST(Util, RandomRangesAndRolls) {
    engine::Rng().Seed(7);
    for (int i = 0; i < 2000; ++i) {
        // The integer range excludes its upper bound, which leaves 0 as the single possible value.
        EXPECT_EQ(Util::GetRandomValue(0, 1), 0);
        const float f = Util::GetRandomValue(0.0f, 1.0f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
        // The argument is a percentage: 0 must never succeed and 100 must never fail.
        EXPECT_FALSE(Util::GetRandombl(0));
        EXPECT_TRUE(Util::GetRandombl(100));
        const int32_t v = Util::GetRandomValue(-3, 3);
        EXPECT_GE(v, -3);
        EXPECT_LT(v, 3);
    }
    // Both ranges are the engine's source's own (its float range includes
    // its upper bound): the draws are exactly the source's.
    engine::Random copy = engine::Rng();
    // Both generators advance by one draw per line, so they stay in step for the next comparison.
    EXPECT_EQ(Util::GetRandomValue(0.0f, 1.0f), copy.Range(0.0f, 1.0f));
    EXPECT_EQ(Util::GetRandomValue(2, 9), copy.Range(2, 9));
}

TEST(Util, RandomSequenceDrawsDistinctValues) {
    engine::Rng().Seed(11);
    for (int round = 0; round < 50; ++round) {
        // Drawing 5 out of 5 must give a permutation, so the sorted result is known.
        auto all = Util::GetRandomSequence(5, 5);
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, (std::vector<int32_t>{0, 1, 2, 3, 4}));
        auto one = Util::GetRandomSequence(5, 1);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_GE(one[0], 0);
        EXPECT_LT(one[0], 5);
        auto three = Util::GetRandomSequence(10, 3);
        // A set drops duplicates; a size of 3 proves the values distinct.
        EXPECT_EQ(std::set<int32_t>(three.begin(), three.end()).size(), 3u);
    }
    EXPECT_TRUE(Util::GetRandomSequence(3, 0).empty());
    // More than there are: every value once, not a crash.
    auto capped = Util::GetRandomSequence(2, 3);
    std::sort(capped.begin(), capped.end());
    EXPECT_EQ(capped, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(Util::GetRandomSequence(0, 1).empty());
}

TEST(Util, RandomSequenceFollowsTheDrawOrder) {
    // Each draw takes pool[k] and moves the last undrawn value into the hole.
    engine::Rng().Seed(99);
    std::vector<int32_t> pool{0, 1, 2, 3, 4, 5}, expected;
    engine::Random copy(0);
    copy = engine::Rng();
    for (int i = 0; i < 4; ++i) {
        // The range shrinks by one per draw. If the first k is 1, value 1 is taken and pool[5]
        // fills its place, leaving 0, 5, 2, 3, 4 for the next draw from 0 to 4.
        const int k = copy.Range(0, 6 - i);
        expected.push_back(pool[k]);
        pool[k] = pool[5 - i];
    }
    EXPECT_EQ(Util::GetRandomSequence(6, 4), expected);
}

TEST(Util, FormatTime) {
    // Minutes do not roll over into hours (6000 seconds give "100:00"), and a negative time is
    // shown as zero.
    const std::pair<int32_t, const char*> cases[] = {{0, "00:00"},    {9, "00:09"},     {59, "00:59"},
                                                     {65, "01:05"},   {599, "09:59"},   {600, "10:00"},
                                                     {3600, "60:00"}, {6000, "100:00"}, {-5, "00:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(Util::FormatTime(seconds), text) << seconds;
}

TEST(Util, PercentShares) {
    // 50 % of 3 is 1.5, cut to 1. The type of the second argument decides: the same share of 3.0f
    // below keeps its fraction.
    EXPECT_EQ(Util::GetValueRata(50, 3), 1);
    EXPECT_EQ(Util::GetValueRata(40, 7), 2);    // 2.8 truncated
    EXPECT_EQ(Util::GetValueRata(-40, 7), -2);  // toward zero
    EXPECT_FLOAT_EQ(Util::GetValueRata(50, 3.0f), 1.5f);
    EXPECT_FLOAT_EQ(Util::GetValueRata(-50, 3.0f), -1.5f);
    EXPECT_FLOAT_EQ(Util::GetValueRata(12.5f, 8.0f), 1.0f);
    // An upgrade of 40 % on attack 7 gives 9; 10 % off a 2.0 s cooldown gives 1.8 s.
    EXPECT_EQ(7 + Util::GetValueRata(40, 7), 9);
    EXPECT_FLOAT_EQ(2.0f - Util::GetValueRata(10, 2.0f), 1.8f);
}

TEST(Util, BezierEndsAndMiddle) {
    const P2 s{0, 0}, c{4, 8}, e{8, 0};
    // At t = 0.5 the weights are 1/4, 1/2 and 1/4: x = 0 + 2 + 2 = 4 and y = 0 + 4 + 0 = 4. Values
    // of t outside 0 to 1 stop at the nearer end.
    const std::pair<float, P2> cases[] = {{0, s}, {1, e}, {0.5f, {4, 4}}, {1.5f, e}, {-1, s}};
    for (const auto& [t, want] : cases) {
        const P2 p = Util::Bezier(t, s, c, e);
        EXPECT_FLOAT_EQ(p.x, want.x) << t;
        EXPECT_FLOAT_EQ(p.y, want.y) << t;
    }
    // z = 0.5 + 2 + 2.5 = 5.
    const P3 q = Util::Bezier(0.5f, P3{0, 0, 2}, P3{0, 0, 4}, P3{0, 0, 10});
    EXPECT_FLOAT_EQ(q.z, 5.0f);
}

TEST(Util, MiddlePositionLiesBesideTheSegment) {
    engine::Rng().Seed(3);
    // A segment of length zero must return its own point; a NaN from dividing by the length would
    // fail here.
    const P2 same = Util::GetMiddlePostion(P2{2, 3}, P2{2, 3});
    EXPECT_FLOAT_EQ(same.x, 2);
    EXPECT_FLOAT_EQ(same.y, 3);
    for (int i = 0; i < 500; ++i) {
        // From (0,0) to (4,0): x on the segment, y within twice its length.
        const P2 m = Util::GetMiddlePostion(P2{0, 0}, P2{4, 0});
        EXPECT_GE(m.x, 0.0f);
        EXPECT_LE(m.x, 4.0f);
        // The small allowance absorbs float rounding at the limit of 2 * 4 = 8.
        EXPECT_LE(std::abs(m.y), 8.0f + 1e-4f);
    }
}

TEST(Util, CloneIsANewListSharingTheElements) {
    std::vector<std::shared_ptr<int>> empty;
    auto copy = Util::Clone(empty);
    copy.push_back(std::make_shared<int>(1));
    EXPECT_TRUE(empty.empty());
    std::vector<std::shared_ptr<int>> list{std::make_shared<int>(5)};
    // Just the pointers are copied, so the write through the new list shows in the old one.
    auto shared = Util::Clone(list);
    *shared[0] = 6;
    EXPECT_EQ(*list[0], 6);
}

TEST(Util, ChineseNamesComeFromTheTables) {
    EXPECT_EQ(Util::Surnames().size(), 470u);
    EXPECT_EQ(Util::GivenNameCharacters().size(), 527u);
    // Surnames must be free of duplicates; the given-name characters are not checked for that.
    EXPECT_EQ(std::set<std::string>(Util::Surnames().begin(), Util::Surnames().end()).size(), 470u);
    for (const auto& c : Util::Surnames()) EXPECT_EQ(c.size(), 3u) << c;  // one CJK character in UTF-8
    for (const auto& c : Util::GivenNameCharacters()) EXPECT_EQ(c.size(), 3u) << c;
    engine::Rng().Seed(5);
    const std::set<std::string> surnames(Util::Surnames().begin(), Util::Surnames().end());
    const std::set<std::string> given(Util::GivenNameCharacters().begin(), Util::GivenNameCharacters().end());
    for (int i = 0; i < 100; ++i) {
        const std::string name = Util::GetChinessName();
        // Three characters of 3 bytes each: a surname and two given-name characters, which is why
        // the name can be cut at bytes 3 and 6.
        ASSERT_EQ(name.size(), 9u);
        EXPECT_TRUE(surnames.count(name.substr(0, 3)));
        EXPECT_TRUE(given.count(name.substr(3, 3)));
        EXPECT_TRUE(given.count(name.substr(6, 3)));
    }
}

}  // namespace
