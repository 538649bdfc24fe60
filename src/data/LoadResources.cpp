#include "data/LoadResources.h"

#include <string>

#include "engine/core/ResourceStore.h"

namespace {
const engine::Template* LoadTemplateAt(const std::string& path) {
    engine::ResourceStore* store = engine::Resources();
    if (!store || store->Kind(path) != engine::AssetKind::Template) return nullptr;
    return store->LoadTemplate(path);
}
}  // namespace

const engine::Sprite* LoadResources::LoadSprite(std::string_view resname) {
    engine::ResourceStore* store = engine::Resources();
    return store ? store->LoadSprite(resname) : nullptr;
}

const engine::Template* LoadResources::LoadPerfab(std::string_view resname) {
    return LoadTemplateAt("Prefabs/" + std::string(resname));
}

const engine::Template* LoadResources::LoadPerfab2(std::string_view resname) {
    return LoadTemplateAt("Perfab/" + std::string(resname));
}
