/*
 * Runs named delayed and repeating calls from two heaps, one on game time and one on real time,
 * and holds the component methods that fill them. A component turns its delay into an absolute due
 * time on the chosen clock, and RunDue later pops what has come due. Cancelling only marks an
 * entry, which stays in its heap until it reaches the top. Owners are kept as ids, so an entry may
 * outlive its owner and is dropped when popped.
 */
#include "engine/scene/Timers.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
// Small slack so that a timer due at 1.0 s runs in the frame whose clock
// summed to 0.9999999 s.
constexpr double kSlack = 1e-6;

// The standard heap functions keep the greatest element in front, so comparing by "later" puts the
// earliest timer there, and the lower order first among equal due times.
struct Later {
    template <class E>
    bool operator()(const E& a, const E& b) const {
        return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
};
}  // namespace

void Timers::Add(Object* owner, std::string_view name, double due, double rate, Clock clock, std::function<void()> fn) {
    auto& heap = entries_[clock == Clock::Game ? 0 : 1];
    Entry e;
    e.due = due;
    e.order = nextOrder_++;
    e.id = e.order;
    e.owner = owner ? owner->GetId() : Id{};
    e.name = std::string(name);
    e.rate = rate;
    e.fn = std::move(fn);
    heap.push_back(std::move(e));
    std::push_heap(heap.begin(), heap.end(), Later{});
}

void Timers::Cancel(const Object* owner, std::string_view name) {
    const Id id = owner->GetId();
    // Marking leaves the heap order intact, where erasing from the middle would break it.
    for (auto& heap : entries_)
        for (auto& e : heap)
            if (e.owner == id && e.name == name) e.cancelled = true;
}

void Timers::CancelAll(const Object* owner) {
    const Id id = owner->GetId();
    for (auto& heap : entries_)
        for (auto& e : heap)
            if (e.owner == id) e.cancelled = true;
}

bool Timers::Has(const Object* owner, std::string_view name) const {
    const Id id = owner->GetId();
    for (const auto& heap : entries_)
        for (const auto& e : heap)
            if (!e.cancelled && e.owner == id && e.name == name) return true;
    return false;
}

size_t Timers::Count() const {
    size_t n = 0;
    for (const auto& heap : entries_)
        for (const auto& e : heap) n += e.cancelled ? 0 : 1;
    return n;
}

void Timers::RunDue(Clock clock, double now, const float* timeScale) {
    auto& heap = entries_[clock == Clock::Game ? 0 : 1];
    // A timer that a call adds on the same clock with no delay is already due, so it runs in this
    // same loop.
    while (!heap.empty() && heap.front().due <= now + kSlack) {
        // Checked before the pop, so that timers held back by a pause stay in the heap.
        if (timeScale && *timeScale <= 0) return;
        std::pop_heap(heap.begin(), heap.end(), Later{});
        // Taken out before the call, since the call may add timers and so move the vector's
        // storage.
        Entry e = std::move(heap.back());
        heap.pop_back();
        if (e.cancelled || !ids::Alive(e.owner)) continue;
        if (e.rate > 0) {
            // Put the next run in first, so that the call can cancel it by name.
            Entry next;
            // Counted from the due time, not from now, so late frames cause no drift. Due at 1.0
            // with rate 0.5 and now 2.1, it runs three times here (1.0, 1.5, 2.0) and is next due
            // at 2.5.
            next.due = e.due + e.rate;
            next.order = nextOrder_++;
            next.id = e.id;
            next.owner = e.owner;
            next.name = e.name;
            next.rate = e.rate;
            next.fn = e.fn;
            heap.push_back(std::move(next));
            std::push_heap(heap.begin(), heap.end(), Later{});
        }
        e.fn();
    }
}

// --- the component's side ---

// A component outside any world (a template's prototype) has no clocks:
// its timers and routines are not kept.

void Component::Invoke(std::string_view name, float delay, std::function<void()> fn, Clock clock) {
    World* w = GetWorld();
    if (!w) return;
    double now = clock == Clock::Game ? w->clock().gameTime : w->clock().unscaledTime;
    w->timers().Add(this, name, now + std::max(0.0f, delay), 0, clock, std::move(fn));
}

void Component::InvokeRepeating(std::string_view name, float delay, float rate, std::function<void()> fn, Clock clock) {
    World* w = GetWorld();
    if (!w) return;
    if (rate <= 0) {
        Log("InvokeRepeating " + std::string(name) + ": the rate must be above 0; calling it once");
        Invoke(name, delay, std::move(fn), clock);
        return;
    }
    double now = clock == Clock::Game ? w->clock().gameTime : w->clock().unscaledTime;
    w->timers().Add(this, name, now + std::max(0.0f, delay), rate, clock, std::move(fn));
}

void Component::CancelInvoke(std::string_view name) {
    if (World* w = GetWorld()) w->timers().Cancel(this, name);
}

void Component::CancelInvoke() {
    if (World* w = GetWorld()) w->timers().CancelAll(this);
}

bool Component::IsInvoking(std::string_view name) const {
    World* w = GetWorld();
    return w && w->timers().Has(this, name);
}

void Component::StartRoutine(std::function<bool()> step) {
    // The first step runs at once, inside the caller; a routine that finishes there is never
    // stored.
    if (step()) return;
    if (World* w = GetWorld()) w->AddRoutine(this, std::move(step));
}

}  // namespace engine
