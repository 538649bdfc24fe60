#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/Canvas.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

// How a text is set. Plain texts render white and take their colour from the
// widget's tint; outlined texts (damage numbers) bake both colours in and
// take only the alpha from the tint, so they can still fade.
struct TextStyle {
    int size = 28;
    bool bold = false;
    int outline = 0;                   // outline width in pixels, 0 for none
    Color32 color = Color32::White();  // baked only when outlined
    Color32 outlineColor = Color32::Black();
    TextAlign align = TextAlign::Left;  // of each line within the block
    float wrapWidth = 0;                // wrap lines longer than this (pixels); 0: never
    float lineSpacing = 1.0f;
};

// Sets texts into textures with the font, and keeps the ones in use. Lines
// break at new lines and, when a width is given, between words or between
// any two CJK characters (never before closing punctuation).
class TextRenderer {
public:
    explicit TextRenderer(Font& font) : font_(font) {}

    // The text as a texture; nullptr for an empty text or when the font fails.
    std::shared_ptr<const Texture> Render(std::string_view text, const TextStyle& style);
    // The lines the text breaks into.
    std::vector<std::string> Lines(std::string_view text, const TextStyle& style);
    // Width of one line in pixels.
    int LineWidth(std::string_view line, const TextStyle& style);
    int LineHeight(const TextStyle& style);

    // Once per frame: forgets textures not asked for in a while.
    void EndFrame();
    Font& GetFontRef() const { return font_; }
    int CachedTexts() const { return static_cast<int>(cache_.size()); }

private:
    struct Entry {
        std::shared_ptr<const Texture> texture;
        std::uint64_t lastUse;
    };
    std::shared_ptr<const Texture> Make(std::string_view text, const TextStyle& style);

    Font& font_;
    std::unordered_map<std::string, Entry> cache_;
    std::uint64_t frame_ = 0;
};

}  // namespace engine
