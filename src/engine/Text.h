#pragma once
#include <memory>
#include <string>

#include "engine/UiFields.h"
#include "engine/Widget.h"

namespace engine {

class TextRenderer;
class Texture;
struct TextStyle;

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

// A text in the game's font. On a canvas it is set inside its rectangle,
// wrapped to the rectangle's width when "wrap" is on, and placed by its
// alignment. Outside any canvas it floats in the world at its transform
// (64 text pixels to a unit), as a label above an object would, drawn by its
// "sortingLayer" and "order" among the sprites.
//
// Fields: the widget's (raycastTarget defaults to false), "text",
// "fontSize", "bold", "outline" (pixels; 0 for none), "outlineColor",
// "alignment" ("upperLeft" ... "middleCenter" ... "lowerRight"), "wrap",
// "lineSpacing", "sortingLayer", "order".
class Text : public Widget {
public:
    Text() { raycastTarget = false; }

    std::string text;
    int fontSize = 28;
    bool bold = false;
    int outline = 0;
    Color outlineColor{0.08f, 0.05f, 0.04f, 1};
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;
    float lineSpacing = 1;
    int sortingLayer = 0;
    int order = 0;

    void DrawUi(DrawList& list, const RectTransform& rect) override;
    // Draws in the world (for a text outside any canvas).
    void DrawWorld(DrawList& list);
    void Fields(FieldVisitor& v) override;

private:
    TextStyle Style(float wrapWidth) const;
    // The texture drawn last, kept until the frame's list has been drawn.
    std::shared_ptr<const Texture> keepAlive_;
};

}  // namespace engine

BW_NAMED_ENUM(engine::TextAnchor, "upperLeft", "upperCenter", "upperRight", "middleLeft", "middleCenter",
              "middleRight", "lowerLeft", "lowerCenter", "lowerRight");
