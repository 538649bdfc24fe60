#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/ConfigTables.h"
#include "data/FragmentsItem.h"
#include "data/RoleBaseData.h"
#include "data/SkillItem.h"
#include "data/WeaponInfo.h"

// An account as the login chain leaves it in GameData: the role record,
// the attribute levels, the weapons, the skill ranks and the fragments.
// The simulator plays its battles with one, without a server.
//
// A profile file is one JSON object with the keys "role" (the role record
// by its field names), "attribute_levels" (one level per attribute line of
// the character table), "weapons", "skills" and "fragments" (the server's
// records), and "notes" (free text, not read). Every key may be left out:
// the profile is read over a new account, so a file names only what
// differs. Unknown keys, values of the wrong kind and levels that the
// tables have no row for are errors that name the file and the place.
struct SimProfile {
    RoleBaseData role;
    std::vector<int32_t> attribute_levels;
    std::vector<WeaponInfo> weapons;
    std::vector<SkillItem> skills;
    std::vector<FragmentsItem> fragments;

    // A new account as the game server makes one: the role record of its
    // settings (the "new_account" object of config/server.json), every
    // attribute at its first level, the first weapon unlocked and in use,
    // every skill attribute at the first rank (or the settings' rank), and
    // the settings' count of every fragment.
    static bool NewAccount(const ConfigTables& tables, std::string_view serverConfigText, SimProfile& out,
                           std::string& error);

    // Reads a profile text over `base`; `name` is the file name for errors.
    static bool Read(std::string_view text, std::string_view name, const ConfigTables& tables, const SimProfile& base,
                     SimProfile& out, std::string& error);

    // The same from a file.
    static bool ReadFile(const std::string& path, const ConfigTables& tables, const SimProfile& base, SimProfile& out,
                         std::string& error);

    // Stores the account in GameData as the login chain does: the login
    // reply's role record, the hero's values from its base values, the
    // attribute levels, the weapons sorted by id, the skills and fragments.
    void ApplyToGameData() const;

    // The account as GameData holds it now (what ApplyToGameData stores),
    // and the profile as the JSON that Read reads: the start state of a
    // battle, as the verifier of its record reads it.
    static SimProfile FromGameData();
    std::string ToJson() const;
};
