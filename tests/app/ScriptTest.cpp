/*
 * Checks the two text readers of the game, ParseScript for script files and ParseArgs for the
 * command line, with good and bad input and without building a world. Good input is compared field
 * by field; bad input must return false and leave a message. RunApp is called once, for a battle
 * it has to turn down.
 */
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/Script.h"

namespace {

TEST(Script, ReadsEveryStep) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(
        ParseScript("# a walk through the screens\n"
                    "wait 1.5\n"
                    "\n"
                    "tap 360 640\n"
                    "drag 100 200 300 200 0.5\n"
                    "press Canvas/Panel/LoginButton\n"
                    "key space\n"
                    "screenshot out/first.png\n"
                    "expect Canvas/Times 00:01 后\n"
                    "quit\n",
                    "walk.txt", steps, error))
        << error;
    // Ten lines give eight steps, since the comment and the blank line produce none.
    ASSERT_EQ(steps.size(), 8u);
    using K = ScriptStep::Kind;
    EXPECT_EQ(steps[0].kind, K::Wait);
    EXPECT_FLOAT_EQ(steps[0].seconds, 1.5f);
    EXPECT_EQ(steps[1].line, 4);
    EXPECT_FLOAT_EQ(steps[2].x2, 300);
    EXPECT_EQ(steps[3].path, "Canvas/Panel/LoginButton");
    // `path` holds the one word a step works on, be it an object, a key or a file.
    EXPECT_EQ(steps[4].path, "space");
    EXPECT_EQ(steps[5].path, "out/first.png");
    EXPECT_EQ(steps[6].path, "Canvas/Times");
    // The expected text runs from after the path to the end of the line, spaces included.
    EXPECT_EQ(steps[6].text, "00:01 后");
    EXPECT_EQ(steps[7].kind, K::Quit);
}

TEST(Script, MalformedLinesNameTheFileAndLine) {
    struct Case {
        const char* line;
        const char* says;
    };
    // Covers missing, surplus, negative, zero and non-numeric values, a wrong file ending and an
    // unknown word. `says` is only a part of the message, so the rest of the wording can change.
    const Case cases[] = {
        {"wait", "wait needs"},
        {"wait -1", "wait needs"},
        {"wait soon", "wait needs"},
        {"waitfor Canvas/Panel", "waitfor needs"},
        {"waitfor Canvas/Panel 0", "waitfor needs"},
        {"waitgone Canvas/Panel", "waitgone needs"},
        {"tap 10", "tap needs X Y"},
        {"tap 10 20 30", "tap needs X Y"},
        {"drag 1 2 3 4", "drag needs"},
        {"press", "press needs"},
        {"key", "key needs"},
        {"screenshot shot.jpg", "FILE.png"},
        {"expect", "expect needs"},
        {"quit now", "quit takes nothing"},
        {"jump 3", "unknown step \"jump\""},
    };
    for (const Case& c : cases) {
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_FALSE(ParseScript(std::string("wait 1\n") + c.line + "\n", "s.txt", steps, error)) << c.line;
        EXPECT_NE(error.find("s.txt:2:"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(CommandLine, ReadsTheFlagsAndRefusesBadOnes) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(ParseArgs(
        {"--headless", "--seed", "42", "--script", "s.txt", "--scene", "gallery", "--server", "http://127.0.0.1:9/"}, o,
        error));
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.scene, "gallery");
    EXPECT_EQ(o.server, "http://127.0.0.1:9/");
    EXPECT_FALSE(o.devKeys);  // a player's game has none
    // New options, because ParseArgs fills the object it is given and the flags set above would
    // remain.
    AppOptions dev;
    ASSERT_TRUE(ParseArgs({"--dev-keys"}, dev, error));
    EXPECT_TRUE(dev.devKeys);
    AppOptions battle;  // the browser build's page battle
    ASSERT_TRUE(ParseArgs({"--autoplay", "--chapter", "15", "--profile", "top"}, battle, error));
    EXPECT_EQ(battle.chapter, 15);
    EXPECT_EQ(battle.profile, "top");
    // On the desktop bladewave-sim plays such a battle: the game says so rather than ignore the flags.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunApp(battle), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bladewave-sim plays it"), std::string::npos);
    // A flag does not count as the value of the one before it, so "--scene --headless" lacks a
    // scene. Seeds can't be negative, chapters start above 0, and "2x" is refused instead of being
    // read as 2.
    const std::vector<std::vector<std::string>> bad = {
        {"--seed"}, {"--seed", "x1"},   {"--seed", "-3"},    {"--script"},  {"--scene", "--headless"},
        {"--fast"}, {"--chapter", "0"}, {"--chapter", "2x"}, {"--chapter"}, {"--profile"}};
    for (const auto& args : bad) {
        AppOptions b;
        EXPECT_FALSE(ParseArgs(args, b, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
