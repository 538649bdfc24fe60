// The engine's own transcendental functions: within 1 ulp of the true value
// (checked against the C library's long double versions), right at the
// edges, and the very same bits in every build (the digest at the end).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/DetMath.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"

using namespace engine;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr long double kPiL = 3.141592653589793238462643383279502884L;

std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
// Floats in order as integers: the ulps between two floats is a difference.
std::int64_t Ordered(float f) {
    const std::int32_t i = static_cast<std::int32_t>(Bits(f));
    return i < 0 ? static_cast<std::int64_t>(INT32_MIN) - i : i;
}
std::int64_t Ulps(float got, long double want) { return std::llabs(Ordered(got) - Ordered(static_cast<float>(want))); }

TEST(DetMath, WithinOneUlpOfTheTrueValue) {
    Random rng(7);
    std::int64_t worst[7] = {};
    for (int i = 0; i < 200000; ++i) {
        // Small, game-sized and large arguments.
        const float scale = i % 3 == 0 ? 0.01f : i % 3 == 1 ? 10.0f : 5000.0f;
        const float x = rng.Range(-scale, scale), y = rng.Range(-scale, scale);
        worst[0] = std::max(worst[0], Ulps(Sin(x), std::sin(static_cast<long double>(x))));
        worst[1] = std::max(worst[1], Ulps(Cos(x), std::cos(static_cast<long double>(x))));
        worst[2] =
            std::max(worst[2], Ulps(Atan2(y, x), std::atan2(static_cast<long double>(y), static_cast<long double>(x))));
        const float e = rng.Range(-87.0f, 88.0f);
        worst[3] = std::max(worst[3], Ulps(Exp(e), std::exp(static_cast<long double>(e))));
        const float b = rng.Range(0.001f, 20.0f), p = rng.Range(-12.0f, 12.0f);
        worst[4] =
            std::max(worst[4], Ulps(Pow(b, p), std::pow(static_cast<long double>(b), static_cast<long double>(p))));
        worst[5] =
            std::max(worst[5], Ulps(Hypot(x, y), std::hypot(static_cast<long double>(x), static_cast<long double>(y))));
        // Degrees: the exact reduction against the true sine of the reduced angle.
        float s, c;
        SinCosDeg(x, s, c);
        const long double r = std::fmod(static_cast<long double>(x), 360.0L) * kPiL / 180;
        if (std::fabs(std::sin(r)) > 1e-6L) worst[6] = std::max(worst[6], Ulps(s, std::sin(r)));
        if (std::fabs(std::cos(r)) > 1e-6L) worst[6] = std::max(worst[6], Ulps(c, std::cos(r)));
    }
    // Whole degrees come from a table of one turn either way round: every
    // entry, and the turns beyond it.
    for (int n = -1080; n <= 1080; ++n) {
        float s, c;
        SinCosDeg(static_cast<float>(n), s, c);
        const long double r = (n % 360) * kPiL / 180;
        if (std::fabs(std::sin(r)) > 1e-6L) worst[6] = std::max(worst[6], Ulps(s, std::sin(r)));
        else EXPECT_EQ(s, 0.0f) << n;
        if (std::fabs(std::cos(r)) > 1e-6L) worst[6] = std::max(worst[6], Ulps(c, std::cos(r)));
        else EXPECT_EQ(c, 0.0f) << n;
    }
    const char* names[7] = {"Sin", "Cos", "Atan2", "Exp", "Pow", "Hypot", "SinCosDeg"};
    for (int k = 0; k < 7; ++k) EXPECT_LE(worst[k], 1) << names[k];
}

TEST(DetMath, EdgeCases) {
    const float pi = 3.14159265f;
    struct Case {
        const char* what;
        float got, want;
    } cases[] = {
        {"atan2(+0, +0)", Atan2(0.0f, 0.0f), 0.0f},
        {"atan2(-0, +0)", Atan2(-0.0f, 0.0f), -0.0f},
        {"atan2(+0, -0)", Atan2(0.0f, -0.0f), pi},
        {"atan2(-0, -1)", Atan2(-0.0f, -1.0f), -pi},
        {"atan2(1, 0)", Atan2(1.0f, 0.0f), pi / 2},
        {"atan2(-1, 0)", Atan2(-1.0f, 0.0f), -pi / 2},
        {"atan2(1, -1)", Atan2(1.0f, -1.0f), 3 * pi / 4},
        {"atan2(inf, inf)", Atan2(kInf, kInf), pi / 4},
        {"atan2(-inf, -inf)", Atan2(-kInf, -kInf), -3 * pi / 4},
        {"atan2(1, inf)", Atan2(1.0f, kInf), 0.0f},
        {"atan2(1, -inf)", Atan2(1.0f, -kInf), pi},
        {"atan2(inf, 1)", Atan2(kInf, 1.0f), pi / 2},
        {"sin(0)", Sin(0.0f), 0.0f},
        {"sin(-0)", Sin(-0.0f), -0.0f},
        {"cos(0)", Cos(0.0f), 1.0f},
        {"exp(0)", Exp(0.0f), 1.0f},
        {"exp(89)", Exp(89.0f), kInf},
        {"exp(-104)", Exp(-104.0f), 0.0f},
        {"exp(-inf)", Exp(-kInf), 0.0f},
        {"exp(inf)", Exp(kInf), kInf},
        {"exp(-100) is subnormal", Exp(-100.0f), static_cast<float>(std::exp(-100.0L))},
        {"pow(x, 0)", Pow(kNaN, 0.0f), 1.0f},
        {"pow(1, y)", Pow(1.0f, kNaN), 1.0f},
        {"pow(-2, 3)", Pow(-2.0f, 3.0f), -8.0f},
        {"pow(-2, 2)", Pow(-2.0f, 2.0f), 4.0f},
        {"pow(0, 2)", Pow(0.0f, 2.0f), 0.0f},
        {"pow(-0, 3)", Pow(-0.0f, 3.0f), -0.0f},
        {"pow(0, -1)", Pow(0.0f, -1.0f), kInf},
        {"pow(2, 10)", Pow(2.0f, 10.0f), 1024.0f},
        {"pow(4, 0.5)", Pow(4.0f, 0.5f), 2.0f},
        {"pow(0.5, inf)", Pow(0.5f, kInf), 0.0f},
        {"pow(2, -inf)", Pow(2.0f, -kInf), 0.0f},
        {"pow(-1, inf)", Pow(-1.0f, kInf), 1.0f},
        {"pow(inf, -1)", Pow(kInf, -1.0f), 0.0f},
        {"pow(10, 39)", Pow(10.0f, 39.0f), kInf},
        {"hypot(3, 4)", Hypot(3.0f, 4.0f), 5.0f},
        {"hypot(nan, inf)", Hypot(kNaN, kInf), kInf},
        {"hypot(3e38, 3e38)", Hypot(3e38f, 3e38f), kInf},
        {"hypot(1e-40, 0)", Hypot(1e-40f, 0.0f), 1e-40f},
    };
    for (const Case& c : cases) EXPECT_EQ(Bits(c.got), Bits(c.want)) << c.what << ": " << c.got << " for " << c.want;

    for (float nan : {Sin(kNaN), Sin(kInf), Cos(-kInf), Atan2(kNaN, 1.0f), Atan2(1.0f, kNaN), Exp(kNaN),
                      Pow(-2.0f, 0.5f), Pow(kNaN, 1.0f), Hypot(kNaN, 1.0f)})
        EXPECT_TRUE(std::isnan(nan));
    EXPECT_TRUE(std::isnan(LogD(-1)));
    EXPECT_EQ(LogD(0), -std::numeric_limits<double>::infinity());
    EXPECT_NEAR(LogD(4.9406564584124654e-324), -744.44007192138126, 1e-12);  // the least subnormal
}

// Quarter turns give exact zeros and ones (no -4e-8 for cos 90°), and the
// reduction by whole turns is exact at any size.
TEST(DetMath, DegreesAreReducedExactly) {
    struct Case {
        float degrees, s, c;
    } cases[] = {{0, 0, 1},
                 {90, 1, 0},
                 {180, 0, -1},
                 {270, -1, 0},
                 {360, 0, 1},
                 {-90, -1, 0},
                 {-180, 0, -1},
                 {450, 1, 0},
                 {-720, 0, 1},
                 {3600090, 1, 0},
                 {30, 0.5f, 0.866025388f}};
    for (const Case& k : cases) {
        float s, c;
        SinCosDeg(k.degrees, s, c);
        EXPECT_EQ(Bits(s), Bits(k.s)) << k.degrees;
        EXPECT_EQ(Bits(c), Bits(k.c)) << k.degrees;
    }
    // Rotate and the transform matrix turn by these.
    const Vec2 r = Rotate({1, 0}, 90);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 1.0f);
    EXPECT_EQ(AngleOf({0, 1}), 90.0f);
    EXPECT_EQ(AngleOf({-1, 0}), 180.0f);
}

// A turn's rest is taken without the library's fmod for most angles: it must
// give fmod's very bits, also next to whole turns, where the quotient rounds
// across a whole number, and for angles a spinning object reaches.
TEST(DetMath, DegreesReduceAsFmodDoes) {
    std::vector<float> xs;
    for (float turn : {0.0f, 1.0f, 2.0f, 3.0f, 7.0f, 1000.0f, 4096.0f, 65536.0f, 1.0e6f, 5.9e6f, 5.97e6f, 1.0e8f})
        for (float sign : {1.0f, -1.0f})
            for (float off : {0.0f, 45.0f, 90.0f, 180.0f, 359.0f}) {
                const float x = sign * (turn * 360 + off);
                xs.push_back(x);
                float up = x, down = x;
                for (int k = 0; k < 3; ++k) {
                    up = std::nextafter(up, INFINITY);
                    down = std::nextafter(down, -INFINITY);
                    xs.push_back(up);
                    xs.push_back(down);
                }
            }
    for (float x : {2147483520.0f, 2147483648.0f, -3.0e9f, 3.0e38f, -0.0f, 1.0e-30f}) xs.push_back(x);
    Random rng(5);
    for (int i = 0; i < 20000; ++i) xs.push_back(rng.Range(-1.0f, 1.0f) * std::ldexp(1.0f, i % 40));
    for (float x : xs) {
        const float rest = static_cast<float>(std::fmod(static_cast<double>(x), 360.0));
        float s, c, ws, wc;
        SinCosDeg(x, s, c);
        SinCosDeg(rest, ws, wc);
        ASSERT_EQ(Bits(s), Bits(ws)) << x;
        ASSERT_EQ(Bits(c), Bits(wc)) << x;
    }
}

// One digest of many results' bits: a build whose arithmetic parts from the
// others (a fused multiply-add, a library's sine slipped back in) fails
// here. When DetMath changes on purpose, the new digest goes here.
TEST(DetMath, TheSameBitsInEveryBuild) {
    Random rng(11);
    std::uint64_t h = 1469598103934665603ull;
    auto add = [&h](float f) {
        const std::uint32_t b = Bits(f);
        for (int k = 0; k < 4; ++k) h = (h ^ ((b >> (8 * k)) & 0xff)) * 1099511628211ull;
    };
    for (int i = 0; i < 20000; ++i) {
        const float x = rng.Range(-2000.0f, 2000.0f), y = rng.Range(-50.0f, 50.0f);
        float s, c;
        SinCosDeg(x, s, c);
        add(Sin(x));
        add(Cos(y));
        add(Atan2(y, x));
        add(Exp(y));
        add(Pow(std::fabs(y) + 0.01f, y / 10));
        add(Hypot(x, y));
        add(s);
        add(c);
    }
    EXPECT_EQ(h, 0x392b81a8b16dd836ull) << std::hex << "the digest is 0x" << h;
}

}  // namespace
