#pragma once
// BW_ASSERT(condition, "what the caller promised"): where code relies on a
// check made by its caller (an id that exists, an index in range), it says
// so here. In the dev and sanitizer builds a broken promise stops the
// program with the place and the promise; in the release build the
// condition is not evaluated.
#include <cstdio>
#include <cstdlib>

namespace engine {

[[noreturn]] inline void AssertFailed(const char* condition, const char* promise, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: BW_ASSERT(%s) failed: %s\n", file, line, condition, promise);
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine

#if defined(BW_ASSERTS)
#define BW_ASSERT(condition, promise) \
    ((condition) ? static_cast<void>(0) : ::engine::AssertFailed(#condition, promise, __FILE__, __LINE__))
#else
#define BW_ASSERT(condition, promise) static_cast<void>(sizeof(!(condition)))
#endif
