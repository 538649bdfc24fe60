// The engine without SDL (bw_engine_nosdl): no font, so texts are set as
// lines without pictures, and no picture files are written. The battle and
// the layout run as in the headless game without a font.
#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/TextRenderer.h"

namespace engine {

std::shared_ptr<const Texture> TextRenderer::Render(std::string_view, const TextStyle&) { return nullptr; }

std::vector<std::string> TextRenderer::Lines(std::string_view text, const TextStyle&) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    return lines;
}

int TextRenderer::LineWidth(std::string_view, const TextStyle&) { return 0; }
int TextRenderer::LineHeight(const TextStyle& style) { return style.size; }
void TextRenderer::EndFrame() { ++frame_; }

bool Renderer::SavePng(const std::filesystem::path& file, int, int, const std::vector<std::uint8_t>&,
                       std::string* error) {
    if (error) *error = "cannot write " + file.string() + ": this program draws no pictures";
    return false;
}

}  // namespace engine
