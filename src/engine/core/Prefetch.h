#pragma once
#include <cstddef>

namespace engine {

// Asking the processor for memory ahead of its use (a prefetch), for the
// passes that read things lying apart in memory in an order the hardware
// cannot guess. Each use names the benchmark that justifies it.
//
// Forced inline: a function that only prefetches counts for the compiler as
// one without effects, and it drops the call (GCC at -O1 and above).
[[gnu::always_inline]] inline void Prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// The first and the last cache line of one value (a Transform, a vector's
// three words): all of it when it spans two lines at most.
template <class T>
[[gnu::always_inline]] inline void PrefetchEnds(const T& value) {
    const char* p = reinterpret_cast<const char*>(&value);
    Prefetch(p);
    Prefetch(p + sizeof(T) - 1);
}

// Every cache line of one value (a whole GameObject, for the code that
// reads all over it), taking lines of 64 bytes.
template <class T>
[[gnu::always_inline]] inline void PrefetchWhole(const T& value) {
    constexpr std::size_t kLine = 64;
    const char* p = reinterpret_cast<const char*>(&value);
    for (std::size_t at = 0; at < sizeof(T); at += kLine) Prefetch(p + at);
    Prefetch(p + sizeof(T) - 1);
}

}  // namespace engine
