#pragma once
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/scene/GameObject.h"

namespace engine {

class UiSystem;
class World;

// Builds a frame's draw list from the world: every active sprite and world
// text, seen through the main camera, then every canvas through the UI.
class DrawListBuilder {
public:
    static void Build(World& world, UiSystem& ui, DrawList& list);
    // The world's part alone (no UI), before DrawList::Build.
    static void AddWorld(World& world, DrawList& list);
};

}  // namespace engine
