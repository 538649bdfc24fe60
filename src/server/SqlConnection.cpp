/*
 * Turns text cells into numbers, and raises StorageError for a cell that cannot be read as one to
 * its last character.
 */
#include "server/SqlConnection.h"

#include <charconv>
#include <cstdlib>

namespace server {

int64_t SqlRows::Int(size_t row, int col) const {
    const std::string& s = Text(row, col);
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size())
        throw StorageError("not an integer in column " + std::to_string(col), false);
    return v;
}

double SqlRows::Real(size_t row, int col) const {
    const std::string& s = Text(row, col);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // For an empty cell strtod stops at the start, which is also the end, so emptiness needs its
    // own test.
    if (s.empty() || end != s.c_str() + s.size())
        throw StorageError("not a number in column " + std::to_string(col), false);
    return v;
}

}  // namespace server
