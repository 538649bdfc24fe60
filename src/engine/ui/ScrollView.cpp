/*
 * Scrolls a content rectangle inside a window by changing its anchoredPosition, which the layout
 * then turns into a place. Measure puts window and content on one axis in the window's space, and
 * the reading, setting and moving of the position all rest on it. A position set by SetNormalized
 * waits in pending_ until BeforeChildrenLayout applies it; a negative value there means none is
 * waiting. Drags move the content at once and build up velocity_, which Update spends after
 * release.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/DetMath.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

BW_COMPONENT_AS(engine::ScrollView, "ScrollView");

namespace {
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// The size of a rectangle placed in a parent of parentSize.
Vec2 SizeIn(const RectTransform& rt, Vec2 parentSize) {
    // The same sum as in RectTransform::Layout, done here from the parent's size so that it also
    // holds before the children are laid out.
    return {(rt.anchorMax.x - rt.anchorMin.x) * parentSize.x + rt.sizeDelta.x,
            (rt.anchorMax.y - rt.anchorMin.y) * parentSize.y + rt.sizeDelta.y};
}
}  // namespace

void ScrollView::Fields(FieldVisitor& v) {
    Widget::Fields(v);
    v("content", content);
    v("horizontal", horizontal);
    v("vertical", vertical);
    v("inertia", inertia);
    v("decelerationRate", decelerationRate);
}

// Returns false and leaves out untouched when the content, its parent or a needed rectangle is
// absent.
bool ScrollView::Measure(int axis, Axis* out) const {
    GameObject* c = content.Get();
    RectTransform* self = Rect();
    if (!c || !self) return false;
    RectTransform* crt = c->GetComponent<RectTransform>();
    GameObject* windowObj = c->transform().Parent();
    if (!crt || !windowObj) return false;
    // The window's size: walk down from the scroll view to the content's parent.
    Vec2 windowSize = self->Size();
    Vec2 windowPivot = self->pivot;
    if (windowObj != &gameObject()) {
        // The content may sit several levels down. The chain is gathered going up and read
        // backwards, since each size depends on its parent's.
        std::vector<GameObject*> chain;
        for (GameObject* o = windowObj; o && o != &gameObject(); o = o->transform().Parent()) chain.push_back(o);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            RectTransform* rt = (*it)->GetComponent<RectTransform>();
            if (!rt) continue;  // no rectangle of its own: it spans its parent's
            windowSize = SizeIn(*rt, windowSize);
            windowPivot = rt->pivot;
        }
    }
    // Must come before the content's size is read: with fitContent this changes it.
    if (LayoutGroup* group = c->GetComponent<LayoutGroup>()) group->Arrange();
    const Vec2 contentSize = SizeIn(*crt, windowSize);
    const float anchorRef =
        (At(crt->anchorMin, axis) + (At(crt->anchorMax, axis) - At(crt->anchorMin, axis)) * At(crt->pivot, axis) -
         At(windowPivot, axis)) *
        At(windowSize, axis);
    // Distances run from the window's pivot. A window 400 high with a centred pivot has viewMin
    // -200; content 1000 high, with anchors and pivot at the top and position 0, has contentMin
    // 200 - 1000 = -800.
    out->viewMin = -At(windowPivot, axis) * At(windowSize, axis);
    out->viewSize = At(windowSize, axis);
    out->contentSize = At(contentSize, axis);
    out->contentMin = anchorRef + At(crt->anchoredPosition, axis) - At(crt->pivot, axis) * out->contentSize;
    return true;
}

float ScrollView::Normalized(int axis) const {
    // A position still waiting is reported as if applied, so a caller reads back what it set.
    if (pending_[axis] >= 0) return pending_[axis];
    Axis a;
    if (!Measure(axis, &a)) return 0;
    const float range = a.contentSize - a.viewSize;
    // Content that fits has nowhere to scroll and reads as 0.
    if (range <= 0) return 0;
    // 0 is where the low ends meet and 1 where the high ends meet: in the example in Measure,
    // (-200 + 800) / 600 = 1, the top.
    return std::clamp((a.viewMin - a.contentMin) / range, 0.0f, 1.0f);
}

void ScrollView::SetNormalized(int axis, float value) {
    // The clamp also keeps a request from being negative, which would read as none.
    pending_[axis] = std::clamp(value, 0.0f, 1.0f);
    velocity_ = {};
}

void ScrollView::BeforeChildrenLayout() {
    GameObject* c = content.Get();
    RectTransform* crt = c ? c->GetComponent<RectTransform>() : nullptr;
    for (int axis = 0; axis < 2; ++axis) {
        // A request that cannot be met yet stays and is tried again at the next call.
        if (pending_[axis] < 0 || !crt) continue;
        Axis a;
        if (!Measure(axis, &a)) continue;
        const float range = std::max(0.0f, a.contentSize - a.viewSize);
        // In the example in Measure, 0.5 wants the low end at -200 - 300 = -500, which moves the
        // content up by 300.
        const float wantedMin = a.viewMin - pending_[axis] * range;
        At(crt->anchoredPosition, axis) += wantedMin - a.contentMin;
        pending_[axis] = -1;
    }
    MoveContent({});  // content that shrank since is brought back within its ends
}

void ScrollView::MoveContent(Vec2 delta) {
    GameObject* c = content.Get();
    RectTransform* crt = c ? c->GetComponent<RectTransform>() : nullptr;
    if (!crt) return;
    for (int axis = 0; axis < 2; ++axis) {
        if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
        // A waiting position will replace this one, so there is no point in moving it.
        if (pending_[axis] >= 0) continue;
        Axis a;
        if (!Measure(axis, &a)) continue;
        // Content smaller than the window has range 0, which pins its low end to the window's:
        // left, or bottom.
        const float range = std::max(0.0f, a.contentSize - a.viewSize);
        // The content's low end may go from viewMin - range up to viewMin.
        const float wanted = std::clamp(a.contentMin + At(delta, axis), a.viewMin - range, a.viewMin);
        // The move was cut short at an end, so the speed on that axis is dropped and inertia does
        // not keep pushing against it.
        if (wanted != a.contentMin + At(delta, axis)) At(velocity_, axis) = 0;
        At(crt->anchoredPosition, axis) += wanted - a.contentMin;
    }
}

void ScrollView::OnBeginDrag(const PointerData&) {
    dragging_ = true;
    // Touching content that is still coasting stops it.
    velocity_ = {};
    lastDragTime_ = time().UnscaledTime();
}

void ScrollView::OnDrag(const PointerData& e) {
    Vec2 d = e.delta;
    // Dropped here as well as in MoveContent, so that a locked axis gathers no speed.
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    MoveContent(d);
    const double now = time().UnscaledTime();
    const float dt = static_cast<float>(now - lastDragTime_);
    // Halfway to the newest speed each time, which smooths uneven events: from rest, 10 pixels in
    // 0.02 s is 500 a second and gives 250, and the same again gives 375. Two events at the same
    // time would divide by zero, so the second only moves the content.
    if (dt > 0) velocity_ = Lerp(velocity_, d / dt, 0.5f);
    lastDragTime_ = now;
}

void ScrollView::OnEndDrag(const PointerData&) {
    dragging_ = false;
    if (!inertia) velocity_ = {};
}

void ScrollView::Update() {
    // Below 1 pixel a second the content counts as still.
    if (dragging_ || !inertia || velocity_.LengthSquared() < 1.0f) return;
    const float dt = time().UnscaledDeltaTime();
    if (dt <= 0) return;
    MoveContent(velocity_ * dt);
    // The rate is what remains after one second, so the slowing does not depend on the frame rate:
    // a rate of 0.25 leaves half after 0.5 s, in one step or in many.
    velocity_ *= Pow(decelerationRate, dt);
}

}  // namespace engine
