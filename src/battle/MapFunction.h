#pragma once
#include <cstdint>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

// One ground tile of the endless map. The tiles form a square block of
// MapNums x MapNums around the start; a tile jumps by the block's full width
// (or height) to the hero's side as soon as the hero is more than half a
// block away from its centre, so ground always lies around the hero.
class MapFunction : public engine::Component {
public:
    engine::Handle<engine::GameObject> player;  // the hero
    float MapWeith = 40;
    float MapHeigh = 40;
    float TotleWeith = 0;  // MapWeith * MapNums
    float TotleHeigh = 0;  // MapHeigh * MapNums
    int32_t MapNums = 2;
    bool isstart = false;  // following the hero

    void SetPlayer(engine::GameObject* ply);

    void Awake() override;
    void Update() override;
    void Fields(engine::FieldVisitor& v) override;
};
