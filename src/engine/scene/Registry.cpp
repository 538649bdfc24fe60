/*
 * Keeps two tables of component types, name to entry and type to name; a lookup by type gets the
 * name first and then the entry.
 */
#include "engine/scene/Registry.h"

#include <map>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {

namespace {
struct Tables {
    std::map<std::string, Registry::Entry, std::less<>> byName;
    std::unordered_map<std::type_index, std::string> byType;
};
// Created on first use, because registrations run from static initializers in other files, in no
// set order between them.
Tables& tables() {
    static Tables t;
    return t;
}
}  // namespace

// A name taken by another type is refused and the first stays; the same pair again replaces
// itself. A type added under two names is found by both, but a lookup by type gives the later one.
bool Registry::AddEntry(std::string name, std::type_index type, Factory make) {
    Tables& t = tables();
    auto it = t.byName.find(name);
    if (it != t.byName.end() && it->second.type != type) {
        Log("component name registered twice for different types: " + name);
        return false;
    }
    t.byType.insert_or_assign(type, name);
    t.byName.insert_or_assign(name, Entry{name, type, make});
    return true;
}

const Registry::Entry* Registry::Find(std::string_view name) {
    Tables& t = tables();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : &it->second;
}

const Registry::Entry* Registry::Find(std::type_index type) {
    Tables& t = tables();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : Find(it->second);
}

std::unique_ptr<Component> Registry::Make(std::string_view name) {
    const Entry* e = Find(name);
    return e ? e->make() : nullptr;
}

std::vector<std::string> Registry::Names() {
    std::vector<std::string> names;
    for (const auto& [name, e] : tables().byName) names.push_back(name);
    return names;
}

}  // namespace engine
