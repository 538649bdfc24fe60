/*
 * Adapts AdvertSdk to the RewardedAdvert interface: Show turns a placement id into its ad function
 * and reduces the advert's event text to a yes or no.
 */
#include "screens/AdvertSdkPlayer.h"

#include "engine/core/Log.h"
#include "screens/AdvertSdk.h"

namespace {
// The comma expression stores the pointer during static initialisation and yields true.
const bool kInstalled = (RewardedAdvert::Current = &AdvertSdkPlayer::Instance(), true);
}

AdvertSdkPlayer& AdvertSdkPlayer::Instance() {
    static AdvertSdkPlayer player;
    (void)kInstalled;
    return player;
}

void AdvertSdkPlayer::Show(engine::World& world, const std::string& placement, std::function<void(bool rewarded)> done) {
    const std::string function = AdvertSdk::FunctionFor(placement);
    if (function.empty()) {
        engine::Log("AdvertSdk: no advert for the placement \"" + placement + "\"");
        if (done) done(false);
        return;
    }
    // A revived hero or new cards must not go on behind the overlay.
    AdvertSdk::Dispatcher(
        world, function,
        [done = std::move(done)](const std::string& text) {
            // A closed advert and an error both arrive as false.
            if (done) done(AdvertSdk::IsRewarded(text));
        },
        /*reportAsItGoes=*/true);
}
