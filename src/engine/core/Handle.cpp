#include "engine/core/Handle.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace engine::ids {

std::atomic<Slot*> blocks[kMaxBlocks];

namespace {
// Taking and giving may come from any thread (each world stays on one); the
// slots' generations are read without the lock.
std::mutex& Lock() {
    static std::mutex* m = new std::mutex;  // kept to the very end: statics may free things
    return *m;
}
std::uint32_t used = 0;      // slots handed out at least once; index 0 is never used
std::uint32_t freeHead = 0;  // the last freed slot's index + 1, or 0
std::size_t live = 0;

Slot& At(std::uint32_t index) {
    return blocks[index >> kBlockBits].load(std::memory_order_relaxed)[index & (kBlockSize - 1)];
}
}  // namespace

Id Take(Object* thing) {
    std::lock_guard<std::mutex> hold(Lock());
    std::uint32_t index;
    if (freeHead) {
        index = freeHead - 1;
        freeHead = At(index).nextFree;
    } else {
        if (used == 0) used = 1;
        index = used;
        std::uint32_t b = index >> kBlockBits;
        if (b >= kMaxBlocks) {
            std::fputs("ids: more things at once than the id table holds\n", stderr);
            std::abort();
        }
        if (!blocks[b].load(std::memory_order_relaxed))
            blocks[b].store(new Slot[kBlockSize], std::memory_order_release);
        ++used;
    }
    Slot& s = At(index);
    s.thing = thing;
    s.nextFree = 0;
    // A fresh slot starts at generation 1 (0 names nothing); a freed one
    // moved its generation on when it was given back.
    std::uint32_t g = s.generation.load(std::memory_order_relaxed);
    if (g == 0) {
        g = 1;
        s.generation.store(g, std::memory_order_relaxed);
    }
    ++live;
    return Id{index, g};
}

void Give(Id id) {
    if (!id) return;
    std::lock_guard<std::mutex> hold(Lock());
    Slot& s = At(id.index);
    if (s.generation.load(std::memory_order_relaxed) != id.generation) return;
    // The generation moves on now: the id reads as gone at once, and the
    // slot's next thing gets the new generation.
    std::uint32_t g = id.generation + 1;
    if (g == 0) g = 1;
    s.generation.store(g, std::memory_order_relaxed);
    s.thing = nullptr;
    s.nextFree = freeHead;
    freeHead = id.index + 1;
    --live;
}

std::size_t Live() {
    std::lock_guard<std::mutex> hold(Lock());
    return live;
}

}  // namespace engine::ids

namespace engine {
// A handle is its target's pointer and id, nothing more (copying it counts nothing).
static_assert(sizeof(Handle<Object>) == sizeof(void*) + sizeof(Id));
}  // namespace engine
