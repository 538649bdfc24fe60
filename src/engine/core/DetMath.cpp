#include "engine/core/DetMath.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Every step below is an IEEE double operation (+ - * / sqrt), floor, fmod
// or a bit copy: the same result on every processor and library. Each
// function reduces its argument to a small interval exactly (or to far
// beyond float precision) and sums a short series there; the series are cut
// where the next term falls below 1e-17 of the result.
namespace engine {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

constexpr double kPi = 3.141592653589793;
constexpr double kPiOver2 = 1.5707963267948966;
constexpr double kPiOver4 = 0.7853981633974483;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kDegToRad = 0.017453292519943295;
// pi/2 as a 33-bit head (k * head is exact for |k| < 2^20) and its tail.
constexpr double kPiOver2Hi = 1.5707963267341256;
constexpr double kPiOver2Lo = 6.077100506506192e-11;
// ln 2 as a 32-bit head and its tail; 1 / ln 2.
constexpr double kLn2Hi = 0.6931471803691238;
constexpr double kLn2Lo = 1.9082149292705877e-10;
constexpr double kInvLn2 = 1.4426950408889634;

// 2^k for a normal double exponent, built from its bits.
double Pow2(int k) {
    const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
// p * 2^k, by one or two exact powers of two.
double Scale(double p, int k) {
    if (k >= -1022 && k <= 1023) return p * Pow2(k);
    const int half = k / 2;
    return p * Pow2(half) * Pow2(k - half);
}

// sin and cos of r, |r| <= pi/4 (a hair more after reduction).
double SinPoly(double r) {
    const double z = r * r;
    const double p =
        -0.16666666666666666 +
        z * (0.008333333333333333 + z * (-0.0001984126984126984 +
                                         z * (2.7557319223985893e-06 +
                                              z * (-2.505210838544172e-08 +
                                                   z * (1.6059043836821613e-10 +
                                                        z * (-7.647163731819816e-13 + z * 2.8114572543455206e-15))))));
    return r + r * z * p;
}
double CosPoly(double r) {
    const double z = r * r;
    const double p =
        0.041666666666666664 +
        z * (-0.001388888888888889 +
             z * (2.48015873015873e-05 +
                  z * (-2.755731922398589e-07 +
                       z * (2.08767569878681e-09 + z * (-1.1470745597729725e-11 + z * 4.779477332387385e-14)))));
    return 1.0 - 0.5 * z + z * z * p;
}

// The quadrant q (0..3) and the rest r of x = q * pi/2 + r.
void ReduceRadians(double x, double& r, int& q) {
    if (std::fabs(x) >= 1.6e6) x = std::fmod(x, 2 * kPi);  // far out: the same everywhere, less exact
    const double k = std::floor(x * kTwoOverPi + 0.5);
    r = (x - k * kPiOver2Hi) - k * kPiOver2Lo;
    q = static_cast<int>(static_cast<std::int64_t>(k) & 3);
}

void SinCosQuadrant(double r, int q, double& s, double& c) {
    const double sr = SinPoly(r), cr = CosPoly(r);
    switch (q) {
        case 0:
            s = sr;
            c = cr;
            break;
        case 1:
            s = cr;
            c = -sr;
            break;
        case 2:
            s = -sr;
            c = -cr;
            break;
        default:
            s = -cr;
            c = sr;
            break;
    }
}

// atan(k/8), k = 0..8.
constexpr double kAtanEighths[9] = {0.0,
                                    0.12435499454676144,
                                    0.24497866312686414,
                                    0.35877067027057225,
                                    0.4636476090008061,
                                    0.5585993153435624,
                                    0.6435011087932844,
                                    0.7188299996216245,
                                    0.7853981633974483};

// atan(a) for a in [0, 1]: atan(c) + atan((a - c) / (1 + a c)) with c the
// nearest eighth, which leaves |t| <= 1/16 for the series.
double AtanUnit(double a) {
    const int k = static_cast<int>(std::floor(a * 8 + 0.5));
    const double c = k * 0.125;
    const double t = (a - c) / (1 + a * c);
    const double z = t * t;
    const double p =
        -0.3333333333333333 +
        z * (0.2 + z * (-0.14285714285714285 +
                        z * (0.1111111111111111 +
                             z * (-0.09090909090909091 + z * (0.07692307692307693 + z * -0.06666666666666667)))));
    return kAtanEighths[k] + (t + t * z * p);
}

}  // namespace

float Sin(float x) {
    if (!std::isfinite(x)) return static_cast<float>(kNaN);
    if (x == 0) return x;  // keeps the sign of zero
    double r;
    int q;
    ReduceRadians(x, r, q);
    double s, c;
    SinCosQuadrant(r, q, s, c);
    return static_cast<float>(s);
}

float Cos(float x) {
    if (!std::isfinite(x)) return static_cast<float>(kNaN);
    double r;
    int q;
    ReduceRadians(x, r, q);
    double s, c;
    SinCosQuadrant(r, q, s, c);
    return static_cast<float>(c);
}

void SinCos(float x, float& s, float& c) {
    if (!std::isfinite(x)) {
        s = c = static_cast<float>(kNaN);
        return;
    }
    if (x == 0) {
        s = x;
        c = 1;
        return;
    }
    double r, sd, cd;
    int q;
    ReduceRadians(x, r, q);
    SinCosQuadrant(r, q, sd, cd);
    s = static_cast<float>(sd);
    c = static_cast<float>(cd);
}

namespace {
// fmod(d, 360) for a float's d, the very same bits, without the library's
// general loop for the angles objects have: within a turn it is d itself,
// and below 2^31 degrees (a spinning object's angle grows a few hundred
// degrees a second) one quotient, corrected by a turn when its rounding
// crossed a whole number. Every step is exact: n * 360 has at most 32 bits,
// and d - n * 360 is a multiple of d's last bit smaller than two turns.
// (bw_bench_sim BattleFrame/100: the library's fmod was 1.7 of the frame's
// 8 microseconds of trigonometry.)
double TurnRest(double d) {
    const double a = std::fabs(d);
    if (a < 360) return d;
    if (a >= 2147483648.0) return std::fmod(d, 360.0);
    const double n = std::trunc(a / 360);
    double r = a - n * 360;
    if (r < 0) r += 360;
    else if (r >= 360) r -= 360;
    return d < 0 ? -r : r;
}

// sin and cos of d degrees, |d| < 360.
void SinCosTurn(double d, float& s, float& c) {
    // Exact: d - 90 k has fewer bits than a double.
    const double k = std::floor(d / 90 + 0.5);
    const double rest = d - 90 * k;
    const int q = static_cast<int>(static_cast<std::int64_t>(k) & 3);
    // SinCosQuadrant's quarter turns as selects and sign flips rather than a
    // jump by the quadrant: a spinning object's angles fall in any quadrant,
    // and a jump guessed wrong costs as much as a series here
    // (bw_bench_sim BattleFrame/100, the trigger areas' poses).
    const double r = rest * kDegToRad;
    const double sr = SinPoly(r), cr = CosPoly(r);
    const bool odd = q & 1;
    const double sd = odd ? cr : sr, cd = odd ? sr : cr;
    // sin is negated in quadrants 2 and 3, cos in 1 and 2.
    const float fs = static_cast<float>((q & 2) ? -sd : sd);
    const float fc = static_cast<float>(((q + 1) & 2) ? -cd : cd);
    // A quarter turn's zero is +0, whatever the side it came from.
    s = fs + 0.0f;
    c = fc + 0.0f;
}

// SinCosTurn of each whole degree of a turn, either way round, worked out
// once. Things that spin turn by whole degrees a step (the tai chi ring's
// bullets by 20), so most of a battle's angles are whole: a look-up in
// place of the series (bw_bench_sim BattleFrame/100).
struct SinCosPair {
    float s, c;
};
constexpr int kWholeDegrees = 359;
const SinCosPair* WholeDegrees() {
    static const auto table = [] {
        std::array<SinCosPair, 2 * kWholeDegrees + 1> t{};
        for (int n = -kWholeDegrees; n <= kWholeDegrees; ++n) SinCosTurn(n, t[n + kWholeDegrees].s, t[n + kWholeDegrees].c);
        return t;
    }();
    return table.data();
}
}  // namespace

void SinCosDeg(float degrees, float& s, float& c) {
    if (!std::isfinite(degrees)) {
        s = c = static_cast<float>(kNaN);
        return;
    }
    // Exact: the rest of a turn always is.
    const double d = TurnRest(static_cast<double>(degrees));
    const int whole = static_cast<int>(d);
    if (whole == d) {
        const SinCosPair& e = WholeDegrees()[whole + kWholeDegrees];
        s = e.s;
        c = e.c;
        return;
    }
    SinCosTurn(d, s, c);
}

float Atan2(float yf, float xf) {
    const double y = yf, x = xf;
    if (std::isnan(y) || std::isnan(x)) return static_cast<float>(kNaN);
    const double ay = std::fabs(y), ax = std::fabs(x);
    double a;  // the angle in the first quadrant
    if (std::isinf(ay) && std::isinf(ax)) {
        a = kPiOver4;
    } else if (ay == 0 && ax == 0) {
        a = 0;
    } else if (ay <= ax) {
        a = AtanUnit(ay / ax);
    } else {
        a = kPiOver2 - AtanUnit(ax / ay);
    }
    if (std::signbit(x)) a = kPi - a;
    return static_cast<float>(std::signbit(y) ? -a : a);
}

double ExpD(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.8) return kInf;
    if (x < -745.2) return 0;
    const double k = std::floor(x * kInvLn2 + 0.5);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;  // |r| <= ln2 / 2
    const double p =
        1 +
        r * (1 + r * (0.5 + r * (0.16666666666666666 +
                                 r * (0.041666666666666664 +
                                      r * (0.008333333333333333 +
                                           r * (0.001388888888888889 +
                                                r * (0.0001984126984126984 +
                                                     r * (2.48015873015873e-05 +
                                                          r * (2.7557319223985893e-06 +
                                                               r * (2.755731922398589e-07 +
                                                                    r * (2.505210838544172e-08 +
                                                                         r * (2.08767569878681e-09 +
                                                                              r * 1.6059043836821613e-10))))))))))));
    return Scale(p, static_cast<int>(k));
}

double LogD(double x) {
    if (std::isnan(x) || x < 0) return kNaN;
    if (x == 0) return -kInf;
    if (std::isinf(x)) return x;
    // x = m * 2^e with m in [sqrt(1/2), sqrt(2)), read from the bits.
    int e = 0;
    if (x < 2.2250738585072014e-308) {  // subnormal: make it normal first
        x *= 18014398509481984.0;       // 2^54
        e = -54;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    e += static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;  // m in [1, 2)
    double m;
    std::memcpy(&m, &bits, sizeof m);
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++e;
    }
    // log m = 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.1716.
    const double s = (m - 1) / (m + 1);
    const double z = s * s;
    const double p =
        0.3333333333333333 +
        z * (0.2 +
             z * (0.14285714285714285 +
                  z * (0.1111111111111111 +
                       z * (0.09090909090909091 +
                            z * (0.07692307692307693 +
                                 z * (0.06666666666666667 + z * (0.058823529411764705 + z * 0.05263157894736842)))))));
    const double logm = 2 * s + 2 * s * z * p;
    return e * kLn2Hi + (e * kLn2Lo + logm);
}

float Exp(float x) { return static_cast<float>(ExpD(x)); }

float Pow(float xf, float yf) {
    const double x = xf, y = yf;
    if (y == 0 || x == 1) return 1;
    if (std::isnan(x) || std::isnan(y)) return static_cast<float>(kNaN);
    const double ax = std::fabs(x);
    if (std::isinf(y)) {
        if (ax == 1) return 1;
        return (ax > 1) == (y > 0) ? static_cast<float>(kInf) : 0.0f;
    }
    const bool whole = std::floor(y) == y;
    const bool odd = whole && std::fabs(std::fmod(y, 2.0)) == 1;
    if (x < 0 && !whole) return static_cast<float>(kNaN);
    const bool negative = std::signbit(x) && odd;
    double r;
    if (ax == 0) r = y > 0 ? 0 : kInf;
    else if (std::isinf(ax)) r = y > 0 ? kInf : 0;
    else r = ExpD(y * LogD(ax));
    return static_cast<float>(negative ? -r : r);
}

float Hypot(float x, float y) {
    if (std::isinf(x) || std::isinf(y)) return std::numeric_limits<float>::infinity();
    const double dx = x, dy = y;  // float products are exact in double
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace engine
