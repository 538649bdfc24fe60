#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ui/UiFields.h"
#include "engine/ui/Widget.h"

namespace engine {

class TextRenderer;
class Texture;
struct TextStyle;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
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
// "lineSpacing", "minFontSize", "sortingLayer", "order".
//
// What shows is `text` in the current language (engine/core/Translation.h): the
// game writes its texts in Chinese and reads `text` back as written; the
// shown form is looked up again only when `text` or the language changes.
// On a canvas a text too big for its rectangle is set smaller, down to
// `minFontSize`, so a longer language never runs out of its plate.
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
    int minFontSize = 22;  // the smallest size a text shrinks to to fit its rectangle
    int sortingLayer = 0;
    int order = 0;

    void DrawUi(DrawList& list, const RectTransform& rect) override;
    // Draws in the world (for a text outside any canvas).
    void DrawWorld(DrawList& list);
    void Fields(FieldVisitor& v) override;

    // `text` as shown in the current language.
    const std::string& Shown();
    // The size the shown text is set at in a rectangle of w x h.
    int FittedSize(float w, float h);

private:
    TextStyle Style(float wrapWidth) const;
    // The texture drawn last, kept until the frame's list has been drawn.
    std::shared_ptr<const Texture> keepAlive_;
    // The shown form of `text`, kept until `text` or the language changes.
    std::string shownSource_, shown_;
    std::uint32_t shownGeneration_ = 0;
    // The size fitted last, and what it was fitted for.
    struct Fit {
        std::string text;
        int fontSize = 0, minFontSize = 0;
        bool bold = false, wrap = false;
        float w = 0, h = 0, lineSpacing = 0;
        int size = 0;
    } fit_;
};

}  // namespace engine

BW_NAMED_ENUM(engine::TextAnchor, "upperLeft", "upperCenter", "upperRight", "middleLeft", "middleCenter", "middleRight",
              "lowerLeft", "lowerCenter", "lowerRight");
