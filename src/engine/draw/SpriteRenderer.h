#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Sprite;

// Draws a picture at its object's transform in the world. Higher layers
// draw over lower ones; within a layer, higher orders over lower ones.
//
// Fields: "sprite" (resource path), "color", "flipX", "flipY",
// "sortingLayer", "order".
class SpriteRenderer : public Component {
public:
    const Sprite* sprite = nullptr;
    Color color;
    bool flipX = false;
    bool flipY = false;
    int sortingLayer = 0;
    int order = 0;

    // Multiplies the colour; the animation player sets it, files do not.
    Color tint;

    void Fields(FieldVisitor& v) override;
};

}  // namespace engine
