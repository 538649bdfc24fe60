#pragma once
#include <string>
#include <string_view>

namespace server {

// Session tokens: 128 random bits from the operating system, written as 32
// lowercase hex digits. The server keeps only their SHA-256 hash.
class SessionToken {
public:
    static constexpr size_t kHexLength = 32;

    // A fresh token. Throws std::runtime_error when the system has no randomness to give.
    static std::string New();

    // The SHA-256 of the token's text, as 64 lowercase hex digits.
    static std::string Hash(std::string_view token);

    // Compares two hashes in time that depends only on their length.
    static bool SameHash(std::string_view a, std::string_view b);

    // 32 lowercase hex digits.
    static bool IsWellFormed(std::string_view token);
};

}  // namespace server
