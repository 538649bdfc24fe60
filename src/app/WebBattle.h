#pragma once
#include <cstdint>
#include <string>

namespace engine {
class Backend;
class ResourceStore;
}  // namespace engine

// The page's ?autoplay=1&chapter=N&seed=S (&profile=NAME): one battle played
// as bladewave-sim plays it (the same account, the same bot, the same fixed
// frames from the same seed), shown on the canvas, a slice of frames per
// animation frame. The page reads its progress, its result line and its
// per-frame state hashes through bw_web_battle(), to hold them against the
// native build's. Returns at once (the browser's frames run the battle);
// false with the reason when the battle cannot open.
bool StartWebBattle(engine::ResourceStore& store, engine::Backend& backend, int32_t chapter, uint64_t seed,
                    const std::string& profile, std::string& error);
