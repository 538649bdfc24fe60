#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The reply to a weapon upgrade. It has no record on the server's side: the
// reply is read as a JSON tree and four keys are taken, each value turned
// into text first, so that a number and a numeric string serve alike.
struct UpWeaponReply {
    std::string success;  // the text of "success"
    int32_t exp = 0;      // souls invested toward the next level
    int32_t level = 0;    // the weapon's level
    int32_t LingHun = 0;  // the player's souls left

    // Reads `text`. Returns false, leaving `out` alone, when the text is no
    // JSON object, has no "success", or (for a reply whose "success" is the
    // text "success") when "exp", "level" or "LingHun" is missing or is not a
    // decimal 32-bit integer. A refused reply only needs "success".
    static bool Read(std::string_view text, UpWeaponReply& out, std::string& error);
};
