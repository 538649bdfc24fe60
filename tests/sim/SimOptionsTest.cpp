/*
 * Checks that ParseSimArgs fills a SimOptions from a list of arguments, and that it refuses a bad
 * list with a message naming the argument at fault.
 */
#include <gtest/gtest.h>

#include "sim/SimOptions.h"

TEST(SimOptions, ReadsTheCommandLine) {
    SimOptions o;
    std::string error;
    ASSERT_TRUE(
        ParseSimArgs({"--chapter", "15", "--seed", "42", "--runs", "20", "--profile", "top.json", "--json"}, o, error))
        << error;
    EXPECT_EQ(o.chapter, 15);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.runs, 20);
    EXPECT_EQ(o.profile, "top.json");
    EXPECT_TRUE(o.json);
    // Options that were not given keep their defaults: no enemy count, and the bot as the player.
    EXPECT_FALSE(o.enemies);
    EXPECT_EQ(o.player, SimPlayer::Bot);

    SimOptions idle;
    ASSERT_TRUE(ParseSimArgs({"--player", "idle"}, idle, error)) << error;
    EXPECT_EQ(idle.player, SimPlayer::Idle);

    SimOptions b;
    ASSERT_TRUE(ParseSimArgs({"--enemies", "10000", "--frames", "50"}, b, error)) << error;
    EXPECT_EQ(b.enemies, 10000);
    EXPECT_EQ(b.frames, 50);
}

TEST(SimOptions, BadArgumentsAreNamed) {
    // A value that is itself an option counts as missing, so "--profile --json" needs a value,
    // while "-3" and "-1" are taken as values and fail the number check.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--chapter"}, "--chapter needs a value"},
        {{"--chapter", "0"}, "--chapter needs a whole number from 1 to 1000, not \"0\""},
        {{"--chapter", "2x"}, "--chapter needs a whole number from 1 to 1000, not \"2x\""},
        {{"--runs", "-3"}, "--runs needs a whole number from 1 to 100000, not \"-3\""},
        {{"--seed", "-1"}, "--seed needs a whole number of 0 or more, not \"-1\""},
        {{"--seed", "abc"}, "--seed needs a whole number of 0 or more, not \"abc\""},
        {{"--profile", "--json"}, "--profile needs a value"},
        {{"--player", "smart"}, "--player needs bot or idle, not \"smart\""},
        {{"--player"}, "--player needs a value"},
        {{"--fast"}, "unknown argument \"--fast\""},
    };
    for (const auto& [args, message] : cases) {
        // Fresh for each case, so a message left by one case cannot satisfy the next.
        SimOptions o;
        std::string error;
        EXPECT_FALSE(ParseSimArgs(args, o, error)) << message;
        EXPECT_EQ(error, message);
    }
}
