#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a battle consumed, frame by frame: the frame's time step, the
// joystick's (or the keys') direction as the battle read it, and every
// choice the player made on the battle panel. With the battle's seed, its
// chapter and the account it started from, a record plays the same battle
// again (see docs/record.md for the bytes).
//
// This library is the format alone: no engine, no window, no SDL.

// One choice, as the battle panel offered it.
struct RecordChoice {
    enum class Kind : uint8_t {
        Button = 1,       // a button of the battle panel, by its place under the panel
        PauseKey = 2,     // Esc, P or the pad's start button: pause or go on
        DeveloperKey = 3  // a developer key (never part of a fair battle)
    };
    Kind kind = Kind::Button;
    // Button: the child indexes from the panel's object down to the button.
    // DeveloperKey: the key's code. PauseKey: empty.
    std::vector<uint16_t> path;

    bool operator==(const RecordChoice&) const = default;
};

struct RecordFrame {
    uint32_t micros = 0;                // the frame's time step in whole microseconds
    int8_t dx = 0, dy = 0;              // the direction on the grid of 127 per axis; (0, 0) is standing still
    std::vector<RecordChoice> choices;  // in the order the battle took them

    bool operator==(const RecordFrame&) const = default;
};

// The world's clocks when the battle's scene opened: the game runs its
// menus in the same world before the battle, so a replay starts its clocks
// where the live battle's stood (their sums then round the same way).
struct RecordClock {
    double unscaledTime = 0;
    double gameTime = 0;
    double fixedTime = 0;
    double physicsAccumulator = 0;
    float timeScale = 1;

    bool operator==(const RecordClock&) const = default;
};

struct BattleRecord {
    static constexpr uint8_t kVersion = 1;
    // The longest ticket text the header holds.
    static constexpr size_t kMaxTicket = 64;

    uint64_t seed = 0;
    int32_t level = 0;   // the level the win reports (the next chapter when the highest unlocked one is played)
    std::string ticket;  // the server's battle ticket; empty when there was none
    RecordClock clock;
    std::vector<RecordFrame> frames;

    bool operator==(const BattleRecord&) const = default;
};

// Why a record cannot be read, by the codes the server answers with.
enum class RecordError {
    None,
    Malformed,  // "record_malformed": not a record, cut short, or inconsistent
    Version,    // "record_version": a record of a version this game cannot read
    TooLarge,   // "record_too_large": more bytes than allowed
    TooLong,    // "record_too_long": more frames or game time than a battle can last
};
const char* RecordErrorCode(RecordError e);

// The bounds a reader holds a record to.
struct RecordLimits {
    size_t maxBytes = 262144;
    uint64_t maxFrames = 30 * 60 * 240;             // 30 minutes at 240 frames a second
    uint64_t maxMicros = 30ull * 60 * 1000 * 1000;  // 30 minutes of frame time
    uint32_t maxFrameMicros = 1000 * 1000;          // one frame: at most a second
    size_t maxChoicesPerFrame = 64;
    size_t maxPathDepth = 32;
};

// The record as bytes (compressed).
std::vector<uint8_t> EncodeRecord(const BattleRecord& record);
// Reads bytes back; on failure returns the reason, `detail` says where, and
// `out` is left empty. Never reads outside `bytes`.
RecordError DecodeRecord(const uint8_t* bytes, size_t size, BattleRecord& out, std::string& detail,
                         const RecordLimits& limits = {});
inline RecordError DecodeRecord(const std::vector<uint8_t>& bytes, BattleRecord& out, std::string& detail,
                                const RecordLimits& limits = {}) {
    return DecodeRecord(bytes.data(), bytes.size(), out, detail, limits);
}

// The grid the direction is stored on, used by the live battle as well, so
// that the battle and its replay read the same numbers: each axis of the
// unit direction times 127, rounded. (0, 0) for no direction.
void QuantiseDirection(float x, float y, int8_t& dx, int8_t& dy);
// Whether a stored direction is one QuantiseDirection gives: (0, 0), or a
// point whose length is 127 give or take the rounding.
bool OnDirectionGrid(int8_t dx, int8_t dy);
