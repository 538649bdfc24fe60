// Fuzz target: the request target parser and the integer and text checks.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "server/Query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto q = server::Query::Parse(text, error);
    if (q) {
        // Whatever parses is clean text with unique keys.
        for (const auto& [k, v] : q->Params()) {
            if (!server::Query::IsCleanText(k) || !server::Query::IsCleanText(v) || k.empty()) __builtin_trap();
            if (q->Find(k) != &v) __builtin_trap();
        }
    } else if (error.empty()) {
        __builtin_trap();
    }
    auto n = server::Query::ParseInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (n && (*n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max())) __builtin_trap();
    return 0;
}
