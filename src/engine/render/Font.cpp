/*
 * Opens one font file through SDL_ttf at the sizes asked for, and decodes UTF-8 into code points.
 * Open() starts the library if needed and tries one size at once, so an unreadable file is refused
 * there. At() caches each face by size, boldness and outline, and the glyph checks use the same
 * cache. The destructor closes the faces, so pointers from At() must not outlive the Font.
 */
#include "engine/render/Font.h"

#include <SDL2/SDL_ttf.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

std::unique_ptr<Font> Font::Open(const std::filesystem::path& file, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        if (error)
            *error = "font not found: " + file.string() +
                     " (install fonts-wqy-microhei or set \"font\" in config/client.json)";
        return nullptr;
    }
    if (!TTF_WasInit() && TTF_Init() != 0) {
        if (error) *error = std::string("cannot start the font library: ") + TTF_GetError();
        return nullptr;
    }
    std::unique_ptr<Font> font(new Font(file));
    // This trial face stays in the cache, and HasGlyph asks the same one.
    if (!font->At(28)) {
        if (error) *error = "cannot read font " + file.string() + ": " + TTF_GetError();
        return nullptr;
    }
    return font;
}

std::filesystem::path Font::ConfiguredPath(const std::filesystem::path& clientConfig) {
    std::ifstream in(clientConfig);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, broken JSON gives a value that is not an object, so the
        // default path is returned.
        auto json = nlohmann::json::parse(text.str(), nullptr, false);
        if (json.is_object() && json.contains("font") && json["font"].is_string())
            return json["font"].get<std::string>();
    }
    return kDefaultPath;
}

Font::~Font() {
    for (auto& [key, face] : faces_) TTF_CloseFont(face);
}

TTF_Font* Font::At(int size, bool bold, int outline) {
    if (size < 1) size = 1;
    auto key = std::make_tuple(size, bold, outline);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    TTF_Font* face = TTF_OpenFontIndex(file_.string().c_str(), size, 0);
    // A failure is not cached, so the next call tries again.
    if (!face) return nullptr;
    if (bold) TTF_SetFontStyle(face, TTF_STYLE_BOLD);
    if (outline > 0) TTF_SetFontOutline(face, outline);
    TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
    // Callers with the same key share this face, so changing its style would change it for all of
    // them.
    faces_[key] = face;
    return face;
}

bool Font::HasGlyph(char32_t codepoint) {
    TTF_Font* face = At(28);
    return face && TTF_GlyphIsProvided32(face, static_cast<Uint32>(codepoint)) != 0;
}

std::u32string Font::MissingGlyphs(std::string_view utf8) {
    std::u32string missing;
    for (char32_t c : DecodeUtf8(utf8)) {
        if (c < 0x20 || c == 0x7F || c == U' ' || c == 0x3000) continue;
        // Each missing character is listed once, in order of first appearance.
        if (!HasGlyph(c) && missing.find(c) == std::u32string::npos) missing.push_back(c);
    }
    return missing;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many bytes follow; 4 marks a byte that cannot start a character.
        // E4 B8 AD has two following bytes and decodes to U+4E2D.
        std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        if (extra == 4 || i + extra >= s.size()) {  // a stray or cut-off byte
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the lead byte is skipped, so E4 41 42 gives U+FFFD, A, B and no readable letter
            // is lost.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

}  // namespace engine
