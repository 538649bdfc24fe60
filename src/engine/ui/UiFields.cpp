/*
 * Turns a JSON number or name into an enum index for the readers that BW_NAMED_ENUM generates, and
 * reports a value that matches no choice.
 */
#include "engine/ui/UiFields.h"

#include <cctype>

namespace engine::detail {

int ReadEnumName(const Json& j, FieldReader& r, const char* const* names, int count) {
    if (j.is_number_integer()) {
        long long i = j.get<long long>();
        if (i >= 0 && i < count) return static_cast<int>(i);
    } else if (j.is_string()) {
        std::string s = j.get<std::string>();
        for (int i = 0; i < count; ++i) {
            std::string n = names[i];
            // Equal lengths let the loop index both strings, and keep a mere prefix from matching.
            if (n.size() != s.size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < n.size() && same; ++k)
                same = std::tolower(static_cast<unsigned char>(n[k])) == std::tolower(static_cast<unsigned char>(s[k]));
            if (same) return i;
        }
    }
    // Out-of-range numbers, unknown names and other kinds of value all end here.
    std::string choices;
    for (int i = 0; i < count; ++i) choices += (i ? ", \"" : "\"") + std::string(names[i]) + "\"";
    r.Fail("expected one of " + choices + ", got " + j.dump());
}

}  // namespace engine::detail
