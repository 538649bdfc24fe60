/*
 * Points a world's services at the context's own input, UI and text renderer, and at the silent
 * audio device whenever no other is given.
 */
#include "engine/platform/Context.h"

namespace engine {

Context::Context() {
    Services& s = world_.services();
    s.input = &input_;
    s.ui = &ui_;
    s.audio = &silent_;
}

Context::~Context() = default;

void Context::SetFont(Font* font) {
    if (font == font_) return;
    font_ = font;
    text_ = font ? std::make_unique<TextRenderer>(*font) : nullptr;
    world_.services().text = text_.get();
}

void Context::SetAudio(AudioDevice* device) { world_.services().audio = device ? device : &silent_; }

}  // namespace engine
