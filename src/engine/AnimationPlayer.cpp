/*
 * Drives an object's transform, tint, sprite, child switches and events from keyed tracks. Update
 * feeds frame time to Advance, which moves time_ and hands the old and new time to ApplyPose; Play
 * and Stop first call Revert to take the previous pose back. Offset, rotation and scale are laid
 * over whatever the transform holds, and the applied amounts are remembered, so other code can
 * move the object during playback. Those remembered amounts must match what is on the transform,
 * or Revert leaves the object displaced.
 */
#include "engine/AnimationPlayer.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Widget.h"

namespace engine {

BW_COMPONENT_AS(engine::AnimationPlayer, "AnimationPlayer");

namespace {
float Lerp1(float a, float b, float k) { return a + (b - a) * k; }
Vec2 LerpValue(Vec2 a, Vec2 b, float k) { return Lerp(a, b, k); }
float LerpValue(float a, float b, float k) { return Lerp1(a, b, k); }
Color LerpValue(Color a, Color b, float k) {
    return {Lerp1(a.r, b.r, k), Lerp1(a.g, b.g, k), Lerp1(a.b, b.b, k), Lerp1(a.a, b.a, k)};
}

// The value of a track at time t: linear between keys, held before the
// first and after the last.
template <class Key>
auto Sample(const std::vector<Key>& keys, float t) {
    // The track must have at least one key, since front() of an empty vector is undefined;
    // ApplyPose tests for empty before each call.
    if (t <= keys.front().t) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t < keys[i].t) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            float span = b.t - a.t;
            // The fraction of the way from a to b: with keys at 1 and 3, a time of 1.5 gives 0.25.
            return LerpValue(a.value, b.value, span > 0 ? (t - a.t) / span : 1.0f);
        }
    }
    return keys.back().value;
}

// The last key at or before t (nullptr before the first).
template <class Key>
const Key* Held(const std::vector<Key>& keys, float t) {
    const Key* held = nullptr;
    // Later entries replace earlier ones, so keys are expected in time order, and of two keys at
    // the same time the second is held.
    for (const Key& k : keys)
        if (k.t <= t) held = &k;
    return held;
}
}  // namespace

void AnimationPlayer::Fields(FieldVisitor& v) {
    v("states", states);
    v("defaultState", defaultState);
    v("speed", speed);
    v("unscaledTime", unscaledTime);
}

const AnimationState* AnimationPlayer::Find(std::string_view name) const {
    // The first state wins when names repeat. The pointer leads into `states` and is good only
    // until that list changes.
    for (const AnimationState& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimationState* AnimationPlayer::Current() {
    if (current_.empty()) return nullptr;
    // The state list may have been changed since: check the kept place first.
    if (currentIndex_ < states.size() && states[currentIndex_].name == current_) return &states[currentIndex_];
    const AnimationState* s = Find(current_);
    if (s) currentIndex_ = static_cast<std::size_t>(s - states.data());
    return s;
}

float AnimationPlayer::CurrentLength() const {
    const AnimationState* s = Find(current_);
    if (!s) return 0;
    // The sign is dropped, so backward playback still reports a positive duration, and a zero
    // speed falls back to the authored length. A length of 3 at speeds 2 and 0.75 lasts 2 seconds.
    float k = std::fabs(speed * s->speed);
    return k > 0 ? s->length / k : s->length;
}

float AnimationPlayer::NormalizedTime() const {
    const AnimationState* s = Find(current_);
    if (!s) return 0;
    return s->length > 0 ? time_ / s->length : 1.0f;
}

void AnimationPlayer::Play(std::string_view name) {
    // Must come before anything is replaced, while the applied amounts still describe the old
    // pose. An unknown name therefore also leaves the object without its former pose.
    Revert();
    const AnimationState* s = Find(name);
    if (!s) {
        Log("no animation state \"" + std::string(name) + "\" on " + gameObject().Path());
        current_.clear();
        finished_ = false;
        return;
    }
    current_ = s->name;
    time_ = 0;
    finished_ = false;
    // A negative previous time marks a fresh start, so switches and events keyed at 0 act too.
    ApplyPose(*s, 0, -1);
    // A state without length ends here and now instead of waiting for the next Update, so its
    // onFinished and next state follow within this call.
    if (s->length <= 0) Advance(0);
}

void AnimationPlayer::Stop() {
    Revert();
    current_.clear();
    finished_ = false;
    time_ = 0;
}

void AnimationPlayer::Advance(float seconds) {
    const AnimationState* s = Current();
    if (!s || finished_) return;
    const float previous = time_;
    time_ += seconds * speed * s->speed;
    if (s->loop && s->length > 0) {
        if (time_ >= s->length) {
            // Events and switches of the lap's end still fire, then the lap starts over.
            ApplyPose(*s, s->length, previous);
            // Keeps the overshoot, so the loop's rhythm does not drift: with a length of 2, time
            // 2.5 continues at 0.5.
            time_ = std::fmod(time_, s->length);
            ApplyPose(*s, time_, -1);
            return;
        }
        ApplyPose(*s, time_, previous);
        return;
    }
    if (time_ >= s->length) {
        time_ = s->length;
        ApplyPose(*s, time_, previous);
        // Set before the signal so that listeners see Finished() as true. Play clears it again,
        // which is how the test below notices a listener that restarted this same state.
        finished_ = true;
        // Both names are copied because a listener may call Play, which overwrites current_, or
        // change the state list that s points into.
        const std::string ended = current_;
        const std::string next = s->next;
        onFinished.Emit(ended);
        // A listener may have started another state; only go on when it did not.
        if (current_ == ended && finished_ && !next.empty()) Play(next);
        return;
    }
    ApplyPose(*s, time_, previous);
}

void AnimationPlayer::ApplyPose(const AnimationState& s, float t, float previous) {
    Transform& tr = transform();
    if (!s.offset.empty()) {
        Vec2 off = Sample(s.offset, t);
        Vec3 p = tr.LocalPosition();
        // Only the difference to the last offset is added, so movement by other code survives: at
        // x 10 with 2 applied, a new offset of 5 gives 13.
        tr.SetLocalPosition({p.x + off.x - appliedOffset_.x, p.y + off.y - appliedOffset_.y, p.z});
        appliedOffset_ = off;
    }
    if (!s.rotation.empty()) {
        float r = Sample(s.rotation, t);
        tr.SetLocalRotation(tr.LocalRotation() + r - appliedRotation_);
        appliedRotation_ = r;
    }
    if (!s.scale.empty()) {
        Vec2 k = Sample(s.scale, t);
        Vec3 now = tr.LocalScale();
        // Someone else changed the scale (a flip): that becomes the base.
        if (!hasBaseScale_) {
            baseScale_ = now;
            hasBaseScale_ = true;
        } else if (appliedScale_.x != 0 && appliedScale_.y != 0 &&
                   (now.x != baseScale_.x * appliedScale_.x || now.y != baseScale_.y * appliedScale_.y)) {
            // Dividing out the applied scale recovers the new base. With base 1 and applied 2, a
            // flip from 2 to -2 makes the base -1, and a next key value of 3 then gives -3.
            baseScale_ = {now.x / appliedScale_.x, now.y / appliedScale_.y, now.z};
        }
        tr.SetLocalScale({baseScale_.x * k.x, baseScale_.y * k.y, now.z});
        appliedScale_ = k;
    }
    if (!s.color.empty()) {
        Color c = Sample(s.color, t);
        const Targets& to = Lookup();
        // Colour replaces the tint outright on every renderer and widget, so there is no amount to
        // subtract later; tinted_ tells Revert to reset it.
        for (auto* r : to.renderers) r->tint = c;
        for (auto* w : to.widgets) w->tint = c;
        tinted_ = true;
    }
    if (const auto* f = Held(s.frames, t)) {
        const Targets& to = Lookup();
        // Unlike the colour, a frame goes to the first renderer only, and to the image if there is
        // one.
        if (!to.renderers.empty()) to.renderers.front()->sprite = f->sprite;
        if (to.image) to.image->sprite = f->sprite;
    }
    // Switches act as their keys are passed (on a fresh start, every key up
    // to t); when several keys of one path are passed at once the last wins.
    auto passed = [&](float kt) { return previous < 0 ? kt <= t : kt > previous && kt <= t; };
    for (const auto& k : s.active) {
        if (!passed(k.t)) continue;
        // Finds the deciding key for this path, so each path is switched at most once per call. If
        // off at 0.1 and on at 0.2 are passed together, only on is applied; at equal times the
        // later list entry wins.
        const AnimationState::ActiveKey* last = nullptr;
        for (const auto& other : s.active)
            if (other.path == k.path && passed(other.t) && (!last || other.t >= last->t)) last = &other;
        if (last == &k)
            if (GameObject* child = gameObject().Find(k.path)) child->SetActive(k.on);
    }
    // During playback the window excludes previous and includes t, so an event exactly at a
    // frame's time fires in that frame and not again in the next.
    for (const auto& e : s.events)
        if ((previous < 0 && e.t <= t && e.t <= 0) || (previous >= 0 && e.t > previous && e.t <= t))
            onEvent.Emit(e.name);
}

const AnimationPlayer::Targets& AnimationPlayer::Lookup() {
    const GameObject& obj = gameObject();
    // The cached raw pointers are used only while the object's component version is unchanged;
    // otherwise they are collected anew.
    if (targets_.valid && targets_.version == obj.ComponentsVersion()) return targets_;
    targets_.valid = true;
    targets_.version = obj.ComponentsVersion();
    targets_.renderers = obj.GetComponents<SpriteRenderer>();
    targets_.widgets = obj.GetComponents<Widget>();
    targets_.image = obj.GetComponent<Image>();
    return targets_;
}

void AnimationPlayer::Revert() {
    if (!current_.empty() || tinted_) {
        Transform& tr = transform();
        Vec3 p = tr.LocalPosition();
        tr.SetLocalPosition({p.x - appliedOffset_.x, p.y - appliedOffset_.y, p.z});
        tr.SetLocalRotation(tr.LocalRotation() - appliedRotation_);
        if (hasBaseScale_) {
            Vec3 now = tr.LocalScale();
            // Dividing keeps scale changes others made meanwhile. A pose scaled to 0 cannot be
            // divided out, so the remembered base is put back instead.
            if (appliedScale_.x != 0 && appliedScale_.y != 0)
                tr.SetLocalScale({now.x / appliedScale_.x, now.y / appliedScale_.y, now.z});
            else
                tr.SetLocalScale({baseScale_.x, baseScale_.y, now.z});
        }
        if (tinted_) {
            const Targets& to = Lookup();
            for (auto* r : to.renderers) r->tint = Color{};
            for (auto* w : to.widgets) w->tint = Color{};
        }
    }
    // Clearing the applied amounts makes a second Revert harmless, such as Play right after Stop:
    // there is nothing left to subtract.
    appliedOffset_ = {};
    appliedRotation_ = 0;
    appliedScale_ = {1, 1};
    hasBaseScale_ = false;
    tinted_ = false;
}

void AnimationPlayer::OnEnable() {
    if (!defaultState.empty()) Play(defaultState);
}

void AnimationPlayer::Update() { Advance(unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime()); }

// Ends playback without touching the transform or the targets; with no current state, Advance
// returns at once.
void AnimationPlayer::OnDestroy() { current_.clear(); }

}  // namespace engine
