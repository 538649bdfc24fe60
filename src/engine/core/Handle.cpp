#include "engine/core/Handle.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace engine::ids {

std::atomic<Block*> blocks[kMaxBlocks];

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

Block& BlockOf(std::uint32_t index) { return *blocks[index >> kBlockBits].load(std::memory_order_relaxed); }
std::uint32_t InBlock(std::uint32_t index) { return index & (kBlockSize - 1); }
}  // namespace

Id Take(Object* thing) {
    std::lock_guard<std::mutex> hold(Lock());
    std::uint32_t index;
    if (freeHead) {
        index = freeHead - 1;
        freeHead = BlockOf(index).nextFree[InBlock(index)];
    } else {
        if (used == 0) used = 1;
        index = used;
        std::uint32_t b = index >> kBlockBits;
        if (b >= kMaxBlocks) {
            std::fputs("ids: more things at once than the id table holds\n", stderr);
            std::abort();
        }
        if (!blocks[b].load(std::memory_order_relaxed))
            blocks[b].store(new Block{}, std::memory_order_release);
        ++used;
    }
    Block& block = BlockOf(index);
    const std::uint32_t i = InBlock(index);
    block.thing[i] = thing;
    block.nextFree[i] = 0;
    // A fresh slot starts at generation 1 (0 names nothing); a freed one
    // moved its generation on when it was given back.
    std::uint32_t g = block.generation[i].load(std::memory_order_relaxed);
    if (g == 0) {
        g = 1;
        block.generation[i].store(g, std::memory_order_relaxed);
    }
    ++live;
    return Id{index, g};
}

void Give(Id id) {
    if (!id) return;
    std::lock_guard<std::mutex> hold(Lock());
    Block& block = BlockOf(id.index);
    const std::uint32_t i = InBlock(id.index);
    if (block.generation[i].load(std::memory_order_relaxed) != id.generation) return;
    // The generation moves on now: the id reads as gone at once, and the
    // slot's next thing gets the new generation.
    std::uint32_t g = id.generation + 1;
    if (g == 0) g = 1;
    block.generation[i].store(g, std::memory_order_relaxed);
    block.thing[i] = nullptr;
    block.nextFree[i] = freeHead;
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
