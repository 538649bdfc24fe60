#pragma once
#include <cstdint>

namespace engine {
class World;
}

// A 64-bit digest of a battle's state, to tell whether a replay (or another
// build) played the very same battle: the battle clock, then every object
// of the world in hierarchy order (the kept ones, the bot, the joystick's
// ring and knob and the screen's widgets left out) with its name, active flag and the bits of
// its local position, and the hit points of the hero and of every enemy.
// Floats are taken as bits, so a difference in the last bit shows.
uint64_t BattleStateHash(engine::World& world);
