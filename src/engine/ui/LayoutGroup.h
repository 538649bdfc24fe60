#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFields.h"

namespace engine {

enum class LayoutKind { Horizontal, Vertical, Grid };

// Lines up the active children of its object (each with a RectTransform):
// in a row (horizontal), a column (vertical) or a grid of equal cells filled
// row by row. Children keep their own sizes (grid cells set them to
// cellSize); the run is placed inside the padding by childAlignment. With
// fitContent the object's own rectangle grows or shrinks to hold its
// children along the run (a row's width; a column's or a grid's height), as
// the content of a scroll view needs.
//
// Fields: "kind" ("horizontal", "vertical", "grid"), "paddingLeft",
// "paddingRight", "paddingTop", "paddingBottom", "spacing" (between
// children; between columns of a grid), "rowSpacing" (grid), "cellSize"
// (grid), "columns" (grid; 0 = as many as fit), "childAlignment" (as a
// text's alignment), "fitContent".
class LayoutGroup : public Component {
public:
    LayoutKind kind = LayoutKind::Horizontal;
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    float spacing = 0;
    float rowSpacing = 0;
    Vec2 cellSize{100, 100};
    int columns = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool fitContent = false;

    // Places the children now (the UI's layout does this every frame).
    // Returns true when fitContent changed this object's size.
    bool Arrange();
    void Fields(FieldVisitor& v) override;
};

}  // namespace engine

BW_NAMED_ENUM(engine::LayoutKind, "horizontal", "vertical", "grid");
