/*
 * Keeps an object's tag, active state and component list up to date, and finds objects by path. An
 * object in a world reports changes of tag, active flag, attached components and enabled flags to
 * that world; a detached one updates its own subtree and owns its children. Paths and persistence
 * are worked out by walking the transform tree on each call, so nothing is cached for them.
 */
#include "engine/scene/GameObject.h"

#include "engine/core/Assert.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

namespace engine {

GameObject::GameObject() = default;
GameObject::~GameObject() {
    // A tree outside any world (a template's prototype, a copy being built)
    // owns its children; the world owns the objects it holds.
    if (!world_)
        for (GameObject* child : transform_.children_) {
            // Cut the link first, so that the child does not point at this dying parent while it
            // is deleted.
            child->transform_.parent_ = nullptr;
            delete child;
        }
}

void GameObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    if (world_) world_->OnTagChanged(this, old);
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    if (world_) {
        world_->OnActiveChanged(this);
    } else {
        GameObject* p = transform_.Parent();
        UpdateActiveInHierarchy(p ? p->ActiveInHierarchy() : true);
    }
}

// Recomputes the whole subtree: below an inactive parent a child gets false though its own flag is
// true.
void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (GameObject* c : transform_.Children()) c->UpdateActiveInHierarchy(activeInHierarchy_);
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
    Component* p = c.get();
    p->owner_ = this;
    p->world_ = world_;
    p->clocks_ = world_ ? &world_->clock() : nullptr;
    components_.push_back(std::move(c));
    componentsVersion_ += 1;
    componentHooks_ |= p->Hooks();
    if (world_) world_->OnAttached(p);
    return p;
}

// Goes down one direct child per part and takes the first match by name, without backtracking: of
// two children "A", only the first is searched for "A/B". Path() begins with the root's own name,
// which Find on that root does not expect.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        const GameObject* next = nullptr;
        for (GameObject* child : cur->transform_.Children())
            if (child->name_ == part) {
                next = child;
                break;
            }
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

std::string GameObject::Path() const {
    std::string path = name_;
    for (GameObject* p = transform_.Parent(); p; p = p->transform_.Parent()) path = p->name_ + "/" + path;
    return path;
}

bool GameObject::Persistent() const {
    const GameObject* root = this;
    while (root->transform_.Parent()) root = root->transform_.Parent();
    return root->persistent_;
}

Component::~Component() {
    // components_ is the last member of GameObject and so is destroyed first; the counter is still
    // there when the object itself goes.
    if (owner_) owner_->componentsVersion_ += 1;
}

Transform& Component::transform() const { return owner_->transform(); }

void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (owner_ && owner_->world_) owner_->world_->OnEnabledChanged(this);
}

bool Component::ActiveAndEnabled() const { return enabled_ && owner_ && owner_->ActiveInHierarchy(); }

const std::string& Component::TypeName() const {
    static const std::string none;
    const Registry::Entry* e = Registry::Find(std::type_index(typeid(*this)));
    return e ? e->name : none;
}

}  // namespace engine
