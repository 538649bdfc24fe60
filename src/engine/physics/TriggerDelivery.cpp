// How Physics delivers its events to the components, after the step (see
// docs/engine.md, "How a physics step finds and delivers contacts").
#include <cstddef>
#include <cstdint>

#include "engine/core/Prefetch.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

// A contact's hook on every component of `obj` that has it and is enabled, in
// the components' order. The list is read afresh at each place: a hook may
// add components (they hear the rest), while removals wait for the frame end.
void TellObject(GameObject& obj, void (Component::*hook)(TriggerArea&), unsigned bit, TriggerArea& other) {
    if (!(obj.ComponentHooks() & bit)) return;  // no component of it listens
    const auto& cs = obj.Components();
    for (std::size_t i = 0; i < cs.size(); ++i) {
        Component* c = cs[i].get();
        if (c->Hears(bit)) (c->*hook)(other);
    }
}

// Speed: an event reaches its two slots, their objects and the objects'
// components, which lie apart in memory in no order the hardware guesses.
// Delivery asks for them a few events ahead, each stage reading what an
// earlier one asked for: the slots 16 events ahead, the objects' hook bits and
// component lists 8 ahead, the lists' items 4 ahead, the components' hook bits 2
// ahead (most events reach no listener and take a few nanoseconds, so the
// stages lie far apart). With the pose pass's AskForPose, in one interleaved run:
// bw_bench_engine Triggers/ours 1.81 ms against 2.11 ms without,
// bw_bench_sim BattleFrame/10000 8.58 ms against 9.16 ms; these distances
// against half of them, in one interleaved run: BattleFrame/10000 9.12 ms
// against 9.23 ms, Triggers/ours the same within noise. Inlined by force (see Prefetch.h).
[[gnu::always_inline]] inline void AskAhead(const Physics& physics, const std::vector<trigger::Event>& list,
                                            std::size_t k) {
    const std::size_t n = list.size();
    if (k + 16 < n) physics.AskForSlots(list[k + 16]);
    for (std::size_t ahead : {8, 4, 2}) {
        if (k + ahead >= n) continue;
        for (std::int32_t slot : {list[k + ahead].a, list[k + ahead].b}) {
            const GameObject& obj = physics.ObjectAt(slot);
            const auto& cs = obj.Components();
            if (ahead == 8) {
                obj.AskForHooks();
            } else if (ahead == 4) {
                if (!cs.empty()) {
                    Prefetch(cs.data());
                    Prefetch(&cs.back());
                }
            } else {
                // Every component's hook bits and state: TellObject reads
                // them all, and the one that hears is often the last.
                for (const auto& c : cs) c->AskForHooks();
            }
        }
    }
}

// Both objects of a contact hear it: first the one whose area has the lower
// serial (the older area), then the other.
void Tell(Physics& physics, void (Component::*hook)(TriggerArea&), unsigned bit, const trigger::Event& e) {
    TriggerArea& a = physics.AreaAt(e.a);
    TriggerArea& b = physics.AreaAt(e.b);
    TellObject(physics.ObjectAt(e.a), hook, bit, b);
    TellObject(physics.ObjectAt(e.b), hook, bit, a);
}

}  // namespace

void Physics::EndSwitchedOff() {
    while (EndContacts()) {
        const auto& leaves = EndedLeaves();
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            AskAhead(*this, leaves, k);
            Tell(*this, &Component::OnTriggerExit, kHookTriggerExit, leaves[k]);
        }
        FreeEnded();
    }
}

// A hook may switch areas off: the later enters and stays of their contacts
// are skipped (their leave comes at the next EndSwitchedOff when their enter
// was delivered). Stays go only to a world where some component hears them.
void Physics::DeliverStep() {
    const trigger::Events& ev = Events();
    for (std::size_t k = 0; k < ev.leaves.size(); ++k) {
        AskAhead(*this, ev.leaves, k);
        Tell(*this, &Component::OnTriggerExit, kHookTriggerExit, ev.leaves[k]);
    }
    for (std::size_t k = 0; k < ev.enters.size(); ++k) {
        AskAhead(*this, ev.enters, k);
        const trigger::Event e = ev.enters[k];
        if (!StillLive(e)) continue;
        Entered(e);
        Tell(*this, &Component::OnTriggerEnter, kHookTriggerEnter, e);
    }
    if (!(world_.HooksHeard() & kHookTriggerStay)) return;
    for (std::size_t k = 0; k < ev.stays.size(); ++k) {
        AskAhead(*this, ev.stays, k);
        const trigger::Event e = ev.stays[k];
        if (StillLive(e)) Tell(*this, &Component::OnTriggerStay, kHookTriggerStay, e);
    }
}

}  // namespace engine
