#pragma once
// The engine's own sines, cosines, arc tangents, exponentials and powers.
// The C libraries' versions differ in their last bits from one library to
// the next (glibc, LLVM's libc++ with musl in the browser), and compilers
// fold them at compile time with yet other rounding: a battle that used them
// would part ways between builds after a few hundred frames. These use
// nothing but IEEE double sums, products, quotients and square roots (exact
// the same on every processor while products and sums are not fused, which
// the build forbids), then round once to float: within 1 ulp of the true
// value, the same bits everywhere.
//
// sqrt, floor, ceil, fmod, fabs and lround are exact in IEEE arithmetic and
// stay the standard library's.
namespace engine {

// Radians. Accurate (< 1 ulp) for |x| below about 1.6e6; beyond that the
// results stay the same on every build but lose accuracy. Infinities and
// NaN give NaN.
float Sin(float x);
float Cos(float x);
void SinCos(float x, float& s, float& c);
// Degrees, reduced exactly (fmod by 360 first): accurate at any size, and
// the quarter turns give exact 0 and ±1.
void SinCosDeg(float degrees, float& s, float& c);
// The angle of (x, y) in radians in [-pi, pi], with the usual signed-zero
// and infinity cases of atan2.
float Atan2(float y, float x);
float Exp(float x);
// x^y with the usual special cases: pow(x, 0) = 1, pow(1, y) = 1, a
// negative base with a whole exponent keeps the sign of odd powers, a
// negative base with a fractional one gives NaN.
float Pow(float x, float y);
// sqrt(x² + y²) without overflow for floats; an infinity wins over NaN.
float Hypot(float x, float y);

// Double-precision versions behind the float ones (about 1e-16 relative).
double ExpD(double x);
double LogD(double x);  // natural logarithm; 0 gives -inf, negatives NaN

}  // namespace engine
