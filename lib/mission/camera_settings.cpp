/*
 * Checks camera settings and derives changed copies of them, leaving the object itself as it was.
 */
#include "mission/camera_settings.h"

#include <cmath>

namespace kestrix {

bool CameraSettings::isValid() const {
    // The interval must be whole seconds from 1 up: 2.0 passes, 2.5 fails because trunc gives 2.
    // The finite test is needed since trunc leaves infinity equal to itself.
    if (action == CameraAction::takePhotosByTime &&
        !(std::isfinite(photoIntervalS) && photoIntervalS >= 1.0 && std::trunc(photoIntervalS) == photoIntervalS)) {
        return false;
    }
    if (action == CameraAction::takePhotosByDistance && !(std::isfinite(photoDistanceM) && photoDistanceM > 0.0)) {
        return false;
    }
    if (setGimbal) {
        const bool pitchOk = std::isfinite(gimbalPitchDeg) && gimbalPitchDeg >= -90.0 && gimbalPitchDeg <= 0.0;
        const bool yawOk = std::isfinite(gimbalYawDeg) && gimbalYawDeg >= -180.0 && gimbalYawDeg <= 180.0;
        if (!pitchOk || !yawOk) {
            return false;
        }
    }
    return true;
}

// An empty optional falls back to this object's field. The result is not validated;
// applyCameraItem calls isValid on it where a gimbal angle comes from outside.
CameraSettings CameraSettings::copyWith(const CameraSettingsChanges& c) const {
    CameraSettings s = *this;
    s.action = c.action.value_or(action);
    s.photoIntervalS = c.photoIntervalS.value_or(photoIntervalS);
    s.photoDistanceM = c.photoDistanceM.value_or(photoDistanceM);
    s.setMode = c.setMode.value_or(setMode);
    s.mode = c.mode.value_or(mode);
    s.setGimbal = c.setGimbal.value_or(setGimbal);
    s.gimbalPitchDeg = c.gimbalPitchDeg.value_or(gimbalPitchDeg);
    s.gimbalYawDeg = c.gimbalYawDeg.value_or(gimbalYawDeg);
    return s;
}

}  // namespace kestrix
