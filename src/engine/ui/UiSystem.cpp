/*
 * Flattens the active objects under the canvases into one list that serves both drawing and hit
 * tests. Layout rebuilds that list parents first; Draw walks it forwards and HitTest backwards, so
 * what is drawn last is hit first. The list holds bare pointers, so it must be laid out again once
 * objects have changed, as HandleInput and Draw do. What a press has caught is kept in handles
 * instead, because it lasts from one event to the next.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/render/DrawList.h"
#include "engine/scene/Transform.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiPointerHandler.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {
// An inactive object hides its whole subtree, but a disabled canvas does not stop the search: an
// enabled canvas below it counts as one of its own.
void FindCanvases(GameObject* obj, std::vector<UiCanvas*>& out) {
    if (!obj->ActiveInHierarchy() || obj->RemovalPending()) return;
    if (UiCanvas* c = obj->GetComponent<UiCanvas>(); c && c->Enabled()) {
        out.push_back(c);
        return;  // a canvas inside a canvas is part of the outer one
    }
    for (GameObject* child : obj->transform().Children()) FindCanvases(child, out);
}
}  // namespace

void UiSystem::Layout(const std::vector<GameObject*>& roots) {
    nodes_.clear();
    clips_.clear();
    canvases_.clear();
    for (GameObject* root : roots) FindCanvases(root, canvases_);
    // The sort is stable, so canvases of equal order keep their hierarchy order: A, B, C with
    // orders 0, 5, 0 draw as A, C, B.
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const UiCanvas* a, const UiCanvas* b) { return a->sortOrder < b->sortOrder; });
    for (UiCanvas* canvas : canvases_) {
        GameObject& obj = canvas->gameObject();
        RectTransform* rt = obj.GetComponent<RectTransform>();
        if (rt) rt->LayoutAsCanvas();
        nodes_.push_back({&obj, rt, -1});
        // Children start from the fixed canvas size and an identity matrix; the canvas object's
        // own transform does not enter.
        const Frame root{{float(kCanvasWidth), float(kCanvasHeight)}, {0, 0}, Matrix2D{}, -1};
        for (GameObject* child : obj.transform().Children()) Visit(child, root);
    }
}

// ActiveSelf is enough here, since the walk never goes below an inactive parent.
void UiSystem::Visit(GameObject* obj, const Frame& parent) {
    if (!obj->ActiveSelf() || obj->RemovalPending()) return;
    Frame frame = parent;
    RectTransform* rt = obj->GetComponent<RectTransform>();
    if (rt) {
        rt->Layout(parent.size, parent.pivot, parent.matrix);
        LayoutGroup* group = obj->GetComponent<LayoutGroup>();
        // When Arrange returns true the rectangle is laid out a second time, before the children's
        // frame is taken from it.
        if (group && group->Enabled() && group->Arrange()) rt->Layout(parent.size, parent.pivot, parent.matrix);
        frame = {rt->Size(), rt->pivot, rt->CanvasMatrix(), parent.clip};
    } else {
        // No rectangle of its own: it spans its parent's, moved by its transform.
        const Transform& tr = obj->transform();
        const Vec3 p = tr.LocalPosition(), s = tr.LocalScale();
        frame.matrix = parent.matrix * Matrix2D::Trs({p.x, p.y}, tr.LocalRotation(), {s.x, s.y});
    }
    // The node gets the parent's clip: a scroll view's own widgets are not cut by its window, only
    // its children are.
    nodes_.push_back({obj, rt, parent.clip});
    if (ScrollView* sv = obj->GetComponent<ScrollView>(); sv && sv->Enabled() && rt) {
        sv->BeforeChildrenLayout();
        RectF clip = rt->CanvasRect();
        // A nested window is cut to the outer one, so each stored clip is complete by itself:
        // 0..400 inside 100..600 leaves 100..400.
        if (parent.clip >= 0) clip = clip.Intersect(clips_[parent.clip]);
        clips_.push_back(clip);
        frame.clip = static_cast<int>(clips_.size()) - 1;
    }
    for (GameObject* child : obj->transform().Children()) Visit(child, frame);
}

bool UiSystem::Visible(const Node& n, Vec2 p) const {
    if (!n.rect || !n.rect->ContainsCanvasPoint(p)) return false;
    if (n.clip >= 0) {
        const RectF& c = clips_[n.clip];
        if (p.x < c.x || p.x > c.x + c.w || p.y < c.y || p.y > c.y + c.h) return false;
    }
    return true;
}

GameObject* UiSystem::HitTest(Vec2 p) const {
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        bool target = false;
        // One enabled raycast target among the object's widgets is enough, and it stops the search
        // even if no handler listens.
        for (Widget* w : it->object->GetComponents<Widget>())
            if (w->raycastTarget && w->Enabled()) target = true;
        if (target && Visible(*it, p)) return it->object;
    }
    return nullptr;
}

// Climbs from the object hit to the root. For a button inside a scroll view, a press finds the
// button, while a drag passes it by and finds the scroll view if the button wants no drags.
Component* UiSystem::FindHandler(GameObject* from, bool wantsDrag) {
    for (GameObject* o = from; o; o = o->transform().Parent()) {
        for (const auto& c : o->Components()) {
            if (!c->ActiveAndEnabled()) continue;
            auto* h = dynamic_cast<UiPointerHandler*>(c.get());
            if (h && (!wantsDrag || h->WantsDrag())) return c.get();
        }
    }
    return nullptr;
}

// The delta is taken from lastPosition_, so that must be moved on only after the handlers have had
// their data.
PointerData UiSystem::Data(Vec2 p) const { return {p, p - lastPosition_, pressPosition_}; }

void UiSystem::HandlePointer(const PointerEvent& e) {
    const Vec2 p{e.x, e.y};
    auto handler = [](const Handle<Component>& h) { return h ? dynamic_cast<UiPointerHandler*>(h.Get()) : nullptr; };
    switch (e.type) {
        case PointerEvent::Type::Down: {
            GameObject* hit = HitTest(p);
            overUi_ = hit != nullptr;
            pointerDown_ = true;
            dragging_ = false;
            clickEligible_ = true;
            pressPosition_ = lastPosition_ = p;
            // Both handlers are chosen once, at the press; later moves and the release go to them
            // even when the pointer has left their rectangles.
            press_ = FindHandler(hit, false);
            drag_ = FindHandler(hit, true);
            pressObject_ = hit;
            if (auto* h = handler(press_)) h->OnPointerDown(Data(p));
            break;
        }
        case PointerEvent::Type::Move: {
            if (!pointerDown_) break;
            // From (100, 100) a move to (106, 108) is exactly 10 away and starts the drag. Without
            // a drag handler the press stays a possible click however far it moves.
            if (!dragging_ && drag_ && (p - pressPosition_).Length() >= kDragThreshold) {
                dragging_ = true;
                clickEligible_ = false;
                if (auto* h = handler(drag_)) h->OnBeginDrag(Data(p));
            }
            // The move that begins a drag also delivers its first OnDrag, with the same data.
            if (dragging_)
                if (auto* h = handler(drag_)) h->OnDrag(Data(p));
            lastPosition_ = p;
            break;
        }
        case PointerEvent::Type::Up: {
            if (!pointerDown_) break;
            pointerDown_ = false;
            const PointerData data = Data(p);
            if (auto* h = handler(press_)) h->OnPointerUp(data);
            // A click needs the release to lead to the same handler as the press. press_ is tested
            // first, so that a press and a release that both found nothing do not match.
            if (clickEligible_ && press_ && FindHandler(HitTest(p), false) == press_.Get())
                if (auto* h = handler(press_)) h->OnPointerClick(data);
            if (dragging_)
                if (auto* h = handler(drag_)) h->OnEndDrag(data);
            dragging_ = false;
            press_.Reset();
            drag_.Reset();
            pressObject_.Reset();
            lastPosition_ = p;
            break;
        }
    }
}

void UiSystem::HandleInput(const std::vector<GameObject*>& roots, const Input& input) {
    if (input.PointerEvents().empty()) return;
    Layout(roots);
    for (const PointerEvent& e : input.PointerEvents()) {
        HandlePointer(e);
        // A tap can open or close panels: what the next event meets is laid out again.
        if (e.type != PointerEvent::Type::Move) Layout(roots);
    }
}

void UiSystem::Draw(const std::vector<GameObject*>& roots, DrawList& list) {
    Layout(roots);
    int clip = -1;
    for (const Node& n : nodes_) {
        if (!n.rect) continue;
        // Clips are swapped, not nested, as each is already cut to its outer windows.
        if (n.clip != clip) {
            if (clip >= 0) list.PopClip();
            if (n.clip >= 0) list.PushClip(clips_[n.clip]);
            clip = n.clip;
        }
        for (Widget* w : n.object->GetComponents<Widget>())
            if (w->Enabled()) w->DrawUi(list, *n.rect);
    }
    if (clip >= 0) list.PopClip();
}

RectF UiSystem::CanvasRectOf(const GameObject& obj) {
    RectTransform* rt = obj.GetComponent<RectTransform>();
    return rt ? rt->CanvasRect() : RectF{};
}

}  // namespace engine
