#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/WorldSystem.h"

namespace engine {

class Template;
class Timers;
class ResourceStore;
class Input;
class UiSystem;
class TextRenderer;
class AudioDevice;
class Camera;

// What a world's components use beyond the world itself: the player's input,
// the UI system, the text renderer, the audio device and the resource store.
// A Context (engine/platform/Context.h) owns them and fills this in for its
// world; a world made on its own has only what it is given.
struct Services {
    Input* input = nullptr;
    UiSystem* ui = nullptr;
    TextRenderer* text = nullptr;  // none without a font
    AudioDevice* audio = nullptr;  // none: sounds do not play
    ResourceStore* resources = nullptr;
};

// The parts of a frame that other layers fill in (input and drawing, network).
enum class Phase { Input, Network, Draw };

// Every live object, the clocks, the timers, the scenes, and the systems it
// steps (the triggers and the navigation, see WorldSystem). Game code reaches
// its own world (a component's GetWorld(), or the World& it is given);
// several worlds can run side by side.
//
// One frame (Frame):
//   input → UI and world pointer events (Phase::Input)
//   → physics steps due (FixedUpdate, then the systems' EndSwitchedOff, Step
//     and DeliverStep: trigger contacts)
//   → timers due → Update → the systems' AfterUpdate (agents keep apart) → LateUpdate
//   → network replies and routines (Phase::Network, then routines)
//   → EndSwitchedOff, deferred removals and scene change → draw (Phase::Draw)
class World {
public:
    World();
    ~World();  // removes every object (OnDisable, OnDestroy), then tells OnGone's listeners
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- objects ---
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // A copy of a template's tree at a world position (z kept), rotated about z.
    // Returns nullptr (and logs) when the template is null.
    GameObject* Instantiate(const Template* t, Vec3 position = {}, float rotation = 0, GameObject* parent = nullptr);
    // A copy of a live object's tree (name, tag, flags, local transform,
    // components and their fields; references inside the tree point into the copy).
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr, bool keepWorld = false);
    // Takes in a tree built outside any world (a copy being edited by a tool)
    // as if it were instantiated.
    GameObject* Add(std::unique_ptr<GameObject> tree, GameObject* parent = nullptr);
    // Removal at the end of the frame (or `delay` game seconds later).
    void Destroy(GameObject* obj, float delay = 0);
    void Destroy(Component* c);
    // Keeps a root object (moved to the root if needed) through scene changes.
    void DontDestroyOnLoad(GameObject* obj);

    GameObject* FindWithTag(std::string_view tag) const;  // the first active one
    std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
    GameObject* Find(std::string_view path) const;  // "Root/Child/..." among the roots
    std::vector<GameObject*> Roots() const;
    size_t ObjectCount() const;

    // --- scenes ---
    // Opens assets/scenes/NAME.json at the end of this frame: every object not
    // kept is removed, then the scene's objects are built.
    void LoadScene(std::string name);
    // Loads at once between frames (tests, the program's start); asked for
    // during a frame, it waits for the frame's end like LoadScene.
    void LoadSceneNow(const std::string& name);
    void LoadSceneFromText(std::string_view jsonText, const std::string& name);
    const std::string& ActiveSceneName() const { return sceneName_; }

    // --- the frame ---
    void Frame(float unscaledDeltaTime);
    // Adds work to a phase of every frame; returns an id for RemovePhaseHook.
    int OnPhase(Phase phase, std::function<void()> fn);
    void RemovePhaseHook(int id);
    // Called once when the world goes, after its objects (a backend drops
    // its hold on the world); returns an id for RemoveGoneHook.
    int OnGone(std::function<void()> fn);
    void RemoveGoneHook(int id);

    Clocks& clock() { return clock_; }
    Time time() { return Time(clock_); }
    Timers& timers() { return *timers_; }

    // --- the systems it steps (see WorldSystem) ---
    // The system in a slot, none until its folder made it there. The slot's
    // folder alone fills it, with its own type (Physics::Of, Navigation::Of).
    WorldSystem* System(SystemSlot slot) const { return systems_[static_cast<std::size_t>(slot)].get(); }
    WorldSystem& SetSystem(SystemSlot slot, std::unique_ptr<WorldSystem> system);
    // The hooks (kHook... bits) that some component of the world has: a
    // system passes over the events that nobody hears.
    unsigned HooksHeard() const;

    // --- the services (see Services) ---
    Services& services() { return services_; }
    Input& input() const;  // a world used with input has a Context
    UiSystem& ui() const;  // likewise
    TextRenderer* text() const { return services_.text; }
    AudioDevice* audio() const { return services_.audio; }
    // The store scenes and templates come from (none: scenes cannot load).
    void SetResources(ResourceStore* store) { services_.resources = store; }
    ResourceStore* Resources() const { return services_.resources; }
    // The enabled cameras, in the order they were enabled: the last is the
    // main one (kept by Camera).
    std::vector<Camera*>& Cameras() { return cameras_; }

    // An object outside any world: a template's prototype, or a tree that
    // scene building (or a tool) makes before Add takes it in.
    static std::unique_ptr<GameObject> NewDetached(std::string name);

private:
    // What objects, components and transforms tell their world.
    friend class GameObject;
    friend class Component;
    friend class Transform;
    void OnAttached(Component* c);
    void OnActiveChanged(GameObject* obj);
    void OnEnabledChanged(Component* c);
    void OnTagChanged(GameObject* obj, const std::string& oldTag);
    void AddRoutine(Component* owner, std::function<bool()> step);
    void OnParentChanged(GameObject* obj, GameObject* oldParent);

    void Adopt(std::vector<std::unique_ptr<GameObject>> trees, GameObject* parent);
    void ProcessRemovals();
    void RunPhase(Phase phase);
    void RunComponents(void (Component::*hook)(), unsigned bit);
    void EndSwitchedOff();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    Clocks clock_;
    std::unique_ptr<Timers> timers_;
    std::array<std::unique_ptr<WorldSystem>, static_cast<std::size_t>(SystemSlot::Count)> systems_;
    Services services_;
    std::vector<Camera*> cameras_;
    std::string sceneName_;
    bool inFrame_ = false;
};

}  // namespace engine
