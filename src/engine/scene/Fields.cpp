/*
 * Turns JSON values into vectors, colours and paths for the field readers, and reports a wrong
 * shape through FieldReader::Fail, which throws. The readers rely on FailType not returning, so
 * the code after a failed check needs no else.
 */
#include "engine/scene/Fields.h"

#include <cstdio>

namespace engine::detail {

void FailType(FieldReader& r, const char* wanted, const Json& j) {
    std::string got = j.dump();
    if (got.size() > 60) got = got.substr(0, 57) + "...";
    r.Fail(std::string("expected ") + wanted + ", found " + got);
}

// Takes 2 to n numbers and leaves the rest of out as it was: [4, 5] read into a Vec3 keeps its old
// z.
void ReadVec(const Json& j, float* out, int n, FieldReader& r, const char* what) {
    if (!j.is_array() || j.size() < 2 || j.size() > static_cast<size_t>(n)) FailType(r, what, j);
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) FailType(r, what, j);
        out[i] = j[i].get<float>();
    }
}

void ReadColor(const Json& j, Color& c, FieldReader& r) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        unsigned v[4] = {0, 0, 0, 255};
        bool ok = s.size() == 7 || s.size() == 9;
        ok = ok && s[0] == '#';
        // Each pass reads one hex pair after the '#': "#ff8000" gives 255, 128, 0 and keeps alpha
        // at 255, so c becomes about (1, 0.5, 0, 1).
        for (size_t i = 0; ok && i + 1 < s.size(); i += 2) {
            unsigned byte = 0;
            ok = std::sscanf(s.c_str() + 1 + i, "%2x", &byte) == 1;
            v[i / 2] = byte;
        }
        if (!ok) FailType(r, "a colour \"#rrggbb\" or \"#rrggbbaa\"", j);
        c = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) FailType(r, "a colour [r, g, b, a]", j);
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) FailType(r, "a colour [r, g, b, a]", j);
        f[i] = j[i].get<float>();
    }
    c = {f[0], f[1], f[2], f[3]};
}

std::string ReadPath(const Json& j, FieldReader& r) {
    if (!j.is_string()) FailType(r, "a path text", j);
    return j.get<std::string>();
}

}  // namespace engine::detail
