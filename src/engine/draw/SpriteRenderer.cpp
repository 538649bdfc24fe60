/*
 * Registers the component and shows its fields to a visitor by name; tint is not visited, so
 * visitors never see it.
 */
#include "engine/draw/SpriteRenderer.h"

#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"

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
