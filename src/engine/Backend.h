#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Input.h"

namespace engine {

class World;

// The platform under the game: a window with its events, or nothing at all
// (headless). Both draw every frame onto a 720x1280 canvas, so both can take
// screenshots of exactly what the player would see.
class Backend {
public:
    virtual ~Backend() { Detach(); }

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

    // Drives a world's frames: at its input phase the window's events (and
    // whatever was fed in) become the frame's input and go to the UI
    // (GetInput, GetUi); at its draw phase the frame's draw list is built
    // and presented, and the text cache and the silent audio clock move on.
    void Attach(World& world);
    void Detach();
    // The list drawn last.
    const DrawList& LastDrawList() const { return list_; }
    // Off: the draw phase draws nothing (headless battles run faster);
    // a screenshot then draws the attached world at that moment.
    void SetPresenting(bool on) { presenting_ = on; }
    bool Presenting() const { return presenting_; }

private:
    World* world_ = nullptr;
    int inputHook_ = 0, drawHook_ = 0;
    bool presenting_ = true;
    DrawList list_;
    void DrawWorld();
};

}  // namespace engine
