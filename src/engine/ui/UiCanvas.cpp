/*
 * Registers the canvas component and exposes its sort order as a field.
 */
#include "engine/ui/UiCanvas.h"

#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"

namespace engine {

BW_COMPONENT_AS(engine::UiCanvas, "UiCanvas");

void UiCanvas::Fields(FieldVisitor& v) { v("sortOrder", sortOrder); }

}  // namespace engine
