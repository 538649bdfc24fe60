#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

// How the weapons open, one after another in the order of the weapon table:
// the first is the hero's own from the start, and a weapon brought to its
// last level opens the one after it (the last weapon opens nothing). The
// server keeps the rule; the weapon panel shows its outcome at once.
namespace WeaponUnlock {

// Whether the weapon at `position` in the table is open on a new account.
constexpr bool OpenFromStart(std::size_t position) { return position == 0; }

// The position of the weapon that the weapon at `position`, now at `level`
// of its `levelCount`, opens among `weaponCount` weapons; none when it
// opens nothing.
constexpr std::optional<std::size_t> OpenedBy(std::size_t position, std::int32_t level, std::size_t levelCount,
                                              std::size_t weaponCount) {
    if (level < static_cast<std::int64_t>(levelCount) || position + 1 >= weaponCount) return std::nullopt;
    return position + 1;
}

}  // namespace WeaponUnlock
