#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace kestrix {

using NamedValues = std::vector<std::pair<long long, QString>>;

// ArduPilot FRAME_CLASS (and Q_FRAME_CLASS) names, in value order.
const NamedValues& arduFrameClasses();
// ArduPilot FRAME_TYPE (and Q_FRAME_TYPE) names, in value order.
const NamedValues& arduFrameTypes();
// ArduPilot motor output protocols (MOT_PWM_TYPE, Q_M_PWM_TYPE); 4 to 7 are DShot.
const NamedValues& arduPilotPwmTypes();

}  // namespace kestrix
