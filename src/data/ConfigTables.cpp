/*
 * Loads the configuration tables in one pass into a local set, gathering errors on the way, and
 * moves that set to the caller only if no table failed.
 */
#include "data/ConfigTables.h"

#include "data/TableJson.h"
#include "engine/core/ResourceStore.h"

bool ConfigTables::Read(const engine::ResourceStore& store, std::string_view folder, ConfigTables& out,
                        std::vector<std::string>& errors) {
    ConfigTables tables;
    bool sound = true;
    tables.ForEach([&](const char* name, auto& table) {
        const std::string path = std::string(folder) + name;
        const std::string file = path + ".json";
        std::optional<std::string> text = store.ReadText(path);
        if (!text) {
            errors.push_back(file + ": the table is missing");
            sound = false;
            // Leaves only the lambda, so ForEach goes on to the next table.
            return;
        }
        std::string error;
        if (!ReadTable(*text, file, table, error)) {
            errors.push_back(error);
            sound = false;
        }
    });
    if (sound) out = std::move(tables);
    return sound;
}
