#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/VirtualController.h"
#include "engine/RectTransform.h"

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
Stick MakeStick() {
    engine::GameObject* layer = engine::CreateObject("Touch");
    engine::GameObject* ringObj = engine::CreateObject("Ring", layer);
    engine::RectTransform* ring = ringObj->AddComponent<engine::RectTransform>();
    ring->sizeDelta = {192, 192};
    engine::GameObject* knobObj = engine::CreateObject("Knob", ringObj);
    engine::RectTransform* knob = knobObj->AddComponent<engine::RectTransform>();
    knob->sizeDelta = {96, 96};
    ringObj->SetActive(false);
    VirtualController* stick = layer->AddComponent<VirtualController>();
    stick->background = ring;
    stick->pointer = knob;
    stick->Speed = 2;
    engine::GameObject* hero = engine::CreateObject("Hero");
    engine::GameObject* bar = engine::CreateObject("HpBG", hero);
    stick->SetPlayer(hero);
    return {stick, hero, bar, ring, knob};
}

}  // namespace

TEST_F(BattleTest, JoystickTakesItsRestingPlaceAndRadius) {
    Stick s = MakeStick();
    s.knob->transform().SetLocalPosition({3, 4, 0});
    Step();
    EXPECT_EQ(s.stick->centerPos, (engine::Vec2{3, 4}));
    EXPECT_FLOAT_EQ(s.stick->r, 96);
}

// A tap shows the ring where the finger is and moves nothing.
TEST_F(BattleTest, TapShowsTheRingAndLeavesItShown) {
    Stick s = MakeStick();
    Step();
    s.stick->PointerDown({200, 300});
    EXPECT_TRUE(s.ring->gameObject().ActiveSelf());
    EXPECT_EQ(s.ring->transform().LocalPosition(), (engine::Vec3{200, 300, 0}));
    Run(0.5f);
    EXPECT_EQ(s.hero->transform().Position(), (engine::Vec3{}));
    EXPECT_TRUE(s.ring->gameObject().ActiveSelf());
}

// Any drag moves the hero at Speed x 2.5 units a second; the knob stops at r.
TEST_F(BattleTest, DragMovesAtFullSpeedWhateverItsLength) {
    for (float length : {5.0f, 500.0f}) {
        SCOPED_TRACE(length);
        Stick s = MakeStick();
        Step();
        s.stick->PointerDown({100, 100});
        s.stick->BeginDrag({100, 100});
        s.stick->Drag({100 + length, 100});
        const engine::Vec3 knob = s.knob->transform().LocalPosition();
        EXPECT_FLOAT_EQ(knob.x, std::min(length, 96.0f));
        Run(1);
        EXPECT_NEAR(s.hero->transform().Position().x, 5, 1e-3f);  // 2 x 2.5 for one second
        // Releasing the finger stops the hero at the next physics step.
        s.stick->EndDrag();
        EXPECT_FALSE(s.ring->gameObject().ActiveSelf());
        EXPECT_EQ(s.stick->Directon, (engine::Vec2{}));
        EXPECT_EQ(s.knob->transform().LocalPosition(), (engine::Vec3{}));
        const engine::Vec3 stop = s.hero->transform().Position();
        Run(0.5f);
        EXPECT_EQ(s.hero->transform().Position(), stop);
        engine::Destroy(&s.stick->gameObject());
        engine::Destroy(s.hero);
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
    } cases[] = {{"right", {150, 100}, -1}, {"straight up", {100, 150}, -1}, {"left", {50, 100}, 1},
                 {"down left", {90, 20}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stick s = MakeStick();
        Step();
        s.stick->PointerDown({100, 100});
        s.stick->BeginDrag({100, 100});
        s.stick->Drag(c.to);
        EXPECT_EQ(s.hero->transform().LocalScale(), (engine::Vec3{c.scale, 1, 1}));
        EXPECT_EQ(s.bar->transform().LocalScale(), (engine::Vec3{c.scale, 1, 1}));
        EXPECT_FLOAT_EQ(s.bar->transform().LossyScale().x, 1);
        engine::Destroy(&s.stick->gameObject());
        engine::Destroy(s.hero);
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
        Stick s = MakeStick();
        Step();
        engine::GetInput().KeyDown(c.key);
        engine::GetInput().BeginFrame();
        Step();
        const engine::Vec3 start = s.hero->transform().Position();
        Run(1);
        const engine::Vec3 moved = s.hero->transform().Position() - start;
        EXPECT_NEAR(moved.x, c.way.x, 1e-3f);
        EXPECT_NEAR(moved.y, c.way.y, 1e-3f);
        engine::GetInput().KeyUp(c.key);
        engine::GetInput().BeginFrame();
        Step();
        engine::Destroy(&s.stick->gameObject());
        engine::Destroy(s.hero);
        Step();
    }
}

TEST_F(BattleTest, ArrowKeysSteerWhileNoFingerDrags) {
    Stick s = MakeStick();
    Step();
    engine::GetInput().KeyDown("left");
    engine::GetInput().BeginFrame();
    Step();  // the key is read
    const float start = s.hero->transform().Position().x;
    Run(1);
    EXPECT_NEAR(s.hero->transform().Position().x - start, -5, 1e-3f);
    EXPECT_EQ(s.hero->transform().LocalScale().x, 1);
    engine::GetInput().KeyUp("left");
    engine::GetInput().BeginFrame();
    Step();
    const engine::Vec3 stop = s.hero->transform().Position();
    Run(0.2f);
    EXPECT_EQ(s.hero->transform().Position(), stop);
}
