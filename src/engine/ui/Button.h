#pragma once
#include <utility>

#include "engine/core/Signal.h"
#include "engine/ui/UiPointerHandler.h"
#include "engine/ui/Widget.h"

namespace engine {

// A button. A tap (down and up on it, without a drag) runs its onClick
// listeners. With an Image on the same object the Image is its look;
// otherwise it draws the game's rounded rectangle (radius 14, a 3 px
// border) in its colours. Held down, it darkens.
//
// Buttons made at run time are bound in code:
//     button->Bind([this] { BtnZhuangBeiClick(); });
//
// Fields: the widget's ("color" defaults to jade), "interactable",
// "borderColor", "pressedShade".
class Button : public Widget, public UiPointerHandler {
public:
    Button();

    bool interactable = true;
    Color borderColor;
    float pressedShade = 0.75f;

    Signal<> onClick;

    // Makes `handler` its one listener (a panel binding its buttons again
    // after a rebuild does not stack them).
    template <class F>
    void Bind(F handler) {
        onClick.RemoveAll();
        onClick.Add(std::move(handler));
    }
    // Runs the listeners as a tap would (whether or not it is interactable).
    void Click() { onClick.Emit(); }
    bool Pressed() const { return pressed_; }

    void OnPointerDown(const PointerData& e) override;
    void OnPointerUp(const PointerData& e) override;
    void OnPointerClick(const PointerData& e) override;
    void DrawUi(DrawList& list, const RectTransform& rect) override;
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;

private:
    void SetPressed(bool pressed);
    bool pressed_ = false;
};

}  // namespace engine
