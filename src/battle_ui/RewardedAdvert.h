#pragma once
#include <functional>
#include <string>

namespace engine {
class World;
}

// The rewarded-video advert as the battle panel sees it. The advert SDK's
// layer installs its player in `Current` when it starts; the panel's advert
// buttons (revive, double reward, take all, redraw) then play a video of
// their placement first and go on only when `done(true)` comes back. With
// no player installed the buttons go on at once.
class RewardedAdvert {
public:
    virtual ~RewardedAdvert() = default;

    // Plays a video in `world` (over its screen) of the placement (a placement id of GameData: Rebirth,
    // AddLingShi, AllSkillIn, FreshSkill). Calls `done` once: true when the
    // player earned the reward, false when the video failed or was closed early.
    virtual void Show(engine::World& world, const std::string& placement, std::function<void(bool rewarded)> done) = 0;

    // The installed player; nullptr when the game runs without adverts.
    static inline RewardedAdvert* Current = nullptr;
};
