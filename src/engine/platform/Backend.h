#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/DrawList.h"

namespace engine {

class World;

// The platform under the game: a window with its events, or nothing at all
// (headless). Both do every frame the same: the window's events (or what was
// fed in) become the input, the UI is laid out and takes the pointer, and the
// frame's draw list is built from the world and the UI. Only putting the
// pixels on the canvas differs: a window draws a frame when it differs from
// the one on screen (a still menu costs next to nothing), headless draws only
// for a screenshot. Both take screenshots of exactly what the player sees.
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
    // Sleeps until `until` or until an event comes in, whichever is first
    // (a window between frames); headless returns at once.
    virtual void WaitForEvents(std::chrono::steady_clock::time_point until) { (void)until; }

    // The canvas of the last frame as a 720x1280 PNG (drawn now if it was not).
    bool Screenshot(const std::filesystem::path& file, std::string* error = nullptr);

    // Drives a world's frames: at its input phase the window's events (and
    // whatever was fed in) become the frame's input and go to the UI (the
    // world's own, World::services()); at its draw phase the frame's draw
    // list is built (the UI laid out) and presented when it changed, and the
    // text cache and the silent audio clock move on. Detach takes the hooks
    // out of the world; a world that goes first tells the backend, which then
    // drives nothing.
    void Attach(World& world);
    void Detach();
    // The list built by the last frame.
    const DrawList& LastDrawList() const { return lists_[current_]; }
    // Off: frames are built but not drawn (headless: nobody looks); a
    // screenshot then draws the last frame's list.
    void SetPresenting(bool on) { presenting_ = on; }
    bool Presenting() const { return presenting_; }
    // The next frame is drawn even if it shows what the last one did (the
    // window was uncovered, resized or lost its textures).
    void RequestRedraw() { stale_ = true; }
    // Frames drawn onto the canvas, and frames not drawn because they showed
    // what the canvas already held.
    std::uint64_t FramesPresented() const { return presented_; }
    std::uint64_t FramesUnchanged() const { return unchanged_; }

private:
    World* world_ = nullptr;
    int inputHook_ = 0, drawHook_ = 0, goneHook_ = 0;
    bool presenting_ = true;
    // Two lists, the last frame's (current_) and the one before, so a frame
    // can tell whether it changed anything.
    DrawList lists_[2];
    int current_ = 0;
    bool built_ = false;  // lists_[current_] holds a frame of the attached world
    bool stale_ = true;   // the canvas does not show lists_[current_] yet
    std::uint64_t presented_ = 0, unchanged_ = 0;
    void BuildFrame();
    void PresentFrame();
};

}  // namespace engine
