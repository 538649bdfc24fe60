#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Input.h"

namespace engine {

// The platform under the game: a window with its events, or nothing at all
// (headless). Both draw every frame onto a 720x1280 canvas, so both can take
// screenshots of exactly what the player would see.
class Backend {
public:
    virtual ~Backend() = default;

    // Feeds the window's events into the input; false once the player has
    // asked to close the window.
    virtual bool PumpEvents(Input& input) = 0;
    // Draws the built list onto the canvas and shows it.
    virtual void Present(const DrawList& list) = 0;
    // The canvas as last presented: 720x1280 RGBA, rows from the top.
    virtual std::vector<std::uint8_t> ReadCanvas() = 0;
    virtual bool Headless() const = 0;

    // The last presented canvas as a 720x1280 PNG.
    bool Screenshot(const std::filesystem::path& file, std::string* error = nullptr);
};

}  // namespace engine
