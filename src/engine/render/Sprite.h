#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/Canvas.h"
#include "engine/render/Texture.h"

namespace engine {

// A picture to draw: a region of a texture, the pivot it is placed by, and
// how many of its pixels make one world unit. Sprites are what the resource
// store hands out for "UI/SkillIcon/NAME" and the like.
class Sprite {
public:
    Sprite(std::shared_ptr<const Texture> texture, RectF region, float pivotX = 0.5f, float pivotY = 0.5f,
           float pixelsPerUnit = kPixelsPerUnit);
    // The whole of a texture, pivot in the centre.
    explicit Sprite(std::shared_ptr<const Texture> texture);

    // A PNG or SVG file as one sprite over the whole picture; nothing, with
    // *error set, when it cannot be read.
    static std::unique_ptr<Sprite> LoadFile(const std::filesystem::path& file, std::string* error = nullptr);

    const Texture& GetTexture() const { return *texture_; }
    const std::shared_ptr<const Texture>& TexturePtr() const { return texture_; }
    // In texture pixels, x, y the top-left corner.
    const RectF& Region() const { return region_; }
    float Width() const { return region_.w; }
    float Height() const { return region_.h; }
    // 0..1 across the region from its bottom-left corner.
    float PivotX() const { return pivotX_; }
    float PivotY() const { return pivotY_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    // Size in world units.
    float WorldWidth() const { return region_.w / pixelsPerUnit_; }
    float WorldHeight() const { return region_.h / pixelsPerUnit_; }

    // Nine-slice borders in pixels (left, bottom, right, top); zero when the
    // picture stretches whole.
    struct Border {
        float left = 0, bottom = 0, right = 0, top = 0;
    };
    const Border& Borders() const { return border_; }
    void SetBorders(Border border) { border_ = border; }

    std::string name;  // the resource path it was loaded from, for messages

private:
    std::shared_ptr<const Texture> texture_;
    RectF region_;
    float pivotX_, pivotY_, pixelsPerUnit_;
    Border border_;
};

}  // namespace engine
