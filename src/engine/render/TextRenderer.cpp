/*
 * Turns UTF-8 text into textures and caches them by text and style. Render looks the key up and on
 * a miss calls Make, which splits the text with Lines, draws each line to an alpha mask and
 * composes the masks into one RGBA block. The cache and the frame counter are shared state: Render
 * stamps an entry with the current frame, and EndFrame advances the counter and drops stale
 * entries, so it has to run once per frame for ages to mean frames.
 */
#include "engine/render/TextRenderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr std::uint64_t kUnusedFrames = 120;
// Not a hard cap: the cache may grow past this within a frame, and EndFrame then prunes harder.
constexpr std::size_t kMaxCached = 4000;

bool IsCjk(char32_t c) {
    // Inclusive code point ranges; a character in one of them allows a line break beside it
    // without a space.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}
// Characters that never start a line.
bool IsClosing(char32_t c) {
    static const std::u32string closing = U"，。、；：！？）》」』】〉,.;:!?)]}%";
    return closing.find(c) != std::u32string::npos;
}

// The inverse of DecodeUtf8, needed because lines are cut by code point but SDL_ttf takes UTF-8.
std::string EncodeUtf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+4E2D becomes E4 B8 AD.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// A white line's coverage: one alpha byte per pixel.
struct Coverage {
    // Rows from the top, w * h bytes without padding; 0 by 0 means there is nothing to draw.
    int w = 0, h = 0;
    std::vector<std::uint8_t> alpha;
};
Coverage RenderLine(TTF_Font* face, const std::string& line) {
    Coverage cov;
    // A missing face, an empty line or a failed SDL call gives empty coverage, so one bad line
    // leaves a blank row instead of failing the whole text.
    if (!face || line.empty()) return cov;
    SDL_Surface* s = TTF_RenderUTF8_Blended(face, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return cov;
    // RGBA32 fixes the byte order as R, G, B, A on any machine, which is why alpha is read at
    // offset 3 below.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return cov;
    cov.w = rgba->w;
    cov.h = rgba->h;
    cov.alpha.resize(static_cast<std::size_t>(cov.w) * cov.h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < cov.h; ++y) {
        // Rows are found by pitch, since a surface row may be padded beyond w * 4 bytes.
        const std::uint8_t* row =
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch;
        for (int x = 0; x < cov.w; ++x) cov.alpha[static_cast<std::size_t>(y) * cov.w + x] = row[x * 4 + 3];
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return cov;
}
}  // namespace

int TextRenderer::LineHeight(const TextStyle& style) {
    TTF_Font* face = font_.At(style.size, style.bold);
    if (!face) return style.size;
    // The outline adds its width above and below after the spacing is applied: a skip of 30 at
    // spacing 1.5 with outline 2 gives 45 + 4 = 49.
    return std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(face) * style.lineSpacing))) + 2 * style.outline;
}

int TextRenderer::LineWidth(std::string_view line, const TextStyle& style) {
    TTF_Font* face = font_.At(style.size, style.bold);
    int w = 0, h = 0;
    // TTF_SizeUTF8 returns 0 on success; a failure counts as width 0, without the outline.
    if (!face || line.empty() || TTF_SizeUTF8(face, std::string(line).c_str(), &w, &h) != 0) return 0;
    return w + 2 * style.outline;
}

std::vector<std::string> TextRenderer::Lines(std::string_view text, const TextStyle& style) {
    std::vector<std::string> lines;
    TTF_Font* face = font_.At(style.size, style.bold);
    const std::u32string all = DecodeUtf8(text);
    std::size_t start = 0;
    // The test is <= so that a trailing new line still yields its empty last line: "a\n" gives "a"
    // and "". An empty text gives one empty line.
    while (start <= all.size()) {
        std::size_t end = all.find(U'\n', start);
        if (end == std::u32string::npos) end = all.size();
        std::u32string para = all.substr(start, end - start);
        // Drops the carriage return of a CRLF line end, which would otherwise be set as a
        // character.
        if (!para.empty() && para.back() == U'\r') para.pop_back();
        if (style.wrapWidth <= 0 || !face) {
            lines.push_back(EncodeUtf8(para));
        } else {
            // Greedy: add characters while the line fits; break at the last
            // place a line may break, or anywhere when a word is too long.
            const float limit = style.wrapWidth - 2 * style.outline;
            std::size_t lineStart = 0;
            while (lineStart < para.size()) {
                float width = 0;
                std::size_t i = lineStart, lastBreak = std::u32string::npos;
                for (; i < para.size(); ++i) {
                    int minx, maxx, miny, maxy, advance = 0;
                    TTF_GlyphMetrics32(face, static_cast<Uint32>(para[i]), &minx, &maxx, &miny, &maxy, &advance);
                    // The first character is taken even when it is wider than the limit; without
                    // that the line would be empty and the outer loop would never advance.
                    if (width + advance > limit && i > lineStart) break;
                    width += advance;
                    if (i + 1 < para.size()) {
                        char32_t a = para[i], b = para[i + 1];
                        // A break before a space is refused because the one after it serves
                        // instead, and the space is then trimmed from the line's end.
                        bool may = a == U' ' || ((IsCjk(a) || IsCjk(b)) && b != U' ');
                        // lastBreak is the index where the next line would start, not the last
                        // character of this one.
                        if (may && !IsClosing(b)) lastBreak = i + 1;
                    }
                }
                std::size_t cut = i;
                // With 10-pixel characters and a limit of 45, "ab cde" overflows at i = 4 with
                // lastBreak = 3, so the line is "ab" and the next starts at "c". When the rest
                // fits, i has reached the end and no earlier break is used.
                if (i < para.size() && lastBreak != std::u32string::npos && lastBreak > lineStart) cut = lastBreak;
                std::u32string line = para.substr(lineStart, cut - lineStart);
                while (!line.empty() && line.back() == U' ') line.pop_back();
                lines.push_back(EncodeUtf8(line));
                lineStart = cut;
                while (lineStart < para.size() && para[lineStart] == U' ') ++lineStart;
            }
            // The wrapping loop does not run for an empty paragraph, so its blank line is added
            // here.
            if (para.empty()) lines.push_back("");
        }
        if (end == all.size()) break;
        start = end + 1;
    }
    return lines;
}

std::shared_ptr<const Texture> TextRenderer::Make(std::string_view text, const TextStyle& style) {
    TTF_Font* fill = font_.At(style.size, style.bold);
    // The edge face draws the same glyphs already thickened by the outline; the fill is later laid
    // over it.
    TTF_Font* edge = style.outline > 0 ? font_.At(style.size, style.bold, style.outline) : nullptr;
    if (!fill) return nullptr;
    const std::vector<std::string> lines = Lines(text, style);
    const int o = style.outline;
    const int lineHeight = LineHeight(style);
    std::vector<Coverage> fills, edges;
    int width = 1;
    for (const std::string& line : lines) {
        fills.push_back(RenderLine(fill, line));
        // An empty entry keeps edges parallel to lines and fills, so one index serves all three.
        edges.push_back(edge ? RenderLine(edge, line) : Coverage{});
        width = std::max({width, fills.back().w + 2 * o, edges.back().w});
    }
    const int height = std::max(1, lineHeight * static_cast<int>(lines.size()));
    // Starts fully transparent; pixels skipped below rely on that.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Coverage& f = fills[n];
        const Coverage& e = edges[n];
        const int lineW = std::max(f.w + 2 * o, e.w);
        // In a block 100 wide, a line of 60 starts at 0, 40 or 20 for left, right or centre.
        const int left = style.align == TextAlign::Left    ? 0
                         : style.align == TextAlign::Right ? width - lineW
                                                           : (width - lineW) / 2;
        const int top = static_cast<int>(n) * lineHeight;
        // Mask rows beyond lineHeight are cut off, so a line never paints into the rows of the
        // next.
        for (int y = 0; y < lineHeight && top + y < height; ++y) {
            for (int x = 0; x < lineW && left + x < width; ++x) {
                float af = 0, ae = 0;
                // The fill sits o pixels right of and below the edge mask's corner, which centres
                // it inside the outline.
                int fx = x - o, fy = y - o;
                if (fx >= 0 && fy >= 0 && fx < f.w && fy < f.h)
                    af = f.alpha[static_cast<std::size_t>(fy) * f.w + fx] / 255.0f;
                if (x < e.w && y < e.h) ae = e.alpha[static_cast<std::size_t>(y) * e.w + x] / 255.0f;
                std::uint8_t* p = &rgba[(static_cast<std::size_t>(top + y) * width + left + x) * 4];
                if (!edge) {
                    // Colour is white even at zero alpha; the shape lives in alpha alone, so a
                    // tint can colour it.
                    p[0] = p[1] = p[2] = 255;
                    p[3] = static_cast<std::uint8_t>(std::lround(af * 255));
                    continue;
                }
                // Fill over edge: af = 0.5 and ae = 1 give a = 1, and white on black mixes to 128.
                // Dividing by a keeps the colour unpremultiplied, and the check for zero must come
                // before that division.
                const float a = af + ae * (1 - af);
                if (a <= 0) continue;
                auto mix = [&](std::uint8_t cf, std::uint8_t ce) {
                    return static_cast<std::uint8_t>(std::lround((cf * af + ce * ae * (1 - af)) / a));
                };
                p[0] = mix(style.color.r, style.outlineColor.r);
                p[1] = mix(style.color.g, style.outlineColor.g);
                p[2] = mix(style.color.b, style.outlineColor.b);
                p[3] = static_cast<std::uint8_t>(std::lround(a * 255));
            }
        }
    }
    return std::make_shared<Texture>(width, height, std::move(rgba));
}

std::shared_ptr<const Texture> TextRenderer::Render(std::string_view text, const TextStyle& style) {
    if (text.empty()) return nullptr;
    std::string key(text);
    // The separator keeps the text's own digits apart from the size that follows.
    key.push_back('\0');
    key += std::to_string(style.size) + (style.bold ? "b" : "") + "/" + std::to_string(int(style.align)) + "/" +
           std::to_string(std::lround(style.wrapWidth)) + "/" + std::to_string(std::lround(style.lineSpacing * 100));
    // Colours join the key only for outlined text; plain text renders white, so differently
    // coloured uses share one texture.
    if (style.outline > 0) {
        key += '/';
        key += std::to_string(style.outline);
        for (Color32 c : {style.color, style.outlineColor}) {
            const int channels[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; ++k) {
                key += k == 0 ? '/' : ',';
                key += std::to_string(channels[k]);
            }
        }
    }
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        it->second.lastUse = frame_;
        return it->second.texture;
    }
    auto texture = Make(text, style);
    // A failed result is not cached, so the next call tries again.
    if (texture) cache_[key] = {texture, frame_};
    return texture;
}

void TextRenderer::EndFrame() {
    ++frame_;
    // After the increment, an entry used in the frame just ended has age 1. Over the limit only
    // those survive; otherwise one last used in frame 10 goes when the counter reaches 131.
    // Callers holding the shared pointer keep their texture alive.
    const std::uint64_t keep = cache_.size() > kMaxCached ? 1 : kUnusedFrames;
    for (auto it = cache_.begin(); it != cache_.end();)
        it = frame_ - it->second.lastUse > keep ? cache_.erase(it) : ++it;
}

}  // namespace engine
