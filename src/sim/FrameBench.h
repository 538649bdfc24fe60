#pragma once
#include <cstdint>
#include <string>

#include "sim/BattleSession.h"

namespace engine {
class ResourceStore;
}

// The frame benchmark scene: the battle scene of chapter 1 with `enemies`
// enemies around the hero and all ten skills at level 11 in their super
// form. Nothing dies (the enemies and the hero have hit points to spare)
// and nothing new comes (the waves are empty), so every frame does the
// same work: the enemies chase and hit the hero, the skills fire and
// strike, the damage numbers rise.
class FrameBench {
public:
    struct Setup {
        int32_t enemies = 100;
        uint64_t seed = 1;
        SimProfile profile;
    };

    explicit FrameBench(engine::ResourceStore& store) : session_(store) {}

    bool Open(const Setup& setup, std::string& error);
    // One frame of one physics step.
    void Frame() { session_.Frame(0.02f); }
    // Enemies in the director's list now.
    size_t Alive() const;
    BattleSession& Session() { return session_; }

private:
    BattleSession session_;
};
