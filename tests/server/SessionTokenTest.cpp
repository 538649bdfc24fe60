/*
 * Pins the form of session tokens and their hashes: a token is 32 lowercase hex digits, a hash is
 * 64 characters that do not contain the token, and two hashes are compared through SameHash.
 */
#include <gtest/gtest.h>

#include <set>

#include "server/SessionToken.h"

using server::SessionToken;

TEST(SessionTokenTest, TokensAreFreshHexAndOnlyTheirHashIsKept) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string t = SessionToken::New();
        EXPECT_TRUE(SessionToken::IsWellFormed(t)) << t;
        // insert gives false in second when the token is already in the set, so a single repeat
        // among the 200 fails.
        EXPECT_TRUE(seen.insert(t).second);
        std::string h = SessionToken::Hash(t);
        EXPECT_EQ(h.size(), 64u);
        EXPECT_EQ(h.find(t), std::string::npos);
    }
    // The standard SHA-256 test vector.
    EXPECT_EQ(SessionToken::Hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SessionTokenTest, ShapeAndComparison) {
    EXPECT_FALSE(SessionToken::IsWellFormed(""));
    EXPECT_FALSE(SessionToken::IsWellFormed(std::string(31, 'a')));
    EXPECT_FALSE(SessionToken::IsWellFormed(std::string(33, 'a')));
    EXPECT_FALSE(SessionToken::IsWellFormed(std::string(32, 'A')));  // uppercase is not what the server hands out
    EXPECT_FALSE(SessionToken::IsWellFormed(std::string(31, 'a') + "g"));
    EXPECT_TRUE(SessionToken::IsWellFormed(std::string(32, 'f')));

    std::string a = SessionToken::Hash("one"), b = SessionToken::Hash("two");
    EXPECT_TRUE(SessionToken::SameHash(a, a));
    EXPECT_FALSE(SessionToken::SameHash(a, b));
    // 63 characters against 64: hashes of different length must compare unequal.
    EXPECT_FALSE(SessionToken::SameHash(a, a.substr(1)));
}
