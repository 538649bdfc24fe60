/*
 * Holds what drawable UI parts share: their fields, the mixing of their draw colour, and the
 * mapping of a local rectangle to canvas corners.
 */
#include "engine/ui/Widget.h"

#include "engine/scene/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Widget::Fields(FieldVisitor& v) {
    v("color", color);
    v("raycastTarget", raycastTarget);
}

Color32 Widget::DrawColor() const {
    // Shade darkens only the colour channels; alpha is color.a times tint.a.
    Color c{color.r * tint.r * shade, color.g * tint.g * shade, color.b * tint.b * shade, color.a * tint.a};
    return Color32::From(c);
}

RectTransform* Widget::Rect() const { return gameObject().GetComponent<RectTransform>(); }

void CanvasCorners(const RectTransform& rect, RectF r, float out[8]) {
    const Matrix2D& m = rect.CanvasMatrix();
    // Each corner goes through the matrix separately, so rotated rectangles come out right.
    const Vec2 c[4] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.w, r.y}), m.Apply({r.x + r.w, r.y + r.h}),
                       m.Apply({r.x, r.y + r.h})};
    for (int i = 0; i < 4; ++i) {
        out[i * 2] = c[i].x;
        out[i * 2 + 1] = c[i].y;
    }
}

}  // namespace engine
