#include "data/LoadResources.h"

#include <string>

#include "engine/core/ResourceStore.h"
#include "engine/scene/World.h"

namespace {
// The store of the world whose frame runs (or that was made last).
engine::ResourceStore* Store() {
    engine::World* world = engine::World::Current();
    return world ? world->Resources() : nullptr;
}

const engine::Template* LoadTemplateAt(const std::string& path) {
    engine::ResourceStore* store = Store();
    if (!store || store->Kind(path) != engine::AssetKind::Template) return nullptr;
    return store->LoadTemplate(path);
}
}  // namespace

const engine::Sprite* LoadResources::LoadSprite(std::string_view resname) {
    engine::ResourceStore* store = Store();
    return store ? store->LoadSprite(resname) : nullptr;
}

const engine::Template* LoadResources::LoadPerfab(std::string_view resname) {
    return LoadTemplateAt("Prefabs/" + std::string(resname));
}

const engine::Template* LoadResources::LoadPerfab2(std::string_view resname) {
    return LoadTemplateAt("Perfab/" + std::string(resname));
}
