#pragma once
#include <memory>

#include "engine/audio/AudioSilent.h"
#include "engine/input/Input.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/World.h"
#include "engine/ui/UiSystem.h"

namespace engine {

class Font;
class ResourceStore;

// One running game: its world and what the world's components use beside it
// (World::services()): the input, the UI system, the text renderer over the
// font, the audio device and the resource store. The program makes one and
// passes it down; tests may make several side by side, each with its own
// world, input and UI. Components reach these through their world
// (`GetWorld()->input()`), never through a process-wide one.
class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    World& world() { return world_; }
    Input& input() { return input_; }
    UiSystem& ui() { return ui_; }

    // The font the texts are set in (nullptr: texts show no pictures); the
    // context keeps a text renderer over it. The font stays the caller's.
    void SetFont(Font* font);
    Font* GetFont() const { return font_; }
    // The device sounds play on; nullptr: the silent one (headless runs).
    void SetAudio(AudioDevice* device);
    AudioDevice& Audio() const { return *world_.audio(); }
    // The store scenes, templates, pictures and sounds come from; stays the caller's.
    void SetResources(ResourceStore* store) { world_.SetResources(store); }

private:
    Input input_;
    UiSystem ui_;
    AudioSilent silent_;
    Font* font_ = nullptr;
    std::unique_ptr<TextRenderer> text_;
    // Declared last: it goes first, while what its components use is still there.
    World world_;
};

}  // namespace engine
