/*
 * Turns a text component into one textured quad, either on a canvas or in the world. Both draw
 * paths ask the shared TextRenderer for a texture in the style that Style() puts together, place
 * it by the alignment and add it to the draw list. Each then keeps the texture in keepAlive_,
 * because the list is given only a bare pointer.
 */
#include "engine/Text.h"

#include "engine/DrawList.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/RectTransform.h"
#include "engine/TextRenderer.h"
#include "engine/Transform.h"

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
    v("sortingLayer", sortingLayer);
    v("order", order);
}

TextStyle Text::Style(float wrapWidth) const {
    TextStyle s;
    s.size = fontSize;
    s.bold = bold;
    s.outline = outline;
    s.outlineColor = Color32::From(outlineColor);
    // Alpha is fixed at 1 here. The fade comes from DrawColor() when the quad is added.
    Color32 c = Color32::From(Color{color.r * tint.r * shade, color.g * tint.g * shade, color.b * tint.b * shade, 1});
    s.color = c;
    // The anchors run row by row, three to a row: MiddleRight is 5, so column 2 and row 1.
    const int column = static_cast<int>(alignment) % 3;
    s.align = column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
    s.wrapWidth = wrapWidth;
    s.lineSpacing = lineSpacing;
    return s;
}

namespace {
// Where a block of w x h goes in r for an alignment.
RectF Place(RectF r, float w, float h, TextAnchor a) {
    // In a 100 x 40 rectangle at (0, 0), a 60 x 20 block goes to (20, 10) for MiddleCenter and to
    // (40, 20) for UpperRight, since y grows upwards. A centred block larger than r sticks out
    // equally on both sides.
    const int column = static_cast<int>(a) % 3, row = static_cast<int>(a) / 3;
    float x = column == 0 ? r.x : column == 1 ? r.x + (r.w - w) / 2 : r.x + r.w - w;
    float y = row == 0 ? r.y + r.h - h : row == 1 ? r.y + (r.h - h) / 2 : r.y;
    return {x, y, w, h};
}
}  // namespace

void Text::DrawUi(DrawList& list, const RectTransform& rt) {
    TextRenderer* renderer = GetTextRenderer();
    const Color32 c = DrawColor();
    if (!renderer || text.empty() || c.a == 0) return;
    const RectF r = rt.LocalRect();
    // A width of 0 means no wrapping.
    auto texture = renderer->Render(text, Style(wrap ? r.w : 0));
    if (!texture) return;
    const RectF block = Place(r, float(texture->Width()), float(texture->Height()), alignment);
    float corners[8];
    CanvasCorners(rt, block, corners);
    // Outlined texts carry their colours; the tint gives only the alpha.
    list.AddQuad(texture.get(), corners, RectF{}, outline > 0 ? Color32::White().WithAlpha(c.a) : c);
    keepAlive_ = texture;
}

void Text::DrawWorld(DrawList& list) {
    TextRenderer* renderer = GetTextRenderer();
    const Color32 c = DrawColor();
    if (!renderer || text.empty() || c.a == 0) return;
    auto texture = renderer->Render(text, Style(0));
    if (!texture) return;
    const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    DrawList::WorldItem item;
    item.texture = texture.get();
    item.region = {0, 0, float(texture->Width()), float(texture->Height())};
    item.width = texture->Width() / kPixelsPerUnit;
    item.height = texture->Height() / kPixelsPerUnit;
    // The pivot follows the anchor: UpperLeft gives (0, 1) and LowerRight gives (1, 0).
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
