#pragma once
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {
class Pathfinder;
struct GridGraph;
}  // namespace engine

// Keeps the enemies' path-finding grid around the hero: when the hero has
// moved 50 units from the grid's centre along one axis, the grid is centred
// on the hero and scanned again.
class MapGridUpdate : public engine::Component {
public:
    engine::Handle<engine::Pathfinder> pathfind;  // set in the scene
    engine::Handle<engine::GameObject> Player;    // the hero
    engine::GridGraph* meshgraph = nullptr;       // the first graph of pathfind
    bool isstart = false;                         // following the hero

    void SetPlayer(engine::GameObject* ply);

    void Start() override;
    void Update() override;
    void Fields(engine::FieldVisitor& v) override;
};
