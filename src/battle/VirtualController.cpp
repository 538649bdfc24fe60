#include "battle/VirtualController.h"

#include "engine/input/Input.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "record/BattleRecord.h"

BW_COMPONENT(VirtualController);

void VirtualController::Fields(engine::FieldVisitor& v) {
    v("background", background);
    v("pointer", pointer);
    v("Speed", Speed);
}

void VirtualController::SetPlayer(engine::GameObject* ply) { Player = ply; }

void VirtualController::Awake() {
    hookedWorld_ = GetWorld();
    phaseHook_ = hookedWorld_->OnPhase(engine::Phase::Input, [this] {
        if (driven_ || !ActiveAndEnabled()) return;
        int8_t dx = 0, dy = 0;
        const engine::Vec2 want = WantedDirection();
        QuantiseDirection(want.x, want.y, dx, dy);
        Steer(dx, dy);
    });
}

void VirtualController::OnDestroy() {
    if (hookedWorld_ && phaseHook_ >= 0) hookedWorld_->RemovePhaseHook(phaseHook_);
    phaseHook_ = -1;
}

void VirtualController::Start() {
    // The knob's resting place in the ring (its place as laid out).
    if (pointer) centerPos = pointer->anchoredPosition;
    if (background) r = background->Size().x / 2;
}

// --- the finger ---

void VirtualController::OnPointerDown(const engine::PointerData& e) { PointerDown(e.position); }
// A tap without a drag ends with the finger's release: the ring goes with it.
void VirtualController::OnPointerUp(const engine::PointerData&) {
    if (!dragging_) EndDrag();
}
// The drag counts from where the finger went down, the ring's centre.
void VirtualController::OnBeginDrag(const engine::PointerData& e) { BeginDrag(e.pressPosition); }
void VirtualController::OnDrag(const engine::PointerData& e) { Drag(e.position); }
void VirtualController::OnEndDrag(const engine::PointerData&) { EndDrag(); }

void VirtualController::PointerDown(engine::Vec2 screen) {
    if (!background) return;
    // The ring's parent spans the screen from its bottom-left corner, one unit
    // per pixel. Placed through the layout, so the ring sits under the finger
    // on the first press too, before it was ever laid out.
    background->gameObject().SetActive(true);
    background->SetAnchoredPosition(screen);
}

void VirtualController::BeginDrag(engine::Vec2 screen) {
    beginPos = screen;
    dragging_ = true;
}

void VirtualController::Drag(engine::Vec2 screen) {
    dragPos = screen;
    drag_ = dragPos - beginPos;
    // The knob follows the finger at once; the hero takes the direction at the next frame's start.
    if (pointer)
        pointer->SetAnchoredPosition(drag_.Length() <= r ? centerPos + drag_ : centerPos + drag_.Normalized() * r);
}

void VirtualController::EndDrag() {
    dragPos = {};
    beginPos = {};
    dragging_ = false;
    drag_ = {};
    if (pointer) pointer->SetAnchoredPosition(centerPos);
    if (background) background->gameObject().SetActive(false);
}

void VirtualController::Face(engine::Vec2 dir) {
    if (!Player) return;
    // The hero's art faces left at scale 1; the bar gets the same flip, so the two cancel.
    engine::Vec3 scale = dir.Normalized().x >= 0 ? engine::Vec3{-1, 1, 1} : engine::Vec3{1, 1, 1};
    Player->transform().SetLocalScale(scale);
    if (engine::GameObject* bar = Player->Find("HpBG")) bar->transform().SetLocalScale(scale);
}

// --- the keyboard and the game pad, while no finger drags ---

engine::Vec2 VirtualController::WantedDirection() const {
    if (dragging_) return drag_;
    const engine::Input& in = GetWorld()->input();
    engine::Vec2 dir{in.PadX(), in.PadY()};
    if (in.GetKey("left") || in.GetKey("a")) dir.x -= 1;
    if (in.GetKey("right") || in.GetKey("d")) dir.x += 1;
    if (in.GetKey("up") || in.GetKey("w")) dir.y += 1;
    if (in.GetKey("down") || in.GetKey("s")) dir.y -= 1;
    return dir;
}

void VirtualController::Steer(int8_t dx, int8_t dy) {
    Directon = {static_cast<float>(dx), static_cast<float>(dy)};
    if (dx != 0 || dy != 0) Face(Directon);
}

// --- moving the hero ---

void VirtualController::FixedUpdate() {
    if (!Player || (Directon.x == 0 && Directon.y == 0)) return;
    // Full speed for any drag, whatever its length.
    engine::Vec2 step = Directon.Normalized() * (time().DeltaTime() * Speed * 2.5f);
    engine::Vec3 p = Player->transform().Position();
    Player->transform().SetPosition({p.x + step.x, p.y + step.y, p.z});
}
