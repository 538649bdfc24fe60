#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Assert.h"
#include "engine/core/Handle.h"
#include "engine/core/Prefetch.h"
#include "engine/scene/Time.h"

namespace engine {

class GameObject;
class Transform;
class FieldVisitor;
class TriggerArea;
class World;

// Which clock a timer counts: game time stops while the time scale is 0, real time does not.
enum class Clock { Game, Real };

// The frequent hooks a component type overrides, so that the world calls
// only those (see HooksOf).
enum HookBits : unsigned {
    kHookUpdate = 1,
    kHookLateUpdate = 2,
    kHookFixedUpdate = 4,
    kHookTriggerEnter = 8,
    kHookTriggerStay = 16,
    kHookTriggerExit = 32,
    kHookAll = 63,
};

// A behaviour attached to a GameObject. Override the hooks you need.
//
// Hook order for a new object: Awake (created; on the first activation for an
// object that starts inactive), then OnEnable (shown, each activation), then
// Start just before its first FixedUpdate or Update. Showing an inactive
// object again calls OnEnable again, never Awake or Start. OnDisable runs when
// the component or its object is hidden or removed, OnDestroy when it is removed.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    // Its object's world, and through it the world's services; none for a
    // template's prototype.
    World* GetWorld() const { return world_; }
    // Its world's clocks (a component in a world only). Inline and kept on the
    // component: every enemy, agent and animation reads them each frame
    // (bw_bench_sim BattleFrame/10000).
    Time time() const {
        BW_ASSERT(clocks_, "a component asks for its clocks only inside a world");
        return Time(*clocks_);
    }

    // The component's own switch. A component runs its hooks only when it is
    // enabled and its object is active in the hierarchy.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool ActiveAndEnabled() const;
    // Whether a hook of `bits` reaches it now: its type overrides the hook and
    // it is shown (OnEnable ran, OnDisable has not).
    bool Hears(unsigned bits) const { return (hooks_ & bits) && state_.enabledCalled; }
    // Speed: asks for what Hears reads (the trigger delivery), and for all
    // that a pass and the start of a hook read: the type, the hook bits and
    // state, the object, world and clocks (the every-frame passes). See the
    // fields' order below. Inlined by force (see Prefetch.h).
    [[gnu::always_inline]] void AskForHooks() const { Prefetch(&hooks_); }
    [[gnu::always_inline]] void AskForHeader() const {
        Prefetch(this);
        Prefetch(&clocks_);
    }

    // The type name it is registered under ("" when not registered).
    const std::string& TypeName() const;

    // --- hooks ---
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    // A trigger area of this object and another one began, go on, or ended
    // touching (each physics step). `other` is the other object's area.
    virtual void OnTriggerEnter(TriggerArea& other) { (void)other; }
    virtual void OnTriggerStay(TriggerArea& other) { (void)other; }
    virtual void OnTriggerExit(TriggerArea& other) { (void)other; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Declares the fields that scene and template files set and that
    // Instantiate copies. Call the base class's Fields first.
    virtual void Fields(FieldVisitor& v) { (void)v; }

    // --- named timers (game time unless told otherwise) ---
    // Runs `fn` once after `delay` seconds.
    void Invoke(std::string_view name, float delay, std::function<void()> fn, Clock clock = Clock::Game);
    // Runs `fn` after `delay` seconds and then every `rate` seconds.
    void InvokeRepeating(std::string_view name, float delay, float rate, std::function<void()> fn,
                         Clock clock = Clock::Game);
    // Removes every pending and repeating call of this component with the name.
    void CancelInvoke(std::string_view name);
    void CancelInvoke();  // all of this component's calls
    bool IsInvoking(std::string_view name) const;

    // --- routines ---
    // Runs `step` now and then once per frame (in the routines phase) until it
    // returns true or this component is removed.
    void StartRoutine(std::function<bool()> step);

private:
    // The world keeps a component's life and lists; an object and the
    // registry set the hooks its type overrides as they make it.
    friend class GameObject;
    friend class World;
    friend class Registry;
    struct State {
        bool awoken = false;
        bool started = false;
        bool enabledCalled = false;  // OnEnable ran and OnDisable has not yet
        bool destroyed = false;      // OnDestroy ran
        bool removing = false;       // being removed now
    };
    State& LifeState() { return state_; }
    unsigned Hooks() const { return hooks_; }
    void SetHooks(unsigned hooks) { hooks_ = hooks; }

    // What the frame reads of every component comes first, right after the
    // id: the hook bits and the state that Hears reads lie in one 16-byte
    // run (so in one cache line wherever the heap puts the component), then
    // the object, the world and the clocks that its hooks read. The trigger
    // delivery asks for the first run (AskForHooks), the every-frame passes
    // for all of it (AskForHeader) (bw_bench_sim BattleFrame/10000, one
    // interleaved run: 9.40 ms against 9.63 ms with the bits at bytes 40-52).
    unsigned hooks_ = kHookAll;  // unknown types get every hook
    bool enabled_ = true;
    State state_;
    GameObject* owner_ = nullptr;
    // Its object's world, kept beside the owner: components read it (and
    // their clocks through it) every frame.
    World* world_ = nullptr;
    Clocks* clocks_ = nullptr;  // its world's, beside it
    // The world's bookkeeping: the place in attach order, the every-frame
    // lists it was put in, and whether it waits in the list for its Start.
    std::uint64_t seq_ = 0;
    unsigned listed_ = 0;
    unsigned counted_ = 0;  // the hooks the world counted it for
    bool waitingStart_ = false;
};

// The frequent hooks T overrides: a hook T (or a base between T and
// Component) does not declare is still Component's, and its member pointer
// has Component's type.
template <class T>
constexpr unsigned HooksOf() {
    using Plain = void (Component::*)();
    using Touch = void (Component::*)(TriggerArea&);
    unsigned m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), Plain>) m |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), Plain>) m |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), Plain>) m |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), Touch>) m |= kHookTriggerEnter;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), Touch>) m |= kHookTriggerStay;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit), Touch>) m |= kHookTriggerExit;
    return m;
}

}  // namespace engine
