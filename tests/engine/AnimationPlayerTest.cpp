#include "engine/draw/AnimationPlayer.h"

#include <gtest/gtest.h>

#include "engine/draw/SpriteRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"

using namespace engine;

namespace {
AnimationState Move() {
    // The flying fragment: rises 0.6 units and fades over 1 s.
    AnimationState s;
    s.name = "Move";
    s.length = 1;
    s.offset = {{0, {0, 0}}, {1, {0, 0.6f}}};
    s.color = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    s.events = {{0, "start"}, {0.5f, "half"}};
    return s;
}
AnimationState Idle() {
    AnimationState s;
    s.name = "idel";
    s.length = 2;
    s.loop = true;
    s.rotation = {{0, 0}, {2, 360}};
    return s;
}
AnimationState Open() {
    // Scale from 0.9 to 1 over 0.15 s, then go back to idle.
    AnimationState s;
    s.name = "play";
    s.length = 0.15f;
    s.scale = {{0, {0.9f, 0.9f}}, {0.15f, {1, 1}}};
    s.next = "idel";
    return s;
}

struct Fixture {
    World world;
    GameObject* obj = world.CreateObject("XiangziAnim2");
    SpriteRenderer* sprite = obj->AddComponent<SpriteRenderer>();
    AnimationPlayer* anim = obj->AddComponent<AnimationPlayer>();
    std::vector<std::string> finished, events;
    Fixture() {
        anim->states = {Move(), Idle(), Open()};
        anim->onFinished.Add([this](const std::string& s) { finished.push_back(s); });
        anim->onEvent.Add([this](const std::string& e) { events.push_back(e); });
        obj->transform().SetLocalPosition({2, 3, 0});
    }
};
}  // namespace

TEST(AnimationPlayer, KeyframesMoveAndTintRelativeToTheRestPose) {
    Fixture f;
    f.anim->Play("Move");
    EXPECT_EQ(f.events, (std::vector<std::string>{"start"}));
    f.anim->Advance(0.5f);
    EXPECT_NEAR(f.obj->transform().LocalPosition().y, 3.3f, 1e-5f);
    EXPECT_NEAR(f.sprite->tint.a, 0.5f, 1e-5f);
    EXPECT_EQ(f.events, (std::vector<std::string>{"start", "half"}));
    // The game moves the object meanwhile: the animation adds on top.
    f.obj->transform().SetLocalPosition({5, 3.3f, 0});
    f.anim->Advance(0.25f);
    EXPECT_NEAR(f.obj->transform().LocalPosition().x, 5, 1e-5f);
    EXPECT_NEAR(f.obj->transform().LocalPosition().y, 3.45f, 1e-5f);
    EXPECT_TRUE(f.anim->IsPlaying());
    // Past the end: holds the last pose and reports the end once.
    f.anim->Advance(1);
    EXPECT_NEAR(f.obj->transform().LocalPosition().y, 3.6f, 1e-5f);
    EXPECT_EQ(f.sprite->tint.a, 0);
    EXPECT_TRUE(f.anim->Finished());
    EXPECT_FALSE(f.anim->IsPlaying());
    f.anim->Advance(1);
    EXPECT_EQ(f.finished, (std::vector<std::string>{"Move"}));
    // Stop puts it back where the animation found it.
    f.anim->Stop();
    EXPECT_NEAR(f.obj->transform().LocalPosition().y, 3.0f, 1e-5f);
    EXPECT_EQ(f.sprite->tint.a, 1);
}

TEST(AnimationPlayer, PlayRestartsAndGoesOnToTheNextState) {
    Fixture f;
    f.anim->Play("idel");
    f.anim->Advance(0.5f);
    EXPECT_NEAR(f.obj->transform().LocalRotation(), 90, 1e-3f);
    // "idel" then "play" restarts the opening, whatever was running.
    f.anim->Play("idel");
    f.anim->Play("play");
    EXPECT_EQ(f.obj->transform().LocalRotation(), 0);
    EXPECT_NEAR(f.obj->transform().LocalScale().x, 0.9f, 1e-5f);
    f.anim->Advance(0.2f);
    EXPECT_EQ(f.finished, (std::vector<std::string>{"play"}));
    EXPECT_EQ(f.anim->CurrentState(), "idel");
    EXPECT_NEAR(f.obj->transform().LocalScale().x, 1, 1e-5f);
    // A loop runs on: 5 s of a 2 s turn is a half turn past two laps.
    f.anim->Advance(5);
    EXPECT_NEAR(f.obj->transform().LocalRotation(), 180, 1e-2f);
    EXPECT_TRUE(f.anim->IsPlaying());
}

TEST(AnimationPlayer, ScaleKeysKeepAFlipMadeByTheGame) {
    Fixture f;
    f.anim->Play("play");
    f.anim->Advance(0.075f);
    // The joystick turns the hero round while its animation scales it.
    Vec3 s = f.obj->transform().LocalScale();
    f.obj->transform().SetLocalScale({-s.x, s.y, 1});
    f.anim->Advance(0.1f);
    EXPECT_NEAR(f.obj->transform().LocalScale().x, -1, 1e-5f);
    EXPECT_NEAR(f.obj->transform().LocalScale().y, 1, 1e-5f);
}

TEST(AnimationPlayer, LengthOfTheCurrentStateFollowsTheSpeeds) {
    Fixture f;
    EXPECT_EQ(f.anim->CurrentLength(), 0);
    f.anim->Play("idel");
    EXPECT_FLOAT_EQ(f.anim->CurrentLength(), 2);
    f.anim->speed = 2;
    EXPECT_FLOAT_EQ(f.anim->CurrentLength(), 1);
    f.anim->Advance(0.25f);  // half a second of the state
    EXPECT_NEAR(f.obj->transform().LocalRotation(), 90, 1e-3f);
    // An unknown state stops the player.
    f.anim->Play("nope");
    EXPECT_EQ(f.anim->CurrentState(), "");
    EXPECT_FALSE(f.anim->IsPlaying());
}

TEST(AnimationPlayer, FramesSwapPicturesAndSwitchesShowChildren) {
    Fixture f;
    Sprite a(Texture::Solid(4, 4, Color32::White())), b(Texture::Solid(4, 4, Color32::Black()));
    GameObject* dao = f.world.CreateObject("Dao", f.obj);
    dao->SetActive(false);
    AnimationState attack;
    attack.name = "Attack";
    attack.length = 0.25f;
    attack.frames = {{0, &a}, {0.1f, &b}};
    attack.active = {{0.05f, "Dao", true}, {0.2f, "Dao", false}};
    f.anim->states.push_back(attack);
    Image* img = f.obj->AddComponent<Image>();
    f.anim->Play("Attack");
    EXPECT_EQ(f.sprite->sprite, &a);
    EXPECT_EQ(img->sprite, &a);
    EXPECT_FALSE(dao->ActiveSelf());
    f.anim->Advance(0.06f);
    EXPECT_TRUE(dao->ActiveSelf());
    EXPECT_EQ(f.sprite->sprite, &a);
    f.anim->Advance(0.06f);
    EXPECT_EQ(f.sprite->sprite, &b);
    f.anim->Advance(0.1f);
    EXPECT_FALSE(dao->ActiveSelf());
}

TEST(AnimationPlayer, RunsOnTheWorldsClockAndItsDefaultStateWhenShown) {
    World world;
    GameObject* obj = world.CreateObject("BaoPo");
    obj->SetActive(false);
    auto* anim = obj->AddComponent<AnimationPlayer>();
    anim->states = {Idle()};
    anim->defaultState = "idel";
    obj->SetActive(true);
    EXPECT_EQ(anim->CurrentState(), "idel");
    for (int i = 0; i < 30; ++i) world.Frame(1 / 60.0f);
    EXPECT_NEAR(obj->transform().LocalRotation(), 90, 1.0f);
    // Paused game time stops it, unless it runs on real time (UI).
    world.time().SetTimeScale(0);
    for (int i = 0; i < 30; ++i) world.Frame(1 / 60.0f);
    EXPECT_NEAR(obj->transform().LocalRotation(), 90, 1.0f);
    anim->unscaledTime = true;
    for (int i = 0; i < 30; ++i) world.Frame(1 / 60.0f);
    EXPECT_NEAR(obj->transform().LocalRotation(), 180, 1.0f);
    world.time().SetTimeScale(1);
}

TEST(AnimationPlayer, TintFollowsComponentsAddedAndRemovedWhilePlaying) {
    Fixture f;
    f.anim->Play("Move");
    f.anim->Advance(0.25f);
    EXPECT_NEAR(f.sprite->tint.a, 0.75f, 1e-5f);
    // A picture added while it plays is tinted from the next pose on.
    auto* image = f.obj->AddComponent<Image>();
    f.anim->Advance(0.25f);
    EXPECT_NEAR(f.sprite->tint.a, 0.5f, 1e-5f);
    EXPECT_NEAR(image->tint.a, 0.5f, 1e-5f);
    // A removed one is no longer touched; the rest still are.
    f.world.Destroy(f.sprite);
    f.world.Frame(0);
    EXPECT_EQ(f.obj->GetComponent<SpriteRenderer>(), nullptr);
    f.anim->Advance(0.25f);
    EXPECT_NEAR(image->tint.a, 0.25f, 1e-5f);
    auto* again = f.obj->AddComponent<SpriteRenderer>();
    f.anim->Advance(0.25f);
    EXPECT_EQ(again->tint.a, 0);
    EXPECT_EQ(image->tint.a, 0);
    f.anim->Stop();
    EXPECT_EQ(again->tint.a, 1);
    EXPECT_EQ(image->tint.a, 1);
}

TEST(AnimationPlayer, TintReachesEveryPictureAndWidgetOfTheObject) {
    // Two pictures and two widgets: the first of each is kept apart, the rest
    // are tinted through the lists, also after the object changes.
    Fixture f;
    auto* second = f.obj->AddComponent<SpriteRenderer>();
    auto* image = f.obj->AddComponent<Image>();
    auto* image2 = f.obj->AddComponent<Image>();
    f.anim->Play("Move");
    f.anim->Advance(0.25f);
    for (const SpriteRenderer* r : {f.sprite, second}) EXPECT_NEAR(r->tint.a, 0.75f, 1e-5f);
    for (const Image* i : {image, image2}) EXPECT_NEAR(i->tint.a, 0.75f, 1e-5f);
    auto* third = f.obj->AddComponent<SpriteRenderer>();
    f.anim->Advance(0.25f);
    for (const SpriteRenderer* r : {f.sprite, second, third}) EXPECT_NEAR(r->tint.a, 0.5f, 1e-5f);
    f.anim->Stop();
    for (const SpriteRenderer* r : {f.sprite, second, third}) EXPECT_EQ(r->tint.a, 1);
    for (const Image* i : {image, image2}) EXPECT_EQ(i->tint.a, 1);
}

TEST(AnimationPlayer, SwitchesActAsTheirKeysArePassed) {
    Fixture f;
    GameObject* fx = f.world.CreateObject("BingDongFx", f.obj);
    AnimationState blink;
    blink.name = "Blink";
    blink.length = 1;
    blink.loop = true;
    blink.active = {{0, "BingDongFx", false}, {0.3f, "BingDongFx", true}, {0.6f, "BingDongFx", false}};
    f.anim->states.push_back(blink);
    f.anim->Play("Blink");
    EXPECT_FALSE(fx->ActiveSelf());
    // The game shows it meanwhile: it stays shown until the next key.
    fx->SetActive(true);
    f.anim->Advance(0.1f);
    EXPECT_TRUE(fx->ActiveSelf());
    // One long step past both later keys: the last one wins.
    f.anim->Advance(0.6f);
    EXPECT_FALSE(fx->ActiveSelf());
    // A new lap starts with the first key again, after the game showed it.
    fx->SetActive(true);
    f.anim->Advance(0.35f);
    EXPECT_FALSE(fx->ActiveSelf());
    f.anim->Advance(0.3f);
    EXPECT_TRUE(fx->ActiveSelf());
}

namespace {
// The value of a track at t as the keys say: linear between keys, held
// before the first and after the last.
template <class Key>
auto Expected(const std::vector<Key>& keys, float t) {
    if (t <= keys.front().t) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (t < keys[i].t) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            return Lerp(a.value, b.value, (t - a.t) / (b.t - a.t));
        }
    return keys.back().value;
}
}  // namespace

TEST(AnimationPlayer, PoseFollowsTheKeysThroughHoldsWhateverTheSteps) {
    // Held stretches (equal keys) between moving ones, on a loop, met with
    // uneven steps: the pose must match the keys at every step, also where a
    // frame lands exactly on a key or crosses several at once.
    Fixture f;
    AnimationState s;
    s.name = "Bob";
    s.length = 1;
    s.loop = true;
    s.offset = {{0.1f, {0, 0}}, {0.3f, {0, 0}}, {0.5f, {1, 2}}, {0.8f, {1, 2}}, {0.9f, {0, 0}}};
    s.rotation = {{0, 10}, {0.4f, 10}, {0.6f, 50}};
    f.anim->states.push_back(s);
    f.anim->Play("Bob");
    const float steps[] = {0.05f, 0.05f, 0.2f, 0.013f, 0.087f, 0.1f, 0.02f, 0.33f, 0.07f, 0.25f, 0.5f, 0.016f};
    for (int lap = 0; lap < 3; ++lap)
        for (float dt : steps) {
            f.anim->Advance(dt);
            const float t = f.anim->CurrentTime();
            const Vec2 off = Expected(s.offset, t);
            SCOPED_TRACE(t);
            EXPECT_NEAR(f.obj->transform().LocalPosition().x, 2 + off.x, 1e-4f);
            EXPECT_NEAR(f.obj->transform().LocalPosition().y, 3 + off.y, 1e-4f);
            float r = s.rotation.back().value;
            if (t < 0.4f) r = 10;
            else if (t < 0.6f) r = 10 + 40 * (t - 0.4f) / 0.2f;
            EXPECT_NEAR(f.obj->transform().LocalRotation(), r, 1e-3f);
        }
}

TEST(AnimationPlayer, EventsFireAtTheirTimesOnEveryLap) {
    // A walk that steps just after each lap begins: a frame that wraps past
    // the lap's end and past the step fires both the end and the step.
    Fixture f;
    AnimationState walk;
    walk.name = "Walk";
    walk.length = 0.5f;
    walk.loop = true;
    walk.events = {{0.005f, "step"}, {0.5f, "lap"}};
    f.anim->states.push_back(walk);
    f.anim->Play("Walk");
    for (int i = 0; i < 34; ++i) f.anim->Advance(0.03f);  // two laps and a bit
    EXPECT_EQ(f.events, (std::vector<std::string>{"step", "lap", "step", "lap", "step"}));
}

TEST(AnimationPlayer, SpeedChangedDuringAHoldStillReachesEveryKey) {
    // Stopped, sped up, slowed and stopped again between keys: the keys and
    // the end come when the clock reaches them, whatever the speed on the way.
    Fixture f;
    AnimationState walk;
    walk.name = "Walk";
    walk.length = 1;
    walk.events = {{0.25f, "a"}, {0.74f, "b"}};
    f.anim->states.push_back(walk);
    f.anim->Play("Walk");
    f.anim->speed = 0;
    for (int i = 0; i < 10; ++i) f.anim->Advance(0.1f);
    EXPECT_TRUE(f.events.empty());
    EXPECT_EQ(f.anim->CurrentTime(), 0);
    f.anim->speed = 3;
    f.anim->Advance(0.1f);  // 0.3
    EXPECT_EQ(f.events, (std::vector<std::string>{"a"}));
    f.anim->speed = 0.5f;
    for (int i = 0; i < 8; ++i) f.anim->Advance(0.1f);  // 0.7
    EXPECT_EQ(f.events.size(), 1u);
    f.anim->Advance(0.1f);  // 0.75, past b
    EXPECT_EQ(f.events, (std::vector<std::string>{"a", "b"}));
    f.anim->speed = 10;
    f.anim->Advance(0.1f);
    EXPECT_TRUE(f.anim->Finished());
    EXPECT_EQ(f.finished, (std::vector<std::string>{"Walk"}));
}

TEST(AnimationPlayer, FramesAreWrittenAsTheirKeysArePassed) {
    Fixture f;
    Sprite a(Texture::Solid(4, 4, Color32::White())), b(Texture::Solid(4, 4, Color32::Black())),
        hurt(Texture::Solid(4, 4, Color32::White()));
    AnimationState walk;
    walk.name = "Walk";
    walk.length = 0.5f;
    walk.loop = true;
    walk.frames = {{0, &a}, {0.25f, &b}};
    f.anim->states.push_back(walk);
    f.anim->Play("Walk");
    EXPECT_EQ(f.sprite->sprite, &a);
    // Someone else shows another picture: it stays until the next key.
    f.sprite->sprite = &hurt;
    f.anim->Advance(0.1f);
    EXPECT_EQ(f.sprite->sprite, &hurt);
    f.anim->Advance(0.2f);
    EXPECT_EQ(f.sprite->sprite, &b);
    f.anim->Advance(0.25f);  // the next lap begins
    EXPECT_EQ(f.sprite->sprite, &a);
    // A picture added to the object gets the frame from the next key on.
    f.world.Frame(0);
    f.world.Destroy(f.sprite);
    f.world.Frame(0);
    auto* again = f.obj->AddComponent<SpriteRenderer>();
    f.anim->Advance(0.25f);
    EXPECT_EQ(again->sprite, &b);
}

TEST(AnimationPlayer, SwitchesFindAChildMadeAgainAfterTheFirstWasRemoved) {
    Fixture f;
    GameObject* fx = f.world.CreateObject("BingDongFx", f.obj);
    AnimationState blink;
    blink.name = "Blink";
    blink.length = 1;
    blink.loop = true;
    blink.active = {{0, "BingDongFx", false}, {0.5f, "BingDongFx", true}};
    f.anim->states.push_back(blink);
    f.anim->Play("Blink");
    EXPECT_FALSE(fx->ActiveSelf());
    f.world.Destroy(fx);
    f.world.Frame(0);
    GameObject* again = f.world.CreateObject("BingDongFx", f.obj);
    f.anim->Advance(0.25f);
    EXPECT_TRUE(again->ActiveSelf());
    f.anim->Advance(0.5f);
    EXPECT_TRUE(again->ActiveSelf());
    f.anim->Advance(0.5f);  // past the lap's start
    EXPECT_FALSE(again->ActiveSelf());
}

TEST(AnimationPlayer, StatesAddedWhilePlayingLeaveThePlayingStateGoingOn) {
    Fixture f;
    f.anim->Play("idel");
    f.anim->Advance(0.5f);
    // Enough new states that the list moves in memory.
    for (int i = 0; i < 40; ++i) {
        AnimationState extra;
        extra.name = "extra" + std::to_string(i);
        f.anim->states.push_back(extra);
    }
    f.anim->Advance(0.5f);
    EXPECT_EQ(f.anim->CurrentState(), "idel");
    EXPECT_NEAR(f.obj->transform().LocalRotation(), 180, 1e-3f);
    EXPECT_FLOAT_EQ(f.anim->CurrentLength(), 2);
}

TEST(AnimationPlayer, AListenerThatStartsAnotherStateAtTheEndIsObeyed) {
    // An event on the last moment of a state starts another one: that one
    // plays on, it is not taken as the end of the first.
    Fixture f;
    AnimationState once;
    once.name = "Once";
    once.length = 0.2f;
    once.next = "play";
    once.events = {{0.2f, "done"}};
    f.anim->states.push_back(once);
    AnimationState lap = once;
    lap.name = "Lap";
    lap.loop = true;
    f.anim->states.push_back(lap);
    f.anim->onEvent.Add([&](const std::string&) { f.anim->Play("idel"); });
    for (const char* first : {"Once", "Lap"}) {
        SCOPED_TRACE(first);
        f.anim->Play(first);
        f.anim->Advance(0.3f);
        EXPECT_EQ(f.anim->CurrentState(), "idel");
        EXPECT_TRUE(f.anim->IsPlaying());
        f.anim->Advance(0.5f);
        EXPECT_NEAR(f.obj->transform().LocalRotation(), 90, 1e-3f);
    }
    EXPECT_TRUE(f.finished.empty());
}
