/*
 * Turns anchors, pivot and size into a local position and a matrix to the canvas. Layout needs its
 * parent's size, pivot and matrix, so parents come before children, and canvasMatrix_ changes only
 * in the two layout methods. The Transform and anchoredPosition describe the same place; written_
 * remembers what was last put into the Transform, and a difference from it means that other code
 * moved the object. Methods here that move the Transform therefore shift written_ with it.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/scene/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"

namespace engine {

BW_COMPONENT_AS(engine::RectTransform, "RectTransform");

void RectTransform::Fields(FieldVisitor& v) {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
}

RectF RectTransform::LocalRect() const {
    Vec2 s = Size();
    // The pivot is the origin: 100 x 40 with pivot (0.5, 0) gives x from -50 to 50 and y from 0 to
    // 40.
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

RectF RectTransform::CanvasRect() const {
    RectF r = LocalRect();
    // A turned rectangle can have any corner outermost, so all four are mapped before taking the
    // bounds.
    Vec2 c[4] = {canvasMatrix_.Apply({r.x, r.y}), canvasMatrix_.Apply({r.x + r.w, r.y}),
                 canvasMatrix_.Apply({r.x + r.w, r.y + r.h}), canvasMatrix_.Apply({r.x, r.y + r.h})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsCanvasPoint(Vec2 p) const {
    // An object scaled to zero has no inverse matrix, and no point hits it.
    if (canvasMatrix_.Determinant() == 0) return false;
    // Tested in the rectangle's own space, so a turned one is hit by its true shape and not by its
    // bounds. The edges count as inside.
    Vec2 local = canvasMatrix_.Inverse().Apply(p);
    RectF r = LocalRect();
    return local.x >= r.x && local.x <= r.x + r.w && local.y >= r.y && local.y <= r.y + r.h;
}

void RectTransform::SetSize(Vec2 size) {
    // The reverse of the size in Layout: anchors 0 to 1 in a parent 400 wide and a wanted 300 give
    // -100. The parent's size is the last one laid out, or the canvas before that.
    sizeDelta = {size.x - (anchorMax.x - anchorMin.x) * parentSize_.x,
                 size.y - (anchorMax.y - anchorMin.y) * parentSize_.y};
    // Keeps Size() right before the next layout; until the first one it reads sizeDelta anyway.
    if (laidOut_) size_ = size;
}

void RectTransform::Layout(Vec2 parentSize, Vec2 parentPivot, const Matrix2D& parentMatrix) {
    parentSize_ = parentSize;
    const Vec2 span{(anchorMax.x - anchorMin.x) * parentSize.x, (anchorMax.y - anchorMin.y) * parentSize.y};
    size_ = {span.x + sizeDelta.x, span.y + sizeDelta.y};
    // The anchor point, in the parent's space (origin at the parent's pivot).
    const Vec2 anchor{(anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x - parentPivot.x) * parentSize.x,
                      (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y - parentPivot.y) * parentSize.y};
    Transform& tr = transform();
    Vec3 local = tr.LocalPosition();
    // The comparison is exact and ignores z. The motion is taken out so that it never enters
    // anchoredPosition: with anchor 50, position 10 and motion 5 the layout wrote 65; if code then
    // sets 75, the position becomes 75 - 5 - 50 = 20.
    if (synced_ && (local.x != written_.x || local.y != written_.y)) {
        // Code moved the Transform since the last layout: that is the new place.
        anchoredPosition = {local.x - motionOffset_.x - anchor.x, local.y - motionOffset_.y - anchor.y};
    }
    local = {anchor.x + anchoredPosition.x + motionOffset_.x, anchor.y + anchoredPosition.y + motionOffset_.y, local.z};
    tr.SetLocalPosition(local);
    written_ = local;
    synced_ = true;
    laidOut_ = true;
    const Vec3 s = tr.LocalScale();
    // The parent's matrix is on the left, so a point goes through this object's scale, turn and
    // move first. The origin is the pivot, so it turns and scales about that.
    canvasMatrix_ = parentMatrix * Matrix2D::Trs({local.x, local.y}, tr.LocalRotation(), {s.x, s.y});
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
    const Vec2 d = position - anchoredPosition;
    anchoredPosition = position;
    Transform& tr = transform();
    const Vec3 p = tr.LocalPosition();
    tr.SetLocalPosition({p.x + d.x, p.y + d.y, p.z});
    // Shifted by the same step as the Transform, so the next layout does not take this for a move
    // by other code and work the position out again from a changed anchor.
    written_ = {written_.x + d.x, written_.y + d.y, written_.z};
}

void RectTransform::SetMotionOffset(Vec2 offset) {
    if (offset == motionOffset_) return;
    // Before the first layout the offset is only stored, and Layout adds it.
    if (synced_) {
        // Moved together with what the layout wrote, so it is not taken for a move by code.
        const Vec2 d = offset - motionOffset_;
        Transform& tr = transform();
        const Vec3 p = tr.LocalPosition();
        tr.SetLocalPosition({p.x + d.x, p.y + d.y, p.z});
        written_ = {written_.x + d.x, written_.y + d.y, written_.z};
    }
    motionOffset_ = offset;
}

void RectTransform::LayoutAsCanvas() {
    anchorMin = {0, 0};
    anchorMax = {0, 0};
    pivot = {0, 0};
    anchoredPosition = {};
    sizeDelta = {kCanvasWidth, kCanvasHeight};
    size_ = sizeDelta;
    laidOut_ = true;
    // The identity makes the root's own space the canvas space, with (0, 0) at the bottom left.
    canvasMatrix_ = Matrix2D{};
}

}  // namespace engine
