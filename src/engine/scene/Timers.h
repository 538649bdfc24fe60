#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {

// The named timers of a world (Component::Invoke and friends go here).
// Timers due in the same frame run in the order they fall due, ties in the
// order they were set. A timer whose owner is gone never runs.
class Timers {
public:
    void Add(Object* owner, std::string_view name, double due, double rate, Clock clock, std::function<void()> fn);
    void Cancel(const Object* owner, std::string_view name);
    void CancelAll(const Object* owner);
    bool Has(const Object* owner, std::string_view name) const;
    // Runs the timers of `clock` due at or before `now`; with `timeScale`
    // given, stops as soon as it is 0 (a call paused the game).
    void RunDue(Clock clock, double now, const float* timeScale = nullptr);
    size_t Count() const;

private:
    struct Entry {
        double due;
        std::uint64_t order;  // set order, for ties
        std::uint64_t id;
        Id owner;  // the timer runs while this names something
        std::string name;
        double rate;  // <= 0: once
        std::function<void()> fn;
        bool cancelled = false;
    };
    std::vector<Entry> entries_[2];  // a heap per clock
    std::uint64_t nextOrder_ = 0;
};

}  // namespace engine
