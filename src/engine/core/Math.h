#pragma once
#include <cmath>

#include "engine/core/DetMath.h"

namespace engine {

// Plain 2D and 3D vectors of the world (z is kept for positions but the game is flat).
struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float LengthSquared() const { return x * x + y * y; }
    // The unit vector along this one; the zero vector stays zero.
    Vec2 Normalized() const {
        float l = Length();
        return l > 1e-12f ? Vec2{x / l, y / l} : Vec2{};
    }
};
constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }
constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float LengthSquared() const { return x * x + y * y + z * z; }
    Vec3 Normalized() const {
        float l = Length();
        return l > 1e-12f ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }  // 3D distance
inline float Distance2D(Vec3 a, Vec3 b) { return (a.xy() - b.xy()).Length(); }

// Moves from `from` toward `to` by at most `maxStep`; lands exactly on `to`
// when the distance is at most `maxStep`, so arrival can be tested with ==.
inline Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep) {
    Vec3 d = to - from;
    float dist = d.Length();
    if (dist <= maxStep || dist == 0.0f) return to;
    return from + d * (maxStep / dist);
}
inline Vec2 MoveTowards(Vec2 from, Vec2 to, float maxStep) {
    Vec2 d = to - from;
    float dist = d.Length();
    if (dist <= maxStep || dist == 0.0f) return to;
    return from + d * (maxStep / dist);
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

// Angle in degrees of a direction, counter-clockwise from the x axis.
// (The engine's own trigonometry, DetMath.h: the same bits on every build.)
inline float AngleOf(Vec2 dir) { return Atan2(dir.y, dir.x) * kRadToDeg; }
inline Vec2 Rotate(Vec2 v, float degrees) {
    float s, c;
    SinCosDeg(degrees, s, c);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A colour with components in [0, 1]. Files write it as [r, g, b, a] or "#rrggbb" / "#rrggbbaa".
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Matrix2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix2D Trs(Vec2 t, float degrees, Vec2 s) {
        if (degrees == 0.0f) return {s.x, 0, 0, s.y, t.x, t.y};
        float sn, cs;
        SinCosDeg(degrees, sn, cs);
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
    }
    Matrix2D operator*(const Matrix2D& m) const {  // this after m
        return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
                b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
    }
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    float Determinant() const { return a * d - b * c; }
    Matrix2D Inverse() const {
        float det = Determinant();
        if (det == 0.0f) return {};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};

}  // namespace engine
