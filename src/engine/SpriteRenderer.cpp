/*
 * Gives the sprite's picture, colour, flips and draw order to a field visitor by name, and
 * registers the component type.
 */
#include "engine/SpriteRenderer.h"

#include "engine/Fields.h"
#include "engine/Registry.h"

namespace engine {

BW_COMPONENT_AS(engine::SpriteRenderer, "SpriteRenderer");

void SpriteRenderer::Fields(FieldVisitor& v) {
    v("sprite", sprite);
    v("color", color);
    v("flipX", flipX);
    v("flipY", flipY);
    v("sortingLayer", sortingLayer);
    v("order", order);
}

}  // namespace engine
