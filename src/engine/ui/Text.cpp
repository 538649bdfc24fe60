/*
 * Draws one string as a textured quad, on a canvas or in the world. Both draw paths translate the
 * source text, build a style and ask the world's TextRenderer for a texture; only the canvas path
 * first shrinks the size to its rectangle. The translated form and the fitted size are cached in
 * the component. The texture drawn last is held too, since the draw list is given only a bare
 * pointer to it.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <vector>

#include "engine/core/Translation.h"
#include "engine/render/DrawList.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"

namespace engine {

BW_COMPONENT_AS(engine::Text, "Text");

void Text::Fields(FieldVisitor& v) {
    Widget::Fields(v);
    v("text", text);
    v("fontSize", fontSize);
    v("bold", bold);
    v("outline", outline);
    v("outlineColor", outlineColor);
    v("alignment", alignment);
    v("wrap", wrap);
    v("lineSpacing", lineSpacing);
    v("minFontSize", minFontSize);
    v("sortingLayer", sortingLayer);
    v("order", order);
}

TextStyle Text::Style(float wrapWidth) const {
    TextStyle s;
    s.size = fontSize;
    s.bold = bold;
    s.outline = outline;
    s.outlineColor = Color32::From(outlineColor);
    // Alpha is fixed at 1 here; color.a and tint.a reach the screen through the quad's draw
    // colour.
    Color32 c = Color32::From(Color{color.r * tint.r * shade, color.g * tint.g * shade, color.b * tint.b * shade, 1});
    s.color = c;
    // The anchors run row by row, three to a row: MiddleRight is 5, and 5 % 3 = 2 means right.
    const int column = static_cast<int>(alignment) % 3;
    s.align = column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
    s.wrapWidth = wrapWidth;
    s.lineSpacing = lineSpacing;
    return s;
}

const std::string& Text::Shown() {
    const std::uint32_t generation = TranslationGeneration();
    // `text` is a public field that can be written directly, so the source is compared on each
    // call.
    if (shownGeneration_ != generation || shownSource_ != text) {
        shownSource_ = text;
        shown_ = Translate(text);
        shownGeneration_ = generation;
    }
    return shown_;
}

// Steps down from fontSize by 2 until the text fits. With 28 and a minimum of 22 it tries 28, 26
// and 24, then returns 22 untested, so the result may still overflow.
int Text::FittedSize(float w, float h) {
    const std::string& shown = Shown();
    World* world = GetWorld();
    TextRenderer* renderer = world ? world->text() : nullptr;
    if (!renderer || minFontSize <= 0 || minFontSize >= fontSize) return fontSize;
    // A cached size of 0 means that nothing has been fitted yet.
    if (fit_.size != 0 && fit_.text == shown && fit_.fontSize == fontSize && fit_.minFontSize == minFontSize &&
        fit_.bold == bold && fit_.wrap == wrap && fit_.w == w && fit_.h == h && fit_.lineSpacing == lineSpacing)
        return fit_.size;
    // Wrapped texts must fit in height, single lines in width; a rectangle
    // of no size (laid out later) fits anything.
    auto fits = [&](int size) {
        TextStyle s = Style(wrap ? w : 0);
        s.size = size;
        const std::vector<std::string> lines = renderer->Lines(shown, s);
        for (const std::string& line : lines)
            if (w > 0 && renderer->LineWidth(line, s) > w + 0.5f) return false;
        // The first line counts whole, each further one times lineSpacing: three lines of 30 at
        // 1.2 make 30 * (1 + 2 * 1.2) = 102.
        const float height = renderer->LineHeight(s) * (1 + (float(lines.size()) - 1) * lineSpacing);
        return !(wrap && h > 0 && lines.size() > 1 && height > h + 0.5f);
    };
    int size = fontSize;
    while (size > minFontSize && !fits(size)) size = std::max(minFontSize, size - 2);
    fit_ = Fit{shown, fontSize, minFontSize, bold, wrap, w, h, lineSpacing, size};
    return size;
}

namespace {
// Where a block of w x h goes in r for an alignment.
RectF Place(RectF r, float w, float h, TextAnchor a) {
    // y points up, so row 0 (upper) goes to the rectangle's far y end. A block larger than r
    // overhangs it: 140 centred in 100 starts 20 left of r.x.
    const int column = static_cast<int>(a) % 3, row = static_cast<int>(a) / 3;
    float x = column == 0 ? r.x : column == 1 ? r.x + (r.w - w) / 2 : r.x + r.w - w;
    float y = row == 0 ? r.y + r.h - h : row == 1 ? r.y + (r.h - h) / 2 : r.y;
    return {x, y, w, h};
}
}  // namespace

void Text::DrawUi(DrawList& list, const RectTransform& rt) {
    World* world = GetWorld();
    TextRenderer* renderer = world ? world->text() : nullptr;
    const Color32 c = DrawColor();
    if (!renderer || text.empty() || c.a == 0) return;
    const RectF r = rt.LocalRect();
    TextStyle style = Style(wrap ? r.w : 0);
    style.size = FittedSize(r.w, r.h);
    auto texture = renderer->Render(Shown(), style);
    if (!texture) return;
    // The quad takes the texture's size, not the rectangle's, so the glyphs are not stretched.
    const RectF block = Place(r, float(texture->Width()), float(texture->Height()), alignment);
    float corners[8];
    CanvasCorners(rt, block, corners);
    // Outlined texts carry their colours; the tint gives only the alpha.
    list.AddQuad(texture.get(), corners, RectF{}, outline > 0 ? Color32::White().WithAlpha(c.a) : c);
    keepAlive_ = texture;
}

void Text::DrawWorld(DrawList& list) {
    World* world = GetWorld();
    TextRenderer* renderer = world ? world->text() : nullptr;
    const Color32 c = DrawColor();
    if (!renderer || text.empty() || c.a == 0) return;
    // There is no rectangle in the world, so the text is neither wrapped nor shrunk.
    auto texture = renderer->Render(Shown(), Style(0));
    if (!texture) return;
    const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    DrawList::WorldItem item;
    item.texture = texture.get();
    item.region = {0, 0, float(texture->Width()), float(texture->Height())};
    item.width = texture->Width() / kPixelsPerUnit;
    item.height = texture->Height() / kPixelsPerUnit;
    // The pivot follows the anchor: UpperLeft (0) gives (0, 1), LowerRight (8) gives (1, 0).
    item.pivotX = column * 0.5f;
    item.pivotY = 1.0f - row * 0.5f;
    item.transform = transform().WorldMatrix();
    item.color = outline > 0 ? Color32::White().WithAlpha(c.a) : c;
    item.layer = sortingLayer;
    item.order = order;
    list.AddWorld(item);
    keepAlive_ = texture;
}

}  // namespace engine
