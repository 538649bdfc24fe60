#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/VirtualController.h"
#include "engine/input/Input.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

using battletest::BattleTest;

namespace {

struct Stick {
    VirtualController* stick;
    engine::GameObject* hero;
    engine::GameObject* bar;
    engine::RectTransform* ring;
    engine::RectTransform* knob;
};

// The joystick as the battle scene builds it: a full-screen layer, the ring
// (192 px, so r = 96) and the knob, steering a hero with its bar.
Stick MakeStick(engine::World* world) {
    engine::GameObject* layer = world->CreateObject("Touch");
    engine::GameObject* ringObj = world->CreateObject("Ring", layer);
    engine::RectTransform* ring = ringObj->AddComponent<engine::RectTransform>();
    ring->sizeDelta = {192, 192};
    engine::GameObject* knobObj = world->CreateObject("Knob", ringObj);
    engine::RectTransform* knob = knobObj->AddComponent<engine::RectTransform>();
    knob->sizeDelta = {96, 96};
    ringObj->SetActive(false);
    VirtualController* stick = layer->AddComponent<VirtualController>();
    stick->background = ring;
    stick->pointer = knob;
    stick->Speed = 2;
    engine::GameObject* hero = world->CreateObject("Hero");
    engine::GameObject* bar = world->CreateObject("HpBG", hero);
    stick->SetPlayer(hero);
    return {stick, hero, bar, ring, knob};
}

}  // namespace

TEST_F(BattleTest, JoystickTakesItsRestingPlaceAndRadius) {
    Stick s = MakeStick(world);
    s.knob->anchoredPosition = {3, 4};
    Step();
    EXPECT_EQ(s.stick->centerPos, (engine::Vec2{3, 4}));
    EXPECT_FLOAT_EQ(s.stick->r, 96);
}

// A tap shows the ring where the finger is and moves nothing; the release
// takes the ring away (no ghost joystick is left on screen).
TEST_F(BattleTest, TapShowsTheRingUntilTheFingerLifts) {
    Stick s = MakeStick(world);
    Step();
    s.stick->OnPointerDown({{200, 300}, {}, {200, 300}});
    EXPECT_TRUE(s.ring->gameObject().ActiveSelf());
    EXPECT_EQ(s.ring->transform().LocalPosition(), (engine::Vec3{200, 300, 0}));
    Run(0.5f);
    EXPECT_EQ(s.hero->transform().Position(), (engine::Vec3{}));
    EXPECT_TRUE(s.ring->gameObject().ActiveSelf());
    s.stick->OnPointerUp({{200, 300}, {}, {200, 300}});
    EXPECT_FALSE(s.ring->gameObject().ActiveSelf());
    EXPECT_EQ(s.stick->Directon, (engine::Vec2{}));
}

// Any drag moves the hero at Speed x 2.5 units a second; the knob stops at r.
TEST_F(BattleTest, DragMovesAtFullSpeedWhateverItsLength) {
    for (float length : {5.0f, 500.0f}) {
        SCOPED_TRACE(length);
        Stick s = MakeStick(world);
        Step();
        s.stick->PointerDown({100, 100});
        s.stick->BeginDrag({100, 100});
        s.stick->Drag({100 + length, 100});
        const engine::Vec3 knob = s.knob->transform().LocalPosition();
        EXPECT_FLOAT_EQ(knob.x, std::min(length, 96.0f));
        Run(1);
        EXPECT_NEAR(s.hero->transform().Position().x, 5, 1e-3f);  // 2 x 2.5 for one second
        // Releasing the finger stops the hero from the next frame's start, before its physics step.
        s.stick->EndDrag();
        EXPECT_FALSE(s.ring->gameObject().ActiveSelf());
        Step();
        EXPECT_EQ(s.stick->Directon, (engine::Vec2{}));
        EXPECT_EQ(s.knob->transform().LocalPosition(), (engine::Vec3{}));
        const engine::Vec3 stop = s.hero->transform().Position();
        Run(0.5f);
        EXPECT_EQ(s.hero->transform().Position(), stop);
        world->Destroy(&s.stick->gameObject());
        world->Destroy(s.hero);
        Step();
    }
}

// The hero faces the drag: x >= 0 flips it to scale -1 (its art faces left);
// the bar gets the same scale, so it is never mirrored.
TEST_F(BattleTest, HeroFacesTheDragAndItsBarStaysReadable) {
    struct Case {
        const char* name;
        engine::Vec2 to;
        float scale;
    } cases[] = {
        {"right", {150, 100}, -1}, {"straight up", {100, 150}, -1}, {"left", {50, 100}, 1}, {"down left", {90, 20}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stick s = MakeStick(world);
        Step();
        s.stick->PointerDown({100, 100});
        s.stick->BeginDrag({100, 100});
        s.stick->Drag(c.to);
        Step();  // the frame's start takes the direction
        EXPECT_EQ(s.hero->transform().LocalScale(), (engine::Vec3{c.scale, 1, 1}));
        EXPECT_EQ(s.bar->transform().LocalScale(), (engine::Vec3{c.scale, 1, 1}));
        EXPECT_FLOAT_EQ(s.bar->transform().LossyScale().x, 1);
        world->Destroy(&s.stick->gameObject());
        world->Destroy(s.hero);
        Step();
    }
}

// WASD steer as the arrows do.
TEST_F(BattleTest, WasdSteersLikeTheArrows) {
    const struct {
        const char* key;
        engine::Vec3 way;
    } cases[] = {{"a", {-5, 0, 0}}, {"d", {5, 0, 0}}, {"w", {0, 5, 0}}, {"s", {0, -5, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Stick s = MakeStick(world);
        Step();
        world->input().KeyDown(c.key);
        world->input().BeginFrame();
        Step();
        const engine::Vec3 start = s.hero->transform().Position();
        Run(1);
        const engine::Vec3 moved = s.hero->transform().Position() - start;
        EXPECT_NEAR(moved.x, c.way.x, 1e-3f);
        EXPECT_NEAR(moved.y, c.way.y, 1e-3f);
        world->input().KeyUp(c.key);
        world->input().BeginFrame();
        Step();
        world->Destroy(&s.stick->gameObject());
        world->Destroy(s.hero);
        Step();
    }
}

TEST_F(BattleTest, ArrowKeysSteerWhileNoFingerDrags) {
    Stick s = MakeStick(world);
    Step();
    world->input().KeyDown("left");
    world->input().BeginFrame();
    Step();  // the key is read
    const float start = s.hero->transform().Position().x;
    Run(1);
    EXPECT_NEAR(s.hero->transform().Position().x - start, -5, 1e-3f);
    EXPECT_EQ(s.hero->transform().LocalScale().x, 1);
    world->input().KeyUp("left");
    world->input().BeginFrame();
    Step();
    const engine::Vec3 stop = s.hero->transform().Position();
    Run(0.2f);
    EXPECT_EQ(s.hero->transform().Position(), stop);
}

// The battle scene's own joystick, every frame laid out as in a window: the
// ring shows under the finger from the first press of the battle on, the
// knob follows the drag, and both go when the finger lifts, after a tap too.
TEST_F(BattleTest, TheBattlesJoystickShowsUnderTheFingerAndGoesWithIt) {
    LoadTables();
    GameData::UserLoginData.role_data.CurChapterLv = 1;
    GameData::WeaponInfoData.clear();
    for (int i = 0; i < 4; ++i) GameData::WeaponInfoData.push_back(WeaponInfo{true, i == 0, 1, i + 1, 0});
    GameData::UserData.Hp = 1000;
    GameData::UserData.Speed = 1;
    std::unique_ptr<engine::HeadlessBackend> backend = engine::HeadlessBackend::Create();
    ASSERT_TRUE(backend);
    backend->SetPresenting(false);
    world->LoadSceneNow("Fight");
    backend->Attach(*world);
    Run(0.5f);
    engine::GameObject* ring = world->Find("Joystick/Touch/Ring");
    engine::GameObject* knob = world->Find("Joystick/Touch/Ring/Knob");
    ASSERT_TRUE(ring && knob);
    engine::Input& in = world->input();
    auto centre = [](engine::GameObject* o) {
        const engine::RectF r = engine::UiSystem::CanvasRectOf(*o);
        return engine::Vec2{r.x + r.w / 2, r.y + r.h / 2};
    };
    auto expectAt = [](engine::Vec2 got, engine::Vec2 want) {
        EXPECT_NEAR(got.x, want.x, 0.01f);
        EXPECT_NEAR(got.y, want.y, 0.01f);
    };

    // Two drags, the first of the battle and one more, anywhere on the lower screen.
    for (engine::Vec2 at : {engine::Vec2{200, 300}, engine::Vec2{560, 180}}) {
        SCOPED_TRACE(at.x);
        in.PointerDown(at.x, at.y);
        Step();
        ASSERT_TRUE(ring->ActiveInHierarchy());
        expectAt(centre(ring), at);
        expectAt(centre(knob), at);
        for (int i = 1; i <= 6; ++i) {
            in.PointerMove(at.x + 10.0f * i, at.y);
            Step();
        }
        expectAt(centre(ring), at);
        expectAt(centre(knob), {at.x + 60, at.y});
        in.PointerUp(at.x + 60, at.y);
        Step();
        EXPECT_FALSE(ring->ActiveInHierarchy());
    }

    // A tap without a drag leaves nothing behind.
    in.PointerDown(420, 260);
    Step();
    EXPECT_TRUE(ring->ActiveInHierarchy());
    expectAt(centre(ring), {420, 260});
    in.PointerUp(420, 260);
    Step();
    EXPECT_FALSE(ring->ActiveInHierarchy());
    backend->Detach();
}
