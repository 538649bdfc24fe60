#pragma once
// The short pop-up message of the main scene's panels: a line of text that
// appears over the panel that raised it and removes itself 1.5 seconds
// later, or as soon as that panel closes. It has no button and blocks
// nothing below it. Messages shown together stack downwards, each in the
// first free place, 8 pixels apart, so none covers another.
#include <string>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

class Tips : public engine::Component {
public:
    // How long a message stays, in seconds.
    static constexpr float kLifetime = 1.5f;
    // Room between two stacked messages, in canvas pixels.
    static constexpr float kGap = 8;

    engine::Handle<engine::Text> TipText;  // the line of text shown

    void Fields(engine::FieldVisitor& v) override;

    // Shows `str` and removes this message's object kLifetime seconds later.
    // The clock is the real one, so a message goes even while the game is paused.
    void InitStr(const std::string& str);

    // The pattern every panel follows: a copy of the template "Tips" (from
    // "Perfab/"), placed under the parent of `panel` with its own local
    // position, rotation and scale, showing `str`. Nullptr (and a log line)
    // when the template is missing.
    // The message takes the first place in the stack that no other message
    // under the same parent holds, and closes with `panel`.
    static Tips* Show(engine::GameObject& panel, const std::string& str);

    void Update() override;
    // The place in the stack: 0 at the template's own position, 1 below it, ...
    int Slot() const { return slot_; }

private:
    engine::Handle<engine::GameObject> panel_;  // the panel that raised it
    int slot_ = 0;
};
