#pragma once
// The fan of directions toward the neighbours an agent touches, one agent at
// a time and four side by side. Part of the crowd pass (Crowd.cpp).
#include <algorithm>
#include <cstdint>

#include "engine/core/Lanes.h"
#include "engine/core/Math.h"

namespace engine::crowd {

constexpr float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// The directions (unit vectors) toward the neighbours an agent touches, kept
// as the narrowest fan that holds them all: from `lo` counter-clockwise to
// `hi`, less than a half turn. Once they stand all round, it is wedged.
struct Fan {
    Vec2 lo, hi;
    bool any = false;
    bool allRound = false;

    void Add(Vec2 toward) {
        if (!any) {
            lo = hi = toward;
            any = true;
            return;
        }
        // Without branches: a crowd's directions come in no order.
        const float fromLo = Cross(lo, toward), toHi = Cross(toward, hi);
        const bool within = (fromLo >= 0) & (toHi >= 0) & (Dot(toward, lo + hi) > 0);
        const bool widensUp = !within & (fromLo > 0);               // counter-clockwise
        const bool widensDown = !within & !widensUp & (toHi > 0);   // clockwise
        allRound = allRound | (!within & !widensUp & !widensDown);  // a half turn or more
        hi = widensUp ? toward : hi;
        lo = widensDown ? toward : lo;
    }
    // What is left of a step that may not walk into any of them: all of it,
    // what slides along the nearer edge of the fan, or nothing when wedged.
    Vec2 Left(Vec2 step) const {
        if (!any) return step;
        if (allRound) return {};
        constexpr float kInto = 1e-6f;
        if (Dot(step, lo) <= kInto && Dot(step, hi) <= kInto) return step;
        const Vec2 pastHi{-hi.y, hi.x}, pastLo{lo.y, -lo.x};  // the two ways round
        const float a = Dot(step, pastHi), b = Dot(step, pastLo);
        if (a <= 0 && b <= 0) return {};
        return a >= b ? pastHi * a : pastLo * b;
    }
};

// Four agents' fans side by side, one in each lane: each adds the directions
// opposite to its own offsets (n[j] of them, x[j][f], y[j][f]) in its own
// order until it is wedged, with the same sums and products as Fan::Add. The
// four chains of choices run together rather than one after another.
inline void AddAway4(Fan* const fan[4], const float* const x[4], const float* const y[4], const std::uint32_t n[4]) {
    using namespace lanes;
    F4 LX = Set(fan[0]->lo.x, fan[1]->lo.x, fan[2]->lo.x, fan[3]->lo.x);
    F4 LY = Set(fan[0]->lo.y, fan[1]->lo.y, fan[2]->lo.y, fan[3]->lo.y);
    F4 HX = Set(fan[0]->hi.x, fan[1]->hi.x, fan[2]->hi.x, fan[3]->hi.x);
    F4 HY = Set(fan[0]->hi.y, fan[1]->hi.y, fan[2]->hi.y, fan[3]->hi.y);
    M4 ANY = Mask(fan[0]->any, fan[1]->any, fan[2]->any, fan[3]->any);
    M4 ROUND = Mask(fan[0]->allRound, fan[1]->allRound, fan[2]->allRound, fan[3]->allRound);
    const I4 N = SetI(static_cast<std::int32_t>(n[0]), static_cast<std::int32_t>(n[1]), static_cast<std::int32_t>(n[2]),
                      static_cast<std::int32_t>(n[3]));
    const std::uint32_t steps = std::max(std::max(n[0], n[1]), std::max(n[2], n[3]));
    const F4 zero = Splat(0.0f);
    // A lane with none left reads its last again (or a zero when it has none).
    static constexpr float kNothing = 0;
    const float* px[4];
    const float* py[4];
    std::uint32_t last[4];
    for (int j = 0; j < 4; ++j) {
        px[j] = n[j] ? x[j] : &kNothing;
        py[j] = n[j] ? y[j] : &kNothing;
        last[j] = n[j] ? n[j] - 1 : 0;
    }
    for (std::uint32_t t = 0; t < steps; ++t) {
        const M4 active = AndNot(N > SplatI(static_cast<std::int32_t>(t)), ROUND);
        if (Bits(active) == 0) break;
        const std::uint32_t f0 = std::min(t, last[0]), f1 = std::min(t, last[1]);
        const std::uint32_t f2 = std::min(t, last[2]), f3 = std::min(t, last[3]);
        const F4 TX = -Set(px[0][f0], px[1][f1], px[2][f2], px[3][f3]);
        const F4 TY = -Set(py[0][f0], py[1][f1], py[2][f2], py[3][f3]);
        // A fan with none yet takes it as both its edges.
        const M4 first = AndNot(active, ANY), next = ANY & active;
        const F4 fromLo = LX * TY - LY * TX;
        const F4 toHi = TX * HY - TY * HX;
        const F4 ahead = TX * (LX + HX) + TY * (LY + HY);
        const M4 within = (fromLo >= zero) & (toHi >= zero) & (ahead > zero);
        const M4 up = AndNot(fromLo > zero, within);  // counter-clockwise
        const M4 settled = within | up;
        const M4 down = AndNot(toHi > zero, settled);  // clockwise
        ROUND = ROUND | AndNot(next, settled | down);  // a half turn or more
        const M4 newHi = (up & next) | first;
        const M4 newLo = (down & next) | first;
        HX = Select(newHi, TX, HX);
        HY = Select(newHi, TY, HY);
        LX = Select(newLo, TX, LX);
        LY = Select(newLo, TY, LY);
        ANY = ANY | active;
    }
    alignas(16) float lx[4], ly[4], hx[4], hy[4];
    Store(lx, LX);
    Store(ly, LY);
    Store(hx, HX);
    Store(hy, HY);
    const unsigned anyBits = Bits(ANY), roundBits = Bits(ROUND);
    for (int j = 0; j < 4; ++j) {
        fan[j]->lo = {lx[j], ly[j]};
        fan[j]->hi = {hx[j], hy[j]};
        fan[j]->any = (anyBits >> j & 1) != 0;
        fan[j]->allRound = (roundBits >> j & 1) != 0;
    }
}

}  // namespace engine::crowd
