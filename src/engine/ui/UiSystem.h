#pragma once
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/render/Canvas.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiPointerHandler.h"

namespace engine {

class Component;
class DrawList;
class RectTransform;
class UiCanvas;
class UiPointerHandler;
class Widget;

// The UI of every canvas among some root objects: lays the rectangles out,
// routes the pointer to the top-most raycast target under it, and draws the
// widgets in hierarchy order (parents under children, canvases by sort order).
class UiSystem {
public:
    static constexpr float kDragThreshold = 10;  // canvas pixels before a press becomes a drag

    // Lays out, then hands this frame's pointer events to the UI.
    void HandleInput(const std::vector<GameObject*>& roots, const Input& input);
    void HandlePointer(const PointerEvent& e);
    // Lays out, then adds every visible widget to the list.
    void Draw(const std::vector<GameObject*>& roots, DrawList& list);
    // Lays every canvas out (HandleInput and Draw do this first).
    void Layout(const std::vector<GameObject*>& roots);

    // The object of the top-most raycast target at a canvas position, as of
    // the last layout; nullptr when the pointer would reach the world.
    GameObject* HitTest(Vec2 canvasPosition) const;
    // Whether the pointer went down on the UI (and so not on the world).
    bool PointerOverUi() const { return overUi_; }
    // Where a UI object is on the canvas, as of the last layout (scripts tap its centre).
    static RectF CanvasRectOf(const GameObject& obj);

private:
    struct Node {
        GameObject* object;
        RectTransform* rect;
        int clip;  // index into clips_, -1 for none
    };
    struct Frame {
        Vec2 size, pivot;
        Matrix2D matrix;
        int clip;
    };
    void Visit(GameObject* obj, const Frame& parent);
    bool Visible(const Node& n, Vec2 p) const;
    static Component* FindHandler(GameObject* from, bool wantsDrag);
    PointerData Data(Vec2 p) const;

    std::vector<Node> nodes_;
    std::vector<RectF> clips_;  // canvas, y up
    std::vector<UiCanvas*> canvases_;

    Handle<Component> press_, drag_;
    Handle<GameObject> pressObject_;
    Vec2 pressPosition_, lastPosition_;
    bool pointerDown_ = false, dragging_ = false, clickEligible_ = false, overUi_ = false;
};

}  // namespace engine
