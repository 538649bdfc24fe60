#pragma once
// Four float lanes side by side, for the few hot loops that work on four
// things at once (keeping a crowd apart: bw_bench_engine BM_Crowd and
// BM_PileKeepApart). This is the one place that knows the processor's vector
// instructions: SSE2 where the compiler offers it, otherwise plain arrays of
// four with the very same results, lane by lane. Configure with
// -DBW_SCALAR_LANES=ON to build the plain form on any processor (the tests
// run both and compare).
//
// Every operation is exact IEEE single precision as one lane at a time would
// compute it: sums, products, quotients and square roots correctly rounded,
// no fused multiply-add, and Min/Max/compare with the SSE rules (a NaN
// compares false; Max(a, b) is a > b ? a : b).
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(BW_SCALAR_LANES)
#define BW_LANES_SSE2 1
#include <emmintrin.h>
#endif

namespace engine::lanes {

#if defined(BW_LANES_SSE2)

struct F4 {
    __m128 v;
};
// A lane mask: every bit of a lane set (true) or clear (false).
struct M4 {
    __m128 v;
};
struct I4 {
    __m128i v;
};

inline F4 Splat(float x) { return {_mm_set1_ps(x)}; }
inline F4 Set(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
inline F4 Load(const float* p) { return {_mm_load_ps(p)}; }  // 16-byte aligned
inline F4 LoadU(const float* p) { return {_mm_loadu_ps(p)}; }
inline void Store(float* p, F4 a) { _mm_store_ps(p, a.v); }  // 16-byte aligned

inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline F4 operator/(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline F4 operator-(F4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
inline F4 Sqrt(F4 a) { return {_mm_sqrt_ps(a.v)}; }
inline F4 Min(F4 a, F4 b) { return {_mm_min_ps(a.v, b.v)}; }
inline F4 Max(F4 a, F4 b) { return {_mm_max_ps(a.v, b.v)}; }

inline M4 operator<(F4 a, F4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline M4 operator<=(F4 a, F4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
inline M4 operator==(F4 a, F4 b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
inline M4 operator>(F4 a, F4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline M4 operator>=(F4 a, F4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
inline M4 operator&(M4 a, M4 b) { return {_mm_and_ps(a.v, b.v)}; }
inline M4 operator|(M4 a, M4 b) { return {_mm_or_ps(a.v, b.v)}; }
// a and not b.
inline M4 AndNot(M4 a, M4 b) { return {_mm_andnot_ps(b.v, a.v)}; }
inline M4 Mask(bool a, bool b, bool c, bool d) {
    return {_mm_castsi128_ps(
        _mm_setr_epi32(-static_cast<int>(a), -static_cast<int>(b), -static_cast<int>(c), -static_cast<int>(d)))};
}
// Bit j set for each lane j that is set.
inline unsigned Bits(M4 m) { return static_cast<unsigned>(_mm_movemask_ps(m.v)); }
// Where the mask is set a, elsewhere b.
inline F4 Select(M4 m, F4 a, F4 b) { return {_mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v))}; }

inline I4 SplatI(std::int32_t x) { return {_mm_set1_epi32(x)}; }
inline I4 SetI(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) { return {_mm_setr_epi32(a, b, c, d)}; }
inline I4 LoadI(const std::int32_t* p) { return {_mm_load_si128(reinterpret_cast<const __m128i*>(p))}; }
inline I4 LoadI(const std::uint32_t* p) { return {_mm_load_si128(reinterpret_cast<const __m128i*>(p))}; }
inline void StoreI(std::int32_t* p, I4 a) { _mm_store_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline void StoreIU(std::uint32_t* p, I4 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline I4 operator+(I4 a, I4 b) { return {_mm_add_epi32(a.v, b.v)}; }
inline M4 operator>(I4 a, I4 b) { return {_mm_castsi128_ps(_mm_cmpgt_epi32(a.v, b.v))}; }
// Rounded toward zero; the lanes must be within the int32 range.
inline I4 TruncToInt(F4 a) { return {_mm_cvttps_epi32(a.v)}; }

// Rows to columns: four records of four floats in, four lanes of each out.
inline void Transpose(F4& a, F4& b, F4& c, F4& d) { _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v); }

#else

struct F4 {
    float v[4];
};
struct M4 {
    std::uint32_t v[4];
};
struct I4 {
    std::int32_t v[4];
};

namespace detail {
template <class R, class A, class F>
inline R Each(const A& a, F f) {
    R r;
    for (int j = 0; j < 4; ++j) r.v[j] = f(a.v[j]);
    return r;
}
template <class R, class A, class B, class F>
inline R Each(const A& a, const B& b, F f) {
    R r;
    for (int j = 0; j < 4; ++j) r.v[j] = f(a.v[j], b.v[j]);
    return r;
}
constexpr std::uint32_t kAll = 0xffffffffu;
}  // namespace detail

inline F4 Splat(float x) { return {{x, x, x, x}}; }
inline F4 Set(float a, float b, float c, float d) { return {{a, b, c, d}}; }
inline F4 Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline F4 LoadU(const float* p) { return Load(p); }
inline void Store(float* p, F4 a) { std::memcpy(p, a.v, sizeof a.v); }

inline F4 operator+(F4 a, F4 b) {
    return detail::Each<F4>(a, b, [](float x, float y) { return x + y; });
}
inline F4 operator-(F4 a, F4 b) {
    return detail::Each<F4>(a, b, [](float x, float y) { return x - y; });
}
inline F4 operator*(F4 a, F4 b) {
    return detail::Each<F4>(a, b, [](float x, float y) { return x * y; });
}
inline F4 operator/(F4 a, F4 b) {
    return detail::Each<F4>(a, b, [](float x, float y) { return x / y; });
}
inline F4 operator-(F4 a) {
    return detail::Each<F4>(a, [](float x) { return -x; });
}
inline F4 Sqrt(F4 a) {
    return detail::Each<F4>(a, [](float x) { return __builtin_sqrtf(x); });
}
inline F4 Min(F4 a, F4 b) {
    return detail::Each<F4>(a, b, [](float x, float y) { return x < y ? x : y; });
}
inline F4 Max(F4 a, F4 b) {
    return detail::Each<F4>(a, b, [](float x, float y) { return x > y ? x : y; });
}

inline M4 operator<(F4 a, F4 b) {
    return detail::Each<M4>(a, b, [](float x, float y) { return x < y ? detail::kAll : 0; });
}
inline M4 operator<=(F4 a, F4 b) {
    return detail::Each<M4>(a, b, [](float x, float y) { return x <= y ? detail::kAll : 0; });
}
inline M4 operator==(F4 a, F4 b) {
    return detail::Each<M4>(a, b, [](float x, float y) { return x == y ? detail::kAll : 0; });
}
inline M4 operator>(F4 a, F4 b) {
    return detail::Each<M4>(a, b, [](float x, float y) { return x > y ? detail::kAll : 0; });
}
inline M4 operator>=(F4 a, F4 b) {
    return detail::Each<M4>(a, b, [](float x, float y) { return x >= y ? detail::kAll : 0; });
}
inline M4 operator&(M4 a, M4 b) {
    return detail::Each<M4>(a, b, [](std::uint32_t x, std::uint32_t y) { return x & y; });
}
inline M4 operator|(M4 a, M4 b) {
    return detail::Each<M4>(a, b, [](std::uint32_t x, std::uint32_t y) { return x | y; });
}
inline M4 AndNot(M4 a, M4 b) {
    return detail::Each<M4>(a, b, [](std::uint32_t x, std::uint32_t y) { return x & ~y; });
}
inline M4 Mask(bool a, bool b, bool c, bool d) {
    return {{a ? detail::kAll : 0, b ? detail::kAll : 0, c ? detail::kAll : 0, d ? detail::kAll : 0}};
}
inline unsigned Bits(M4 m) {
    unsigned bits = 0;
    for (int j = 0; j < 4; ++j) bits |= (m.v[j] >> 31) << j;
    return bits;
}
inline F4 Select(M4 m, F4 a, F4 b) {
    F4 r;
    for (int j = 0; j < 4; ++j) r.v[j] = m.v[j] ? a.v[j] : b.v[j];
    return r;
}

inline I4 SplatI(std::int32_t x) { return {{x, x, x, x}}; }
inline I4 SetI(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) { return {{a, b, c, d}}; }
inline I4 LoadI(const std::int32_t* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline I4 LoadI(const std::uint32_t* p) {
    I4 r;
    std::memcpy(r.v, p, sizeof r.v);
    return r;
}
inline void StoreI(std::int32_t* p, I4 a) { std::memcpy(p, a.v, sizeof a.v); }
inline void StoreIU(std::uint32_t* p, I4 a) { std::memcpy(p, a.v, sizeof a.v); }
inline I4 operator+(I4 a, I4 b) {
    // Wrapping, as the vector form does.
    return detail::Each<I4>(a, b, [](std::int32_t x, std::int32_t y) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(y));
    });
}
inline M4 operator>(I4 a, I4 b) {
    return detail::Each<M4>(a, b, [](std::int32_t x, std::int32_t y) { return x > y ? detail::kAll : 0; });
}
inline I4 TruncToInt(F4 a) {
    return detail::Each<I4>(a, [](float x) { return static_cast<std::int32_t>(x); });
}

inline void Transpose(F4& a, F4& b, F4& c, F4& d) {
    F4* rows[4] = {&a, &b, &c, &d};
    float m[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[j][i] = rows[i]->v[j];
    for (int i = 0; i < 4; ++i) std::memcpy(rows[i]->v, m[i], sizeof m[i]);
}

#endif

}  // namespace engine::lanes
