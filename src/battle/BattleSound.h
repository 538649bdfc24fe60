#pragma once
#include "data/MusicController.h"
#include "data/YinXiao.h"

// A sound effect of the battle through the game's one sound player; with no
// player alive (headless tools, tests) nothing sounds.
inline void PlayYinXiao(YinXiao sound) {
    if (MusicController::instance) MusicController::instance->PlayAudioSources(sound);
}
