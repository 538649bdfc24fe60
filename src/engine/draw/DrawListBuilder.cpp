/*
 * Fills a draw list by walking the object tree from the roots, parents before their children, and
 * then lets the UI add its canvases. The main camera's view is set before any object is added.
 * Build clears the list first and finishes it last, while AddWorld does neither and leaves both to
 * its caller.
 */
#include "engine/draw/DrawListBuilder.h"

#include "engine/draw/Camera.h"
#include "engine/draw/FloatingTexts.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {
void AddObject(GameObject* obj, DrawList& list) {
    // The object's own flag is enough: the walk never goes below an inactive parent, so whatever
    // is reached has active ancestors up to its root.
    if (!obj->ActiveSelf() || obj->RemovalPending()) return;
    // Returning here leaves out the canvas's children too, which would otherwise be drawn as world
    // objects.
    if (obj->GetComponent<UiCanvas>()) return;  // the UI draws canvases
    for (const auto& c : obj->Components()) {
        Component* comp = c.get();
        if (!comp->Enabled()) continue;
        if (auto* sr = dynamic_cast<SpriteRenderer*>(comp)) {
            if (!sr->sprite) continue;
            const Color tinted{sr->color.r * sr->tint.r, sr->color.g * sr->tint.g, sr->color.b * sr->tint.b,
                               sr->color.a * sr->tint.a};
            list.AddSprite(*sr->sprite, obj->transform().WorldMatrix(), Color32::From(tinted), sr->flipX, sr->flipY,
                           sr->sortingLayer, sr->order);
        } else if (auto* text = dynamic_cast<Text*>(comp)) {
            text->DrawWorld(list);
        } else if (auto* texts = dynamic_cast<FloatingTexts*>(comp)) {
            texts->Draw(list);
        }
    }
    for (GameObject* child : obj->transform().Children()) AddObject(child, list);
}
}  // namespace

namespace {
void AddWorldOf(World& world, const std::vector<GameObject*>& roots, DrawList& list) {
    if (Camera* cam = Camera::Main(world)) list.SetCamera(cam->View());
    for (GameObject* root : roots) AddObject(root, list);
}
}  // namespace

void DrawListBuilder::AddWorld(World& world, DrawList& list) { AddWorldOf(world, world.Roots(), list); }

void DrawListBuilder::Build(World& world, UiSystem& ui, DrawList& list) {
    list.Clear();
    // One copy of the roots serves both passes, so the world and the UI walk the same objects in
    // the same order.
    const std::vector<GameObject*> roots = world.Roots();
    AddWorldOf(world, roots, list);
    ui.Draw(roots, list);
    list.Build();
}

}  // namespace engine
