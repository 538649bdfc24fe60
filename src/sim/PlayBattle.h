#pragma once
#include <string>

#include "sim/BattleResult.h"
#include "sim/BattleSession.h"

namespace engine {
class ResourceStore;
}

// Who plays the battle: the autoplay bot, or a player who stands still and
// takes the first card of every choice (IdlePlayer).
enum class SimPlayer { Bot, Idle };
const char* SimPlayerName(SimPlayer player);

struct PlayOptions {
    SimPlayer player = SimPlayer::Bot;
    // One physics step a frame.
    float frameTime = 0.02f;
    // A battle that neither wins nor loses in this much battle time ends as a loss.
    double timeLimit = 3600;
    // Frames in a row at time scale 0 after which a battle counts as stuck.
    int pausedFramesLimit = 2000;
    // The opening whose enemies are counted for the result's `enemiesSeen`.
    double openingSeconds = 15;
};

// Plays one battle with the chosen player until it is won or lost.
bool PlayBattle(engine::ResourceStore& store, const BattleSession::Setup& setup, const PlayOptions& options,
                BattleResult& out, std::string& error);
