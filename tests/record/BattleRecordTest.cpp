#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "record/BattleRecord.h"

namespace {

BattleRecord Sample() {
    BattleRecord r;
    r.seed = 0x0123456789abcdefull;
    r.level = 15;
    r.ticket = "Tk_9-x";
    r.clock = {61.25, 40.5, 40.48, 0.0199, 1};
    // A steady run long enough to need the long repeat form, a changed time
    // step, a turn, a choice of each kind and a frame of no time.
    for (int i = 0; i < 100; ++i) r.frames.push_back({16667, 127, 0, {}});
    r.frames.push_back({16000, 127, 0, {}});
    r.frames.push_back({16000, -90, 90, {{RecordChoice::Kind::Button, {3, 0, 65535}}}});
    r.frames.push_back({16000, -90, 90, {{RecordChoice::Kind::PauseKey, {}}, {RecordChoice::Kind::Button, {1}}}});
    for (int i = 0; i < 31; ++i) r.frames.push_back({16000, -90, 90, {}});
    r.frames.push_back({0, 0, 0, {}});
    r.frames.push_back({100000, 0, -127, {{RecordChoice::Kind::DeveloperKey, {'a'}}}});
    return r;
}

RecordError Read(const std::vector<uint8_t>& bytes, BattleRecord& out, std::string& detail,
                 const RecordLimits& limits = {}) {
    return DecodeRecord(bytes, out, detail, limits);
}

TEST(BattleRecord, ReadsBackWhatWasWrittenAndCompressesSteadyFrames) {
    const BattleRecord r = Sample();
    const std::vector<uint8_t> bytes = EncodeRecord(r);
    BattleRecord back;
    std::string detail;
    ASSERT_EQ(Read(bytes, back, detail), RecordError::None) << detail;
    EXPECT_EQ(back, r);
    // Steady frames cost a few bytes a run, not a few a frame.
    BattleRecord longer = r;
    longer.frames.insert(longer.frames.begin(), 900, longer.frames.front());
    EXPECT_LE(EncodeRecord(longer).size(), bytes.size() + 2);

    BattleRecord empty;
    ASSERT_EQ(Read(EncodeRecord(empty), back, detail), RecordError::None) << detail;
    EXPECT_EQ(back, empty);
}

// Every prefix of a record is refused as malformed (never read past its end:
// the sanitizer build checks), and so is every kind of broken field.
TEST(BattleRecord, RefusesBrokenRecordsWithTheirCode) {
    const std::vector<uint8_t> good = EncodeRecord(Sample());
    BattleRecord out;
    std::string detail;
    for (size_t n = 0; n < good.size(); ++n) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(Read(cut, out, detail), RecordError::Malformed) << n << " bytes";
        EXPECT_FALSE(detail.empty());
        EXPECT_TRUE(out.frames.empty());
    }

    const size_t header = 3 + 1 + 8 + 4 + 1 + 6 + 36;  // up to the frame count
    const size_t body = header + 8;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        RecordError error;
    } cases[] = {
        {"another magic", [](auto& b) { b[0] = 'X'; }, RecordError::Malformed},
        {"another version", [](auto& b) { b[3] = 2; }, RecordError::Version},
        {"a negative clock", [](auto& b) { b[23 + 7] |= 0x80; }, RecordError::Malformed},
        {"a time scale of two",
         [](auto& b) {
             b[23 + 32 + 3] = 0x40;
             b[23 + 32 + 2] = 0;
         },
         RecordError::Malformed},
        {"a ticket with a space", [](auto& b) { b[17] = ' '; }, RecordError::Malformed},
        {"a ticket longer than any", [](auto& b) { b[16] = 65; }, RecordError::Malformed},
        {"one frame more in the header", [&](auto& b) { ++b[header]; }, RecordError::Malformed},
        {"one frame less in the header", [&](auto& b) { --b[header]; }, RecordError::Malformed},
        {"a byte too many", [](auto& b) { b.push_back(0); }, RecordError::Malformed},
        {"a direction off the grid", [&](auto& b) { b[body + 3] = 100; }, RecordError::Malformed},
        {"an operation that changes nothing",
         [&](auto& b) { b.insert(b.begin() + static_cast<std::ptrdiff_t>(body) + 4, 0x00); }, RecordError::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = good;
        c.change(b);
        EXPECT_EQ(Read(b, out, detail), c.error) << detail;
        EXPECT_FALSE(detail.empty());
    }
}

TEST(BattleRecord, HoldsRecordsToTheirLimits) {
    const std::vector<uint8_t> bytes = EncodeRecord(Sample());
    BattleRecord out;
    std::string detail;
    RecordLimits small;
    small.maxBytes = bytes.size() - 1;
    EXPECT_EQ(Read(bytes, out, detail, small), RecordError::TooLarge);
    RecordLimits frames;
    frames.maxFrames = Sample().frames.size() - 1;
    EXPECT_EQ(Read(bytes, out, detail, frames), RecordError::TooLong);
    RecordLimits time;
    time.maxMicros = 1000000;  // the sample lasts about 2.4 s
    EXPECT_EQ(Read(bytes, out, detail, time), RecordError::TooLong);
    RecordLimits step;
    step.maxFrameMicros = 50000;  // the sample's last frame takes 0.1 s
    EXPECT_EQ(Read(bytes, out, detail, step), RecordError::Malformed);

    // Thirty minutes of frames at 60 a second read; a frame more does not.
    BattleRecord longest;
    longest.frames.assign(30 * 60 * 60, RecordFrame{1000000 / 60, 0, 127, {}});
    EXPECT_EQ(Read(EncodeRecord(longest), out, detail), RecordError::None) << detail;
    longest.frames.push_back({500000, 0, 127, {}});
    EXPECT_EQ(Read(EncodeRecord(longest), out, detail), RecordError::TooLong);
}

// The grid the battle steers by: any length, the same direction, and every
// grid point is one the reader takes; short or overlong points are not.
TEST(BattleRecord, DirectionsLandOnTheGridAndStayThere) {
    int8_t x = 0, y = 0;
    QuantiseDirection(0, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    QuantiseDirection(80, 0, x, y);
    EXPECT_EQ(x, 127);
    EXPECT_EQ(y, 0);
    QuantiseDirection(-3, -3, x, y);
    EXPECT_EQ(x, -90);
    EXPECT_EQ(y, -90);
    QuantiseDirection(NAN, 1, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_FALSE(OnDirectionGrid(1, 0));
    EXPECT_FALSE(OnDirectionGrid(127, 127));
    EXPECT_FALSE(OnDirectionGrid(-128, 0));
    for (int a = 0; a < 3600; ++a) {
        const double r = a * 3.14159265358979 / 1800;
        QuantiseDirection(static_cast<float>(std::cos(r) * 55), static_cast<float>(std::sin(r) * 55), x, y);
        ASSERT_TRUE(OnDirectionGrid(x, y)) << a;
        // Within 0.6 degrees of the asked direction (the angle between the two, by their cross product).
        const double cross = (x * std::sin(r) - y * std::cos(r)) / std::hypot(x, y);
        ASSERT_LT(std::abs(cross), 0.011) << a;
        ASSERT_GT(x * std::cos(r) + y * std::sin(r), 0) << a;
    }
}

}  // namespace
