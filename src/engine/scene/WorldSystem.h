#pragma once

namespace engine {

// A system that a world owns and steps beside its objects: the trigger areas
// (engine/physics/Physics.h) and the navigation
// (engine/navigation/Navigation.h). Each one is made in its world's slot on
// first use (`Physics::Of(world)`, `Navigation::Of(world)`), so the world
// knows these calls and nothing of the systems' types. The world makes them
// at fixed places of its frame (see World), for each system present in slot
// order; a system overrides the ones it needs.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;

    // Components switched off or removed since the last call: what ended with
    // them reaches the components still running (the trigger areas' leaves).
    // Called before each physics step, after removed objects' OnDisable
    // (before their OnDestroy), and at the end of the frame.
    virtual void EndSwitchedOff() {}
    // One physics step, after the FixedUpdates. It only computes: no game
    // code runs inside it.
    virtual void Step() {}
    // The events of that step, to the components (the trigger contacts).
    virtual void DeliverStep() {}
    // Once a frame, after the Updates and before the LateUpdates (the
    // agents keep apart); `deltaTime` is the scaled frame time, 0 paused.
    virtual void AfterUpdate(float deltaTime) { (void)deltaTime; }
};

// The world's slots, in the order its frame calls the systems.
enum class SystemSlot { Physics, Navigation, Count };

}  // namespace engine
