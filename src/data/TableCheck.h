#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "data/ConfigTables.h"

// The rules the game relies on across its sixteen tables, beyond each file
// reading soundly: every skill has its upgrade steps, every skill that can
// run out of steps has its super prop and super form, every wave position of
// the longest chapter has an enemy, every boss exists, levels run 1, 2, 3 ...
// in order, and so on. Used by `bladewave --check-tables DIR`.
class TableCheck {
public:
    // Every problem of tables that read soundly, one line each, naming the
    // file (folder + name + ".json"), the record's position and the key.
    static std::vector<std::string> Check(const ConfigTables& tables, std::string_view folder = "");

    // Reads DIR/SkillJson.json ... DIR/CommonPropJson.json and checks them.
    // Sound tables: one summary line per table on `out` ("SkillJson: 10
    // records"), result 0. Otherwise every problem, one per line, on `err`,
    // result 1.
    static int Run(const std::filesystem::path& dir, std::ostream& out, std::ostream& err);
};
