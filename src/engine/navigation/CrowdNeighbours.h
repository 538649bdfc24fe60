#pragma once
// The neighbours one agent touches, found four at a time. Part of the crowd
// pass (Crowd.cpp).
#include <cstdint>

#include "engine/core/Lanes.h"
#include "engine/navigation/Crowd.h"

namespace engine::crowd {

// For each mask of four lanes, the lanes that are set, packed to the front
// (the rest filled with lane 0), and how many there are.
struct Packed {
    alignas(16) std::int32_t lanes[16][4];
    std::uint8_t count[16];
    constexpr Packed() : lanes{}, count{} {
        for (int m = 0; m < 16; ++m) {
            int n = 0;
            for (int j = 0; j < 4; ++j)
                if (m >> j & 1) lanes[m][n++] = j;
            count[m] = static_cast<std::uint8_t>(n);
        }
    }
};
inline constexpr Packed kPacked;

// The neighbours one agent touches, side by side: the offsets to it from
// each, then (Directions) their unit directions and the share of each
// overlap it is pushed by.
struct Near {
    static constexpr std::uint32_t kRoom = kMaxVisits + 8;  // room for whole groups of four past the last
    alignas(16) float dx[kRoom], dy[kRoom], dist[kRoom], weight[kRoom];
    alignas(16) std::uint32_t spot[kRoom];
    std::uint32_t count = 0;
    std::uint32_t pairs = 0;   // (Directions) the pairs counted from this side: with ones after it or that may not move
    bool onSamePoint = false;  // (Directions) one of them stands on the very same point

    // Notes the spots of [from, to) that touch spot i (all but i itself),
    // without a branch on each. The spots are read in whole groups of four:
    // they have room for three past the last.
    template <class Spots>
    void Pick(const Spots& s, std::uint32_t i, std::uint32_t from, std::uint32_t to) {
        using namespace lanes;
        // Four at a time; the lanes past `to` of the last group do not count.
        const F4 x = Splat(s.x[i]), y = Splat(s.y[i]), r = Splat(s.r[i]);
        const float *sx = s.x.data(), *sy = s.y.data(), *sr = s.r.data();
        std::uint32_t n = count;
        for (std::uint32_t k = from; k < to; k += 4) {
            const F4 ddx = x - LoadU(sx + k), ddy = y - LoadU(sy + k);
            const F4 sums = r + LoadU(sr + k);
            unsigned hit = Bits(ddx * ddx + ddy * ddy < sums * sums);
            if (to - k < 4) hit &= (1u << (to - k)) - 1;
            if (i - k < 4) hit &= ~(1u << (i - k));
            StoreIU(spot + n, SplatI(static_cast<std::int32_t>(k)) + LoadI(kPacked.lanes[hit]));
            n += kPacked.count[hit];
        }
        count = n;
    }
    // Their directions, distances and the share of each overlap it is pushed
    // by. The places past the last, up to a whole group of four, are filled
    // with spot i itself (they are never read).
    template <class Spots>
    void Directions(const Spots& s, std::uint32_t i) {
        using namespace lanes;
        // Four at a time, each neighbour read whole and turned to lanes.
        const std::uint32_t groups = (count + 3) & ~3u;
        for (std::uint32_t f = count; f < groups; ++f) spot[f] = i;
        const F4 tiny = Splat(1e-6f), one = Splat(1.0f), stiff = Splat(kStiffness);
        const F4 x0 = Splat(s.x[i]), y0 = Splat(s.y[i]), r0 = Splat(s.r[i]);
        const I4 self = SplatI(static_cast<std::int32_t>(i));
        const auto* whole = s.whole.data();
        unsigned same = 0;
        for (std::uint32_t f = 0; f < groups; f += 4) {
            F4 px = Load(&whole[spot[f]].x), py = Load(&whole[spot[f + 1]].x);
            F4 pr = Load(&whole[spot[f + 2]].x), t = Load(&whole[spot[f + 3]].x);
            Transpose(px, py, pr, t);
            const F4 x = x0 - px, y = y0 - py;
            const F4 d = Sqrt(x * x + y * y);
            const F4 inv = one / Max(d, tiny);
            Store(dist + f, d);
            Store(dx + f, x * inv);
            Store(dy + f, y * inv);
            Store(weight + f, (r0 + pr - d) * stiff * t);
            // Each pair is counted from one side: the one before it, or the
            // one that moves when the other may not. The places filled with
            // i count for nothing.
            pairs += kPacked.count[Bits((t == one) | (LoadI(spot + f) > self))];
            const std::uint32_t left = count - f;  // the lanes filled with i are not
            same |= Bits(d <= tiny) & (left < 4 ? (1u << left) - 1 : 15u);
        }
        onSamePoint = same != 0;
    }
};

}  // namespace engine::crowd
