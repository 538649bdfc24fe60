#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/Math.h"

// The drawing layer's value types: the portrait canvas, colours and the
// letter-box that fits the canvas into a window of any size.
namespace engine {

// The UI is laid out on a 720x1280 portrait canvas. Canvas positions are in
// canvas pixels with the origin at the bottom-left corner and y up, the way
// the game reads screen positions. A screenshot row r is canvas y = 1279 - r.
inline constexpr int kCanvasWidth = 720;
inline constexpr int kCanvasHeight = 1280;
// One world unit is 64 canvas pixels (the camera shows 11.25 x 20 units).
inline constexpr float kPixelsPerUnit = 64.0f;

// A colour as drawn: 8 bits per channel. Components and files use the float
// Color of Math.h; the drawing turns it into this.
struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;

    static constexpr Color32 White() { return {255, 255, 255, 255}; }
    static constexpr Color32 Black() { return {0, 0, 0, 255}; }
    static constexpr Color32 Clear() { return {0, 0, 0, 0}; }
    // "#rrggbb" or "#rrggbbaa"; nothing for any other text.
    static std::optional<Color32> Parse(std::string_view hex);
    // Colour from floats 0..1 (clamped).
    static Color32 FromFloats(float r, float g, float b, float a = 1.0f);
    static Color32 From(const Color& c) { return FromFloats(c.r, c.g, c.b, c.a); }
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    // Component-wise product, as a tint multiplies a picture.
    Color32 operator*(Color32 o) const;
    bool operator==(const Color32&) const = default;
    // Each channel times f (alpha kept); f < 1 darkens.
    Color32 Scaled(float f) const;
    Color32 WithAlpha(std::uint8_t alpha) const { return {r, g, b, alpha}; }
};

// An axis-aligned rectangle: x, y is the lower-left corner in y-up spaces
// (world, canvas) and the upper-left corner in texture pixels.
struct RectF {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    bool Overlaps(const RectF& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    RectF Intersect(const RectF& o) const;
    bool Empty() const { return w <= 0 || h <= 0; }
    bool operator==(const RectF&) const = default;
};

// Where the canvas sits in a window: scaled to fit whole, centred, with black
// bars on the two sides that are left over.
struct Letterbox {
    int x = 0, y = 0;          // top-left of the canvas in window pixels (y down)
    int width = kCanvasWidth;  // size of the canvas in window pixels
    int height = kCanvasHeight;
    float scale = 1.0f;  // window pixels per canvas pixel

    static Letterbox Fit(int windowWidth, int windowHeight);
    // A window position (pixels, y down) as a canvas position (y up). Points
    // on the bars map outside 0..720 x 0..1280.
    void WindowToCanvas(float wx, float wy, float* cx, float* cy) const;
    void CanvasToWindow(float cx, float cy, float* wx, float* wy) const;
};

}  // namespace engine
