/*
 * Draws a sprite, or a plain rectangle of colour, with an optional partial fill. DrawUi fits the
 * rectangle, then crops it and the texture region by the same fraction, so a bar uncovers the
 * picture instead of squeezing it. A partial radial fill leaves through DrawRadial as a triangle
 * fan; the rest ends as a nine-slice or a single quad. Rectangles have y up while region rows run
 * down, which is why the vertical cases are not symmetrical. Positions come from the
 * RectTransform's matrix, so they are those of its last layout.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/DetMath.h"
#include "engine/render/DrawList.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Registry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

BW_COMPONENT_AS(engine::Image, "Image");

void Image::Fields(FieldVisitor& v) {
    Widget::Fields(v);
    v("sprite", sprite);
    v("fillMethod", fillMethod);
    v("fillAmount", fillAmount);
    v("fillOrigin", fillOrigin);
    v("fillClockwise", fillClockwise);
    v("sliced", sliced);
    v("preserveAspect", preserveAspect);
}

namespace {
// The radial fill as a fan of triangles over the rectangle r (local),
// sweeping `amount` of a turn from the origin side.
void DrawRadial(DrawList& list, const RectTransform& rt, RectF r, const Texture* texture, RectF region, Color32 color,
                float amount, int origin, bool clockwise) {
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2, hw = r.w / 2, hh = r.h / 2;
    // An empty rectangle has nothing to show, and vertexAt divides by its width and height.
    if (hw <= 0 || hh <= 0) return;
    static const float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    // An origin out of range takes the nearest valid one: 7 starts at the left, like 3.
    const float a0 = kStart[std::clamp(origin, 0, 3)];
    // Angles grow counter-clockwise with y up, so clockwise is negative: a quarter turn from the
    // top goes from 90 to 0, the right side.
    const float sweep = (clockwise ? -360.0f : 360.0f) * amount;
    // The angles where the fan's edge turns: the start, the corners passed, the end.
    std::vector<float> angles{a0};
    // The corner angles depend on the shape: a square has them at 45, 135, -135 and -45, a 2:1
    // rectangle has its first at about 26.6.
    const float cornerAngles[4] = {Atan2(hh, hw) * kRadToDeg, 180 - Atan2(hh, hw) * kRadToDeg,
                                   -180 + Atan2(hh, hw) * kRadToDeg, -Atan2(hh, hw) * kRadToDeg};
    std::vector<float> passed;
    for (float c : cornerAngles) {
        // The corner's offset from the start along the sweep, in 0..360.
        float d = clockwise ? a0 - c : c - a0;
        // fmod keeps the sign, so 360 is added and the remainder taken again: -45 becomes 315.
        d = std::fmod(std::fmod(d, 360.0f) + 360.0f, 360.0f);
        // Only corners strictly inside the sweep; its two ends are added on their own.
        if (d > 0 && d < std::fabs(sweep)) passed.push_back(d);
    }
    // The corners are not listed in sweep order, and the fan needs neighbouring edge points in
    // turn. On a square, half a turn clockwise from the bottom collects 135 then 45; sorted, the
    // angles run -90, -135, -225, -270.
    std::sort(passed.begin(), passed.end());
    for (float d : passed) angles.push_back(clockwise ? a0 - d : a0 + d);
    angles.push_back(a0 + sweep);

    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (texture && region.w > 0 && region.h > 0) {
        u0 = region.x / texture->Width();
        v0 = region.y / texture->Height();
        u1 = (region.x + region.w) / texture->Width();
        v1 = (region.y + region.h) / texture->Height();
    }
    auto vertexAt = [&](float lx, float ly) {
        Vec2 p = rt.CanvasMatrix().Apply({lx, ly});
        float fx = (lx - r.x) / r.w, fy = (ly - r.y) / r.h;
        // The bottom of the rectangle (fy 0) takes v1, the region's last row.
        return DrawVertex{p.x, p.y, color, u0 + (u1 - u0) * fx, v1 - (v1 - v0) * fy};
    };
    std::vector<DrawVertex> verts{vertexAt(cx, cy)};
    for (float a : angles) {
        float dy, dx;
        SinCosDeg(a, dy, dx);
        // The ray from the centre is stretched to the nearer side. A direction almost parallel to
        // an axis gets a huge distance instead of a division by nearly zero, so the other side
        // wins.
        float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f,
                           std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f);
        verts.push_back(vertexAt(cx + dx * t, cy + dy * t));
    }
    std::vector<int> idx;
    // Each triangle joins the centre to two neighbouring edge points. A quarter turn on a square
    // has a start, one corner and an end: 4 vertices, 2 triangles.
    for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
    list.AddTriangles(texture, verts.data(), static_cast<int>(verts.size()), idx.data(), static_cast<int>(idx.size()));
}
}  // namespace

void Image::DrawUi(DrawList& list, const RectTransform& rt) {
    const Color32 c = DrawColor();
    if (c.a == 0) return;
    RectF r = rt.LocalRect();
    const Texture* texture = sprite ? &sprite->GetTexture() : Texture::White().get();
    RectF region = sprite ? sprite->Region() : RectF{0, 0, 1, 1};
    // The picture is fitted and centred before any fill, so the fill counts from the fitted size.
    // A 200 x 100 region in a 100 x 100 rectangle gives k = 0.5, a size of 100 x 50 and a y offset
    // of 25.
    if (sprite && preserveAspect && region.w > 0 && region.h > 0 && r.w > 0 && r.h > 0) {
        float k = std::min(r.w / region.w, r.h / region.h);
        float w = region.w * k, h = region.h * k;
        r = {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
    }
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    switch (fillMethod) {
        case ImageFill::None: break;
        case ImageFill::Horizontal: {
            if (amount <= 0) return;
            float w = r.w * amount, rw = region.w * amount;
            // From the right, both start after the part left out: at 0.25, a 200 wide rectangle
            // moves by 150 and a 64 wide region by 48.
            if (fillOrigin == 1) {
                r.x += r.w - w;
                region.x += region.w - rw;
            }
            r.w = w;
            region.w = rw;
            break;
        }
        case ImageFill::Vertical: {
            if (amount <= 0) return;
            float h = r.h * amount, rh = region.h * amount;
            // Each origin moves only one of the two. At 0.25 from the bottom, a region 40 high
            // starts 30 rows further down while the rectangle keeps its low edge.
            if (fillOrigin == 1) {
                r.y += r.h - h;  // the top part of the picture: its first rows
            } else {
                region.y += region.h - rh;  // the bottom part: its last rows
            }
            r.h = h;
            region.h = rh;
            break;
        }
        case ImageFill::Radial:
            if (amount <= 0) return;
            // A full turn is the whole rectangle, so it goes on to the plain quad below.
            if (amount < 1) {
                DrawRadial(list, rt, r, texture, region, c, amount, fillOrigin, fillClockwise);
                return;
            }
            break;
    }
    // A fill method rules out slicing: a cropped region would no longer match the sprite's
    // borders.
    if (sliced && sprite && fillMethod == ImageFill::None) {
        const Matrix2D& m = rt.CanvasMatrix();
        const Vec2 bl = m.Apply({r.x, r.y});
        const float scale = std::sqrt(std::fabs(m.Determinant()));
        list.AddSliced(texture, region, sprite->Borders(), RectF{bl.x, bl.y, r.w * scale, r.h * scale}, c, scale);
        return;
    }
    float corners[8];
    CanvasCorners(rt, r, corners);
    list.AddQuad(texture, corners, region, c);
}

}  // namespace engine
