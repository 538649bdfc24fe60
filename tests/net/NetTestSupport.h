#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "net/HttpRoutineRunner.h"

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        old_ = engine::SetLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { engine::SetLogSink(old_); }
    size_t Count(std::string_view part) const {
        size_t n = 0;
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    bool Contains(std::string_view part) const { return Count(part) > 0; }
    std::vector<std::string> lines;

private:
    engine::LogSink old_;
};

// Polls the runner as the frame loop would until `done` holds or a generous
// deadline passes (the deadline only keeps a broken build from hanging).
inline bool PollUntil(HttpRoutineRunner& runner, const std::function<bool()>& done, int deadlineMs = 8000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        runner.Wait(10);
        runner.Poll();
    }
    return true;
}

// Polls for a while longer, so that a second callback would have had its chance.
inline void PollFor(HttpRoutineRunner& runner, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        runner.Wait(10);
        runner.Poll();
    }
}
