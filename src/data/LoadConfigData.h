#pragma once
#include <string>

#include "data/ConfigTables.h"

namespace engine {
class ResourceStore;
}

// Turns the sixteen configuration tables into the collections of GameData,
// once per run, when the first scene starts. Nothing is half loaded: all
// sixteen files are read and checked first, and GameData is filled only when
// every one of them is sound; otherwise it stays as it was and the error
// names each bad file, record and key.
class LoadConfigData {
public:
    // The loader that filled GameData; set while loading and kept after a
    // success. A second load in the same run is refused.
    static inline LoadConfigData* instance = nullptr;

    // Where the text assets are: "tables/" + "SkillJson" and so on.
    std::string folder = "tables/";

    // Reads the tables from the store and fills GameData. Returns false with
    // the problems, one per line, and leaves GameData untouched.
    bool Load(const engine::ResourceStore& store, std::string& error);

    // The loading steps on tables already read: the skills and their
    // clones, the upgrade queues, the waves, the super-prop flags, the lists,
    // the groups and their start values. GameData's collections are expected
    // empty, as on a fresh start. The weapon table needs at least one record.
    static void Fill(ConfigTables tables);
};
