#pragma once
#include <cstdint>
#include <functional>
#include <memory>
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
    // Called with the state's hash (BattleStateHash) once the scene is open
    // (frame 0) and after every frame: the per-frame trace.
    std::function<void(int64_t frame, uint64_t hash)> onFrame;
};

// One battle played frame by frame: PlayBattle runs it to its end at once,
// the browser a slice of frames per animation frame.
class BattlePlay {
public:
    BattlePlay(engine::ResourceStore& store, PlayOptions options);
    // Opens the battle with the chosen player; false with the reason.
    bool Open(const BattleSession::Setup& setup, std::string& error);
    // Plays one frame; false once the battle is over (won, lost, out of time or stuck).
    bool Step();
    bool Over() const { return over_; }
    // What the battle came to (once it is over).
    const BattleResult& Result() const { return result_; }
    BattleSession& Session() { return *session_; }

private:
    void Finish();

    engine::ResourceStore& store_;
    PlayOptions options_;
    std::unique_ptr<BattleSession> session_;
    BattleResult result_;
    int paused_ = 0;
    bool over_ = false;
    double started_ = 0;  // steady clock seconds
};

// Plays one battle with the chosen player until it is won or lost.
bool PlayBattle(engine::ResourceStore& store, const BattleSession::Setup& setup, const PlayOptions& options,
                BattleResult& out, std::string& error);
