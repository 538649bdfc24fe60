/*
 * Turns short asset names into sprites and templates through the store of the given world; both
 * template loaders share one helper and differ in the folder they prefix.
 */
#include "data/LoadResources.h"

#include <string>

#include "engine/core/ResourceStore.h"
#include "engine/scene/World.h"

namespace {
const engine::Template* LoadTemplateAt(const engine::World& world, const std::string& path) {
    engine::ResourceStore* store = world.Resources();
    // Asking for the kind first makes a path that holds another sort of asset give nullptr.
    if (!store || store->Kind(path) != engine::AssetKind::Template) return nullptr;
    return store->LoadTemplate(path);
}
}  // namespace

const engine::Sprite* LoadResources::LoadSprite(const engine::World& world, std::string_view resname) {
    engine::ResourceStore* store = world.Resources();
    return store ? store->LoadSprite(resname) : nullptr;
}

const engine::Template* LoadResources::LoadPerfab(const engine::World& world, std::string_view resname) {
    return LoadTemplateAt(world, "Prefabs/" + std::string(resname));
}

const engine::Template* LoadResources::LoadPerfab2(const engine::World& world, std::string_view resname) {
    return LoadTemplateAt(world, "Perfab/" + std::string(resname));
}
