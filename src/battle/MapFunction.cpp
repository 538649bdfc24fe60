/*
 * Awake derives the block size from tile size and count, and once SetPlayer has supplied the hero,
 * Update shifts the tile on each axis independently.
 */
#include "battle/MapFunction.h"

#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"

BW_COMPONENT(MapFunction);

void MapFunction::Fields(engine::FieldVisitor& v) {
    v("MapWeith", MapWeith);
    v("MapHeigh", MapHeigh);
    v("MapNums", MapNums);
}

void MapFunction::SetPlayer(engine::GameObject* ply) {
    player = ply;
    isstart = true;
}

void MapFunction::Awake() {
    TotleWeith = MapWeith * static_cast<float>(MapNums);
    TotleHeigh = MapHeigh * static_cast<float>(MapNums);
}

void MapFunction::Update() {
    if (!isstart || !player) return;
    const engine::Vec3 pos = transform().Position();
    const engine::Vec3 hero = player->transform().Position();
    // A tile more than half a block behind the hero jumps a whole block ahead.
    float x = pos.x;
    // With 40-unit tiles and MapNums 2 the block is 80 wide: a tile at x 0 jumps to 80 when the
    // hero passes 40. Both tests use the old pos.x, so one frame moves it by at most one block.
    if (hero.x > pos.x + TotleWeith / 2) x = pos.x + TotleWeith;
    if (hero.x < pos.x - TotleWeith / 2) x = x - TotleWeith;
    float y = pos.y;
    if (hero.y > pos.y + TotleHeigh / 2) y = pos.y + TotleHeigh;
    if (hero.y < pos.y - TotleHeigh / 2) y = y - TotleHeigh;
    if (x != pos.x || y != pos.y) transform().SetPosition({x, y, pos.z});
}
