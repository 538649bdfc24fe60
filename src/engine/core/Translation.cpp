/*
 * Turns game text into its shown form by table lookup, on UTF-8 bytes. Apply splits a text into
 * lines, and Line tries ever smaller pieces: the whole line, its number pattern, then single runs.
 * Pattern and Fill are a pair: one takes the numbers out before a lookup, the other puts them into
 * the entry found. Translate does this with the table last given to SetTranslation, shared by the
 * whole process without a lock.
 */
#include "engine/core/Translation.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Borrowed, not owned: a table must outlive its time as the current one.
const Translation* current = nullptr;
std::uint32_t generation = 1;

// The code point at text[i] and its length in bytes (a broken byte counts as one).
char32_t CodePoint(std::string_view text, std::size_t i, std::size_t* length) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 0xE7, which opens "第", shifts to 0xE and means
    // three bytes.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A character cut off by the end of the text counts as one byte, so the loop below stays
    // inside it.
    if (i + n > text.size()) n = 1;
    // Keeps the lead byte's payload; each further byte adds six bits. E7 AC AC gives 7, then
    // 0x1EC, then 0x7B2C.
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    *length = n;
    return cp;
}

bool IsIdeograph(char32_t cp) { return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF); }
// Chinese punctuation: 、。「」【】 and the full-width ，：！（）.
bool IsChinesePunctuation(char32_t cp) { return (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF01 && cp <= 0xFF60); }
bool IsChinese(char32_t cp) { return IsIdeograph(cp) || IsChinesePunctuation(cp); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The line with each number (digits, with a decimal part) as {0}, {1}, ...
std::string Pattern(std::string_view line, std::vector<std::string>& numbers) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        if (!IsDigit(line[i])) {
            out += line[i++];
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && IsDigit(line[j])) ++j;
        // A dot belongs to the number only when a digit follows: "3." leaves its dot outside, and
        // "1.2.3" becomes "{0}.{1}".
        if (j + 1 < line.size() && line[j] == '.' && IsDigit(line[j + 1])) {
            ++j;
            while (j < line.size() && IsDigit(line[j])) ++j;
        }
        // The size before the push is the index this number is about to get.
        out += "{" + std::to_string(numbers.size()) + "}";
        numbers.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Puts the numbers back into a shown pattern.
std::string Fill(const std::string& shown, const std::vector<std::string>& numbers) {
    std::string out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '{') {
            std::size_t close = shown.find('}', i);
            if (close != std::string::npos && close > i + 1) {
                std::size_t k = 0;
                bool digits = true;
                for (std::size_t p = i + 1; p < close; ++p) {
                    if (!IsDigit(shown[p])) digits = false;
                    else k = k * 10 + static_cast<std::size_t>(shown[p] - '0');
                }
                // Braces without a valid index stay as written: with two numbers, "{7}" is copied
                // character by character. An entry may use an index twice or in another order.
                if (digits && k < numbers.size()) {
                    out += numbers[k];
                    // The loop's own step then moves past the closing brace.
                    i = close;
                    continue;
                }
            }
        }
        out += shown[i];
    }
    return out;
}

}  // namespace

bool HasChinese(std::string_view text) {
    for (std::size_t i = 0, n = 0; i < text.size(); i += n)
        if (IsChinese(CodePoint(text, i, &n))) return true;
    return false;
}

bool Translation::Parse(std::string_view json, Translation& out, std::string& error) {
    // The false turns exceptions off, so broken JSON comes back as a discarded value.
    auto j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // Filled on the side, so a failure halfway leaves `out` as it was.
    Translation table;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it->is_string()) {
            error = "\"" + it.key() + "\" is not a text";
            return false;
        }
        table.Add(it.key(), it->get<std::string>());
    }
    out = std::move(table);
    return true;
}

// A source added again replaces its earlier shown text.
void Translation::Add(std::string source, std::string shown) { entries_[std::move(source)] = std::move(shown); }

std::string Translation::Apply(std::string_view text, std::vector<std::string>* missing) const {
    std::string out;
    std::size_t start = 0;
    // Line breaks survive: "a\n" gives the line "a" and an empty last line, with the break between
    // them.
    while (true) {
        std::size_t end = text.find('\n', start);
        out += Line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), missing);
        if (end == std::string_view::npos) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::string Translation::Line(std::string_view line, std::vector<std::string>* missing) const {
    // Comes before any lookup, so an entry whose source has no Chinese is not used here.
    if (!HasChinese(line)) return std::string(line);
    auto found = entries_.find(std::string(line));
    if (found != entries_.end()) return found->second;
    std::vector<std::string> numbers;
    std::string pattern = Pattern(line, numbers);
    // Without numbers the pattern equals the line, which was just looked up.
    if (!numbers.empty()) {
        found = entries_.find(pattern);
        if (found != entries_.end()) return Fill(found->second, numbers);
    }
    // Run by run: each stretch of Chinese characters looked up on its own
    // (whole, then as a pattern), each Chinese punctuation mark on its own
    // ("：" to ": "), the rest as written.
    std::string out;
    // Each pass takes at least one character, so i always advances.
    for (std::size_t i = 0, n = 0; i < line.size();) {
        const char32_t first = CodePoint(line, i, &n);
        const bool chinese = IsChinese(first);
        std::size_t j = i + n;
        if (IsIdeograph(first)) {
            // A run takes in the numbers inside it ("第3章"), but not the ones it ends on.
            std::size_t lastChinese = j;
            while (j < line.size()) {
                if (IsDigit(line[j])) ++j;
                else if (IsIdeograph(CodePoint(line, j, &n))) lastChinese = j += n;
                else break;
            }
            // Steps back over digits at the end: in "第3章5" j has reached byte 8 and returns to 7,
            // leaving the 5 to the next pass.
            j = lastChinese;
        } else if (!chinese) {
            while (j < line.size() && !IsChinese(CodePoint(line, j, &n))) j += n;
        }
        std::string_view run = line.substr(i, j - i);
        if (!chinese) {
            out += run;
        } else if (auto e = entries_.find(std::string(run)); e != entries_.end()) {
            out += e->second;
        } else {
            std::vector<std::string> runNumbers;
            // Numbering starts anew in each run, so a run's entry counts from {0} wherever it
            // stands in the line.
            std::string runPattern = Pattern(run, runNumbers);
            auto p = runNumbers.empty() ? entries_.end() : entries_.find(runPattern);
            if (p != entries_.end()) {
                out += Fill(p->second, runNumbers);
            } else {
                out += run;
                // Punctuation marks without an entry land here too, and a run that occurs twice is
                // added twice.
                if (missing) missing->emplace_back(run);
            }
        }
        i = j;
    }
    return out;
}

void SetTranslation(const Translation* table) {
    current = table;
    // Moves even when the same table is set again, so call SetTranslation after editing a table in
    // use.
    ++generation;
}
const Translation* GetTranslation() { return current; }
std::uint32_t TranslationGeneration() { return generation; }

std::string Translate(std::string_view text) { return current ? current->Apply(text) : std::string(text); }

}  // namespace engine
