#include "battle/GameMainController.h"

// the skill release lives here
