#pragma once
#include <string_view>

namespace engine {
class Sprite;
class Template;
class World;
}  // namespace engine

// Assets by short name from a world's resource store. Nothing is
// cached here (the store keeps what it loaded); a missing asset, or no store,
// gives nullptr.
class LoadResources {
public:
    // The sprite at `resname` itself; callers add the folder ("UI/SkillIcon/" + icon).
    static const engine::Sprite* LoadSprite(const engine::World& world, std::string_view resname);
    // The object template "Prefabs/" + resname; nullptr when that asset is no template.
    static const engine::Template* LoadPerfab(const engine::World& world, std::string_view resname);
    // The same under "Perfab/" (the pop-up message "Tips").
    static const engine::Template* LoadPerfab2(const engine::World& world, std::string_view resname);
};
