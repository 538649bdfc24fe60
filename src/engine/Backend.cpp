#include "engine/Backend.h"

#include "engine/Renderer.h"

namespace engine {

bool Backend::Screenshot(const std::filesystem::path& file, std::string* error) {
    std::vector<std::uint8_t> pixels = ReadCanvas();
    if (pixels.empty()) {
        if (error) *error = "the canvas cannot be read";
        return false;
    }
    return Renderer::SavePng(file, kCanvasWidth, kCanvasHeight, pixels, error);
}

}  // namespace engine
