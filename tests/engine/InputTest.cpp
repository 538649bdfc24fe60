/*
 * Checks how key and pointer events, fed between frames, become the state that BeginFrame
 * publishes for queries. Presses and releases show for one frame only, while held keys and the
 * pointer position last until something changes them. Key names match whatever their case.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Input, KeysGoDownForOneFrameAndStayHeldUntilReleased) {
    Input in;
    in.KeyDown("W");
    in.KeyDown("Space");
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown("w"));
    EXPECT_TRUE(in.GetKey("W"));
    EXPECT_TRUE(in.GetKeyDown("space"));
    // Key repeat from the window does not count as a new press.
    in.KeyDown("w");
    in.BeginFrame();
    EXPECT_FALSE(in.GetKeyDown("w"));
    EXPECT_TRUE(in.GetKey("w"));
    in.KeyUp("w");
    in.BeginFrame();
    EXPECT_FALSE(in.GetKey("w"));
    EXPECT_TRUE(in.GetKeyUp("w"));
    in.BeginFrame();
    EXPECT_FALSE(in.GetKeyUp("w"));
    // Pressed and released within one frame: it still went down that frame.
    in.KeyDown("x");
    in.KeyUp("x");
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown("x"));
    EXPECT_FALSE(in.GetKey("x"));
    // Pressed before the first of five frames and not released since, so it is still held.
    EXPECT_TRUE(in.GetKey("space"));
}

TEST(Input, PointerEventsArriveInOrderForTheFrameTheyFallIn) {
    Input in;
    in.PointerDown(10, 20);
    in.PointerMove(15, 25);
    in.BeginFrame();
    ASSERT_EQ(in.PointerEvents().size(), 2u);
    EXPECT_EQ(in.PointerEvents()[0].type, PointerEvent::Type::Down);
    EXPECT_TRUE(in.PointerHeld());
    EXPECT_TRUE(in.PointerWentDown());
    // The later event wins: down at 10, then moved to 15.
    EXPECT_EQ(in.PointerX(), 15);
    in.PointerUp(30, 40);
    in.BeginFrame();
    EXPECT_FALSE(in.PointerHeld());
    EXPECT_TRUE(in.PointerWentUp());
    EXPECT_FALSE(in.PointerWentDown());
    in.BeginFrame();
    EXPECT_TRUE(in.PointerEvents().empty());
    EXPECT_FALSE(in.PointerWentUp());
    // A frame without events keeps the last position, here from the release at (30, 40).
    EXPECT_EQ(in.PointerY(), 40);
}
