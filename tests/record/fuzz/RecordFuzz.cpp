// Fuzz target: the battle record's reader. Any bytes either fail with a code
// and a reason, or read as a record that writes back to bytes reading as the
// very same record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "record/BattleRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BattleRecord record;
    std::string detail;
    const RecordError e = DecodeRecord(data, size, record, detail);
    if (e != RecordError::None) {
        if (detail.empty() || !record.frames.empty()) __builtin_trap();
        return 0;
    }
    const std::vector<uint8_t> again = EncodeRecord(record);
    BattleRecord back;
    if (DecodeRecord(again, back, detail) != RecordError::None || !(back == record)) __builtin_trap();
    return 0;
}
