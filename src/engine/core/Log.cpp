/*
 * Routes log lines through one shared sink, built on first use so static initialisers can log too.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

namespace {
LogSink& Sink() {
    static LogSink sink;
    return sink;
}
}  // namespace

void Log(std::string_view line) {
    if (Sink()) {
        Sink()(line);
        return;
    }
    // A string_view may lack a terminating null, so the precision bounds the read.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

LogSink SetLogSink(LogSink sink) {
    LogSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

}  // namespace engine
