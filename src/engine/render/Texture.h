#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Canvas.h"

namespace engine {

// A picture in memory: RGBA pixels, 8 bits per channel, rows from the top.
// Textures never change once made; the backend uploads each one the first
// time it is drawn and keeps it by id.
class Texture {
public:
    Texture(int width, int height, std::vector<std::uint8_t> rgba);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // A PNG or SVG file (SVG at its own size). Nothing, with *error set, when
    // the file is missing or cannot be read as a picture.
    static std::shared_ptr<Texture> LoadFile(const std::filesystem::path& file, std::string* error = nullptr);
    // A texture of one colour.
    static std::shared_ptr<Texture> Solid(int width, int height, Color32 color);

    std::uint32_t Id() const { return id_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint8_t>& Pixels() const { return rgba_; }
    Color32 PixelAt(int x, int y) const;  // x, y from the top-left; clear outside

    // The 1x1 white texture that plain rectangles are drawn with.
    static const std::shared_ptr<Texture>& White();

private:
    std::uint32_t id_;
    int width_, height_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace engine
