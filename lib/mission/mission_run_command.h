#pragma once

// The command enum belongs to the telemetry state holder, which sends them.
#include "telemetry/mission_run_command.h"
