#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/draw/AnimationState.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {

class DrawList;
class Template;
class Texture;

// Many short-lived texts that float in the world above objects, as damage
// numbers do, kept in one flat list instead of one object each. Every text
// follows its anchor object at a local offset, plays the template's
// animation over its life and is dropped when its life is over or its anchor
// is gone.
//
// The look comes from a template made of a Text and an AnimationPlayer: the
// Text gives the font size, bold, outline, colours, alignment, sorting layer
// and order; the player's default state (else its first) gives the life (its
// length at its speeds) and the "offset" and "color" tracks, sampled as the
// player samples them. The template's root position is ignored (each text
// has its own offset); its rotation and scale apply.
//
// Texts age with game time, so a paused game freezes them. They are drawn
// with the world (DrawListBuilder), through the same TextRenderer as Text.
//
// Fields: "template" (the template of one text).
class FloatingTexts : public Component {
public:
    const Template* templ = nullptr;

    struct Item {
        Handle<GameObject> anchor;
        Vec2 offset;  // local to the anchor, before the animation's offset
        double born;  // the list's clock when it was added
        std::string text;
        Color tint;      // times the template's colour (white leaves it)
        float size = 1;  // times the template's font size
    };
    // Where and how one text shows now.
    struct Look {
        Matrix2D at;  // the text's local to world
        Color color;  // the text's colour times the animation's
    };

    // Adds a text above `anchor` (local `offset`), starting its life now.
    void Add(GameObject& anchor, Vec2 offset, std::string text);
    // The same in another colour and size (a heavy hit).
    void Add(GameObject& anchor, Vec2 offset, std::string text, Color tint, float size);
    // The living texts whose anchor is still there, oldest first.
    std::vector<const Item*> Items() const;
    float AgeOf(const Item& item) const { return static_cast<float>(clock_ - item.born); }
    float Lifetime();  // seconds a text lives (0 without a usable template)
    Look LookOf(const Item& item);
    // Adds every text whose anchor is shown to the frame's world pictures.
    void Draw(DrawList& list);

    void Fields(FieldVisitor& v) override;
    void Update() override;

private:
    // Reads the look from the template when it is new or changed.
    void Style();

    // The texts, oldest first; those before first_ are over and wait to be
    // erased together, so that a frame moves none of the living ones. A
    // text whose anchor is removed stays until its life is over, not shown
    // and not counted, so that a frame never looks at every text.
    std::vector<Item> items_;
    std::size_t first_ = 0;
    double clock_ = 0;                  // game seconds the list has lived
    const Template* styled_ = nullptr;  // the template the look was read from
    bool usable_ = false;               // it holds a Text
    // The look.
    TextStyle style_;
    Color color_;
    Vec2 pivot_{0.5f, 0.5f};
    int layer_ = 0, order_ = 0;
    float rotation_ = 0;
    Vec2 scale_{1, 1};
    float lifetime_ = 0;
    float rate_ = 1;  // state seconds per game second
    std::vector<AnimationState::Vec2Key> offsetKeys_;
    std::vector<AnimationState::ColorKey> colorKeys_;
    // The textures drawn this frame, by text and baked colour, so that a
    // crowd showing the same numbers sets each once.
    std::unordered_map<std::string, std::shared_ptr<const Texture>> drawn_;
};

}  // namespace engine
