/*
 * Checks how a request target is split into a path and decoded parameters, and how a parameter's
 * text becomes a bounded integer. A refused target gives both an empty result and an error code,
 * so the refusal cases check the two together. ParseInteger works on bare text and signals failure
 * only through an empty optional.
 */
#include <gtest/gtest.h>

#include <limits>

#include "server/Query.h"

using server::Query;

TEST(QueryTest, ParsesTheClientsQueries) {
    std::string error;
    auto q = Query::Parse("/vekt/login?channel=0&version=1.0&platform=PC&account=A1B2C3&device=", error);
    ASSERT_TRUE(q) << error;
    EXPECT_EQ(q->Path(), "/vekt/login");
    ASSERT_EQ(q->Params().size(), 5u);
    EXPECT_EQ(*q->Find("version"), "1.0");
    // Find returns a pointer so that an empty value and a missing name stay apart: device= gives a
    // pointer to an empty string, while uid, which the target lacks, gives null.
    EXPECT_EQ(*q->Find("device"), "");
    EXPECT_EQ(q->Find("uid"), nullptr);

    auto bare = Query::Parse("/healthz", error);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->Params().empty());
    auto lone = Query::Parse("/vekt/curweapon?", error);
    ASSERT_TRUE(lone);
    EXPECT_TRUE(lone->Params().empty());

    // Escapes decode; a plus sign stays a plus sign.
    auto esc = Query::Parse("/p?account=a%20b+c%E4%B8%AD", error);
    ASSERT_TRUE(esc) << error;
    EXPECT_EQ(*esc->Find("account"), "a b+c\xE4\xB8\xAD");
}

TEST(QueryTest, RefusesMalformedTargets) {
    struct Case {
        const char* target;
        const char* code;
    };
    const Case cases[] = {
        {"", "bad_target"},
        {"vekt/login", "bad_target"},
        {"/p?a=1&&b=2", "bad_query"},
        {"/p?a=1&", "bad_query"},
        {"/p?a", "bad_query"},
        {"/p?=1", "bad_query"},
        {"/p?a=%G1", "bad_query"},
        {"/p?a=%4", "bad_query"},
        {"/p?a=%", "bad_query"},
        {"/p?a=%00", "bad_query"},           // NUL
        {"/p?a=%0A", "bad_query"},           // line feed
        {"/p?a=%7F", "bad_query"},           // DEL
        {"/p?a=%FF", "bad_query"},           // not UTF-8
        {"/p?a=%C0%AF", "bad_query"},        // overlong slash
        {"/p?a=%ED%A0%80", "bad_query"},     // surrogate
        {"/p?a=%E4%B8", "bad_query"},        // cut short
        {"/p?a=%F4%90%80%80", "bad_query"},  // past U+10FFFF
        {"/p?a=%C2%85", "bad_query"},        // C1 control
        {"/p%00?a=1", "bad_target"},
        {"/p?uid=1&uid=2", "duplicate_parameter"},
        {"/p?a=1&b=2&c=3&d=4&e=5&f=6&g=7&h=8&i=9&j=10&k=11&l=12&m=13&n=14&o=15&p=16&q=17", "too_many_parameters"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so a code left by the case before cannot pass for this
        // one's.
        std::string error;
        EXPECT_FALSE(Query::Parse(c.target, error)) << c.target;
        EXPECT_EQ(error, c.code) << c.target;
    }
}

TEST(QueryTest, IntegersAreDigitsInRange) {
    // The int32 limits are held as int64 so that a value one step outside, such as 2147483648,
    // still fits the result type and has to be refused for its range.
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* text;
        std::optional<int64_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"007", 7},
        {"2147483647", hi},
        {"-2147483648", lo},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"", {}},
        {"-", {}},
        {"+5", {}},
        {" 5", {}},
        {"5 ", {}},
        {"0x10", {}},
        {"1e3", {}},
        {"1.0", {}},
        {"99999999999999999999999", {}},
        {"--1", {}},
        {"1-", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Query::ParseInteger(c.text, lo, hi), c.value) << c.text;
    EXPECT_EQ(Query::ParseInteger("9223372036854775807", 0, std::numeric_limits<int64_t>::max()),
              std::numeric_limits<int64_t>::max());
    // One above the int64 maximum has no int64 value, so a range check made only after conversion
    // would come too late.
    EXPECT_EQ(Query::ParseInteger("9223372036854775808", 0, std::numeric_limits<int64_t>::max()), std::nullopt);
}
