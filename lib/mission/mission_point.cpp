/*
 * Makes changed copies of take-off, route and landing points, leaving the original untouched.
 */
#include "mission/mission_point.h"

namespace kestrix {

MissionPoint MissionPoint::copyWith(const MissionPointChanges& c) const {
    MissionPoint p = *this;
    p.position = c.position.value_or(position);
    p.altitudeM = c.altitudeM.value_or(altitudeM);
    p.useSpeed = c.useSpeed.value_or(useSpeed);
    p.speedMps = c.speedMps.value_or(speedMps);
    p.holdS = c.holdS.value_or(holdS);
    // value_or cannot serve here, since the current value may itself be absent. With a yaw of 90,
    // no change keeps 90, a given 45 yields 45, and clearYaw yields none.
    p.yawDeg = c.clearYaw ? std::nullopt : (c.yawDeg ? c.yawDeg : yawDeg);
    p.camera = c.camera.value_or(camera);
    p.kind = c.kind.value_or(kind);
    p.loiterRadiusM = c.loiterRadiusM.value_or(loiterRadiusM);
    p.loiterCounterClockwise = c.loiterCounterClockwise.value_or(loiterCounterClockwise);
    p.delayS = c.clearDelay ? std::nullopt : (c.delayS ? c.delayS : delayS);
    return p;
}

LandingPoint LandingPoint::copyWith(const LandingPointChanges& c) const {
    // The copy carries frame, param1, param2 and yawDeg over; LandingPointChanges has no fields
    // for them.
    LandingPoint l = *this;
    l.position = c.position.value_or(position);
    l.altitudeM = c.altitudeM.value_or(altitudeM);
    l.useSpeed = c.useSpeed.value_or(useSpeed);
    l.speedMps = c.speedMps.value_or(speedMps);
    return l;
}

}  // namespace kestrix
