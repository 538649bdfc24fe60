#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AnimationState.h"
#include "engine/Component.h"
#include "engine/Signal.h"

namespace engine {

class Image;
class SpriteRenderer;
class Widget;

// Plays named states (AnimationState) on its object. Play starts a state
// from its beginning; a state that does not loop ends on its last pose,
// reports the end (Finished(), onFinished) and goes on to its "next" state
// if it has one.
//
// Fields: "states" (list of states), "defaultState" (played each time the
// object is shown; "" for none), "speed" (playback speed, 1 = as authored),
// "unscaledTime" (runs while the game is paused, for UI).
class AnimationPlayer : public Component {
public:
    std::vector<AnimationState> states;
    std::string defaultState;
    float speed = 1;
    bool unscaledTime = false;

    // The name of a state that ended; a key event's name.
    Signal<const std::string&> onFinished;
    Signal<const std::string&> onEvent;

    // Starts the state from its beginning. An unknown name stops the player
    // (and is logged).
    void Play(std::string_view name);
    // Stops and puts the object back where the animation found it.
    void Stop();

    bool HasState(std::string_view name) const { return Find(name) != nullptr; }
    const std::string& CurrentState() const { return current_; }  // "" when none
    // Seconds the current state lasts at the current speeds; 0 when none.
    float CurrentLength() const;
    float CurrentTime() const { return time_; }  // in state seconds
    float NormalizedTime() const;                // 0..1 through the state (past 1 while looping)
    bool IsPlaying() const { return !current_.empty() && !finished_; }
    bool Finished() const { return finished_; }  // the current state ran to its end

    // Moves the animation on by real seconds (Update does this each frame).
    void Advance(float seconds);

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    const AnimationState* Find(std::string_view name) const;
    const AnimationState* Current();  // Find(current_), from the kept place when it still fits
    void ApplyPose(const AnimationState& s, float t, float previous);
    void Revert();

    // The object's pictures and widgets that colour and frame tracks change,
    // looked up again only when the object's components change.
    struct Targets {
        bool valid = false;
        std::uint32_t version = 0;
        std::vector<SpriteRenderer*> renderers;
        std::vector<Widget*> widgets;
        Image* image = nullptr;
    };
    const Targets& Lookup();
    Targets targets_;

    std::string current_;
    std::size_t currentIndex_ = 0;
    float time_ = 0;
    bool finished_ = false;
    // What the pose added to the transform, so it can be taken back.
    Vec2 appliedOffset_;
    float appliedRotation_ = 0;
    Vec2 appliedScale_{1, 1};
    Vec3 baseScale_{1, 1, 1};
    bool hasBaseScale_ = false;
    bool tinted_ = false;
};

}  // namespace engine
