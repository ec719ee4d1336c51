#pragma once

#include <optional>

namespace kestrix {

// The camera action at a point. The declared order is the order the item mapping and the
// plan-file codec rely on.
enum class CameraAction {
    none,
    takePhoto,
    takePhotosByTime,
    takePhotosByDistance,
    stopTakingPhotos,
    startVideo,
    stopVideo,
};

// The position equals the MAVLink CAMERA_MODE value (image, video, image survey).
enum class CameraMode {
    photo,
    video,
    survey,
};

struct CameraSettingsChanges;

// Camera and gimbal actions at one point. Fields the action and flags do not use are kept but
// play no part.
struct CameraSettings {
    CameraAction action = CameraAction::none;
    double photoIntervalS = 10.0;
    double photoDistanceM = 25.0;
    bool setMode = false;
    CameraMode mode = CameraMode::photo;
    bool setGimbal = false;
    double gimbalPitchDeg = 0.0;  // 0 level, -90 straight down
    double gimbalYawDeg = 0.0;    // relative to the vehicle heading

    bool operator==(const CameraSettings&) const = default;

    // False when a field that the action or flags use holds a value no vehicle can carry out.
    bool isValid() const;

    CameraSettings copyWith(const CameraSettingsChanges& changes) const;
};

// Arguments of CameraSettings::copyWith; a field not given keeps the current value.
struct CameraSettingsChanges {
    std::optional<CameraAction> action{};
    std::optional<double> photoIntervalS{};
    std::optional<double> photoDistanceM{};
    std::optional<bool> setMode{};
    std::optional<CameraMode> mode{};
    std::optional<bool> setGimbal{};
    std::optional<double> gimbalPitchDeg{};
    std::optional<double> gimbalYawDeg{};
};

// The settings every new point starts with.
inline constexpr CameraSettings kDefaultCameraSettings{};

}  // namespace kestrix
