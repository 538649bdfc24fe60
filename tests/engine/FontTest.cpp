/*
 * Checks that the configured font covers the game's own texts, and that text drawing, wrapping and
 * UTF-8 decoding behave as callers expect. The helpers gather strings from a fixed list and from
 * the JSON tables, keyed by file name, so a failure can say where a text came from. The font tests
 * run those strings through glyph lookup and rendering. The renderer tests use short fixed
 * samples, because they examine line breaks and pixel colours. A TextRenderer refers to an opened
 * font, so each test opens the font first and keeps it for its whole body.
 */
#include "engine/render/Font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "engine/render/TextRenderer.h"

using namespace engine;

namespace {
// The EXPECT records a failure but still returns the empty pointer, so callers must ASSERT on the
// result before dereferencing it.
std::unique_ptr<Font> OpenConfiguredFont() {
    std::string error;
    auto font = Font::Open(Font::ConfiguredPath(BW_CLIENT_CONFIG), &error);
    EXPECT_TRUE(font) << error;
    return font;
}

// Encodes one code point so that a missing character can be printed in a report. The lead byte
// carries the length and top bits, and each later byte carries six more bits: U+7075 becomes E7 81
// B5.
std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) s += static_cast<char>(c);
    else if (c < 0x800) s += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else if (c < 0x10000)
        s += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    else
        s += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    return s;
}

// Walks arrays and objects recursively and appends to the caller's list. Iterating an object
// visits its values, so key names are not collected, and numbers, booleans and nulls add nothing.
void CollectStrings(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_string()) out.push_back(j.get<std::string>());
    else if (j.is_array() || j.is_object())
        for (const auto& v : j) CollectStrings(v, out);
}

// Every text the game shows: the fixed texts (ui_texts.txt) and every text
// value of the tables.
std::map<std::string, std::vector<std::string>> GameTexts() {
    std::map<std::string, std::vector<std::string>> texts;
    // If the file cannot be opened, no entry is made under this name, and the callers' texts.at()
    // then throws instead of passing with nothing checked.
    std::ifstream fixed(std::string(BW_TEST_DATA) + "/ui_texts.txt");
    EXPECT_TRUE(fixed) << "ui_texts.txt is missing";
    for (std::string line; std::getline(fixed, line);)
        if (!line.empty() && line[0] != '#') texts["ui_texts.txt"].push_back(line);
    const std::filesystem::path tables = std::filesystem::path(BW_ASSETS) / "tables";
    // The tables folder is optional here; without it the result holds just the fixed texts.
    if (std::filesystem::is_directory(tables)) {
        for (const auto& entry : std::filesystem::directory_iterator(tables)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            // With exceptions turned off, malformed JSON gives a discarded value, which the next
            // check reports together with its path.
            auto j = nlohmann::json::parse(in, nullptr, false);
            EXPECT_FALSE(j.is_discarded()) << entry.path();
            CollectStrings(j, texts[entry.path().filename().string()]);
        }
    }
    return texts;
}
}  // namespace

TEST(Font, EveryGameTextHasAGlyphForEachCharacter) {
    auto font = OpenConfiguredFont();
    ASSERT_TRUE(font);
    const auto texts = GameTexts();
    ASSERT_FALSE(texts.at("ui_texts.txt").empty());
    std::size_t count = 0;
    std::string report;
    for (const auto& [file, list] : texts) {
        for (const std::string& text : list) {
            ++count;
            // Gaps are gathered across all texts before the single check below, so one run lists
            // every missing glyph.
            std::u32string missing = font->MissingGlyphs(text);
            for (char32_t c : missing) report += file + ": \"" + text + "\" has no glyph for " + Utf8(c) + "\n";
        }
    }
    EXPECT_TRUE(report.empty()) << report;
    // Guards against passing merely because hardly any texts were found.
    EXPECT_GT(count, 20u);
}

TEST(Font, RendersTheFixedTextsAsPictures) {
    auto font = OpenConfiguredFont();
    ASSERT_TRUE(font);
    TextRenderer renderer(*font);
    TextStyle style;
    const auto texts = GameTexts();
    for (const std::string& text : texts.at("ui_texts.txt")) {
        auto texture = renderer.Render(text, style);
        ASSERT_TRUE(texture) << text;
        EXPECT_GT(texture->Width(), 10) << text;
        EXPECT_GE(texture->Height(), style.size) << text;
        // Some pixel of the text is drawn.
        bool inked = false;
        // Pixels are four bytes with alpha last, so starting at 3 and stepping by 4 reads alpha
        // alone.
        for (std::size_t i = 3; i < texture->Pixels().size() && !inked; i += 4) inked = texture->Pixels()[i] > 128;
        EXPECT_TRUE(inked) << text;
    }
}

TEST(Font, AMissingFontIsAClearError) {
    std::string error;
    EXPECT_FALSE(Font::Open("/no/such/font.ttc", &error));
    // The error has to name both the path that failed and the settings file where it is
    // configured.
    EXPECT_NE(error.find("/no/such/font.ttc"), std::string::npos) << error;
    EXPECT_NE(error.find("config/client.json"), std::string::npos) << error;

    testsupport::TempDir dir;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // Open reads them.
    std::ofstream(dir.Path() / "broken.ttf") << "not a font";
    EXPECT_FALSE(Font::Open(dir.Path() / "broken.ttf", &error));
    EXPECT_NE(error.find("broken.ttf"), std::string::npos) << error;
}

TEST(Font, ThePathComesFromTheClientSettings) {
    testsupport::TempDir dir;
    std::ofstream(dir.Path() / "with.json") << R"({"server": "x", "font": "/fonts/other.ttf"})";
    std::ofstream(dir.Path() / "without.json") << R"({"server": "x"})";
    std::ofstream(dir.Path() / "broken.json") << "{";
    EXPECT_EQ(Font::ConfiguredPath(dir.Path() / "with.json"), "/fonts/other.ttf");
    // A missing key, unparsable JSON and a missing file all lead to the same default path.
    EXPECT_EQ(Font::ConfiguredPath(dir.Path() / "without.json"), Font::kDefaultPath);
    EXPECT_EQ(Font::ConfiguredPath(dir.Path() / "broken.json"), Font::kDefaultPath);
    EXPECT_EQ(Font::ConfiguredPath(dir.Path() / "missing.json"), Font::kDefaultPath);
}

TEST(TextRenderer, WrapsBetweenCjkCharactersAndAtSpacesWithinTheWidth) {
    auto font = OpenConfiguredFont();
    ASSERT_TRUE(font);
    TextRenderer renderer(*font);
    TextStyle style;
    style.size = 28;
    // If a full-width character takes about 28 pixels, five fit in 150, so the 21 characters of
    // the first case need at least four lines; minLines is a loose lower bound.
    style.wrapWidth = 150;
    struct Case {
        std::string text;
        std::size_t minLines;
    };
    const Case cases[] = {
        {"灵魂不足，无法铸魂，请先去战斗获得更多灵魂", 3},
        {"the quick brown fox jumps over the lazy dog", 3},
        {"短", 1},
        {"第一行\n第二行", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto lines = renderer.Lines(c.text, style);
        EXPECT_GE(lines.size(), c.minLines);
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(renderer.LineWidth(line, style), 150 + 2) << line;
            // No line begins with closing punctuation or a space.
            EXPECT_NE(line.rfind("，", 0), 0u) << line;
            // Searching backwards from position 0 can match just at the start, so a result of 0
            // means the line begins with that text.
            EXPECT_NE(line.rfind(" ", 0), 0u) << line;
            joined += line;
        }
        // Nothing is lost but the spaces and new lines at the breaks.
        std::string expected;
        // Comparing bytes is enough, since a space or new line byte cannot occur inside a
        // multi-byte UTF-8 character.
        for (char ch : c.text)
            if (ch != ' ' && ch != '\n') expected += ch;
        std::string got;
        // New lines are kept on this side, so one left inside a returned line would make the
        // comparison fail.
        for (char ch : joined)
            if (ch != ' ') got += ch;
        EXPECT_EQ(got, expected);
    }
    // No width: one line per paragraph, however long.
    style.wrapWidth = 0;
    EXPECT_EQ(renderer.Lines(cases[0].text, style).size(), 1u);
}

TEST(TextRenderer, OutlinedTextCarriesBothColoursAndIsCached) {
    auto font = OpenConfiguredFont();
    ASSERT_TRUE(font);
    TextRenderer renderer(*font);
    TextStyle style;
    style.size = 30;
    style.bold = true;
    style.outline = 2;
    style.color = Color32{255, 220, 0, 255};
    style.outlineColor = Color32{20, 10, 10, 255};
    auto texture = renderer.Render("1234", style);
    ASSERT_TRUE(texture);
    int fill = 0, edge = 0;
    for (int y = 0; y < texture->Height(); ++y)
        for (int x = 0; x < texture->Width(); ++x) {
            Color32 p = texture->PixelAt(x, y);
            // Skips the partly transparent pixels at glyph borders, leaving nearly opaque ones to
            // be matched against the two colours.
            if (p.a < 250) continue;
            if (testsupport::Near(p, style.color, 10)) ++fill;
            if (testsupport::Near(p, style.outlineColor, 10)) ++edge;
        }
    EXPECT_GT(fill, 20);
    EXPECT_GT(edge, 20);
    // The same text and style is the same texture; another colour is another.
    EXPECT_EQ(renderer.Render("1234", style), texture);
    style.color = Color32::White();
    EXPECT_NE(renderer.Render("1234", style), texture);
    // Empty text gives no texture at all, so callers have to expect null.
    EXPECT_EQ(renderer.Render("", style), nullptr);
}

TEST(DecodeUtf8, TurnsBrokenBytesIntoReplacementCharacters) {
    EXPECT_EQ(DecodeUtf8("a灵"), (std::u32string{U'a', U'灵'}));
    // E7 announces a three-byte character but only two bytes follow the quote, and each of them
    // becomes its own replacement character.
    EXPECT_EQ(DecodeUtf8(std::string("\xE7\x81", 2)), (std::u32string{0xFFFD, 0xFFFD}));
    // The literal is split because a hex escape takes in every hex digit after it, and b is one.
    EXPECT_EQ(DecodeUtf8(std::string("\xFF"
                                     "b",
                                     2)),
              (std::u32string{0xFFFD, U'b'}));
}
