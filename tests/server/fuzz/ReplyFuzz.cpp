// Fuzz target: the readers of the server's replies (the account records by
// field name) and of the server's settings. A record that reads must write
// back to JSON that reads as the same record.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "data/TableJson.h"
#include "server/Config.h"

namespace {

template <class T>
void RoundTrip(std::string_view text) {
    T record;
    std::string error;
    if (!ReadJsonText(text, record, error)) {
        if (error.empty()) __builtin_trap();
        return;
    }
    nlohmann::json written = record;
    T again;
    if (!ReadJsonText(written.dump(), again, error)) __builtin_trap();
    if (nlohmann::json(again) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    RoundTrip<LoginData>(text);
    RoundTrip<RoleBaseData>(text);
    RoundTrip<WeaponInfo>(text);
    RoundTrip<SkillItem>(text);
    RoundTrip<FragmentsItem>(text);
    try {
        server::ParseConfig(std::string(text));
    } catch (const std::runtime_error&) {}
    return 0;
}
