/*
 * Builds sprites over shared textures, either from explicit values or from a picture file that
 * becomes one whole-picture sprite.
 */
#include "engine/render/Sprite.h"

namespace engine {

// A zero, negative or NaN pixelsPerUnit falls back to the default, so the world size never divides
// by zero.
Sprite::Sprite(std::shared_ptr<const Texture> texture, RectF region, float pivotX, float pivotY, float pixelsPerUnit)
    : texture_(std::move(texture)),
      region_(region),
      pivotX_(pivotX),
      pivotY_(pivotY),
      pixelsPerUnit_(pixelsPerUnit > 0 ? pixelsPerUnit : kPixelsPerUnit) {}

// The texture must not be null, and it is copied rather than moved because argument order is
// unspecified and its size is still read here.
Sprite::Sprite(std::shared_ptr<const Texture> texture)
    : Sprite(texture, RectF{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())}) {}

std::unique_ptr<Sprite> Sprite::LoadFile(const std::filesystem::path& file, std::string* error) {
    auto texture = Texture::LoadFile(file, error);
    if (!texture) return nullptr;
    auto sprite = std::make_unique<Sprite>(std::move(texture));
    sprite->name = file.stem().string();
    return sprite;
}

}  // namespace engine
