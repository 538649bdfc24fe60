#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

class Object;

// The one name of a world thing (an object or a component): a slot of the
// id table and the generation the slot had when the thing took it. When the
// thing goes, its slot's generation moves on and the slot is given to a
// later thing, so an old id never names the newcomer. {0, 0} names nothing.
struct Id {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(Id a, Id b) { return a.index == b.index && a.generation == b.generation; }
};

// The table of every thing's slot {thing, generation}. It is one table for
// the whole program, not one per world: a template's prototype and a scene
// being built are named before they belong to any world, and a handle kept
// in a static may outlive its world. The slots are never handed back to the
// heap (they sit in fixed blocks that do not move), so reading an id is
// always safe; a freed slot goes on a free list and is taken again last
// freed, first taken.
namespace ids {
inline constexpr std::uint32_t kBlockBits = 12;
inline constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
inline constexpr std::uint32_t kMaxBlocks = 1u << 12;  // 16.7 million things at once

// A block of slots, field by field: every handle's look reads a generation,
// so the generations lie together, four bytes a slot, and stay in the
// processor's cache among tens of thousands of things where whole slots
// would not (bw_bench_sim BattleFrame/10000).
struct Block {
    std::atomic<std::uint32_t> generation[kBlockSize];
    Object* thing[kBlockSize];
    std::uint32_t nextFree[kBlockSize];  // the next free slot's index + 1 (free slots only)
};
extern std::atomic<Block*> blocks[kMaxBlocks];

// A new id for `thing`, and giving it back when the thing goes (its slot
// becomes free and the id names nothing from then on).
Id Take(Object* thing);
void Give(Id id);
// How many slots are taken now (tests and leak checks).
std::size_t Live();

// Whether `id` names a thing that is still there.
inline bool Alive(Id id) {
    if (!id) return false;  // an id handed out has its block: only {0, 0} needs the test
    const Block* block = blocks[id.index >> kBlockBits].load(std::memory_order_relaxed);
    return block->generation[id.index & (kBlockSize - 1)].load(std::memory_order_relaxed) == id.generation;
}
// The thing `id` names, or none.
inline Object* Find(Id id) {
    if (!Alive(id)) return nullptr;
    return blocks[id.index >> kBlockBits].load(std::memory_order_relaxed)->thing[id.index & (kBlockSize - 1)];
}
}  // namespace ids

// Every world thing (objects and components) derives from Object, so that it
// has an Id and a Handle can tell when it is gone. Objects are owned by the
// world; code keeps Handles (or Ids) across frames and raw pointers only
// within one frame.
class Object {
public:
    Object() : id_(ids::Take(this)) {}
    virtual ~Object() { ids::Give(id_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Id GetId() const { return id_; }

private:
    Id id_;
};

// A weak reference to a GameObject or a component: its id, and the pointer
// that saves a look-up. It reports the target gone (null) from the end of the
// frame in which the target was removed on (the world frees it then). Copying
// one copies two words: no shared block, no count.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) : ptr_(p), id_(p ? static_cast<const Object*>(p)->GetId() : Id{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& o) : Handle(static_cast<T*>(o.Get())) {}

    T* Get() const { return ids::Alive(id_) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool Alive() const { return Get() != nullptr; }
    // The target's id (kept after it is gone; a stale id names nothing).
    Id GetId() const { return id_; }
    void Reset() {
        ptr_ = nullptr;
        id_ = {};
    }

    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Handle& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    T* ptr_ = nullptr;
    Id id_;
};

}  // namespace engine
