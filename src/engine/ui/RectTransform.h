#pragma once
#include "engine/core/Math.h"
#include "engine/render/Canvas.h"
#include "engine/scene/Component.h"

namespace engine {

// The rectangle of a UI object on the canvas, placed against its parent's
// rectangle (or the whole canvas under a UiCanvas):
// - anchorMin / anchorMax: fractions of the parent's rectangle; equal
//   anchors pin a point, different anchors stretch between them;
// - pivot: the point of this rectangle (fractions) that is placed, and that
//   the object scales and turns about;
// - anchoredPosition: the pivot's offset (canvas pixels) from the anchor
//   point; sizeDelta: the size beyond the anchors' span (with equal
//   anchors, simply the size).
// Its Transform's local position follows (the pivot in the parent's
// rectangle, from the parent's pivot); code may move either, and the
// other follows on the next layout.
//
// A motion (an entrance, a shake) moves the rectangle by a MotionOffset from
// its laid-out place: it is drawn and hit there, and the layout's place is
// never changed by it, so the motion always ends where the layout says.
//
// Fields: "anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta".
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    // The size as laid out in the last layout (or from sizeDelta before any).
    Vec2 Size() const { return laidOut_ ? size_ : sizeDelta; }
    // This rectangle in its own space (origin at the pivot).
    RectF LocalRect() const;
    // Local to canvas, as of the last layout.
    const Matrix2D& CanvasMatrix() const { return canvasMatrix_; }
    // The bounds on the canvas (y up), as of the last layout.
    RectF CanvasRect() const;
    bool ContainsCanvasPoint(Vec2 p) const;
    // Sets the size whatever the anchors (sizeDelta = size - anchor span).
    void SetSize(Vec2 size);

    // Moves the rectangle: the anchored position, and the Transform with it
    // so that the move shows before the next layout, laid out before or not.
    void SetAnchoredPosition(Vec2 position);

    // The motion's offset from the laid-out place (canvas pixels of the
    // parent). Takes effect at once when laid out before, else at the first layout.
    void SetMotionOffset(Vec2 offset);
    Vec2 MotionOffset() const { return motionOffset_; }

    // The layout: places this rectangle inside the parent's (parentSize,
    // parentPivot, parentMatrix), syncing with the Transform.
    void Layout(Vec2 parentSize, Vec2 parentPivot, const Matrix2D& parentMatrix);
    // The root of a canvas: the whole canvas, pivot at its bottom-left.
    void LayoutAsCanvas();

    void Fields(FieldVisitor& v) override;

private:
    Vec2 size_;
    Vec2 parentSize_{kCanvasWidth, kCanvasHeight};
    Matrix2D canvasMatrix_;
    Vec2 motionOffset_;
    Vec3 written_;  // the local position the last layout wrote
    bool synced_ = false;
    bool laidOut_ = false;
};

}  // namespace engine
