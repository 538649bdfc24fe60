#pragma once
// Sampling a track of keyframes ({t, value} in time order): linear between
// keys, held before the first and after the last. The animation player and
// the floating texts read their tracks the same way.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine::keyframes {

inline float LerpValue(float a, float b, float k) { return a + (b - a) * k; }
inline Vec2 LerpValue(Vec2 a, Vec2 b, float k) { return Lerp(a, b, k); }
inline Color LerpValue(Color a, Color b, float k) {
    return {LerpValue(a.r, b.r, k), LerpValue(a.g, b.g, k), LerpValue(a.b, b.b, k), LerpValue(a.a, b.a, k)};
}

// Between keys a (at t0) and b, `span` apart, at time t.
template <class V>
V Between(const V& a, const V& b, float t0, float span, float t) {
    return LerpValue(a, b, span > 0 ? (t - t0) / span : 1.0f);
}

// The value of a non-empty track at time t. `at` remembers the key found
// last time, so that a clock moving forwards finds its key at once.
template <class Key>
auto Sample(const std::vector<Key>& keys, float t, std::uint16_t& at) {
    const std::size_t n = keys.size();
    if (t <= keys.front().t) {
        at = 0;
        return keys.front().value;
    }
    std::size_t i = at >= 1 && at < n && keys[at - 1].t <= t ? at : 1;
    while (i < n && !(t < keys[i].t)) ++i;
    at = static_cast<std::uint16_t>(std::min<std::size_t>(i, 0xffff));
    if (i == n) return keys.back().value;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    return Between(a.value, b.value, a.t, b.t - a.t, t);
}

// The value of a track at time t; `none` for a track without keys.
template <class Key, class V>
V SampleOr(const std::vector<Key>& keys, float t, V none) {
    if (keys.empty()) return none;
    std::uint16_t at = 0;
    return Sample(keys, t, at);
}

}  // namespace engine::keyframes
