#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// The game's one typeface (a CJK font, found on the system), opened at
// whatever sizes the texts ask for.
class Font {
public:
    // Nothing, with *error saying which file and why, when it cannot be opened.
    static std::unique_ptr<Font> Open(const std::filesystem::path& file, std::string* error);
    // The font that config/client.json names under "font" (the WenQuanYi
    // Micro Hei of the system when the file or the key is missing).
    static std::filesystem::path ConfiguredPath(const std::filesystem::path& clientConfig);
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::filesystem::path& File() const { return file_; }
    // The face at a pixel size; bold is drawn heavier, outline (pixels) draws
    // the glyphs' outline only. Opened on first use and kept.
    TTF_Font* At(int size, bool bold = false, int outline = 0);
    bool HasGlyph(char32_t codepoint);
    // The characters of a UTF-8 text that the font has no glyph for (control
    // characters and spaces excepted).
    std::u32string MissingGlyphs(std::string_view utf8);

private:
    explicit Font(std::filesystem::path file) : file_(std::move(file)) {}
    std::filesystem::path file_;
    std::map<std::tuple<int, bool, int>, TTF_Font*> faces_;
};

// UTF-8 to code points; invalid bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace engine
