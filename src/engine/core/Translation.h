#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// One language table: the texts as the game writes them (simplified
// Chinese) to the texts shown in another language. A text is looked up line
// by line: first the whole line; then the line with each number written as
// {0}, {1}, ... ("第3章" is found as "第{0}章" and shown as "Chapter 3");
// then, when neither is there, each run of Chinese characters on its own
// ("御剑术 Lv.3" from "御剑术"), the rest kept as it stands. A line with no
// Chinese character needs no entry ("×60", "12:05").
//
// The table is a JSON object, one entry a line:
//   {"第{0}章": "Chapter {0}", "开始游戏": "Start"}
class Translation {
public:
    // Reads the table; false with `error` naming the entry when it is broken.
    static bool Parse(std::string_view json, Translation& out, std::string& error);
    void Add(std::string source, std::string shown);
    bool Has(const std::string& source) const { return entries_.count(source) > 0; }
    std::size_t Size() const { return entries_.size(); }

    // The text as shown. A Chinese run with no entry is kept as written and
    // added to *missing (when given), so a test can name exactly what lacks one.
    std::string Apply(std::string_view text, std::vector<std::string>* missing = nullptr) const;

private:
    std::string Line(std::string_view line, std::vector<std::string>* missing) const;
    std::unordered_map<std::string, std::string> entries_;
};

// True when the text holds a Chinese character (or Chinese punctuation).
bool HasChinese(std::string_view text);

// The language the game shows: nullptr (the default) shows every text as
// written. Texts look their shown form up again when the table changes.
void SetTranslation(const Translation* table);
const Translation* GetTranslation();
// Moves on each SetTranslation, so a widget knows its shown text is stale.
std::uint32_t TranslationGeneration();
// The shown form of a text under the current table.
std::string Translate(std::string_view text);

}  // namespace engine
