#pragma once
// The rewarded videos of the battle panel (revive, double reward, take all,
// redraw) played by the advert layer: a placement's video, and whether the
// player earned its reward. Installed as the panel's player when the game
// starts.
#include <functional>
#include <string>

#include "battle_ui/RewardedAdvert.h"

class AdvertSdkPlayer : public RewardedAdvert {
public:
    void Show(engine::World& world, const std::string& placement, std::function<void(bool rewarded)> done) override;

    // The one player, installed in RewardedAdvert::Current at start-up.
    static AdvertSdkPlayer& Instance();
};
