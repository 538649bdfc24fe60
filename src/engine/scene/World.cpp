#include "engine/scene/World.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/core/ResourceStore.h"
#include "engine/scene/SceneBuild.h"
#include "engine/scene/Template.h"
#include "engine/scene/Timers.h"

namespace engine {

namespace {
constexpr int kMaxPhysicsStepsPerFrame = 10;

void Preorder(GameObject* o, std::vector<GameObject*>& out) {
    out.push_back(o);
    for (GameObject* c : o->transform().Children()) Preorder(c, out);
}

// How many places of a run list ahead a pass asks for the component (see RunComponents).
constexpr size_t kRunAhead = 8;

// The every-frame hooks, in the order a frame calls them, and their lists.
constexpr unsigned kRunBits[3] = {kHookFixedUpdate, kHookUpdate, kHookLateUpdate};
int RunListOf(unsigned bit) { return bit == kHookFixedUpdate ? 0 : bit == kHookUpdate ? 1 : 2; }

// Takes `gone` out of `list`. Both are in the order of `key` and every one of
// `gone` is in `list`, so one sweep from the first of them does it.
template <class Key>
void EraseInOrder(std::vector<GameObject*>& list, const std::vector<GameObject*>& gone, Key key) {
    if (gone.empty()) return;
    auto from = std::lower_bound(list.begin(), list.end(), key(gone.front()),
                                 [&key](GameObject* o, std::uint64_t k) { return key(o) < k; });
    auto out = from;
    size_t k = 0;
    for (auto it = from; it != list.end(); ++it) {
        if (k < gone.size() && *it == gone[k]) {
            ++k;
            continue;
        }
        *out++ = *it;
    }
    list.erase(out, list.end());
}

// Sets a new copy's local place so that, once under `parent` (none: a
// root), it stands at the world `position`, turned by `rotation`.
void PlaceUnder(GameObject& o, const GameObject* parent, Vec3 position, float rotation) {
    if (parent) {
        Matrix2D inv = parent->transform().WorldMatrix().Inverse();
        Vec2 xy = inv.Apply(position.xy());
        o.transform().SetLocalPosition({xy.x, xy.y, position.z - parent->transform().Position().z});
        o.transform().SetLocalRotation(rotation - parent->transform().Rotation());
    } else {
        o.transform().SetLocalPosition(position);
        o.transform().SetLocalRotation(rotation);
    }
}
}  // namespace

struct World::Impl {
    // Every object; an object's index_ is its place here.
    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<GameObject*> roots;  // in the order they became roots (rootKey_)
    std::uint64_t nextRootKey = 1;

    // Components in attach order (seq_). `on` tells whether the component
    // runs its hooks now (started, enabled, object active), so that a pass
    // reads only this list for the ones that do not. A removed one leaves a
    // hole that the list closes once enough holes gathered, in one sweep.
    struct Entry {
        Component* c;
        std::uint64_t seq;
        bool on = false;
    };
    static bool Before(const Entry& e, std::uint64_t seq) { return e.seq < seq; }
    struct List {
        std::vector<Entry> items;
        size_t holes = 0, firstHole = 0;
        Entry* Find(const Component* c) {
            auto it = std::lower_bound(items.begin(), items.end(), c->seq_, Before);
            return it != items.end() && it->c == c ? &*it : nullptr;
        }
        void Remove(const Component* c) {
            Entry* e = Find(c);
            if (!e) return;
            e->c = nullptr;
            e->on = false;
            size_t at = static_cast<size_t>(e - items.data());
            firstHole = holes == 0 ? at : std::min(firstHole, at);
            ++holes;
        }
        void CloseHoles() {
            if (holes == 0 || holes * 8 < items.size()) return;
            auto from = items.begin() + static_cast<std::ptrdiff_t>(firstHole);
            items.erase(std::remove_if(from, items.end(), [](const Entry& e) { return !e.c; }), items.end());
            holes = 0;
        }
    };
    // The components whose type has FixedUpdate, Update, LateUpdate (kRunBits).
    List run[3];
    // Shown components still waiting for their Start, in attach order. A
    // pass takes them out as it starts them, or finds them hidden again
    // (they come back when shown).
    std::vector<Entry> starting;
    size_t startCursor = 0;     // the pass's next place in `starting`
    std::uint64_t passSeq = 0;  // the component the pass is at
    bool inPass = false;
    std::uint64_t nextSeq = 1;
    // How many components in the world have each hook (by bit number).
    size_t hookCount[6] = {};
    unsigned Heard() const {
        unsigned bits = 0;
        for (int b = 0; b < 6; ++b)
            if (hookCount[b]) bits |= 1u << b;
        return bits;
    }

    std::unordered_map<std::string, std::vector<GameObject*>> tags;  // each in creation order
    std::vector<GameObject*> pendingObjects;
    std::vector<Component*> pendingComponents;
    std::optional<std::string> sceneRequest;
    std::optional<std::string> sceneText;  // a scene given as text rather than by file
    struct Hook {
        int id;
        Phase phase;
        std::function<void()> fn;
    };
    std::vector<Hook> hooks;
    int nextHook = 0;
    std::vector<std::pair<int, std::function<void()>>> goneHooks;
    struct Routine {
        Id owner;  // none once the routine is done
        std::function<bool()> step;
    };
    std::vector<Routine> routines;
    std::uint64_t nextSerial = 1;

    void SetActiveTree(GameObject* o, bool parentActive);
    void Register(GameObject* o);
    void Track(Component* c);
    void Untrack(Component* c);
    void EnableHooks(Component* c);
    void DisableHooks(Component* c);
    void SetRunning(Component* c, bool on) {
        for (int k = 0; k < 3; ++k)
            if (c->listed_ & kRunBits[k])
                if (Entry* e = run[k].Find(c)) e->on = on;
    }
    void WaitForStart(Component* c);
    // The stages of removing what is pending (World::ProcessRemovals).
    struct Removal {
        std::vector<GameObject*> tops;  // the roots of the removed subtrees
        std::vector<GameObject*> all;   // every removed object, each subtree in preorder
        std::vector<Component*> lone;   // components removed on their own (their object stays)
    };
    Removal TakeRemovals();
    void HideRemoved(const Removal& r);
    static void DestroyRemoved(const Removal& r);
    void ForgetRemoved(const Removal& r);
    void UnlinkRemoved(const std::vector<GameObject*>& tops);
    void EraseTags(const std::vector<GameObject*>& all);
    void Free(const std::vector<GameObject*>& all);
    void AddRoot(GameObject* o) {
        o->rootKey_ = nextRootKey++;
        roots.push_back(o);
    }
    void RemoveRoot(GameObject* o) {
        auto it = std::lower_bound(roots.begin(), roots.end(), o->rootKey_,
                                   [](GameObject* r, std::uint64_t k) { return r->rootKey_ < k; });
        if (it != roots.end() && *it == o) roots.erase(it);
    }
    void RemoveTag(GameObject* o, const std::string& tag) {
        auto it = tags.find(tag);
        if (it == tags.end()) return;
        auto& v = it->second;
        auto at = std::lower_bound(v.begin(), v.end(), o->serial_,
                                   [](GameObject* x, std::uint64_t k) { return x->serial_ < k; });
        if (at != v.end() && *at == o) v.erase(at);
        if (v.empty()) tags.erase(it);
    }
};

// Calls Awake (once) and OnEnable for a component whose object is active.
void World::Impl::EnableHooks(Component* c) {
    Component::State& s = c->LifeState();
    if (s.destroyed || !c->gameObject().ActiveInHierarchy()) return;
    if (!s.awoken) {
        s.awoken = true;
        c->Awake();
    }
    if (c->Enabled() && c->gameObject().ActiveInHierarchy() && !s.enabledCalled && !s.destroyed) {
        s.enabledCalled = true;
        if (s.started) SetRunning(c, true);
        else WaitForStart(c);
        c->OnEnable();
    }
}

void World::Impl::DisableHooks(Component* c) {
    Component::State& s = c->LifeState();
    if (s.enabledCalled) {
        s.enabledCalled = false;
        if (s.started) SetRunning(c, false);
        c->OnDisable();
    }
}

void World::Impl::WaitForStart(Component* c) {
    if (c->waitingStart_) return;
    c->waitingStart_ = true;
    auto at = std::upper_bound(starting.begin(), starting.end(), c->seq_,
                               [](std::uint64_t seq, const Entry& e) { return seq < e.seq; });
    size_t pos = static_cast<size_t>(at - starting.begin());
    starting.insert(at, Entry{c, c->seq_, false});
    // A component the running pass is already past waits for the next pass.
    if (inPass && (pos < startCursor || (pos == startCursor && c->seq_ <= passSeq))) ++startCursor;
}

void World::Impl::Track(Component* c) {
    c->seq_ = nextSeq++;
    c->listed_ = 0;
    c->counted_ = c->Hooks() & kHookAll;
    for (int b = 0; b < 6; ++b) hookCount[b] += (c->counted_ >> b) & 1u;
    for (int k = 0; k < 3; ++k)
        if (c->Hooks() & kRunBits[k]) {
            run[k].items.push_back({c, c->seq_, false});
            c->listed_ |= kRunBits[k];
        }
}

void World::Impl::Untrack(Component* c) {
    for (int b = 0; b < 6; ++b) hookCount[b] -= (c->counted_ >> b) & 1u;
    c->counted_ = 0;
    for (int k = 0; k < 3; ++k)
        if (c->listed_ & kRunBits[k]) run[k].Remove(c);
    c->listed_ = 0;
    if (c->waitingStart_) {
        c->waitingStart_ = false;
        auto it = std::lower_bound(starting.begin(), starting.end(), c->seq_, Before);
        if (it != starting.end() && it->c == c) it->c = nullptr;
    }
}

void World::Impl::SetActiveTree(GameObject* o, bool parentActive) {
    bool was = o->ActiveInHierarchy();
    bool now = parentActive && o->ActiveSelf();
    o->activeInHierarchy_ = now;
    if (now != was) {
        const auto& cs = o->Components();
        for (size_t i = 0; i < cs.size(); ++i) {
            if (now) EnableHooks(cs[i].get());
            else DisableHooks(cs[i].get());
        }
    }
    std::vector<GameObject*> kids = o->transform().Children();
    for (GameObject* k : kids) SetActiveTree(k, o->ActiveInHierarchy());
}

void World::Impl::Register(GameObject* o) {
    o->serial_ = nextSerial++;
    o->index_ = objects.size();
    objects.emplace_back(o);
    if (!o->Tag().empty()) tags[o->Tag()].push_back(o);
    for (const auto& c : o->Components()) Track(c.get());
}

World::World() : impl_(std::make_unique<Impl>()) { timers_ = std::make_unique<Timers>(); }

World::~World() {
    for (GameObject* r : impl_->roots) Destroy(r);
    ProcessRemovals();
    auto gone = std::move(impl_->goneHooks);
    for (auto& [id, fn] : gone) fn();
}

Input& World::input() const {
    BW_ASSERT(services_.input, "the world belongs to a Context, which gives it input");
    return *services_.input;
}

UiSystem& World::ui() const {
    BW_ASSERT(services_.ui, "the world belongs to a Context, which gives it a UI");
    return *services_.ui;
}

WorldSystem& World::SetSystem(SystemSlot slot, std::unique_ptr<WorldSystem> system) {
    auto& at = systems_[static_cast<std::size_t>(slot)];
    // Components hold on to their system for as long as the world lives.
    BW_ASSERT(!at && system, "a world's system slot is filled once, with a system");
    at = std::move(system);
    return *at;
}

unsigned World::HooksHeard() const { return impl_->Heard(); }

std::unique_ptr<GameObject> World::NewDetached(std::string name) {
    std::unique_ptr<GameObject> o(new GameObject());
    o->SetName(std::move(name));
    return o;
}

// Takes detached trees into the world: first every object of every tree is
// registered, then the trees are linked and shown, so that the Awake of any
// of them can find all the others.
void World::Adopt(std::vector<std::unique_ptr<GameObject>> trees, GameObject* parent) {
    std::vector<GameObject*> roots;
    for (auto& t : trees) {
        GameObject* root = t.release();
        std::vector<GameObject*> all;
        Preorder(root, all);
        for (GameObject* o : all) {
            o->world_ = this;
            for (const auto& c : o->Components()) {
                c->world_ = this;
                c->clocks_ = &clock_;
            }
            o->activeInHierarchy_ = false;
            impl_->Register(o);
        }
        if (parent) {
            root->transform_.parent_ = parent;
            parent->transform_.children_.push_back(root);
        } else {
            impl_->AddRoot(root);
        }
        roots.push_back(root);
    }
    // Every object knows whether it is active before the first hook runs, so
    // that an Awake can find (by tag) any other object of the same load.
    std::vector<GameObject*> all;
    for (GameObject* root : roots) {
        GameObject* p = root->transform().Parent();
        root->UpdateActiveInHierarchy(p ? p->ActiveInHierarchy() : true);
        Preorder(root, all);
    }
    std::vector<Handle<GameObject>> handles(all.begin(), all.end());
    for (auto& h : handles) {
        GameObject* o = h.Get();
        if (!o || o->world_ != this || !o->ActiveInHierarchy()) continue;
        const auto& cs = o->Components();
        for (size_t i = 0; i < cs.size(); ++i) impl_->EnableHooks(cs[i].get());
    }
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    std::vector<std::unique_ptr<GameObject>> t;
    t.push_back(NewDetached(std::move(name)));
    GameObject* o = t.back().get();
    Adopt(std::move(t), parent);
    return o;
}

GameObject* World::Instantiate(const Template* t, Vec3 position, float rotation, GameObject* parent) {
    if (!t) {
        Log("Instantiate: no template");
        return nullptr;
    }
    std::unique_ptr<GameObject> copy = build::CloneTree(t->Root());
    GameObject* o = copy.get();
    PlaceUnder(*o, parent, position, rotation);  // before anything runs
    std::vector<std::unique_ptr<GameObject>> trees;
    trees.push_back(std::move(copy));
    Adopt(std::move(trees), parent);
    return o;
}

GameObject* World::Instantiate(const GameObject& original, GameObject* parent, bool keepWorld) {
    std::unique_ptr<GameObject> copy = build::CloneTree(original);
    GameObject* o = copy.get();
    Vec3 worldPos = original.transform().Position();
    float worldRot = original.transform().Rotation();
    bool world = keepWorld || !parent;
    std::vector<std::unique_ptr<GameObject>> trees;
    trees.push_back(std::move(copy));
    if (world) {
        // The local values are set before it is linked and shown.
        PlaceUnder(*o, parent, worldPos, worldRot);
        if (!parent) o->transform().SetLocalScale(original.transform().LossyScale());
    }
    Adopt(std::move(trees), parent);
    return o;
}

GameObject* World::Add(std::unique_ptr<GameObject> tree, GameObject* parent) {
    if (!tree || tree->world_) return nullptr;
    GameObject* o = tree.get();
    std::vector<std::unique_ptr<GameObject>> trees;
    trees.push_back(std::move(tree));
    Adopt(std::move(trees), parent);
    return o;
}

void World::Destroy(GameObject* obj, float delay) {
    if (!obj || obj->world_ != this) return;
    if (delay > 0) {
        timers_->Add(obj, "", clock_.gameTime + delay, 0, Clock::Game, [this, obj] { Destroy(obj); });
        return;
    }
    if (obj->removalPending_) return;
    obj->removalPending_ = true;
    impl_->pendingObjects.push_back(obj);
}

void World::Destroy(Component* c) {
    if (!c || !c->owner_ || c->owner_->world_ != this) return;
    impl_->pendingComponents.push_back(c);
}

void World::DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    if (obj->transform().Parent()) obj->transform().SetParent(nullptr, true);
    obj->persistent_ = true;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    auto it = impl_->tags.find(std::string(tag));
    if (it == impl_->tags.end()) return nullptr;
    for (GameObject* o : it->second)
        if (o->ActiveInHierarchy() && !o->removalPending_) return o;
    return nullptr;
}

std::vector<GameObject*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = impl_->tags.find(std::string(tag));
    if (it == impl_->tags.end()) return out;
    for (GameObject* o : it->second)
        if (o->ActiveInHierarchy() && !o->removalPending_) out.push_back(o);
    return out;
}

GameObject* World::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (GameObject* r : impl_->roots)
        if (r->Name() == first) {
            if (GameObject* o = r->Find(rest)) return o;
        }
    return nullptr;
}

std::vector<GameObject*> World::Roots() const { return impl_->roots; }
size_t World::ObjectCount() const { return impl_->objects.size(); }

// --- notifications from objects ---

void World::OnAttached(Component* c) {
    impl_->Track(c);
    if (c->gameObject().ActiveInHierarchy()) impl_->EnableHooks(c);
}

void World::OnActiveChanged(GameObject* obj) {
    GameObject* p = obj->transform().Parent();
    impl_->SetActiveTree(obj, p ? p->ActiveInHierarchy() : true);
}

void World::OnEnabledChanged(Component* c) {
    if (!c->gameObject().ActiveInHierarchy()) return;
    if (c->Enabled()) impl_->EnableHooks(c);
    else impl_->DisableHooks(c);
}

void World::OnTagChanged(GameObject* obj, const std::string& oldTag) {
    if (!oldTag.empty()) impl_->RemoveTag(obj, oldTag);
    if (!obj->Tag().empty()) {
        // Keep the tag's list in creation order.
        auto& v = impl_->tags[obj->Tag()];
        auto at = std::upper_bound(v.begin(), v.end(), obj,
                                   [](GameObject* a, GameObject* b) { return a->serial_ < b->serial_; });
        v.insert(at, obj);
    }
}

void World::OnParentChanged(GameObject* obj, GameObject* oldParent) {
    if (!oldParent) impl_->RemoveRoot(obj);
    GameObject* p = obj->transform().Parent();
    if (!p) impl_->AddRoot(obj);
    impl_->SetActiveTree(obj, p ? p->ActiveInHierarchy() : true);
}

void World::AddRoutine(Component* owner, std::function<bool()> step) {
    impl_->routines.push_back({owner->GetId(), std::move(step)});
}

int World::OnPhase(Phase phase, std::function<void()> fn) {
    impl_->hooks.push_back({++impl_->nextHook, phase, std::move(fn)});
    return impl_->nextHook;
}

void World::RemovePhaseHook(int id) {
    auto& h = impl_->hooks;
    h.erase(std::remove_if(h.begin(), h.end(), [id](const Impl::Hook& x) { return x.id == id; }), h.end());
}

int World::OnGone(std::function<void()> fn) {
    impl_->goneHooks.emplace_back(++impl_->nextHook, std::move(fn));
    return impl_->nextHook;
}

void World::RemoveGoneHook(int id) {
    std::erase_if(impl_->goneHooks, [id](const auto& h) { return h.first == id; });
}

void World::RunPhase(Phase phase) {
    auto hooks = impl_->hooks;  // a hook may add or remove hooks
    for (auto& h : hooks)
        if (h.phase == phase) h.fn();
}

// --- removal ---

void World::ProcessRemovals() {
    // Hooks of removed objects may remove more: those go in the next round.
    while (!impl_->pendingObjects.empty() || !impl_->pendingComponents.empty()) {
        const Impl::Removal r = impl_->TakeRemovals();
        impl_->HideRemoved(r);    // 1. OnDisable (trigger areas end their contacts)
        EndSwitchedOff();         // 2. the objects that stay hear of the contacts that ended
        Impl::DestroyRemoved(r);  // 3. OnDestroy
        impl_->ForgetRemoved(r);  // 4. unlink and free, in time with what was removed, not with the world
        impl_->UnlinkRemoved(r.tops);
        impl_->EraseTags(r.all);
        impl_->Free(r.all);
    }
}

// Takes what is pending and marks it: whole subtrees go, and a descendant
// named on its own is covered by its root.
World::Impl::Removal World::Impl::TakeRemovals() {
    std::vector<GameObject*> batch;
    std::swap(batch, pendingObjects);
    std::vector<Component*> compBatch;
    std::swap(compBatch, pendingComponents);
    Removal r;
    for (GameObject* o : batch) o->removing_ = true;
    for (GameObject* o : batch) {
        bool under = false;
        for (GameObject* p = o->transform().Parent(); p && !under; p = p->transform().Parent()) under = p->removing_;
        if (!under) r.tops.push_back(o);
    }
    for (GameObject* t : r.tops) Preorder(t, r.all);
    for (GameObject* o : r.all) {
        o->removalPending_ = true;
        o->removing_ = true;
        for (const auto& c : o->Components()) c->LifeState().removing = true;
    }
    for (Component* c : compBatch)
        if (!c->LifeState().removing) {
            c->LifeState().removing = true;
            r.lone.push_back(c);
        }
    return r;
}

void World::Impl::HideRemoved(const Removal& r) {
    for (GameObject* o : r.all)
        for (const auto& c : o->Components()) DisableHooks(c.get());
    for (Component* c : r.lone) DisableHooks(c);
}

// OnDestroy, for components that were created (Awake ran).
void World::Impl::DestroyRemoved(const Removal& r) {
    auto destroy = [](Component* c) {
        Component::State& s = c->LifeState();
        if (s.awoken && !s.destroyed) {
            s.destroyed = true;
            c->OnDestroy();
        }
    };
    for (GameObject* o : r.all)
        for (const auto& c : o->Components()) destroy(c.get());
    for (Component* c : r.lone) destroy(c);
}

// Out of the run lists; a lone component also leaves its object.
void World::Impl::ForgetRemoved(const Removal& r) {
    for (GameObject* o : r.all)
        for (const auto& c : o->Components()) Untrack(c.get());
    for (Component* c : r.lone) Untrack(c);
    for (auto& list : run) list.CloseHoles();
    for (Component* c : r.lone) {
        GameObject* owner = c->owner_;
        std::erase_if(owner->components_, [c](const auto& p) { return p.get() == c; });
        owner->componentHooks_ = 0;
        for (const auto& k : owner->components_) owner->componentHooks_ |= k->Hooks();
    }
}

// The removed subtrees leave their parents' lists, one sweep per parent, and
// the roots: those keep their order, one sweep from the first one gone.
void World::Impl::UnlinkRemoved(const std::vector<GameObject*>& tops) {
    std::vector<GameObject*> gone, goneRoots;
    for (GameObject* t : tops) (t->transform().Parent() ? gone : goneRoots).push_back(t);
    std::sort(gone.begin(), gone.end(), [](GameObject* a, GameObject* b) {
        return a->transform_.parent_ != b->transform_.parent_ ? a->transform_.parent_ < b->transform_.parent_ : a < b;
    });
    for (size_t i = 0; i < gone.size();) {
        GameObject* p = gone[i]->transform_.parent_;
        size_t j = i;
        while (j < gone.size() && gone[j]->transform_.parent_ == p) ++j;
        auto from = gone.begin() + static_cast<std::ptrdiff_t>(i), to = gone.begin() + static_cast<std::ptrdiff_t>(j);
        std::erase_if(p->transform_.children_, [&](GameObject* c) { return std::binary_search(from, to, c); });
        for (auto it = from; it != to; ++it) (*it)->transform_.parent_ = nullptr;
        i = j;
    }
    auto rootKey = [](const GameObject* o) { return o->rootKey_; };
    std::sort(goneRoots.begin(), goneRoots.end(),
              [&](GameObject* a, GameObject* b) { return rootKey(a) < rootKey(b); });
    EraseInOrder(roots, goneRoots, rootKey);
}

// The tags' lists keep their order: one sweep per tag.
void World::Impl::EraseTags(const std::vector<GameObject*>& all) {
    std::vector<GameObject*> gone;
    for (GameObject* o : all)
        if (!o->Tag().empty()) gone.push_back(o);
    std::sort(gone.begin(), gone.end(), [](GameObject* a, GameObject* b) {
        return a->tag_ != b->tag_ ? a->tag_ < b->tag_ : a->serial_ < b->serial_;
    });
    auto serial = [](const GameObject* o) { return o->serial_; };
    for (size_t i = 0; i < gone.size();) {
        size_t j = i;
        std::vector<GameObject*> same;
        while (j < gone.size() && gone[j]->tag_ == gone[i]->tag_) same.push_back(gone[j++]);
        auto it = tags.find(gone[i]->tag_);
        if (it != tags.end()) {
            EraseInOrder(it->second, same, serial);
            if (it->second.empty()) tags.erase(it);
        }
        i = j;
    }
}

// Frees them (a parent before its children): the last object takes each one's place.
void World::Impl::Free(const std::vector<GameObject*>& all) {
    for (GameObject* o : all) {
        size_t at = o->index_;
        std::unique_ptr<GameObject> freed = std::move(objects[at]);
        if (at + 1 != objects.size()) {
            objects[at] = std::move(objects.back());
            objects[at]->index_ = at;
        }
        objects.pop_back();
    }
}

// --- scenes ---

namespace {
struct BuiltScene {
    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<GameObject*> persistent;
};
}  // namespace

void World::LoadScene(std::string name) {
    impl_->sceneRequest = std::move(name);
    impl_->sceneText.reset();
}

void World::LoadSceneNow(const std::string& name) {
    if (inFrame_) {
        // Removing objects in the middle of the frame's passes is not safe:
        // the scene opens at the end of the frame instead.
        LoadScene(name);
        return;
    }
    ResourceStore* store = Resources();
    std::optional<std::string> text = store ? store->ReadText("scenes/" + name) : std::nullopt;
    if (!text) throw LoadError("scene " + name + ": no file scenes/" + name + ".json");
    LoadSceneFromText(*text, name);
}

void World::LoadSceneFromText(std::string_view jsonText, const std::string& name) {
    if (inFrame_) {
        impl_->sceneRequest = name;
        impl_->sceneText = std::string(jsonText);
        return;
    }
    Json doc;
    try {
        doc = Json::parse(jsonText);
    } catch (const Json::parse_error& e) {
        throw LoadError("scene " + name + ": not valid JSON: " + e.what());
    }
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        throw LoadError("scene " + name + ": needs a list \"objects\"");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "name")
            throw LoadError("scene " + name + ": unknown key \"" + it.key() + "\"");

    build::Context ctx;
    ctx.file = "scene " + name;
    ctx.resources = Resources();
    std::vector<std::unique_ptr<GameObject>> roots;
    for (const Json& node : doc["objects"]) roots.push_back(build::BuildObject(node, ctx, ""));
    // Paths start at a root of the new scene, or at a kept object.
    std::vector<GameObject*> kept;
    for (GameObject* r : impl_->roots)
        if (r->persistent_) kept.push_back(r);
    build::ResolveFixups(ctx, [&](const std::string& path) -> GameObject* {
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
        std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
        for (auto& r : roots)
            if (r->Name() == first)
                if (GameObject* o = r->Find(rest)) return o;
        for (GameObject* r : kept)
            if (r->Name() == first)
                if (GameObject* o = r->Find(rest)) return o;
        return nullptr;
    });

    // The old scene goes (its objects get their last hooks), then the new one comes.
    for (GameObject* r : impl_->roots)
        if (!r->persistent_) Destroy(r);
    ProcessRemovals();
    sceneName_ = name;
    std::vector<GameObject*> persistent = ctx.persistent;
    for (GameObject* p : persistent) p->persistent_ = true;
    Adopt(std::move(roots), nullptr);
}

// --- the frame ---

// One pass of an every-frame hook: the components whose type has it and the
// ones waiting for their Start go together in attach order, so that a Start
// comes just where the component's hook would. Components added during the
// pass wait for the next one.
void World::RunComponents(void (Component::*hook)(), unsigned bit) {
    Impl& m = *impl_;
    std::erase_if(m.starting, [](const Impl::Entry& e) { return !e.c; });
    auto& run = m.run[RunListOf(bit)].items;
    const size_t n = run.size();
    const std::uint64_t limit = m.nextSeq;
    constexpr std::uint64_t kNone = ~std::uint64_t(0);
    size_t i = 0;
    m.startCursor = 0;
    m.inPass = true;
    for (;;) {
        // The next component waiting for its Start (a hook may have shown one).
        size_t& j = m.startCursor;
        while (j < m.starting.size() && !m.starting[j].c) ++j;
        const std::uint64_t startSeq = j < m.starting.size() && m.starting[j].seq < limit ? m.starting[j].seq : kNone;
        // The hooks of the running components before it.
        bool ran = false;
        while (i < n && run[i].seq < startSeq) {
            // The hook reads its component first (its type, then its object
            // and clocks): ask for the one that runs a few places ahead.
            // Asked at every place, also one that does not run, so that each
            // running component is asked for once: an enemy's five entries,
            // three of them running, left two of its three components
            // unasked when only running places asked (bw_bench_sim
            // BattleFrame/10000, one interleaved run: 9.15 ms against 9.72 ms).
            if (i + kRunAhead < n && run[i + kRunAhead].on) run[i + kRunAhead].c->AskForHeader();
            const Impl::Entry& e = run[i++];
            if (!e.on) continue;
            m.passSeq = e.seq;
            (e.c->*hook)();
            ran = true;
            break;
        }
        if (ran) continue;
        if (startSeq == kNone) break;
        // Its first pass (it may have been hidden again since it was shown).
        Component* c = m.starting[j].c;
        m.starting[j].c = nullptr;
        c->waitingStart_ = false;
        ++j;
        m.passSeq = startSeq;
        const bool hasHook = i < n && run[i].seq == startSeq;
        if (hasHook) ++i;
        Component::State& s = c->LifeState();
        if (!s.enabledCalled) continue;  // shown again later, it waits again
        s.started = true;
        m.SetRunning(c, true);
        c->Start();
        if (hasHook && s.enabledCalled) (c->*hook)();
    }
    m.inPass = false;
}

// The systems in their slots' order: the physics, then the navigation.
void World::EndSwitchedOff() {
    for (auto& s : systems_)
        if (s) s->EndSwitchedOff();
}

void World::Frame(float dt) {
    Clocks& k = clock_;
    inFrame_ = true;
    // Whole microseconds (see Clocks::frameMicros); a step given in them comes back unchanged.
    k.frameMicros = std::isfinite(dt) && dt > 0 ? std::llround(static_cast<double>(dt) * 1e6) : 0;
    dt = static_cast<float>(static_cast<double>(k.frameMicros) / 1e6);
    k.unscaledDeltaTime = dt;
    k.unscaledTime += dt;
    k.deltaTime = dt * k.timeScale;
    k.gameTime += k.deltaTime;
    k.physicsAccumulator += k.deltaTime;

    RunPhase(Phase::Input);

    int steps = 0;
    // A pause set by a step stops the steps still due in this frame.
    while (k.physicsAccumulator >= Time::FixedDeltaTime - 1e-7 && k.timeScale > 0) {
        if (steps == kMaxPhysicsStepsPerFrame) {
            k.physicsAccumulator = 0;  // far behind: drop the rest rather than spiral
            break;
        }
        k.physicsAccumulator -= Time::FixedDeltaTime;
        k.fixedTime += Time::FixedDeltaTime;
        k.inFixedStep = true;
        RunComponents(&Component::FixedUpdate, kHookFixedUpdate);
        // The step calls no game code; its events come after it.
        EndSwitchedOff();
        for (auto& s : systems_)
            if (s) s->Step();
        for (auto& s : systems_)
            if (s) s->DeliverStep();
        k.inFixedStep = false;
        ++steps;
    }

    timers_->RunDue(Clock::Game, k.gameTime, &k.timeScale);
    timers_->RunDue(Clock::Real, k.unscaledTime);

    RunComponents(&Component::Update, kHookUpdate);
    for (auto& s : systems_)  // the agents keep apart, after their own steps
        if (s) s->AfterUpdate(k.deltaTime);
    RunComponents(&Component::LateUpdate, kHookLateUpdate);

    RunPhase(Phase::Network);
    {
        auto& rs = impl_->routines;
        size_t n = rs.size();
        for (size_t i = 0; i < n && i < rs.size(); ++i) {
            if (!ids::Alive(rs[i].owner)) continue;
            auto step = rs[i].step;  // the step may start new routines
            if (step()) rs[i].owner = {};
        }
        std::erase_if(rs, [](const Impl::Routine& r) { return !ids::Alive(r.owner); });
    }

    EndSwitchedOff();
    ProcessRemovals();
    inFrame_ = false;
    if (impl_->sceneRequest) {
        std::string name = std::move(*impl_->sceneRequest);
        std::optional<std::string> text = std::move(impl_->sceneText);
        impl_->sceneRequest.reset();
        impl_->sceneText.reset();
        try {
            if (text) LoadSceneFromText(*text, name);
            else LoadSceneNow(name);
        } catch (const LoadError& e) {
            Log(std::string("cannot open the scene: ") + e.what());
        }
    }

    RunPhase(Phase::Draw);
    ++k.frameCount;
}

}  // namespace engine
