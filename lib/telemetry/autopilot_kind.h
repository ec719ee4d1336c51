#pragma once

// The autopilot family is defined beside the mission transfer, which needed it first; the
// vehicle status model shares that one definition.
#include "mission/autopilot_kind.h"
