/*
 * Holds pictures in memory as tightly packed rows of RGBA bytes, four to a pixel. Pixels come from
 * a file through SDL_image or from a single colour, and both ways end in the same constructor,
 * which gives each texture its own id.
 */
#include "engine/Texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <atomic>
#include <cstring>

namespace engine {

namespace {
// Ids start at 1, and the atomic counter keeps them distinct even when textures are made on
// several threads.
std::uint32_t NextId() {
    static std::atomic<std::uint32_t> next{1};
    return next++;
}
}  // namespace

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba)
    : id_(NextId()), width_(width), height_(height), rgba_(std::move(rgba)) {
    // Pads with zero bytes or cuts, so that the buffer always fits the size and PixelAt can index
    // it without a further check.
    rgba_.resize(static_cast<std::size_t>(width_) * height_ * 4);
}

std::shared_ptr<Texture> Texture::LoadFile(const std::filesystem::path& file, std::string* error) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) {
        if (error) *error = "cannot load picture " + file.string() + ": " + IMG_GetError();
        return nullptr;
    }
    // RGBA32 means the bytes r, g, b, a in memory order on any machine. The result is a new
    // surface, so the loaded one can go at once.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        if (error) *error = "cannot convert picture " + file.string() + ": " + SDL_GetError();
        return nullptr;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's rows may be padded: pitch can be larger than w * 4.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    auto texture = std::make_shared<Texture>(rgba->w, rgba->h, std::move(pixels));
    SDL_FreeSurface(rgba);
    return texture;
}

std::shared_ptr<Texture> Texture::Solid(int width, int height, Color32 color) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = color.a;
    }
    return std::make_shared<Texture>(width, height, std::move(pixels));
}

Color32 Texture::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color32::Clear();
    // In a picture 4 wide, pixel (1, 2) is number 9 and starts at byte 36.
    const std::uint8_t* p = rgba_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

const std::shared_ptr<Texture>& Texture::White() {
    // Made on the first call and shared by all callers from then on.
    static const std::shared_ptr<Texture> white = Solid(1, 1, Color32::White());
    return white;
}

}  // namespace engine
