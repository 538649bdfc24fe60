/*
 * Checks the SDL window backend without a display, in both directions. Going out, a built draw
 * list is presented and the canvas read back as RGBA bytes. Coming in, events pushed onto SDL's
 * queue are moved into an Input by PumpEvents, and the test looks at them after BeginFrame.
 */
#include "engine/platform/SdlBackend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace engine;
using testsupport::CanvasPixel;
using testsupport::Near;

namespace {
// The window backend on SDL's dummy video driver: a real window object and
// renderer, with nothing on a screen.
std::unique_ptr<SdlBackend> DummyWindow() {
    // SDL reads this hint when its video part starts, so it is set before Create; override
    // priority beats an SDL_VIDEODRIVER variable in the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::string error;
    auto backend = SdlBackend::Create("test", &error);
    // EXPECT, since a fatal ASSERT cannot stand in a function that returns a value; the callers
    // assert the pointer themselves.
    EXPECT_TRUE(backend) << error;
    return backend;
}

void PushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}
}  // namespace

TEST(SdlBackend, DrawsTheSameCanvasAsHeadless) {
    auto backend = DummyWindow();
    ASSERT_TRUE(backend);
    DrawList list;
    list.AddRect({100, 200, 50, 60}, Color32{30, 40, 220, 255});
    list.Build();
    backend->Present(list);
    auto pixels = backend->ReadCanvas();
    ASSERT_EQ(pixels.size(), std::size_t(kCanvasWidth) * kCanvasHeight * 4);
    EXPECT_TRUE(Near(CanvasPixel(pixels, 125, 230), Color32{30, 40, 220, 255})) << CanvasPixel(pixels, 125, 230);
    EXPECT_TRUE(Near(CanvasPixel(pixels, 90, 230), Color32::Parse("#1e2a24").value()));
}

TEST(SdlBackend, MousePositionsBecomeCanvasPositionsThroughTheLetterbox) {
    auto backend = DummyWindow();
    ASSERT_TRUE(backend);
    Input input;
    // The window opens at 450 x 800: the canvas at 5/8, no bars.
    PushMouse(SDL_MOUSEBUTTONDOWN, 225, 400);
    PushMouse(SDL_MOUSEMOTION, 0, 0);
    PushMouse(SDL_MOUSEBUTTONUP, 450, 800);
    EXPECT_TRUE(backend->PumpEvents(input));
    input.BeginFrame();
    ASSERT_EQ(input.PointerEvents().size(), 3u);
    // Window y runs down and canvas y up: 225 / 0.625 = 360 and 1280 - 400 / 0.625 = 640.
    EXPECT_NEAR(input.PointerEvents()[0].x, 360, 0.5f);
    EXPECT_NEAR(input.PointerEvents()[0].y, 640, 0.5f);
    EXPECT_NEAR(input.PointerEvents()[1].x, 0, 0.5f);
    EXPECT_NEAR(input.PointerEvents()[1].y, 1280, 0.5f);
    EXPECT_NEAR(input.PointerEvents()[2].x, 720, 0.5f);
    EXPECT_NEAR(input.PointerEvents()[2].y, 0, 0.5f);
    // Keys and closing the window.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&key);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The quit makes this false, yet the key queued before it must still arrive.
    EXPECT_FALSE(backend->PumpEvents(input));
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyDown("space"));
    EXPECT_TRUE(input.QuitRequested());
}
