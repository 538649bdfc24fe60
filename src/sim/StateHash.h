#pragma once
#include <cstdint>

namespace engine {
class World;
}

// A 64-bit digest of a battle's state, to tell whether two builds (or a
// replay) played the very same battle: the battle clock, then every object
// of the scene (the kept ones of DontDestroyOnLoad left out, as the game's
// start-up makes them and a headless battle does not) in hierarchy order,
// each with its active flag and the bits of its local position, and the hit
// points of the hero and of every enemy. Floats are taken as bits, so a
// difference in the last bit shows. UI objects count by their active flag
// alone: their places are the layout's, which a window works out every
// frame and a headless battle need not, and the battle never reads them.
uint64_t BattleStateHash(engine::World& world);
