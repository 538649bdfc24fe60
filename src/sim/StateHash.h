#pragma once
#include <cstdint>

namespace engine {
class World;
}

// A 64-bit digest of a battle's state, to tell whether two builds (or a
// replay) played the very same battle: the battle clocks, then every object
// of the scene in hierarchy order with its name, active flag and the bits of
// its local position, and the hit points of the hero and of every enemy.
// Floats are taken as bits, so a difference in the last bit shows. Left
// out: the kept objects of DontDestroyOnLoad (the game's start-up makes
// them, a headless battle does not), whoever plays (the bot), the
// joystick's ring and knob (they show the finger, and a replay steers by
// the recorded direction), and the screen's widgets (laid out only where a
// screen is; after the win they show the server's answer; the battle never
// reads them).
uint64_t BattleStateHash(engine::World& world);
