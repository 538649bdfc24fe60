#include "battle/MapGridUpdate.h"

#include "engine/navigation/Navigation.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"

BW_COMPONENT(MapGridUpdate);

namespace {
// How far the hero may stray from the grid's centre along one axis.
constexpr float kReach = 50;
}  // namespace

void MapGridUpdate::Fields(engine::FieldVisitor& v) { v("pathfind", pathfind); }

void MapGridUpdate::SetPlayer(engine::GameObject* ply) {
    Player = ply;
    isstart = true;
}

void MapGridUpdate::Start() { meshgraph = pathfind ? pathfind->FirstGraph() : nullptr; }

void MapGridUpdate::Update() {
    if (!isstart || !Player || !pathfind || !meshgraph) return;
    const engine::Vec3 hero = Player->transform().Position();
    // Each test runs against the centre as the one before may have moved it;
    // a recentring puts the hero on the centre, so at most one scan happens.
    auto recenter = [&] {
        meshgraph->SetCenter(hero);
        pathfind->Scan();
    };
    if (hero.x >= meshgraph->center.x + kReach) recenter();
    if (hero.x <= meshgraph->center.x - kReach) recenter();
    if (hero.y >= meshgraph->center.y + kReach) recenter();
    if (hero.y <= meshgraph->center.y - kReach) recenter();
}
