#pragma once
// Random draws, percentage shares, the battle clock's text, curves and list
// copies. Every random draw goes through engine::Rng(), the game's one
// seedable source.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// A 2D point of any vector type with x and y (a z, when it has one, is
// carried along the same way).
template <class V>
concept UtilPoint = requires(V v) {
    v.x;
    v.y;
};

class Util {
public:
    Util() = delete;

    // A random integer in [minval, maxval), upper bound excluded; minval when the range is empty.
    static int32_t GetRandomValue(int32_t minval, int32_t maxval);
    // A random float in [minval, maxval], both bounds included.
    static float GetRandomValue(float minval, float maxval);
    // True with a chance of `rata` percent: an integer in [0, 100) below rata.
    static bool GetRandombl(int32_t rata);
    // `n` distinct integers from 0 .. total - 1, in draw order (a partial
    // Fisher-Yates draw). Asking for more than `total` gives all `total` of them.
    static std::vector<int32_t> GetRandomSequence(int32_t total, int32_t n);
    // Battle clock text: 65 gives "01:05", 6000 gives "100:00". A negative count reads as 0.
    static std::string FormatTime(int32_t seconds);

    // The share `rata` percent of `value`: rata / 100 * value. The integer
    // form truncates toward zero (40 % of 7 is 2).
    static float GetValueRata(int32_t rata, float value);
    static int32_t GetValueRata(int32_t rata, int32_t value);
    static float GetValueRata(float rata, float value);

    // The point at t (clamped into [0, 1]) on the quadratic curve from
    // startpos through ctrpos to targetpos.
    template <UtilPoint V>
    static V Bezier(float t, const V& startpos, const V& ctrpos, const V& targetpos) {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return Lerp(Lerp(startpos, ctrpos, t), Lerp(ctrpos, targetpos, t), t);
    }

    // A random control point for a curved flight from a to b: a random point
    // of the segment, moved sideways by up to twice the segment's length.
    template <UtilPoint V>
    static V GetMiddlePostion(const V& a, const V& b) {
        const float u = GetRandomValue(0.0f, 1.0f);
        V middle = Lerp(a, b, u);
        const float dx = a.x - b.x, dy = a.y - b.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        float nx = 0, ny = 0;
        if (length > 0) {
            nx = -dy / length;
            ny = dx / length;
        }
        const float s = GetRandomValue(-2.0f, 2.0f);
        const float w = GetRandomValue(0.0f, 1.0f);
        const float away = s * (w * length);
        middle.x += nx * away;
        middle.y += ny * away;
        return middle;
    }

    // A new list with the same elements in the same order (records are shared, not copied).
    template <class T>
    static std::vector<T> Clone(const std::vector<T>& list) {
        return std::vector<T>(list.begin(), list.end());
    }

    // A random three-character Chinese name: a surname, then two given-name characters.
    static std::string GetChinessName();

    // The name tables, UTF-8 (one character = one entry).
    static const std::vector<std::string>& Surnames();
    static const std::vector<std::string>& GivenNameCharacters();

private:
    template <UtilPoint V>
    static V Lerp(const V& p, const V& q, float t) {
        V r = p;
        r.x = p.x + (q.x - p.x) * t;
        r.y = p.y + (q.y - p.y) * t;
        if constexpr (requires { r.z; }) r.z = p.z + (q.z - p.z) * t;
        return r;
    }
};
