#pragma once
#include "engine/core/Math.h"
#include "engine/render/Canvas.h"
#include "engine/scene/Component.h"

namespace engine {

class DrawList;
class RectTransform;

// A UI part that draws on the canvas inside its object's RectTransform
// (Image, Text, Button). A raycast target catches the pointer: the top-most
// one under a touch gets it, and nothing under it does.
//
// Fields (every widget): "color", "raycastTarget".
class Widget : public Component {
public:
    Color color;
    bool raycastTarget = true;

    // Set by the animation player (tint) and a pressed button (shade); not in files.
    Color tint;
    float shade = 1;

    // The colour to draw with: colour x tint, darkened by shade.
    Color32 DrawColor() const;
    RectTransform* Rect() const;

    // Draws onto the canvas; the UI calls it in hierarchy order.
    virtual void DrawUi(DrawList& list, const RectTransform& rect) { (void)list, (void)rect; }

    void Fields(FieldVisitor& v) override;
};

// The four corners (bottom-left, bottom-right, top-right, top-left) of a
// local rectangle of `rect` on the canvas.
void CanvasCorners(const RectTransform& rect, RectF local, float out[8]);

}  // namespace engine
