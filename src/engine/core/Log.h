#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// The game's log. Lines go to stderr unless a sink is set (tests capture it).
void Log(std::string_view line);
using LogSink = std::function<void(std::string_view)>;
// Replaces the sink; an empty function restores stderr. Returns the old sink.
LogSink SetLogSink(LogSink sink);

}  // namespace engine
