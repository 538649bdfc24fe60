/*
 * Owns the objects of a running game and drives them frame by frame. Objects are built as detached
 * trees and come in through Adopt, which registers, links and shows them. Destroy only queues;
 * ProcessRemovals later runs the last hooks and frees. Frame runs input, fixed steps, timers,
 * updates and routines in a set order, then does the removals, opens a requested scene and draws.
 * Scene changes asked for while the passes run wait for their end. The free functions at the
 * bottom act on the current world.
 */
#include "engine/World.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "engine/Log.h"
#include "engine/Navigation.h"
#include "engine/Physics.h"
#include "engine/ResourceStore.h"
#include "engine/SceneBuild.h"
#include "engine/Template.h"
#include "engine/Timers.h"

namespace engine {

namespace {
// The world that the free functions act on. The constructor, the destructor and Frame each put
// their own world here; the last two put another back when they finish.
World*& CurrentWorld() {
    static World* w = nullptr;
    return w;
}
constexpr int kMaxPhysicsStepsPerFrame = 10;

// Calls Awake (once) and OnEnable for a component whose object is active.
void EnableHooks(Component* c) {
    Component::State& s = c->LifeState();
    // Components of a hidden object get nothing yet. SetActiveTree calls this again when the
    // object is shown.
    if (s.destroyed || !c->gameObject().ActiveInHierarchy()) return;
    // Awake depends on the object alone, so a disabled component gets it too. The flag is set
    // first, so that a call that leads back here from Awake does not run it twice.
    if (!s.awoken) {
        s.awoken = true;
        c->Awake();
    }
    // Everything is asked again because Awake may have hidden the object, disabled the component
    // or already caused OnEnable to run.
    if (c->Enabled() && c->gameObject().ActiveInHierarchy() && !s.enabledCalled && !s.destroyed) {
        s.enabledCalled = true;
        c->OnEnable();
    }
}
// Answers an earlier OnEnable only: a component that was never enabled, or is already off, hears
// nothing.
void DisableHooks(Component* c) {
    Component::State& s = c->LifeState();
    if (s.enabledCalled) {
        s.enabledCalled = false;
        c->OnDisable();
    }
}
// Puts a parent ahead of its children, so that in Adopt parents get the lower serials and the
// earlier hooks.
void Preorder(GameObject* o, std::vector<GameObject*>& out) {
    out.push_back(o);
    for (GameObject* c : o->transform().Children()) Preorder(c, out);
}
}  // namespace

// The list "objects" is the owner. The lists of roots, tags and components hold bare pointers,
// which must be taken out before what they point to is freed.
struct World::Impl {
    std::vector<std::unique_ptr<GameObject>> objects;  // in creation order
    std::vector<GameObject*> roots;
    // Every component in attach order, with the hooks its type has.
    struct Entry {
        Component* c;
        // Copied when the component is registered, so that RunComponents can pass over an entry
        // without following the pointer.
        unsigned hooks;
        bool started;
    };
    std::vector<Entry> comps;
    std::unordered_map<std::string, std::vector<GameObject*>> tags;
    std::vector<GameObject*> pendingObjects;
    std::vector<Component*> pendingComponents;
    // Holds one request at most: a later one replaces it.
    std::optional<std::string> sceneRequest;
    std::optional<std::string> sceneText;  // a scene given as text rather than by file
    struct Hook { int id; Phase phase; std::function<void()> fn; };
    std::vector<Hook> hooks;
    int nextHook = 0;
    // "life" tells whether the owner still lives; "step" returns true when the routine is
    // finished.
    struct Routine { std::shared_ptr<Object::Life> life; std::function<bool()> step; };
    std::vector<Routine> routines;
    std::uint64_t nextSerial = 1;

    void SetActiveTree(GameObject* o, bool parentActive);
    void Register(GameObject* o);
    void RemoveTag(GameObject* o, const std::string& tag) {
        auto it = tags.find(tag);
        if (it == tags.end()) return;
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), o), v.end());
        // A tag that no object carries any more leaves the map.
        if (v.empty()) tags.erase(it);
    }
};

void World::Impl::SetActiveTree(GameObject* o, bool parentActive) {
    bool was = o->ActiveInHierarchy();
    bool now = parentActive && o->ActiveSelf();
    o->activeInHierarchy_ = now;
    if (now != was) {
        const auto& cs = o->Components();
        // Goes by index because a hook may attach a component to this same object and so move the
        // list's storage.
        for (size_t i = 0; i < cs.size(); ++i) {
            if (now) EnableHooks(cs[i].get());
            else DisableHooks(cs[i].get());
        }
    }
    // A copy, because hooks may give children another parent during the walk. The object's own
    // state is read afresh for each child, in case a hook has switched it meanwhile.
    std::vector<GameObject*> kids = o->transform().Children();
    for (GameObject* k : kids) SetActiveTree(k, o->ActiveInHierarchy());
}

// Takes ownership of the object. Serials only grow, so adding at the end keeps each tag's list in
// creation order. Components already on the object are entered here; those attached later come
// through OnAttached.
void World::Impl::Register(GameObject* o) {
    o->serial_ = nextSerial++;
    objects.emplace_back(o);
    if (!o->Tag().empty()) tags[o->Tag()].push_back(o);
    for (const auto& c : o->Components()) comps.push_back({c.get(), c->Hooks(), false});
}

World::World() : impl_(std::make_unique<Impl>()) {
    timers_ = std::make_unique<Timers>();
    physics_ = std::make_unique<Physics>();
    navigation_ = std::make_unique<Navigation>();
    previous_ = CurrentWorld();
    CurrentWorld() = this;
}

// Makes itself current first, so that an OnDestroy that uses the free functions reaches this
// world. Persistent objects go as well.
World::~World() {
    World* saved = CurrentWorld();
    CurrentWorld() = this;
    for (GameObject* r : impl_->roots) Destroy(r);
    ProcessRemovals();
    // If this world was the current one, the one before it comes back; otherwise the other world
    // stays current.
    CurrentWorld() = saved == this ? previous_ : saved;
}

World* World::Current() { return CurrentWorld(); }

// A store set on this world goes before the global one.
ResourceStore* World::Resources() const { return resources_ ? resources_ : engine::Resources(); }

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
            // Nothing counts as shown until the tree is linked to its parent.
            o->activeInHierarchy_ = false;
            impl_->Register(o);
        }
        if (parent) {
            root->transform_.parent_ = parent;
            parent->transform_.children_.push_back(root);
        } else {
            impl_->roots.push_back(root);
        }
        roots.push_back(root);
    }
    // Every object knows whether it is active before the first hook runs, so
    // that an Awake can find (by tag) any other object of the same load.
    std::vector<GameObject*> all;
    for (GameObject* root : roots) {
        GameObject* p = root->transform().Parent();
        // A root without a parent is treated as if it had an active one.
        root->UpdateActiveInHierarchy(p ? p->ActiveInHierarchy() : true);
        Preorder(root, all);
    }
    // Hooks of earlier objects may remove or hide later ones, so each object is looked up through
    // its handle and checked again just before its own hooks.
    std::vector<Handle<GameObject>> handles(all.begin(), all.end());
    for (auto& h : handles) {
        GameObject* o = h.Get();
        if (!o || o->world_ != this || !o->ActiveInHierarchy()) continue;
        const auto& cs = o->Components();
        // A component attached by one of these hooks has already been through OnAttached. The
        // flags in EnableHooks keep it from being woken twice.
        for (size_t i = 0; i < cs.size(); ++i) EnableHooks(cs[i].get());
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
    if (parent) {
        // Place it at the world position under the parent before anything runs.
        Matrix2D inv = parent->transform().WorldMatrix().Inverse();
        // Under an unturned, unscaled parent at (10, 0), the world position (12, 3) becomes the
        // local (2, 3). Depth and rotation are plain differences: a wanted 120 under a parent
        // turned by 90 gives 30.
        Vec2 xy = inv.Apply(position.xy());
        o->transform().SetLocalPosition({xy.x, xy.y, position.z - parent->transform().Position().z});
        o->transform().SetLocalRotation(rotation - parent->transform().Rotation());
    } else {
        o->transform().SetLocalPosition(position);
        o->transform().SetLocalRotation(rotation);
    }
    std::vector<std::unique_ptr<GameObject>> trees;
    trees.push_back(std::move(copy));
    Adopt(std::move(trees), parent);
    return o;
}

// With a parent and keepWorld off, the copy keeps the local values it was cloned with. Otherwise
// it is placed where the original stands in the world, while still detached, so that its Awake
// already sees the final place.
GameObject* World::Instantiate(const GameObject& original, GameObject* parent, bool keepWorld) {
    std::unique_ptr<GameObject> copy = build::CloneTree(original);
    GameObject* o = copy.get();
    Vec3 worldPos = original.transform().Position();
    float worldRot = original.transform().Rotation();
    bool world = keepWorld || !parent;
    std::vector<std::unique_ptr<GameObject>> trees;
    trees.push_back(std::move(copy));
    if (world) {
        // Link first without hooks to compute the local values, then show.
        if (parent) {
            Matrix2D inv = parent->transform().WorldMatrix().Inverse();
            Vec2 xy = inv.Apply(worldPos.xy());
            o->transform().SetLocalPosition({xy.x, xy.y, worldPos.z - parent->transform().Position().z});
            o->transform().SetLocalRotation(worldRot - parent->transform().Rotation());
        } else {
            o->transform().SetLocalPosition(worldPos);
            o->transform().SetLocalRotation(worldRot);
            // Without the original's ancestors their scale would be lost, so the copy takes the
            // whole of it: a 0.5 child of a parent scaled by 2 gets 1.
            o->transform().SetLocalScale(original.transform().LossyScale());
        }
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

// Only queues the object, so pointers to it stay good until ProcessRemovals. Asking again for a
// queued object changes nothing.
void World::Destroy(GameObject* obj, float delay) {
    if (!obj || obj->world_ != this) return;
    if (delay > 0) {
        // The delay counts in game time: at a timeScale of 0.5, a delay of 2 lasts 4 on the
        // unscaled clock, and at 0 it does not run down.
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
    // Scene loading looks at the persistent mark on roots only, so a child has to become a root to
    // be kept.
    if (obj->transform().Parent()) obj->transform().SetParent(nullptr, true);
    obj->persistent_ = true;
}

// Returns the oldest match, as each tag's list is in creation order. Hidden objects and those
// queued for removal are passed over.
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
    // "Hud/Panel/Title" looks for a root named "Hud" and asks it for "Panel/Title". If that root
    // lacks the rest of the path, the search goes on with other roots of the same name.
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
    // Added at the end, beyond the range of a RunComponents pass that may be under way, so its
    // Start comes in a later pass.
    impl_->comps.push_back({c, c->Hooks(), false});
    if (c->gameObject().ActiveInHierarchy()) EnableHooks(c);
}

void World::OnActiveChanged(GameObject* obj) {
    GameObject* p = obj->transform().Parent();
    impl_->SetActiveTree(obj, p ? p->ActiveInHierarchy() : true);
}

void World::OnEnabledChanged(Component* c) {
    // Under a hidden object the change has no effect yet; EnableHooks reads the setting when the
    // object is shown.
    if (!c->gameObject().ActiveInHierarchy()) return;
    if (c->Enabled()) EnableHooks(c);
    else DisableHooks(c);
}

void World::OnTagChanged(GameObject* obj, const std::string& oldTag) {
    if (!oldTag.empty()) impl_->RemoveTag(obj, oldTag);
    if (!obj->Tag().empty()) {
        // Keep the tag's list in creation order.
        auto& v = impl_->tags[obj->Tag()];
        // With serials 3 and 9 in the list, an object with serial 5 goes between them.
        auto at = std::upper_bound(v.begin(), v.end(), obj,
                                   [](GameObject* a, GameObject* b) { return a->serial_ < b->serial_; });
        v.insert(at, obj);
    }
}

// An object that becomes a root goes to the end of the roots. Its active state is worked out again
// because the new parent may be hidden when the old one was not.
void World::OnParentChanged(GameObject* obj, GameObject* oldParent) {
    auto& roots = impl_->roots;
    if (!oldParent) roots.erase(std::remove(roots.begin(), roots.end(), obj), roots.end());
    GameObject* p = obj->transform().Parent();
    if (!p) roots.push_back(obj);
    impl_->SetActiveTree(obj, p ? p->ActiveInHierarchy() : true);
}

// Holds the owner's life token rather than the owner, so a routine ends with its owner. It is not
// tied to the owner being enabled.
void World::AddRoutine(Component* owner, std::function<bool()> step) {
    impl_->routines.push_back({owner->LifeToken(), std::move(step)});
}

// Ids start at 1, so 0 is never given out.
int World::OnPhase(Phase phase, std::function<void()> fn) {
    impl_->hooks.push_back({++impl_->nextHook, phase, std::move(fn)});
    return impl_->nextHook;
}

void World::RemovePhaseHook(int id) {
    auto& h = impl_->hooks;
    h.erase(std::remove_if(h.begin(), h.end(), [id](const Impl::Hook& x) { return x.id == id; }), h.end());
}

// Hooks run in the order they were added. One added during the pass waits for the next pass, and
// one removed during it still runs this time.
void World::RunPhase(Phase phase) {
    auto hooks = impl_->hooks;  // a hook may add or remove hooks
    for (auto& h : hooks)
        if (h.phase == phase) h.fn();
}

// --- removal ---

void World::ProcessRemovals() {
    auto destroyHook = [](Component* c) {
        Component::State& s = c->LifeState();
        // A component that never woke gets no OnDestroy. Once the flag is set, EnableHooks leaves
        // the component alone.
        if (s.awoken && !s.destroyed) {
            s.destroyed = true;
            c->OnDestroy();
        }
    };
    // The hooks below may queue more removals, so batches are taken until both queues are empty.
    while (!impl_->pendingObjects.empty() || !impl_->pendingComponents.empty()) {
        std::vector<GameObject*> batch;
        std::swap(batch, impl_->pendingObjects);
        std::vector<Component*> compBatch;
        std::swap(compBatch, impl_->pendingComponents);

        // Whole subtrees go; a descendant named on its own is covered by its root.
        for (GameObject* o : batch) o->removing_ = true;
        // If an object and its grandchild are both queued, only the object becomes a top, and the
        // walk from it lists the grandchild once.
        std::vector<GameObject*> tops, all;
        for (GameObject* o : batch) {
            bool under = false;
            for (GameObject* p = o->transform().Parent(); p && !under; p = p->transform().Parent())
                under = p->removing_;
            if (!under) tops.push_back(o);
        }
        for (GameObject* t : tops) Preorder(t, all);
        for (GameObject* o : all) {
            o->removalPending_ = true;
            o->removing_ = true;
            for (const auto& c : o->Components()) c->LifeState().removing = true;
        }
        // Components removed on their own (their object stays).
        std::vector<Component*> lone;
        // Passes over components that go with their object, and the mark set here drops a
        // component queued twice in the batch.
        for (Component* c : compBatch)
            if (!c->LifeState().removing) {
                c->LifeState().removing = true;
                lone.push_back(c);
            }

        // 1. Hide: OnDisable (trigger areas end their contacts).
        for (GameObject* o : all)
            for (const auto& c : o->Components()) DisableHooks(c.get());
        // All OnDisable calls are made before the first OnDestroy, so no component is torn down
        // while another is still being switched off.
        for (Component* c : lone) DisableHooks(c);
        // 2. The objects that stay hear of the contacts that ended.
        physics_->FlushEnded();
        // 3. OnDestroy, for components that were created (Awake ran).
        for (GameObject* o : all)
            for (const auto& c : o->Components()) destroyHook(c.get());
        for (Component* c : lone) destroyHook(c);

        // 4. Unlink and free.
        std::erase_if(impl_->comps, [](const Impl::Entry& e) { return e.c->LifeState().removing; });
        // This frees the components. The world's list was filtered first because its test reads
        // through the pointers.
        for (Component* c : lone) {
            auto& own = c->owner_->components_;
            std::erase_if(own, [c](const auto& p) { return p.get() == c; });
        }
        // Only the tops have to be cut from a parent that stays; below them, parent and child go
        // together.
        for (GameObject* t : tops)
            if (GameObject* p = t->transform().Parent()) {
                std::erase(p->transform_.children_, t);
                t->transform_.parent_ = nullptr;
            }
        std::erase_if(impl_->roots, [](GameObject* r) { return r->removing_; });
        // Roots and tags are cleared while the objects can still be read; the line after this loop
        // frees them.
        for (GameObject* o : all)
            if (!o->Tag().empty()) impl_->RemoveTag(o, o->Tag());
        std::erase_if(impl_->objects, [](const std::unique_ptr<GameObject>& o) { return o->removing_; });
    }
}

// --- scenes ---

namespace {
struct BuiltScene {
    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<GameObject*> persistent;
};
}  // namespace

// Only notes the request, which Frame carries out at its end. Dropping the stored text makes this
// request win over an earlier one given as text.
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
    // Reaches the caller only on a direct load. For a load put off to the end of the frame, Frame
    // catches and logs it.
    if (!text) throw LoadError("scene " + name + ": no file scenes/" + name + ".json");
    LoadSceneFromText(*text, name);
}

void World::LoadSceneFromText(std::string_view jsonText, const std::string& name) {
    if (inFrame_) {
        impl_->sceneRequest = name;
        // Copied because the caller's text may be gone by the end of the frame.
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
    // Refuses unknown keys, so a misspelled one is noticed. "name" is let through, but the scene's
    // name is the one passed in.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "name")
            throw LoadError("scene " + name + ": unknown key \"" + it.key() + "\"");

    // The new scene is built and its references resolved before the old one is touched, so an
    // error up to that point leaves the old scene running.
    build::Context ctx;
    ctx.file = "scene " + name;
    ctx.resources = Resources();
    std::vector<std::unique_ptr<GameObject>> roots;
    for (const Json& node : doc["objects"]) roots.push_back(build::BuildObject(node, ctx, ""));
    // Paths start at a root of the new scene, or at a kept object.
    std::vector<GameObject*> kept;
    // Only persistent roots of the old scene can be referred to, as the others are about to be
    // freed.
    for (GameObject* r : impl_->roots)
        if (r->persistent_) kept.push_back(r);
    build::ResolveFixups(ctx, [&](const std::string& path) -> GameObject* {
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
        std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
        // New objects are searched first, so they win over a kept object with the same path.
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
    // Changed between the two scenes: the old objects' last hooks still see the old name, and the
    // new objects' Awake sees the new one.
    sceneName_ = name;
    std::vector<GameObject*> persistent = ctx.persistent;
    // Marked before Adopt, so that the marks are in place when the first Awake runs.
    for (GameObject* p : persistent) p->persistent_ = true;
    Adopt(std::move(roots), nullptr);
}

// --- the frame ---

void World::RunComponents(void (Component::*hook)(), unsigned bit) {
    auto& cs = impl_->comps;
    // Entries are reached by index, since a hook may add components and move the storage. None are
    // removed during a pass, because removals wait for ProcessRemovals.
    size_t n = cs.size();  // components added during the loop wait for the next frame
    for (size_t i = 0; i < n; ++i) {
        // Types without this hook are passed over without touching them,
        // once they have had their Start.
        if (cs[i].started && !(cs[i].hooks & bit)) continue;
        Component* c = cs[i].c;
        // A component that is off is passed over without using up its Start, which then comes in
        // the first pass after it is enabled.
        if (!c->LifeState().enabledCalled) continue;
        if (!cs[i].started) {
            cs[i].started = true;
            c->LifeState().started = true;
            c->Start();
            // Start may have switched the component off, in which case the hook must not follow.
            if (!c->LifeState().enabledCalled) continue;
        }
        if (cs[i].hooks & bit) (c->*hook)();
    }
}

// Runs one frame of dt unscaled time. Fixed steps come before timers and Update, routines follow
// the network phase, and removals come after all of these, so objects destroyed on the way stay in
// memory until then.
void World::Frame(float dt) {
    World* saved = CurrentWorld();
    CurrentWorld() = this;
    Clocks& k = clock_;
    // From here until the removals are done, LoadSceneNow and LoadSceneFromText only note their
    // request.
    inFrame_ = true;
    k.unscaledDeltaTime = dt;
    k.unscaledTime += dt;
    k.deltaTime = dt * k.timeScale;
    k.gameTime += k.deltaTime;
    k.physicsAccumulator += k.deltaTime;

    RunPhase(Phase::Input);

    // With a fixed step of 0.02 and 0.05 saved up, two steps run and 0.01 stays for the next
    // frame. The small tolerance lets a step run when rounding leaves the sum just short.
    int steps = 0;
    // A pause set by a step stops the steps still due in this frame.
    while (k.physicsAccumulator >= Time::FixedDeltaTime - 1e-7 && k.timeScale > 0) {
        // Reached only when ten steps have run and an eleventh is due.
        if (steps == kMaxPhysicsStepsPerFrame) {
            k.physicsAccumulator = 0;  // far behind: drop the rest rather than spiral
            break;
        }
        k.physicsAccumulator -= Time::FixedDeltaTime;
        k.fixedTime += Time::FixedDeltaTime;
        k.inFixedStep = true;
        RunComponents(&Component::FixedUpdate, kHookFixedUpdate);
        physics_->Step();
        k.inFixedStep = false;
        ++steps;
    }

    // Game timers stand still while timeScale is 0; real ones go on.
    timers_->RunDue(Clock::Game, k.gameTime, &k.timeScale);
    timers_->RunDue(Clock::Real, k.unscaledTime);

    RunComponents(&Component::Update, kHookUpdate);
    navigation_->KeepApart(k.deltaTime);  // after the agents' own steps
    RunComponents(&Component::LateUpdate, kHookLateUpdate);

    RunPhase(Phase::Network);
    {
        auto& rs = impl_->routines;
        // Routines started by a step lie beyond n and first run in the next frame.
        size_t n = rs.size();
        for (size_t i = 0; i < n && i < rs.size(); ++i) {
            if (!rs[i].life->alive) continue;
            // The copy keeps the function alive if the list's storage moves. Since the copy is
            // what runs, a step must keep its changing state behind a pointer for it to last until
            // the next frame.
            auto step = rs[i].step;  // the step may start new routines
            if (step()) rs[i].life.reset();
        }
        // Drops finished routines, whose token was reset, and those whose owner has died.
        std::erase_if(rs, [](const Impl::Routine& r) { return !r.life || !r.life->alive; });
    }

    physics_->FlushEnded();
    ProcessRemovals();
    // Must be cleared before the load below, which would otherwise just put itself off again.
    inFrame_ = false;
    if (impl_->sceneRequest) {
        std::string name = std::move(*impl_->sceneRequest);
        std::optional<std::string> text = std::move(impl_->sceneText);
        // Cleared before loading, so that a request made by an Awake of the new scene is kept for
        // the end of the next frame.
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
    // Counted after drawing, so hooks of the draw phase still see this frame's number.
    ++k.frameCount;
    CurrentWorld() = saved;
}

// --- free functions on the current world ---

namespace {
// Fails with a clear message when no world exists, rather than through a null pointer.
World& W() {
    World* w = World::Current();
    if (!w) throw std::logic_error("no world: create an engine::World first");
    return *w;
}
}  // namespace

// These forward to the current world. Inside Frame that is the world being run, so with several
// worlds a component's calls reach the one that is running it.
GameObject* CreateObject(std::string name, GameObject* parent) { return W().CreateObject(std::move(name), parent); }
GameObject* Instantiate(const Template* t, Vec3 position, float rotation, GameObject* parent) {
    return W().Instantiate(t, position, rotation, parent);
}
GameObject* Instantiate(const GameObject& original, GameObject* parent, bool keepWorld) {
    return W().Instantiate(original, parent, keepWorld);
}
void Destroy(GameObject* obj, float delay) { W().Destroy(obj, delay); }
void Destroy(Component* c) { W().Destroy(c); }
void DontDestroyOnLoad(GameObject* obj) { W().DontDestroyOnLoad(obj); }
GameObject* FindWithTag(std::string_view tag) { return W().FindWithTag(tag); }
GameObject* Find(std::string_view path) { return W().Find(path); }
void LoadScene(std::string name) { W().LoadScene(std::move(name)); }
const std::string& ActiveSceneName() { return W().ActiveSceneName(); }

}  // namespace engine
