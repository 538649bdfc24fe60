#pragma once
#include "engine/core/Handle.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiPointerHandler.h"
#include "engine/ui/Widget.h"

namespace engine {

class RectTransform;

// A window onto a larger content: dragging inside it slides the content
// (horizontally, vertically or both), never past the content's ends, and
// a flick glides to a stop. What lies outside the scroll view's rectangle
// is not drawn and cannot be tapped. The content's parent (the scroll view
// itself, or a "Viewport" child of it) is the visible window.
//
// The normalized position runs 0..1: 0 shows the left (bottom) end of the
// content, 1 the right (top) end. Setting it takes effect at the next
// layout, once the content's size is known (so it can be set right after
// rebuilding the content).
//
// Fields: the widget's, "content" (the object that slides), "horizontal",
// "vertical", "inertia", "decelerationRate" (share of the speed kept after one second).
class ScrollView : public Widget, public UiPointerHandler {
public:
    ScrollView() { color = {1, 1, 1, 0}; }

    Handle<GameObject> content;
    bool horizontal = true;
    bool vertical = false;
    bool inertia = true;
    float decelerationRate = 0.135f;

    float HorizontalNormalizedPosition() const { return Normalized(0); }
    void SetHorizontalNormalizedPosition(float value) { SetNormalized(0, value); }
    float VerticalNormalizedPosition() const { return Normalized(1); }
    void SetVerticalNormalizedPosition(float value) { SetNormalized(1, value); }
    void StopMovement() { velocity_ = {}; }

    bool WantsDrag() const override { return true; }
    void OnBeginDrag(const PointerData& e) override;
    void OnDrag(const PointerData& e) override;
    void OnEndDrag(const PointerData& e) override;
    void Update() override;
    void Fields(FieldVisitor& v) override;

    // The layout calls this after placing the scroll view and before its
    // children: settles pending positions against the content's fresh size.
    void BeforeChildrenLayout();

private:
    struct Axis {
        float viewMin, viewSize, contentMin, contentSize;
    };
    // The window and the content along an axis, in the window's space.
    bool Measure(int axis, Axis* out) const;
    float Normalized(int axis) const;
    void SetNormalized(int axis, float value);
    void MoveContent(Vec2 delta);  // clamped to the ends

    float pending_[2] = {-1, -1};
    bool dragging_ = false;
    Vec2 velocity_;
    double lastDragTime_ = 0;
};

}  // namespace engine
