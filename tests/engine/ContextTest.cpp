// Two games side by side: each context has its own world, input and UI, so
// a tap or a key fed into one never reaches the other, and each lays out and
// hits its own canvas.
#include <gtest/gtest.h>

#include <memory>

#include "engine/draw/Camera.h"
#include "engine/input/Input.h"
#include "engine/platform/Context.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

// A canvas with one button at `pos` (from the canvas centre), counting its clicks.
struct Game {
    Context context;
    std::unique_ptr<HeadlessBackend> backend = HeadlessBackend::Create();
    GameObject* button = nullptr;
    int clicks = 0;

    explicit Game(Vec2 pos) {
        World& w = context.world();
        GameObject* canvas = w.CreateObject("Canvas");
        canvas->AddComponent<UiCanvas>();
        button = w.CreateObject("Button", canvas);
        auto* rt = button->AddComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = {200, 100};
        button->AddComponent<Button>()->onClick.Add([this] { ++clicks; });
        w.CreateObject("Main Camera")->AddComponent<Camera>();
        backend->Attach(w);
    }
    ~Game() { backend->Detach(); }
    void Frame() { context.world().Frame(1.0f / 60); }
};

TEST(Context, TwoGamesKeepTheirOwnInputAndUi) {
    Game a({-200, 300}), b({200, -300});
    ASSERT_TRUE(a.backend && b.backend);
    a.Frame();
    b.Frame();
    // Each UI laid out its own canvas: the button where its own layout puts it.
    EXPECT_EQ(UiSystem::CanvasRectOf(*a.button), (RectF{60, 890, 200, 100}));
    EXPECT_EQ(UiSystem::CanvasRectOf(*b.button), (RectF{460, 290, 200, 100}));
    EXPECT_NE(Camera::Main(a.context.world()), Camera::Main(b.context.world()));

    // A tap on a's button, at a place where b has nothing, and a key, fed into a alone.
    a.context.input().PointerDown(160, 940);
    a.context.input().PointerUp(160, 940);
    a.context.input().KeyDown("space");
    b.Frame();
    EXPECT_FALSE(b.context.input().GetKeyDown("space"));
    a.Frame();
    EXPECT_TRUE(a.context.input().GetKeyDown("space"));
    EXPECT_EQ(a.clicks, 1);
    EXPECT_EQ(b.clicks, 0);
    EXPECT_TRUE(a.context.ui().PointerOverUi());
    EXPECT_FALSE(b.context.ui().PointerOverUi());

    // The same tap on b's button reaches b alone, and hits b's canvas, not a's.
    b.context.input().PointerDown(560, 340);
    b.context.input().PointerUp(560, 340);
    a.Frame();
    b.Frame();
    EXPECT_EQ(a.clicks, 1);
    EXPECT_EQ(b.clicks, 1);
    EXPECT_EQ(a.context.ui().HitTest({560, 340}), nullptr);
    EXPECT_EQ(b.context.ui().HitTest({560, 340}), b.button);
}

// A backend lets go of its own world whichever game was made last, and a
// world that goes first leaves its backend holding nothing.
TEST(Context, ABackendDetachesFromItsOwnWorldAndForgetsAWorldThatWent) {
    Game a({-200, 300}), b({200, -300});
    ASSERT_TRUE(a.backend && b.backend);
    a.Frame();
    a.backend->Detach();
    a.context.input().PointerDown(160, 940);
    a.context.input().PointerUp(160, 940);
    a.Frame();
    a.Frame();
    EXPECT_EQ(a.clicks, 0) << "no input phase of a's backend is left in a's world";

    auto gone = std::make_unique<Context>();
    auto backend = HeadlessBackend::Create();
    ASSERT_TRUE(backend);
    backend->Attach(gone->world());
    gone->world().Frame(1.0f / 60);
    gone.reset();
    EXPECT_TRUE(backend->Screenshot(testing::TempDir() + "/after-the-world.png"));
    backend->Detach();
    b.Frame();  // the other game goes on
}

}  // namespace
