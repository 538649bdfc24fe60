/*
 * Queues pointer and key events as they are fed, then folds both queues into one frame's state in
 * BeginFrame. The key queries read only that state, so a press stays unseen until the next
 * BeginFrame. Pad axes skip the queue and show at once.
 */
#include "engine/input/Input.h"

#include <cctype>

namespace engine {

std::string Input::NormalKeyName(std::string_view name) {
    std::string n(name);
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

void Input::PointerDown(float x, float y) { pending_.push_back({PointerEvent::Type::Down, x, y}); }
void Input::PointerMove(float x, float y) { pending_.push_back({PointerEvent::Type::Move, x, y}); }
void Input::PointerUp(float x, float y) { pending_.push_back({PointerEvent::Type::Up, x, y}); }
void Input::KeyDown(std::string_view name) { pendingKeys_.push_back({NormalKeyName(name), true}); }
void Input::KeyUp(std::string_view name) { pendingKeys_.push_back({NormalKeyName(name), false}); }
void Input::SetPadAxes(float x, float y) {
    padX_ = x;
    padY_ = y;
}

void Input::BeginFrame() {
    // Swapping and then clearing reuses both buffers' storage; events fed from here on wait for
    // the next frame.
    frameEvents_.swap(pending_);
    pending_.clear();
    wentDown_ = wentUp_ = false;
    for (const PointerEvent& e : frameEvents_) {
        x_ = e.x;
        y_ = e.y;
        if (e.type == PointerEvent::Type::Down) {
            held_ = true;
            wentDown_ = true;
        } else if (e.type == PointerEvent::Type::Up) {
            held_ = false;
            wentUp_ = true;
        }
    }
    keysDown_.clear();
    keysUp_.clear();
    // Replayed in order, so a tap that goes down and up between two frames lands in both keysDown_
    // and keysUp_ yet ends not held. A release of a key that was not held is dropped.
    for (const KeyEvent& k : pendingKeys_) {
        if (k.down) {
            // A held key repeats in the window; only the first press counts as going down.
            if (keysHeld_.insert(k.name).second) keysDown_.insert(k.name);
        } else if (keysHeld_.erase(k.name)) {
            keysUp_.insert(k.name);
        }
    }
    pendingKeys_.clear();
}

bool Input::GetKey(std::string_view name) const { return keysHeld_.count(NormalKeyName(name)) > 0; }
bool Input::GetKeyDown(std::string_view name) const { return keysDown_.count(NormalKeyName(name)) > 0; }
bool Input::GetKeyUp(std::string_view name) const { return keysUp_.count(NormalKeyName(name)) > 0; }

}  // namespace engine
