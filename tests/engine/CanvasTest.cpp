#include "engine/render/Canvas.h"

#include <gtest/gtest.h>

using namespace engine;

// Window pixels (y down) to canvas positions (y up) through the letter-box.
TEST(Letterbox, MapsWindowToCanvasForEveryWindowShape) {
    struct Case {
        int ww, wh;          // window
        int bx, by, bw, bh;  // expected box
        float wx, wy;        // a window point
        float cx, cy;        // its canvas position
    };
    const Case cases[] = {
        // Exactly the canvas: no bars, only y flips.
        {720, 1280, 0, 0, 720, 1280, 0, 0, 0, 1280},
        {720, 1280, 0, 0, 720, 1280, 360, 640, 360, 640},
        // Half size.
        {360, 640, 0, 0, 360, 640, 180, 160, 360, 960},
        // A landscape desktop window: bars left and right.
        {1920, 1080, 656, 0, 608, 1080, 656, 1080, 0, 0},
        {1920, 1080, 656, 0, 608, 1080, 960, 540, 360, 640},
        // Too wide a portrait window: bars left and right.
        {1000, 1280, 140, 0, 720, 1280, 140 + 720, 0, 720, 1280},
        // Too tall: bars top and bottom.
        {720, 1600, 0, 160, 720, 1280, 0, 160 + 1280, 0, 0},
        {450, 800, 0, 0, 450, 800, 225, 400, 360, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ww << "x" << c.wh);
        Letterbox box = Letterbox::Fit(c.ww, c.wh);
        EXPECT_EQ(box.x, c.bx);
        EXPECT_EQ(box.y, c.by);
        EXPECT_EQ(box.width, c.bw);
        EXPECT_EQ(box.height, c.bh);
        float cx, cy;
        box.WindowToCanvas(c.wx, c.wy, &cx, &cy);
        EXPECT_NEAR(cx, c.cx, 0.5f);
        EXPECT_NEAR(cy, c.cy, 0.5f);
        float wx, wy;
        box.CanvasToWindow(cx, cy, &wx, &wy);
        EXPECT_NEAR(wx, c.wx, 0.5f);
        EXPECT_NEAR(wy, c.wy, 0.5f);
    }
}

TEST(Letterbox, PointsOnTheBarsFallOutsideTheCanvas) {
    Letterbox box = Letterbox::Fit(1920, 1080);
    float cx, cy;
    box.WindowToCanvas(100, 500, &cx, &cy);  // on the left bar
    EXPECT_LT(cx, 0);
    box.WindowToCanvas(1800, 500, &cx, &cy);  // on the right bar
    EXPECT_GT(cx, kCanvasWidth);
}

TEST(Letterbox, AMinimisedWindowHasNoCanvas) {
    Letterbox box = Letterbox::Fit(0, 0);
    EXPECT_EQ(box.width, 0);
    float cx, cy;
    box.WindowToCanvas(10, 10, &cx, &cy);
    EXPECT_LT(cx, 0);
}

TEST(Color32, ParsesHexAndRejectsTheRest) {
    EXPECT_EQ(Color32::Parse("#3f8f6e"), (Color32{0x3f, 0x8f, 0x6e, 255}));
    EXPECT_EQ(Color32::Parse("#D9A44180"), (Color32{0xd9, 0xa4, 0x41, 0x80}));
    for (const char* bad : {"", "3f8f6e", "#3f8f6", "#3f8f6e0", "#zz8f6e", "#3f8f6e801"})
        EXPECT_FALSE(Color32::Parse(bad).has_value()) << bad;
    EXPECT_EQ(Color32::From(Color{1, 0.5f, 0, 1}), (Color32{255, 128, 0, 255}));
    EXPECT_EQ((Color32{255, 128, 0, 255}) * (Color32{128, 255, 255, 255}), (Color32{128, 128, 0, 255}));
}
