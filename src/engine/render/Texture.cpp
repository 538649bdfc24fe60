/*
 * Makes immutable RGBA pictures from files, from one colour or from given pixels, each with its
 * own id. Two builds of LoadFile exist: with SDL it decodes the file and copies the pixels out row
 * by row, and with BW_NO_SDL it reads just the dimensions from the PNG header or SVG tag. Both end
 * in the constructor, which fits the buffer to the size, so the pixel accessors work the same way
 * in either build.
 */
#include "engine/render/Texture.h"

#ifndef BW_NO_SDL
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>

namespace engine {

namespace {
std::uint32_t NextId() {
    // Ids start at 1, and the atomic counter keeps them distinct when textures are made on several
    // threads.
    static std::atomic<std::uint32_t> next{1};
    return next++;
}
}  // namespace

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba)
    : id_(NextId()), width_(width), height_(height), rgba_(std::move(rgba)) {
    // Missing bytes become zero, which is transparent black, and extra ones are dropped. PixelAt
    // depends on this exact length, and the loader without SDL passes no pixels at all.
    rgba_.resize(static_cast<std::size_t>(width_) * height_ * 4);
}

#ifdef BW_NO_SDL
namespace {
// The size an SVG file is drawn at: its width and height, else its viewBox's.
bool SvgSize(const std::string& text, int& w, int& h) {
    std::smatch tag;
    if (!std::regex_search(text, tag, std::regex("<svg\\b[^>]*>"))) return false;
    // Kept as a named string because the match results hold iterators into it.
    const std::string svg = tag.str();
    std::smatch m;
    auto number = [&](const char* name, double& v) {
        if (!std::regex_search(svg, m, std::regex(std::string("\\b") + name + "\\s*=\\s*[\"']\\s*([0-9.]+)")))
            return false;
        // Only the leading number counts, so "24.5px" reads as 24.5 and later rounds to 25.
        v = std::strtod(m[1].str().c_str(), nullptr);
        return v > 0;
    };
    double fw = 0, fh = 0;
    // Both attributes must be present and positive; otherwise both sizes come from the last two
    // viewBox numbers, so "0 0 48 32" gives 48 by 32.
    if (!number("width", fw) || !number("height", fh)) {
        if (!std::regex_search(
                svg, m, std::regex("viewBox\\s*=\\s*[\"']\\s*[-0-9.]+[ ,]+[-0-9.]+[ ,]+([0-9.]+)[ ,]+([0-9.]+)")))
            return false;
        fw = std::strtod(m[1].str().c_str(), nullptr);
        fh = std::strtod(m[2].str().c_str(), nullptr);
    }
    w = static_cast<int>(fw + 0.5);
    h = static_cast<int>(fh + 0.5);
    return w > 0 && h > 0;
}
}  // namespace

// Without SDL (the battle verifier) a picture is its size alone: the battle
// and the layout see the same sprites, and nothing is ever drawn.
std::shared_ptr<Texture> Texture::LoadFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot load picture " + file.string() + ": cannot open it";
        return nullptr;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0;
    // Reads a big-endian 32-bit number: 00 00 01 2C is 300. Bytes go through uint8_t first, since
    // a signed char would smear its sign over the higher bits.
    auto be32 = [&](size_t at) {
        return static_cast<int>(
            (std::uint32_t(std::uint8_t(data[at])) << 24) | (std::uint32_t(std::uint8_t(data[at + 1])) << 16) |
            (std::uint32_t(std::uint8_t(data[at + 2])) << 8) | std::uint32_t(std::uint8_t(data[at + 3])));
    };
    // The length check covers the last byte be32 reads, at offset 23. A PNG opens with its
    // signature, then the IHDR chunk with width at 16 and height at 20.
    if (data.size() >= 24 && data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && data.compare(12, 4, "IHDR") == 0) {
        w = be32(16);
        h = be32(20);
    } else if (!SvgSize(data, w, h)) {
        w = h = 0;
    }
    // Also catches a PNG size with its top bit set, which turns negative as an int. A side of
    // exactly 16384 passes.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        if (error) *error = "cannot load picture " + file.string() + ": not a PNG or SVG picture";
        return nullptr;
    }
    return std::make_shared<Texture>(w, h, std::vector<std::uint8_t>{});
}
#else
std::shared_ptr<Texture> Texture::LoadFile(const std::filesystem::path& file, std::string* error) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) {
        if (error) *error = "cannot load picture " + file.string() + ": " + IMG_GetError();
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // The converted surface is a separate copy, so the original is released before the result is
    // checked and neither path leaks it.
    SDL_FreeSurface(loaded);
    if (!rgba) {
        if (error) *error = "cannot convert picture " + file.string() + ": " + SDL_GetError();
        return nullptr;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // Copied by row because the surface's pitch may exceed w * 4, while the texture's rows are
    // packed.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    // The surface supplies the size here, so it is freed only afterwards.
    auto texture = std::make_shared<Texture>(rgba->w, rgba->h, std::move(pixels));
    SDL_FreeSurface(rgba);
    return texture;
}
#endif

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
    // Checked before any address is formed; in a picture 10 wide, (3, 2) then starts at byte 92.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color32::Clear();
    const std::uint8_t* p = rgba_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

const std::shared_ptr<Texture>& Texture::White() {
    // Made on first use and shared from then on, so all callers get the same id.
    static const std::shared_ptr<Texture> white = Solid(1, 1, Color32::White());
    return white;
}

}  // namespace engine
