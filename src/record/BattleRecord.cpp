/*
 * Packs a recorded battle, its seed, level, ticket, clocks and frames, into a compact byte string
 * and unpacks it again under strict limits. Both directions walk the frames with the same small
 * state, the last frame and the time step before the current one, and must update it alike, or the
 * same bytes would mean different frames. The decoder builds a local record, checks each part as
 * it is read and gives the record out only when everything fits. Directions are first reduced to
 * whole numbers, which the decoder checks against the same ring of points.
 */
#include "record/BattleRecord.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

// The bytes (docs/record.md has the whole layout):
//   "BWR", version u8, seed u64, level i32, ticket length u8, ticket bytes,
//   the clocks (4 x f64, f32), frame count u32, body length u32, body.
// All fixed-width numbers little-endian. The body is the frames run-length
// coded: one operation byte per frame that differs from the one before,
// saying what changed and how many identical frames follow.

namespace {

constexpr char kMagic[3] = {'B', 'W', 'R'};
// 17 bytes, the shortest input DecodeRecord looks into: magic, version, seed, level and ticket
// length.
constexpr size_t kHeaderFixed = 3 + 1 + 8 + 4 + 1;  // up to the ticket's bytes
constexpr uint8_t kOpMicros = 0x01;                 // a new time step follows
constexpr uint8_t kOpDirection = 0x02;
constexpr uint8_t kOpChoices = 0x04;
constexpr uint8_t kOpOtherStep = 0x08;  // back to the time step before the current one
// The low four bits of an operation are the flags above, the high four the repeat count. Up to 14
// repeats fit there; for more, the high bits hold 15 and a varint carries the rest, so 20 repeats
// are written as 15 and then 5.
constexpr unsigned kRepeatShift = 4;
constexpr unsigned kRepeatInline = 14;  // 15 says a varint follows
constexpr uint32_t kRepeatMore = 15;

// Shifts put the lowest byte first whatever the machine's own byte order: 0x0102 in two bytes
// gives 02 01. Bits above the given width are dropped.
void PutFixed(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02. A
// value under 128 takes one byte.
void PutVarint(std::vector<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}
// Folds the sign into the lowest bit so that small steps down stay as short as small steps up: 0,
// -1, 1, -2 become 0, 1, 2, 3. A negative number cast directly would take ten varint bytes.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// A bounded reader: every read checks what is left first.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    // at_ never passes n_, since each read compares with Left() before it moves on; that keeps
    // this subtraction from wrapping.
    size_t Left() const { return n_ - at_; }
    size_t At() const { return at_; }
    // On too few bytes v keeps its value and the position does not move.
    bool Fixed(uint64_t& v, int bytes) {
        if (Left() < static_cast<size_t>(bytes)) return false;
        v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p_[at_ + i]) << (8 * i);
        at_ += static_cast<size_t>(bytes);
        return true;
    }
    bool Byte(uint8_t& b) {
        if (!Left()) return false;
        b = p_[at_++];
        return true;
    }
    bool Bytes(void* to, size_t n) {
        if (Left() < n) return false;
        std::memcpy(to, p_ + at_, n);
        at_ += n;
        return true;
    }
    // At most ten bytes, and the tenth may only hold the top bit.
    bool Varint(uint64_t& v) {
        v = 0;
        for (int i = 0; i < 10; ++i) {
            uint8_t b;
            if (!Byte(b)) return false;
            // Nine bytes give 63 bits, so the tenth can add just one; a larger value would be
            // shifted out unnoticed.
            if (i == 9 && b > 1) return false;
            v |= static_cast<uint64_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) return true;
        }
        return false;
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
};

// Leaves the choices out; a caller that looks for a repeat has to check those itself.
bool SameMotion(const RecordFrame& a, const RecordFrame& b) {
    return a.micros == b.micros && a.dx == b.dx && a.dy == b.dy;
}

void PutChoice(std::vector<uint8_t>& out, const RecordChoice& c) {
    out.push_back(static_cast<uint8_t>(c.kind));
    PutVarint(out, c.path.size());
    for (uint16_t v : c.path) PutVarint(out, v);
}

}  // namespace

const char* RecordErrorCode(RecordError e) {
    switch (e) {
        case RecordError::None: return "ok";
        case RecordError::Malformed: return "record_malformed";
        case RecordError::Version: return "record_version";
        case RecordError::TooLarge: return "record_too_large";
        case RecordError::TooLong: return "record_too_long";
    }
    // Reached only by a value outside the enum, which is reported as malformed.
    return "record_malformed";
}

// Keeps the direction and drops the length: the vector is scaled to length 127 and each axis
// rounded. (3, 4) has length 5 and gives 76 and 102. A zero, infinite or NaN input gives 0, 0,
// which stands for no direction.
void QuantiseDirection(float x, float y, int8_t& dx, int8_t& dy) {
    dx = dy = 0;
    if (!std::isfinite(x) || !std::isfinite(y) || (x == 0 && y == 0)) return;
    // In double, so the grid point does not depend on the float rounding of the length.
    const double len = std::sqrt(double(x) * x + double(y) * y);
    if (!(len > 0)) return;
    dx = static_cast<int8_t>(std::lround(x / len * 127.0));
    dy = static_cast<int8_t>(std::lround(y / len * 127.0));
}

bool OnDirectionGrid(int8_t dx, int8_t dy) {
    if (dx == 0 && dy == 0) return true;
    if (dx == -128 || dy == -128) return false;
    // Rounding each axis moves the point by at most half a step on each, so
    // its length stays within 0.71 of 127.
    const int len2 = int(dx) * dx + int(dy) * dy;
    // For (76, 102) the squared length is 16180 and passes; (100, 100) gives 20000 and is refused,
    // as no direction rounds to it.
    return len2 >= 15927 && len2 <= 16332;  // 126.2^2 .. 127.8^2
}

// Each turn of the loop writes one operation for a frame and the plain frames that repeat it. Its
// parts follow in a fixed order, repeat count, time step, direction, choices, and DecodeRecord
// reads them in that order.
std::vector<uint8_t> EncodeRecord(const BattleRecord& record) {
    std::vector<uint8_t> body;
    RecordFrame last;    // the frame before the first: no time, no direction
    uint32_t other = 0;  // the time step before the current one (a window's alternate between two)
    for (size_t i = 0; i < record.frames.size();) {
        const RecordFrame& f = record.frames[i];
        // The plain frames after this one that repeat it.
        size_t repeat = 0;
        // A frame with choices always starts an operation of its own, even when its motion is
        // unchanged, because a repeat carries no choices.
        while (i + 1 + repeat < record.frames.size() && record.frames[i + 1 + repeat].choices.empty() &&
               SameMotion(record.frames[i + 1 + repeat], f))
            ++repeat;
        uint8_t op = 0;
        // With steps of 16666, 16667 and 16666 the second is written as a difference of +1, while
        // the third equals `other` and costs only the flag.
        if (f.micros != last.micros) op |= f.micros == other ? kOpOtherStep : kOpMicros;
        if (f.dx != last.dx || f.dy != last.dy) op |= kOpDirection;
        if (!f.choices.empty()) op |= kOpChoices;
        op |= static_cast<uint8_t>((repeat <= kRepeatInline ? repeat : kRepeatMore) << kRepeatShift);
        body.push_back(op);
        if (repeat > kRepeatInline) PutVarint(body, repeat - kRepeatMore);
        if (op & kOpMicros) PutVarint(body, ZigZag(int64_t(f.micros) - int64_t(last.micros)));
        if (op & kOpDirection) {
            body.push_back(static_cast<uint8_t>(f.dx));
            body.push_back(static_cast<uint8_t>(f.dy));
        }
        if (op & kOpChoices) {
            PutVarint(body, f.choices.size());
            for (const RecordChoice& c : f.choices) PutChoice(body, c);
        }
        // Has to run before `last` is replaced, and only on a change, so that `other` stays the
        // last step that differed.
        if (f.micros != last.micros) other = last.micros;
        last = f;
        i += 1 + repeat;
    }

    std::vector<uint8_t> out(kMagic, kMagic + 3);
    out.push_back(BattleRecord::kVersion);
    PutFixed(out, record.seed, 8);
    PutFixed(out, static_cast<uint32_t>(record.level), 4);
    // A longer ticket is cut to the cap, and the length byte is taken after the cut so that it
    // matches the bytes that follow.
    const size_t ticket = std::min(record.ticket.size(), BattleRecord::kMaxTicket);
    out.push_back(static_cast<uint8_t>(ticket));
    out.insert(out.end(), record.ticket.begin(), record.ticket.begin() + static_cast<std::ptrdiff_t>(ticket));
    for (double v :
         {record.clock.unscaledTime, record.clock.gameTime, record.clock.fixedTime, record.clock.physicsAccumulator}) {
        uint64_t bits = 0;
        // The clocks are stored as their exact bit patterns, so decoding gives back the same
        // values without rounding.
        std::memcpy(&bits, &v, 8);
        PutFixed(out, bits, 8);
    }
    uint32_t scale = 0;
    std::memcpy(&scale, &record.clock.timeScale, 4);
    PutFixed(out, scale, 4);
    PutFixed(out, record.frames.size(), 4);
    PutFixed(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// On any error `out` is left empty and `detail` says why; on success `detail` is cleared. Header
// and limits are checked before the body is unpacked.
RecordError DecodeRecord(const uint8_t* bytes, size_t size, BattleRecord& out, std::string& detail,
                         const RecordLimits& limits) {
    out = {};
    auto fail = [&](RecordError e, std::string why) {
        out = {};
        detail = std::move(why);
        return e;
    };
    if (size > limits.maxBytes)
        return fail(RecordError::TooLarge, std::to_string(size) + " bytes, at most " + std::to_string(limits.maxBytes));
    // The length is tested first so that the comparison stays inside the input. It also covers
    // version, seed, level and ticket length, which is why the results of those reads are not
    // looked at.
    if (size < kHeaderFixed || std::memcmp(bytes, kMagic, 3) != 0)
        return fail(RecordError::Malformed, "not a battle record");
    Reader r(bytes + 3, size - 3);
    uint8_t version = 0;
    r.Byte(version);
    if (version != BattleRecord::kVersion)
        return fail(RecordError::Version, "version " + std::to_string(version) + ", this game reads " +
                                              std::to_string(BattleRecord::kVersion));
    uint64_t seed = 0, level = 0, frames = 0, bodySize = 0;
    uint8_t ticketSize = 0;
    r.Fixed(seed, 8);
    r.Fixed(level, 4);
    r.Byte(ticketSize);
    BattleRecord rec;
    rec.seed = seed;
    // Back through 32 unsigned bits, the way it was written, so a negative level survives.
    rec.level = static_cast<int32_t>(static_cast<uint32_t>(level));
    if (ticketSize > BattleRecord::kMaxTicket) return fail(RecordError::Malformed, "the ticket is too long");
    rec.ticket.resize(ticketSize);
    uint64_t clocks[5] = {};
    bool whole = r.Bytes(rec.ticket.data(), ticketSize);
    // Four clocks of 8 bytes, then the time scale of 4. After a failed read nothing more is read,
    // and the test below reports it once.
    for (int i = 0; i < 5 && whole; ++i) whole = r.Fixed(clocks[i], i < 4 ? 8 : 4);
    if (!whole || !r.Fixed(frames, 4) || !r.Fixed(bodySize, 4))
        return fail(RecordError::Malformed, "the header is cut short");
    double* fields[4] = {&rec.clock.unscaledTime, &rec.clock.gameTime, &rec.clock.fixedTime,
                         &rec.clock.physicsAccumulator};
    for (int i = 0; i < 4; ++i) std::memcpy(fields[i], &clocks[i], 8);
    const uint32_t scale = static_cast<uint32_t>(clocks[4]);
    std::memcpy(&rec.clock.timeScale, &scale, 4);
    // Clocks as a game can have them: never negative, under a year, the
    // physics step's remainder under one step, time at rest or running.
    const RecordClock& k = rec.clock;
    auto fine = [](double v, double most) { return std::isfinite(v) && v >= 0 && v <= most; };
    if (!fine(k.unscaledTime, 3.2e7) || !fine(k.gameTime, 3.2e7) || !fine(k.fixedTime, 3.2e7) ||
        !fine(k.physicsAccumulator, 0.0201) || !(k.timeScale == 0 || k.timeScale == 1))
        return fail(RecordError::Malformed, "clocks no game has");
    for (char c : rec.ticket)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return fail(RecordError::Malformed, "the ticket holds a character no ticket has");
    // A few bytes can stand for a very long run of frames, so the count is limited before any are
    // created; the loop then holds the body to this count.
    if (frames > limits.maxFrames)
        return fail(RecordError::TooLong,
                    std::to_string(frames) + " frames, at most " + std::to_string(limits.maxFrames));
    // An exact match: missing bytes and extra bytes after the body are both refused.
    if (bodySize != r.Left())
        return fail(RecordError::Malformed, "the body should hold " + std::to_string(bodySize) + " bytes, " +
                                                std::to_string(r.Left()) + " follow");

    RecordFrame last;
    uint32_t other = 0;
    uint64_t micros = 0;
    while (r.Left()) {
        const size_t opAt = r.At();
        auto bad = [&](const std::string& why) {
            return fail(RecordError::Malformed, why + " (body byte " + std::to_string(opAt) + ")");
        };
        uint8_t op = 0;
        r.Byte(op);
        uint64_t repeat = op >> kRepeatShift;
        if (repeat == kRepeatMore) {
            uint64_t more = 0;
            // The extra count is limited before it is added, so the sum cannot wrap round to a
            // small number.
            if (!r.Varint(more) || more > limits.maxFrames) return bad("a bad repeat count");
            repeat += more;
        }
        RecordFrame f;
        f.micros = last.micros;
        f.dx = last.dx;
        f.dy = last.dy;
        if ((op & kOpMicros) && (op & kOpOtherStep)) return bad("two time steps for one frame");
        if (op & kOpMicros) {
            uint64_t z = 0;
            if (!r.Varint(z)) return bad("a time step cut short");
            const int64_t m = int64_t(last.micros) + UnZigZag(z);
            // A difference of zero is refused, because the encoder sets this flag only when the
            // step changes.
            if (m < 0 || m > int64_t(limits.maxFrameMicros) || UnZigZag(z) == 0) return bad("a time step out of range");
            f.micros = static_cast<uint32_t>(m);
        }
        if (op & kOpOtherStep) {
            // Before the first time step both are 0, so this flag cannot open a record.
            if (other == last.micros) return bad("no other time step to go back to");
            f.micros = other;
        }
        // The same update as in EncodeRecord; if the two differed, kOpOtherStep would bring back
        // another step than the one written.
        if (f.micros != last.micros) other = last.micros;
        if (op & kOpDirection) {
            uint8_t x = 0, y = 0;
            if (!r.Byte(x) || !r.Byte(y)) return bad("a direction cut short");
            f.dx = static_cast<int8_t>(x);
            f.dy = static_cast<int8_t>(y);
            // Repeating the current direction is refused too, since the flag means a change.
            if (!OnDirectionGrid(f.dx, f.dy) || (f.dx == last.dx && f.dy == last.dy))
                return bad("a direction off the grid");
        }
        if (op & kOpChoices) {
            uint64_t n = 0;
            if (!r.Varint(n) || n == 0 || n > limits.maxChoicesPerFrame) return bad("a bad choice count");
            for (uint64_t i = 0; i < n; ++i) {
                uint8_t kind = 0;
                uint64_t depth = 0;
                if (!r.Byte(kind) || !r.Varint(depth)) return bad("a choice cut short");
                RecordChoice c;
                c.kind = static_cast<RecordChoice::Kind>(kind);
                const bool button = c.kind == RecordChoice::Kind::Button;
                const bool pause = c.kind == RecordChoice::Kind::PauseKey;
                const bool key = c.kind == RecordChoice::Kind::DeveloperKey;
                if (!button && !pause && !key) return bad("an unknown choice");
                // A button needs a path of 1 up to maxPathDepth places, the pause key has none and
                // a developer key has exactly one.
                if ((button && (depth == 0 || depth > limits.maxPathDepth)) || (pause && depth != 0) ||
                    (key && depth != 1))
                    return bad("a choice of the wrong shape");
                for (uint64_t d = 0; d < depth; ++d) {
                    uint64_t v = 0;
                    if (!r.Varint(v) || v > 0xffff) return bad("a choice's place out of range");
                    c.path.push_back(static_cast<uint16_t>(v));
                }
                f.choices.push_back(std::move(c));
            }
        }
        // A frame that changes nothing belongs to the run before it.
        if ((op & (kOpMicros | kOpDirection | kOpChoices | kOpOtherStep)) == 0 && !rec.frames.empty())
            return bad("an empty operation");
        // Checked before anything is added, so a run cannot grow the list past the header's count.
        // It also keeps the product below within 64 bits, as both factors are under 2^32.
        if (rec.frames.size() + 1 + repeat > frames) return bad("more frames than the header says");
        // The whole run counts: a step of 16667 with 3 repeats adds 66668.
        micros += uint64_t(f.micros) * (1 + repeat);
        if (micros > limits.maxMicros)
            return fail(RecordError::TooLong,
                        "more than " + std::to_string(limits.maxMicros / 1000000) + " s of frames");
        rec.frames.push_back(f);
        // The choices belong to the first frame of the run alone, so they are cleared after that
        // frame is stored and before the repeats are.
        f.choices.clear();
        for (uint64_t i = 0; i < repeat; ++i) rec.frames.push_back(f);
        last = std::move(f);
    }
    // The loop has already refused too many frames, so this catches too few. A count of 0 with an
    // empty body passes and gives a record without frames.
    if (rec.frames.size() != frames)
        return fail(RecordError::Malformed, "the header says " + std::to_string(frames) + " frames, the body holds " +
                                                std::to_string(rec.frames.size()));
    out = std::move(rec);
    detail.clear();
    return RecordError::None;
}
