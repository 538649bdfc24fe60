#pragma once
// The rewarded video on the screen: a short loading moment, then a video of
// `videoSeconds` with a countdown and a bar, over a dimmed backdrop that
// takes every tap. The close button ends it at any time; a video that runs
// to its end is reported to the game server (the reward callback an advert
// network's server would make); the server pays what the overlay promised,
// and only then is the reward granted, said so, and the overlay goes by
// itself a moment later. A refusal (the day's cap reached) is said too.
// It runs on the real clock, so it plays while the battle is paused.
#include <string>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "screens/AdvertSdk.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine

class AdvertOverlay : public engine::Component {
public:
    engine::Handle<engine::Text> StatusText;   // loading / playing / granted
    engine::Handle<engine::Text> RewardText;   // the reward asked for
    engine::Handle<engine::Text> CountText;    // seconds left
    engine::Handle<engine::Image> Bar;         // the video's progress
    engine::Handle<engine::Button> CloseBtn;   // ends the advert at once
    engine::Handle<engine::GameObject> Video;  // the picture that plays
    float loadSeconds = 0.5f;
    float videoSeconds = 5;
    float closeAfterReward = 1.2f;

    enum class Phase { Loading, Playing, Verifying, Rewarded, Refused, Closed };

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Starts the advert for `request`; `callback` hears its first event.
    void Begin(const AdvertSdk::Request& request, AdvertSdk::Callback callback);
    // The close button: ends the advert (before its end: without reward).
    void Close();

    Phase CurrentPhase() const { return phase_; }

private:
    void Report(std::string_view event, const std::string& detail = "");
    // The video ran to its end: the server pays, then the reward is granted.
    void Finished();
    void Refresh();

    AdvertSdk::Request request_;
    AdvertSdk::Callback callback_;
    Phase phase_ = Phase::Loading;
    float elapsed_ = 0;
    std::string refusal_;  // the player's text of a refused reward
};
