/*
 * Stores the time scale in the shared clocks; NaN also becomes 0.
 */
#include "engine/scene/Time.h"

#include <algorithm>

namespace engine {

void Time::SetTimeScale(float scale) const { c_->timeScale = std::max(0.0f, scale); }

}  // namespace engine
