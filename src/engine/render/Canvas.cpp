/*
 * Holds the arithmetic for colours, rectangles and the canvas's place in a window. Colours come in
 * as hex text or as floats, which are clamped and rounded into bytes. A box made by Letterbox::Fit
 * drives the two point conversions, which flip y because windows count down and the canvas counts
 * up.
 */
#include "engine/render/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
std::uint8_t ToByte(float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

std::optional<Color32> Color32::Parse(std::string_view hex) {
    if (hex.empty() || hex.front() != '#') return std::nullopt;
    hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Alpha starts at 255, so the six-digit form is opaque: "#ff8000" gives 255, 128, 0, 255.
    std::uint8_t v[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        v[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Color32{v[0], v[1], v[2], v[3]};
}

Color32 Color32::FromFloats(float r, float g, float b, float a) { return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)}; }

Color32 Color32::operator*(Color32 o) const {
    // The added 127 rounds to the nearest byte, so white leaves a colour unchanged and 128 times
    // 128 gives 64.
    auto mul = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a * b + 127) / 255); };
    return {mul(r, o.r), mul(g, o.g), mul(b, o.b), mul(a, o.a)};
}

Color32 Color32::Scaled(float f) const {
    auto s = [f](std::uint8_t c) { return static_cast<std::uint8_t>(std::clamp(std::lround(c * f), 0L, 255L)); };
    return {s(r), s(g), s(b), a};
}

RectF RectF::Intersect(const RectF& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    // Rectangles that do not meet get size 0, never a negative one.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Letterbox Letterbox::Fit(int windowWidth, int windowHeight) {
    Letterbox box;
    if (windowWidth <= 0 || windowHeight <= 0) {
        box.width = box.height = 0;
        box.scale = 0;
        return box;
    }
    float sx = static_cast<float>(windowWidth) / kCanvasWidth;
    float sy = static_cast<float>(windowHeight) / kCanvasHeight;
    // The smaller ratio keeps the whole canvas visible: a 1080x1280 window gives 1.5 and 1, so the
    // box is 720 wide with x = 180.
    box.scale = std::min(sx, sy);
    box.width = std::max(1, static_cast<int>(std::lround(kCanvasWidth * box.scale)));
    box.height = std::max(1, static_cast<int>(std::lround(kCanvasHeight * box.scale)));
    box.x = (windowWidth - box.width) / 2;
    box.y = (windowHeight - box.height) / 2;
    return box;
}

void Letterbox::WindowToCanvas(float wx, float wy, float* cx, float* cy) const {
    // An empty box would divide by zero below; -1, -1 lies outside the canvas.
    if (width <= 0 || height <= 0) {
        *cx = *cy = -1;
        return;
    }
    // Each axis uses the rounded box size instead of scale, so the box's edges land on the canvas
    // edges.
    float sx = static_cast<float>(kCanvasWidth) / width;
    float sy = static_cast<float>(kCanvasHeight) / height;
    *cx = (wx - x) * sx;
    *cy = kCanvasHeight - (wy - y) * sy;
}

void Letterbox::CanvasToWindow(float cx, float cy, float* wx, float* wy) const {
    float sx = static_cast<float>(width) / kCanvasWidth;
    float sy = static_cast<float>(height) / kCanvasHeight;
    *wx = x + cx * sx;
    *wy = y + (kCanvasHeight - cy) * sy;
}

}  // namespace engine
