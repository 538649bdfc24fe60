/*
 * Draws a button as a fill and a border ring, and turns pointer events into a pressed shade and a
 * click. Down, up and disable go through SetPressed, which writes the shade that the next draw
 * multiplies into the colours. The fill and ring come from one texture, built on the first draw
 * that needs it and shared by the buttons after that.
 */
#include "engine/ui/Button.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/DetMath.h"
#include "engine/render/DrawList.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {

BW_COMPONENT_AS(engine::Button, "Button");

namespace {
constexpr int kSize = 64;      // the look's texture
constexpr float kRadius = 14;  // corner radius, canvas pixels
constexpr float kBorder = 3;   // border width
constexpr float kSlice = 16;   // nine-slice corner size

// Coverage of a rounded rectangle inset by `inset`, anti-aliased over one pixel.
float RoundedCoverage(float px, float py, float inset) {
    // The radius shrinks with the inset, so inner and outer curves share a centre: inset 0 puts it
    // at 14, and inset 3 gives 3 + 11 = 14 again.
    const float lo = inset, hi = kSize - inset, r = std::max(0.0f, kRadius - inset);
    float cx = std::clamp(px, lo + r, hi - r), cy = std::clamp(py, lo + r, hi - r);
    float d = Hypot(px - cx, py - cy) - r;  // < 0 inside
    // Just past a straight side d is still below 0.5, so it is raised to make the coverage exactly
    // 0 outside the box.
    if (px < lo || px > hi || py < lo || py > hi) d = std::max(d, 0.5f);
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

// One texture with both parts of the look, so buttons batch: the fill on
// the left half, the border ring on the right.
std::shared_ptr<Texture> MakeLook() {
    // Everything starts at 255 and only alpha is written below, so the draw colour alone decides
    // the hue.
    std::vector<std::uint8_t> rgba(2 * kSize * kSize * 4, 255);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // Half the border's inset puts the fill's edge at 1.5, under the middle of the ring (0
            // to 3), so neither soft edge shows a gap or a rim of fill.
            float fill = RoundedCoverage(px, py, kBorder * 0.5f);
            float ring = RoundedCoverage(px, py, 0) - RoundedCoverage(px, py, kBorder);
            // A row is 128 texels wide, so the ring's texel lies 64 after the fill's: for x 0, y 1
            // the alpha bytes are 515 and 771.
            rgba[(y * 2 * kSize + x) * 4 + 3] =
                static_cast<std::uint8_t>(std::lround(std::clamp(fill, 0.0f, 1.0f) * 255));
            rgba[(y * 2 * kSize + kSize + x) * 4 + 3] =
                static_cast<std::uint8_t>(std::lround(std::clamp(ring, 0.0f, 1.0f) * 255));
        }
    return std::make_shared<Texture>(2 * kSize, kSize, std::move(rgba));
}

const Texture& Look() {
    static const auto t = MakeLook();
    return *t;
}
}  // namespace

Button::Button() {
    color = Color32::Parse("#3f8f6e").value().ToColor();
    borderColor = Color32::Parse("#d9a441").value().ToColor();
}

void Button::Fields(FieldVisitor& v) {
    Widget::Fields(v);
    v("interactable", interactable);
    v("borderColor", borderColor);
    v("pressedShade", pressedShade);
}

void Button::SetPressed(bool pressed) {
    pressed_ = pressed;
    // The button is itself a Widget, so this reaches its own shade as well as an Image's,
    // whichever of them draws.
    for (Widget* w : gameObject().GetComponents<Widget>()) w->shade = pressed ? pressedShade : 1.0f;
}

void Button::OnPointerDown(const PointerData&) {
    if (interactable) SetPressed(true);
}
// Not tied to interactable: a button that is switched to non-interactable while held must still
// lose its shade.
void Button::OnPointerUp(const PointerData&) { SetPressed(false); }
void Button::OnPointerClick(const PointerData&) {
    if (interactable) Click();
}
void Button::OnDisable() {
    // Without this, a button disabled while held would come back darkened. The test leaves the
    // widgets' shade alone when there was no press.
    if (pressed_) SetPressed(false);
}

void Button::DrawUi(DrawList& list, const RectTransform& rt) {
    if (gameObject().GetComponent<Image>()) return;  // the image is the look
    Color32 fill = DrawColor();
    // The shade darkens the colour only; alpha takes the tint but not the shade.
    Color32 edge = Color32::From(Color{borderColor.r * tint.r * shade, borderColor.g * tint.g * shade,
                                       borderColor.b * tint.b * shade, borderColor.a * tint.a});
    if (!interactable) {
        fill = fill.Scaled(0.6f);
        edge = edge.Scaled(0.6f);
    }
    const RectF r = rt.LocalRect();
    const Matrix2D& m = rt.CanvasMatrix();
    const Vec2 bl = m.Apply({r.x, r.y});
    // One scale for both sides: scales of 2 and 2 give a determinant of 4, and so 2.
    const float scale = std::sqrt(std::fabs(m.Determinant()));
    const RectF box{bl.x, bl.y, r.w * scale, r.h * scale};
    const Sprite::Border slice{kSlice, kSlice, kSlice, kSlice};
    // The fill goes first so that the ring covers its edge.
    list.AddSliced(&Look(), RectF{0, 0, kSize, kSize}, slice, box, fill, scale);
    list.AddSliced(&Look(), RectF{kSize, 0, kSize, kSize}, slice, box, edge, scale);
}

}  // namespace engine
