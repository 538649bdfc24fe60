#include "engine/draw/AnimationPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/draw/Keyframes.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widget.h"

namespace engine {

BW_COMPONENT_AS(engine::AnimationPlayer, "AnimationPlayer");

namespace {
using keyframes::LerpValue;
using keyframes::Sample;

// The place of the last key at or before t (-1 before the first).
template <class Key>
int Held(const std::vector<Key>& keys, float t) {
    int held = -1;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].t <= t) held = static_cast<int>(i);
    return held;
}

// When a track that goes between keys next needs a look, from time t:
// moving (true) while t is between two keys of different values (kept in
// `span`), held otherwise. A held track leaves its span alone.
template <class Key, class Span>
bool PlanTrack(const std::vector<Key>& keys, float t, float& next, Span& span) {
    if (keys.size() < 2) return false;  // none or one key: one value throughout
    if (t < keys.front().t) {
        next = std::min(next, keys.front().t);
        return false;
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t < keys[i].t) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            next = std::min(next, b.t);
            if (a.value == b.value) return false;
            span = {a.t, b.t - a.t, a.value, b.value};
            return true;
        }
    }
    return false;
}

// A moving track's value at t, as Sample finds it.
template <class Span>
auto At(const Span& s, float t) {
    return keyframes::Between(s.a, s.b, s.t0, s.span, t);
}

// The first key after t of a track whose keys act as they are passed.
template <class Key>
void PlanKeys(const std::vector<Key>& keys, float t, float& next) {
    for (const Key& k : keys)
        if (k.t > t) next = std::min(next, k.t);
}
}  // namespace

void AnimationPlayer::Fields(FieldVisitor& v) {
    v("states", states);
    v("defaultState", defaultState);
    v("speed", speed);
    v("unscaledTime", unscaledTime);
}

const AnimationState* AnimationPlayer::Find(std::string_view name) const {
    for (const AnimationState& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimationState* AnimationPlayer::Playing() const {
    if (!now_.state) return nullptr;
    if (states.data() == now_.listData && states.size() == now_.listSize) return now_.state;
    return Find(current_);
}

const AnimationState* AnimationPlayer::Current() {
    if (!now_.state) return nullptr;
    if (states.data() == now_.listData && states.size() == now_.listSize) return now_.state;
    // The state list was changed since: find the state again and go on from where it is.
    const AnimationState* s = Find(current_);
    if (!s) return nullptr;  // gone: nothing plays until it is back
    Remember(*s);
    Plan(*s, now_.time);
    return s;
}

void AnimationPlayer::Remember(const AnimationState& s) {
    now_.state = &s;
    now_.listData = states.data();
    now_.listSize = static_cast<std::uint32_t>(states.size());
    length_ = s.length;
    now_.stateSpeed = s.speed;
    now_.loop = s.loop;
    touchesTargets_ = !s.color.empty() || !s.frames.empty();
}

float AnimationPlayer::CurrentLength() const {
    const AnimationState* s = Playing();
    if (!s) return 0;
    float k = std::fabs(speed * s->speed);
    return k > 0 ? s->length / k : s->length;
}

float AnimationPlayer::NormalizedTime() const {
    const AnimationState* s = Playing();
    if (!s) return 0;
    return s->length > 0 ? now_.time / s->length : 1.0f;
}

void AnimationPlayer::Play(std::string_view name) {
    Revert();
    ++plays_;
    const AnimationState* s = Find(name);
    if (!s) {
        Log("no animation state \"" + std::string(name) + "\" on " + gameObject().Path());
        current_.clear();
        now_.state = nullptr;
        now_.finished = false;
        return;
    }
    current_ = s->name;
    Remember(*s);
    now_.time = 0;
    now_.finished = false;
    std::fill(std::begin(cursor_), std::end(cursor_), std::uint16_t{0});
    ApplyPose(*s, 0, -1);
    if (s->length <= 0) Advance(0);
}

void AnimationPlayer::Stop() {
    Revert();
    ++plays_;
    current_.clear();
    now_.state = nullptr;
    now_.finished = false;
    now_.time = 0;
}

void AnimationPlayer::Advance(float seconds) {
    const AnimationState* s = states.data() == now_.listData && states.size() == now_.listSize ? now_.state : Current();
    if (!s || now_.finished) return;
    const float previous = now_.time;
    const float rate = speed * now_.stateSpeed;
    now_.time += seconds * rate;
    // Short of the next change (which is never past the state's end) only
    // the moving tracks change: most frames end here.
    if (now_.time < now_.nextChange && rate >= 0) {
        if (now_.moving) ApplyMoving(now_.time);
        return;
    }
    if (now_.loop && length_ > 0) {
        if (now_.time >= length_) {
            // Events and switches of the lap's end still fire, then the lap starts over.
            const std::uint32_t plays = plays_;
            ApplyPose(*s, length_, previous);
            if (plays_ != plays) return;  // a listener started another state
            now_.time = std::fmod(now_.time, length_);
            ApplyPose(*s, now_.time, -1);
            return;
        }
    } else if (now_.time >= length_) {
        now_.time = length_;
        const std::uint32_t plays = plays_;
        ApplyPose(*s, now_.time, previous);
        if (plays_ != plays) return;
        now_.finished = true;
        const std::string ended = current_;
        const std::string next = s->next;
        onFinished.Emit(ended);
        // A listener may have started another state; only go on when it did not.
        if (current_ == ended && now_.finished && !next.empty()) Play(next);
        return;
    }
    // Between keys nothing changes but the moving tracks; a clock running
    // backwards poses every frame.
    if (now_.time >= now_.nextChange || rate < 0) ApplyPose(*s, now_.time, previous);
    else if (now_.moving) ApplyMoving(now_.time);
}

bool AnimationPlayer::TargetsChanged() const { return gameObject().ComponentsVersion() != posedVersion_; }

void AnimationPlayer::ApplyTracks(const AnimationState& s, float t, bool fresh) {
    if (!s.offset.empty()) WriteOffset(Sample(s.offset, t, cursor_[3]));
    if (!s.rotation.empty()) WriteRotation(Sample(s.rotation, t, cursor_[1]));
    if (!s.scale.empty()) WriteScale(Sample(s.scale, t, cursor_[0]));
    if (!s.color.empty()) WriteColor(Sample(s.color, t, cursor_[2]), fresh);
}

void AnimationPlayer::ApplyMoving(float t) {
    const unsigned moving = now_.moving;
    if (moving & kMoveOffset) WriteOffset(At(offsetSpan_, t));
    if (moving & kMoveRotation) WriteRotation(At(rotationSpan_, t));
    if (moving & kMoveScale) WriteScale(At(scaleSpan_, t));
    if (moving & kMoveColor) WriteColor(At(colorSpan_, t), false);
}

// Every frame of a moving offset or colour asks (a canvas moves its
// rectangle, a picture its transform), so the check is inline and only a
// changed object looks again out of line (bw_bench_engine Numbers/10000:
// 0.412 ms against 0.441 ms with the whole lookup out of line).
inline const AnimationPlayer::Targets& AnimationPlayer::Lookup() {
    if (targets_.valid && targets_.version == gameObject().ComponentsVersion()) return targets_;
    return LookUpAgain();
}

void AnimationPlayer::WriteOffset(Vec2 off) {
    if (off == appliedOffset_) return;
    // On a canvas the offset is the rectangle's motion away from its laid-out
    // place: the layout keeps its place, so the motion ends there.
    if (RectTransform* rect = Lookup().rect) {
        rect->SetMotionOffset(off);
        appliedOffset_ = off;
        return;
    }
    Transform& tr = gameObject().transform();
    Vec3 p = tr.LocalPosition();
    tr.SetLocalPosition({p.x + off.x - appliedOffset_.x, p.y + off.y - appliedOffset_.y, p.z});
    appliedOffset_ = off;
}

void AnimationPlayer::WriteRotation(float r) {
    if (r == appliedRotation_) return;
    Transform& tr = gameObject().transform();
    tr.SetLocalRotation(tr.LocalRotation() + r - appliedRotation_);
    appliedRotation_ = r;
}

void AnimationPlayer::WriteScale(Vec2 k) {
    if (hasBaseScale_ && k == appliedScale_) return;
    Transform& tr = gameObject().transform();
    Vec3 now = tr.LocalScale();
    // Someone else changed the scale (a flip): that becomes the base.
    if (!hasBaseScale_) {
        baseScale_ = now;
        hasBaseScale_ = true;
    } else if (appliedScale_.x != 0 && appliedScale_.y != 0 &&
               (now.x != baseScale_.x * appliedScale_.x || now.y != baseScale_.y * appliedScale_.y)) {
        baseScale_ = {now.x / appliedScale_.x, now.y / appliedScale_.y, now.z};
    }
    tr.SetLocalScale({baseScale_.x * k.x, baseScale_.y * k.y, now.z});
    appliedScale_ = k;
}

void AnimationPlayer::WriteColor(Color c, bool fresh) {
    if (tinted_ && !fresh && c == appliedColor_) return;
    const Targets& to = Lookup();
    Tint(to, c);
    tinted_ = true;
    appliedColor_ = c;
}

void AnimationPlayer::ApplyPose(const AnimationState& s, float t, float previous) {
    const bool fresh = previous < 0 || TargetsChanged();
    ApplyTracks(s, t, fresh);
    if (!s.frames.empty()) {
        const int f = Held(s.frames, t);
        if (f >= 0 && (fresh || f != appliedFrame_)) {
            const Targets& to = Lookup();
            const Sprite* sprite = s.frames[static_cast<std::size_t>(f)].sprite;
            if (to.renderer) to.renderer->sprite = sprite;
            if (to.image) to.image->sprite = sprite;
            appliedFrame_ = f;
        }
    }
    if (touchesTargets_) posedVersion_ = gameObject().ComponentsVersion();
    Plan(s, t);
    // Switches and events last: their listeners may start another state.
    if (!s.active.empty()) ApplySwitches(s, t, previous);
    for (const auto& e : s.events)
        if (previous < 0 ? e.t <= t : e.t > previous && e.t <= t) onEvent.Emit(e.name);
}

void AnimationPlayer::Plan(const AnimationState& s, float t) {
    float next = length_;
    unsigned moving = 0;
    if (PlanTrack(s.scale, t, next, scaleSpan_)) moving |= kMoveScale;
    if (PlanTrack(s.rotation, t, next, rotationSpan_)) moving |= kMoveRotation;
    if (PlanTrack(s.color, t, next, colorSpan_)) moving |= kMoveColor;
    if (PlanTrack(s.offset, t, next, offsetSpan_)) moving |= kMoveOffset;
    PlanKeys(s.frames, t, next);
    PlanKeys(s.active, t, next);
    PlanKeys(s.events, t, next);
    now_.nextChange = next;
    now_.moving = static_cast<std::uint8_t>(moving);
}

AnimationPlayer::Switches& AnimationPlayer::SwitchesFor(const AnimationState& s) {
    Switches& w = switches_;
    const std::size_t i = static_cast<std::size_t>(&s - states.data());
    if (w.list == states.data() && w.size == states.size() && w.first[i + 1] - w.first[i] == s.active.size()) return w;
    w.list = states.data();
    w.size = states.size();
    w.first.assign(1, 0);
    w.keys.clear();
    for (const AnimationState& st : states) {
        for (std::size_t i = 0; i < st.active.size(); ++i) {
            std::size_t first = i;
            for (std::size_t j = 0; j < i; ++j)
                if (st.active[j].path == st.active[i].path) {
                    first = j;
                    break;
                }
            SwitchKey& key = w.keys.emplace_back();
            key.slot = static_cast<std::uint16_t>(first);
        }
        w.first.push_back(w.keys.size());
    }
    return w;
}

void AnimationPlayer::ApplySwitches(const AnimationState& s, float t, float previous) {
    // Switches act as their keys are passed (on a fresh start, every key up
    // to t); when several keys of one path are passed at once the last wins.
    auto passed = [&](float kt) { return previous < 0 ? kt <= t : kt > previous && kt <= t; };
    if (std::none_of(s.active.begin(), s.active.end(), [&](const auto& k) { return passed(k.t); })) return;
    Switches& w = SwitchesFor(s);
    const std::size_t base = w.first[static_cast<std::size_t>(&s - states.data())];
    const std::size_t n = s.active.size();
    for (std::size_t i = 0; i < n; ++i) w.keys[base + i].last = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& k = s.active[i];
        if (!passed(k.t)) continue;
        const AnimationState::ActiveKey*& last = w.keys[base + w.keys[base + i].slot].last;
        if (!last || k.t >= last->t) last = &k;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto& k = s.active[i];
        SwitchKey& at = w.keys[base + w.keys[base + i].slot];
        if (at.last != &k) continue;
        Handle<GameObject>& child = at.child;
        if (!child) child = gameObject().Find(k.path);
        if (GameObject* c = child.Get()) c->SetActive(k.on);
    }
}

const AnimationPlayer::Targets& AnimationPlayer::LookUpAgain() {
    const GameObject& obj = gameObject();
    targets_.valid = true;
    targets_.version = obj.ComponentsVersion();
    targets_.renderers = obj.GetComponents<SpriteRenderer>();
    targets_.widgets = obj.GetComponents<Widget>();
    targets_.image = obj.GetComponent<Image>();
    targets_.rect = obj.GetComponent<RectTransform>();
    targets_.renderer = targets_.renderers.empty() ? nullptr : targets_.renderers.front();
    targets_.widget = targets_.widgets.empty() ? nullptr : targets_.widgets.front();
    targets_.more = targets_.renderers.size() > 1 || targets_.widgets.size() > 1;
    return targets_;
}

void AnimationPlayer::Tint(const Targets& to, Color c) {
    // The first of each kept apart: most objects have one, and need not read the lists.
    if (to.renderer) to.renderer->tint = c;
    if (to.widget) to.widget->tint = c;
    if (!to.more) return;
    for (std::size_t i = 1; i < to.renderers.size(); ++i) to.renderers[i]->tint = c;
    for (std::size_t i = 1; i < to.widgets.size(); ++i) to.widgets[i]->tint = c;
}

void AnimationPlayer::Revert() {
    if (!current_.empty() || tinted_) {
        Transform& tr = transform();
        if (RectTransform* rect = Lookup().rect) {
            rect->SetMotionOffset({});
        } else {
            Vec3 p = tr.LocalPosition();
            tr.SetLocalPosition({p.x - appliedOffset_.x, p.y - appliedOffset_.y, p.z});
        }
        tr.SetLocalRotation(tr.LocalRotation() - appliedRotation_);
        if (hasBaseScale_) {
            Vec3 now = tr.LocalScale();
            if (appliedScale_.x != 0 && appliedScale_.y != 0)
                tr.SetLocalScale({now.x / appliedScale_.x, now.y / appliedScale_.y, now.z});
            else tr.SetLocalScale({baseScale_.x, baseScale_.y, now.z});
        }
        if (tinted_) {
            const Targets& to = Lookup();
            Tint(to, Color{});
        }
    }
    appliedOffset_ = {};
    appliedRotation_ = 0;
    appliedScale_ = {1, 1};
    hasBaseScale_ = false;
    tinted_ = false;
    appliedFrame_ = -1;
}

void AnimationPlayer::OnEnable() {
    if (!defaultState.empty()) Play(defaultState);
}

void AnimationPlayer::Update() { Advance(unscaledTime ? time().UnscaledDeltaTime() : time().DeltaTime()); }

void AnimationPlayer::OnDestroy() {
    current_.clear();
    now_.state = nullptr;
}

}  // namespace engine
