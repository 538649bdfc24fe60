#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Prefetch.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class World;

// A thing in the world: a name, a tag, an active flag, a transform and
// components. Objects are created and removed through the world
// (CreateObject, Instantiate, Destroy in engine/scene/World.h), never with new/delete.
class GameObject : public Object {
public:
    ~GameObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    // Its own flag, and whether it and every parent are active.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Components, in the order they were added.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        c->SetHooks(HooksOf<T>());
        T* p = c.get();
        Attach(std::move(c));
        return p;
    }
    template <class T>
    T* GetComponent() const {
        // A final type is only ever itself: comparing types is enough, and
        // is much cheaper than a cast when many objects are looked at.
        if constexpr (std::is_final_v<T>) {
            for (const auto& c : components_) {
                const Component& component = *c;
                if (typeid(component) == typeid(T)) return static_cast<T*>(c.get());
            }
        } else {
            for (const auto& c : components_)
                if (auto* p = dynamic_cast<T*>(c.get())) return p;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    // On this object or a descendant (depth first), active or not.
    template <class T>
    T* GetComponentInChildren() const {
        if (T* p = GetComponent<T>()) return p;
        for (GameObject* child : transform_.Children())
            if (T* p = child->GetComponentInChildren<T>()) return p;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    // Changes whenever a component is added or removed, so that lookups can be kept.
    std::uint32_t ComponentsVersion() const { return componentsVersion_; }
    // The hooks (HookBits) that at least one of its components' types has.
    unsigned ComponentHooks() const { return componentHooks_; }
    // Speed: asks for what the trigger delivery reads first, its hook bits
    // and its list of components (see World's delivery).
    [[gnu::always_inline]] void AskForHooks() const {
        Prefetch(&componentHooks_);
        PrefetchEnds(components_);
    }
    // Adds a component made elsewhere (the registry's factories); returns it.
    Component* Attach(std::unique_ptr<Component> c);

    // A descendant by path ("NotGet/Get"); "" or "." is this object.
    GameObject* Find(std::string_view path) const;
    // Path from the root, "Canvas/FightView/SelectView".
    std::string Path() const;

    // Removal was asked for (it happens at the end of the frame).
    bool RemovalPending() const { return removalPending_; }
    // Kept when scenes change (see DontDestroyOnLoad).
    bool Persistent() const;
    // Whether it lives in a world (template prototypes do not).
    World* GetWorld() const { return world_; }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    GameObject();
    void UpdateActiveInHierarchy(bool parentActive);

    std::string name_;
    std::string tag_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool removalPending_ = false;
    bool removing_ = false;  // in the removal batch now
    bool persistent_ = false;
    World* world_ = nullptr;
    // Orders and places, not names (the object's name is its Id):
    std::uint64_t serial_ = 0;   // creation order: the tags' lists keep it
    std::uint64_t rootKey_ = 0;  // the order it became a root in: the world's list of roots keeps it
    std::size_t index_ = 0;      // its place in the world's dense list of objects (it owns them)
    std::uint32_t componentsVersion_ = 0;
    Transform transform_{*this};
    unsigned componentHooks_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
};

// The component T of the descendant of `root` at `path` (as
// GameObject::Find: "NotGet/Get", "" for root itself), or none; no root: none.
template <class T>
T* FindComponent(const GameObject* root, std::string_view path) {
    GameObject* o = root ? root->Find(path) : nullptr;
    return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace engine
