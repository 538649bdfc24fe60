/*
 * Registers the canvas component and gives its sort order to a field visitor.
 */
#include "engine/UiCanvas.h"

#include "engine/Fields.h"
#include "engine/Registry.h"

namespace engine {

BW_COMPONENT_AS(engine::UiCanvas, "UiCanvas");

void UiCanvas::Fields(FieldVisitor& v) { v("sortOrder", sortOrder); }

}  // namespace engine
