#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Signal.h"
#include "engine/draw/AnimationState.h"
#include "engine/scene/Component.h"

namespace engine {

class GameObject;
class Image;
class RectTransform;
class SpriteRenderer;
class Widget;

// Plays named states (AnimationState) on its object. Play starts a state
// from its beginning; a state that does not loop ends on its last pose,
// reports the end (Finished(), onFinished) and goes on to its "next" state
// if it has one.
//
// A state is read when it starts (Play): edit `states` between plays. Each
// frame only moves the clock until something is due (a key, the end of a
// held value, the state's end), and a track is written only when its value
// changes, so a crowd of walking creatures costs little.
//
// Fields: "states" (list of states), "defaultState" (played each time the
// object is shown; "" for none), "speed" (playback speed, 1 = as authored),
// "unscaledTime" (runs while the game is paused, for UI).
class AnimationPlayer : public Component {
    // What every frame reads comes first, side by side, right after what
    // every component has (and before speed, unscaledTime and states, which
    // it also reads): a frame with nothing due reads only these.
    struct Now {
        // The playing state and the list it was found in, to notice a changed list.
        const AnimationState* state = nullptr;
        const AnimationState* listData = nullptr;
        std::uint32_t listSize = 0;
        float time = 0;
        // Nothing changes before nextChange (state time, never past the
        // state's end) unless moving: a track is between two different keys,
        // kept in its span, and is posed every frame.
        float nextChange = 0;
        float stateSpeed = 1;     // read from the state at Play
        std::uint8_t moving = 0;  // the tracks between two different keys (kMoves bits)
        bool finished = false;
        bool loop = false;  // read from the state at Play
    };
    Now now_;

public:
    float speed = 1;
    bool unscaledTime = false;
    std::vector<AnimationState> states;

private:
    template <class V>
    struct Span {  // the two keys a moving track is between (kept while now_.moving has its bit)
        float t0 = 0, span = 0;
        V a{}, b{};
    };
    // The object's pictures and widgets that colour and frame tracks change,
    // looked up again only when the object's components change. The check
    // and the first of each come first: most objects have one of each.
    struct Targets {
        bool valid = false;
        bool more = false;  // more than one picture or widget: the lists below hold the rest
        std::uint32_t version = 0;
        SpriteRenderer* renderer = nullptr;  // the first of each, or nullptr
        Widget* widget = nullptr;
        Image* image = nullptr;
        RectTransform* rect = nullptr;  // on a canvas: offsets move the rectangle from its laid-out place
        std::vector<SpriteRenderer*> renderers;
        std::vector<Widget*> widgets;
    };
    // What a frame between keys reads and writes for the tracks that move
    // most (a rising, fading number), next to the clock, so that such a
    // frame reads a few lines of the player only (bw_bench_engine
    // Numbers/10000: 0.423 ms against 0.474 ms with them past the signals).
    Vec2 appliedOffset_;  // what the pose added to the position, so it can be taken back
    Span<Vec2> offsetSpan_;
    Span<Color> colorSpan_;
    Color appliedColor_;
    bool tinted_ = false;
    // What a pose reads of the player itself, beside them: a pose comes
    // to few players in a frame, each a miss of its own, so it finds these
    // in the lines the frame has read already (bw_bench_engine Numbers/10000:
    // 0.329 ms against 0.332 ms with them at the player's far end; Walk/10000:
    // 0.761 ms against 0.779 ms).
    bool touchesTargets_ = false;  // has colour or frame keys
    float length_ = 0;             // read from the state at Play
    // Bumped by Play and Stop, so that a step notices a listener that started another state.
    std::uint32_t plays_ = 0;
    int appliedFrame_ = -1;           // the frame key shown, by its place (-1 none)
    std::uint32_t posedVersion_ = 0;  // the components' version the colour and frame were written for
    // Where each track's keys were last found: scale, rotation, colour, offset.
    std::uint16_t cursor_[4] = {};
    Targets targets_;

public:
    std::string defaultState;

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
    float CurrentTime() const { return now_.time; }  // in state seconds
    float NormalizedTime() const;                    // 0..1 through the state (past 1 while looping)
    bool IsPlaying() const { return !current_.empty() && !now_.finished; }
    bool Finished() const { return now_.finished; }  // the current state ran to its end

    // Moves the animation on by real seconds (Update does this each frame).
    void Advance(float seconds);

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    const AnimationState* Find(std::string_view name) const;
    // The playing state: the one found at Play while the list stays the
    // same, else found again by name.
    const AnimationState* Playing() const;
    const AnimationState* Current();
    // Keeps what the state's every frame needs.
    void Remember(const AnimationState& s);
    // Poses the object at state time t. `previous` is the time of the last
    // pose (-1 for a fresh start: every switch up to t, every event up to t).
    void ApplyPose(const AnimationState& s, float t, float previous);
    // The tracks that go between keys (offset, rotation, scale, colour).
    void ApplyTracks(const AnimationState& s, float t, bool fresh);
    // Those of them that are moving now, from the keys kept by Plan.
    void ApplyMoving(float t);
    void WriteOffset(Vec2 off);
    void WriteRotation(float r);
    void WriteScale(Vec2 k);
    void WriteColor(Color c, bool fresh);
    void ApplySwitches(const AnimationState& s, float t, float previous);
    // Works out, from state time t, when the pose next changes.
    void Plan(const AnimationState& s, float t);
    void Revert();

    enum Moves : std::uint8_t { kMoveOffset = 1, kMoveColor = 2, kMoveScale = 4, kMoveRotation = 8 };
    const Targets& Lookup();  // the check only, inline (AnimationPlayer.cpp)
    const Targets& LookUpAgain();
    static void Tint(const Targets& to, Color c);
    bool TargetsChanged() const;

    // What the pose did to the rotation and scale, so it can be taken back.
    Span<Vec2> scaleSpan_;
    Span<float> rotationSpan_;
    float appliedRotation_ = 0;
    Vec2 appliedScale_{1, 1};

    Vec3 baseScale_{1, 1, 1};
    bool hasBaseScale_ = false;
    std::string current_;
    // The children that switch keys show and hide, for every key of every
    // state (state i's keys from first[i] on); found by path the first time
    // and kept while they live. Built when a switch is first needed.
    struct SwitchKey {
        std::uint16_t slot = 0;                           // the first key of its state with the same path
        const AnimationState::ActiveKey* last = nullptr;  // scratch, at the slot's key: the winning key
        Handle<GameObject> child;                         // used at the slot's key
    };
    struct Switches {
        const AnimationState* list = nullptr;
        std::size_t size = 0;
        std::vector<std::size_t> first;  // per state, and one past the last
        std::vector<SwitchKey> keys;     // per key of every state, side by side
    };
    Switches& SwitchesFor(const AnimationState& s);  // built again when the list changed
    Switches switches_;
};

}  // namespace engine
