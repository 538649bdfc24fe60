#pragma once
#include "engine/ui/UiFields.h"
#include "engine/ui/Widget.h"

namespace engine {

class Sprite;

enum class ImageFill { None, Horizontal, Vertical, Radial };

// A picture on the canvas, stretched over its rectangle, tinted by its
// colour; with no sprite, a rectangle of the colour. A fill shows only part
// of it, as bars and cool-downs do: fillAmount 0..1 of the width
// (horizontal: from the left, or the right with fillOrigin 1), of the height
// (vertical: from the bottom, or the top with fillOrigin 1), or of a turn
// about the centre (radial: starting at the bottom, right, top or left for
// fillOrigin 0..3, clockwise unless fillClockwise is false).
//
// Fields: the widget's, "sprite", "fillMethod" ("none", "horizontal",
// "vertical", "radial"), "fillAmount", "fillOrigin", "fillClockwise",
// "sliced" (nine-slice by the sprite's borders), "preserveAspect".
class Image : public Widget {
public:
    const Sprite* sprite = nullptr;
    ImageFill fillMethod = ImageFill::None;
    float fillAmount = 1;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool sliced = false;
    bool preserveAspect = false;

    void DrawUi(DrawList& list, const RectTransform& rect) override;
    void Fields(FieldVisitor& v) override;
};

}  // namespace engine

BW_NAMED_ENUM(engine::ImageFill, "none", "horizontal", "vertical", "radial");
