/*
 * Checks which camera a world draws through, how that camera follows a target and maps points, and
 * which sprites then reach the draw list. Each test builds its own Context and fills its world
 * with objects. Moves of the target show up in the camera only after World::Frame has run, so the
 * tests step frames before they read positions back.
 */
#include "engine/draw/Camera.h"

#include <gtest/gtest.h>

#include "engine/draw/DrawListBuilder.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/platform/Context.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

TEST(Camera, FollowsItsTargetAfterTheGameMovesIt) {
    Context context;
    World& world = context.world();
    GameObject* hero = world.CreateObject("Player");
    GameObject* camObj = world.CreateObject("Main Camera");
    auto* cam = camObj->AddComponent<Camera>();
    cam->target = hero;
    EXPECT_EQ(Camera::Main(world), cam);
    // The default smoothTime is still in force here, so a single frame puts the camera exactly on
    // the target.
    hero->transform().SetPosition({5, -3, 0});
    world.Frame(1 / 60.0f);
    EXPECT_EQ(camObj->transform().Position().xy(), (Vec2{5, -3}));
    // The hero at the centre of the canvas; a point 2 units right is 128 px right.
    EXPECT_EQ(cam->WorldToCanvas({5, -3}), (Vec2{360, 640}));
    EXPECT_EQ(cam->WorldToCanvas({7, -3}), (Vec2{488, 640}));
    // The canvas top is 640 px above its centre, which at 64 px per unit is 10 units: -3 + 10 = 7.
    EXPECT_EQ(cam->CanvasToWorld({360, 1280}), (Vec2{5, 7}));
    // About 11 x 20 units show.
    RectF view = cam->View().WorldRect();
    EXPECT_FLOAT_EQ(view.w, 11.25f);
    EXPECT_FLOAT_EQ(view.h, 20);
    // Easing: part of the way each frame, never past.
    cam->smoothTime = 0.2f;
    hero->transform().SetPosition({15, -3, 0});
    world.Frame(1 / 60.0f);
    float x = camObj->transform().Position().x;
    EXPECT_GT(x, 5);
    EXPECT_LT(x, 15);
    // 300 frames are 5 seconds, or 25 times smoothTime, enough for the eased gap to shrink below
    // the tolerance.
    for (int i = 0; i < 300; ++i) world.Frame(1 / 60.0f);
    EXPECT_NEAR(camObj->transform().Position().x, 15, 1e-3f);
}

TEST(Camera, TheLastEnabledCameraDrawsAndHiddenOnesDoNot) {
    Context context;
    World& world = context.world();
    auto* a = world.CreateObject("A")->AddComponent<Camera>();
    auto* b = world.CreateObject("B")->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(world), b);
    b->gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(world), a);
    world.Destroy(&a->gameObject());
    world.Frame(1 / 60.0f);
    // B is still inactive, so once A is destroyed no camera qualifies and Main returns null.
    EXPECT_EQ(Camera::Main(world), nullptr);
}

TEST(DrawListBuilder, DrawsActiveSpritesThroughTheMainCamera) {
    Context context;
    World& world = context.world();
    Sprite pic(Texture::Solid(64, 64, Color32::White()));
    auto* cam = world.CreateObject("Main Camera")->AddComponent<Camera>();
    // The view now spans x 94.375 to 105.625 and y -10 to 10.
    cam->transform().SetPosition({100, 0, 0});
    auto add = [&](const char* name, Vec3 pos, bool active) {
        GameObject* o = world.CreateObject(name);
        o->transform().SetPosition(pos);
        o->AddComponent<SpriteRenderer>()->sprite = &pic;
        o->SetActive(active);
        return o;
    };
    add("near", {101, 1, 0}, true);
    add("far", {0, 0, 0}, true);
    add("hidden", {100, 0, 0}, false);
    GameObject* parent = add("parent", {99, 0, 0}, true);
    GameObject* child = world.CreateObject("child", parent);
    child->AddComponent<SpriteRenderer>()->sprite = &pic;
    // This puts the child at world x 99 + 1 = 100, mid-view, so only its disabled renderer can
    // keep it out of the counts.
    child->transform().SetLocalPosition({1, 0, 0});
    child->GetComponent<SpriteRenderer>()->SetEnabled(false);
    UiSystem ui;
    DrawList list;
    DrawListBuilder::Build(world, ui, list);
    EXPECT_EQ(list.WorldSubmitted(), 3);  // near, far, parent (hidden and the disabled child left out)
    EXPECT_EQ(list.WorldDrawn(), 2);      // far is off camera
}
