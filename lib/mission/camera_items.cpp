/*
 * Translates a point's camera and gimbal settings into mission items and back. cameraItemsOf turns
 * one settings value into a list, while applyCameraItem folds a single item into a copy of the
 * settings, so several items are read by passing each result on to the next call. The two must
 * stay in step: for valid settings, each parameter pattern the first writes is one the second
 * accepts, with NaN read as 0.
 */
#include "mission/camera_items.h"

#include <cmath>
#include <limits>

#include "mission/mission_item.h"

namespace kestrix {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMountModeMavlinkTargeting = 2.0;

double orZero(std::optional<double> value) { return value && !std::isnan(*value) ? *value : 0.0; }

}  // namespace

std::vector<CameraItem> cameraItemsOf(const CameraSettings& camera) {
    std::vector<CameraItem> items;
    if (camera.setGimbal) {
        items.push_back({mav::kCmdDoMountControl, camera.gimbalPitchDeg, 0.0, camera.gimbalYawDeg, 0.0,
                         kMountModeMavlinkTargeting});
    }
    if (camera.setMode) {
        items.push_back({mav::kCmdSetCameraMode, 0.0, static_cast<double>(camera.mode), kNaN, kNaN, 0.0});
    }
    switch (camera.action) {
    case CameraAction::none:
        break;
    case CameraAction::takePhoto:
        items.push_back({mav::kCmdImageStartCapture, 0.0, 0.0, 1.0, 1.0, 0.0});
        break;
    case CameraAction::takePhotosByTime:
        items.push_back({mav::kCmdImageStartCapture, 0.0, camera.photoIntervalS, 0.0, kNaN, 0.0});
        break;
    case CameraAction::takePhotosByDistance:
        items.push_back({mav::kCmdDoSetCamTriggDist, camera.photoDistanceM, 0.0, 1.0, 0.0, 0.0});
        break;
    case CameraAction::stopTakingPhotos:
        // Distance and interval photos are started by different commands, so both are ended here.
        // Either item alone reads back as stopTakingPhotos, so the pair folds into one action.
        items.push_back({mav::kCmdDoSetCamTriggDist, 0.0, 0.0, 0.0, 0.0, 0.0});
        items.push_back({mav::kCmdImageStopCapture, 0.0, kNaN, kNaN, kNaN, 0.0});
        break;
    case CameraAction::startVideo:
        items.push_back({mav::kCmdVideoStartCapture, 0.0, 5.0, kNaN, kNaN, 0.0});
        break;
    case CameraAction::stopVideo:
        items.push_back({mav::kCmdVideoStopCapture, 0.0, kNaN, kNaN, kNaN, 0.0});
        break;
    }
    return items;
}

std::optional<CameraSettings> applyCameraItem(const CameraSettings& camera, int command, std::optional<double> p1in,
                                              std::optional<double> p2in, std::optional<double> p3in) {
    const double p1 = orZero(p1in);
    const double p2 = orZero(p2in);
    const double p3 = orZero(p3in);
    // orZero has already replaced NaN, so infinities are what is left to refuse. Without this test
    // an infinite p1 would pass as a distance above 0 and an infinite p2 as an interval of at
    // least 1.
    if (std::isinf(p1) || std::isinf(p2) || std::isinf(p3)) {
        return std::nullopt;
    }
    switch (command) {
    case mav::kCmdDoMountControl:
        // No setting can hold p2, so a value other than 0 is refused rather than lost. isValid
        // then refuses angles out of range: a pitch of -45 is taken, 10 is not.
        if (p2 == 0.0) {
            const CameraSettings changed =
                camera.copyWith({.setGimbal = true, .gimbalPitchDeg = p1, .gimbalYawDeg = p3});
            if (changed.isValid()) {
                return changed;
            }
        }
        return std::nullopt;
    case mav::kCmdDoSetCamTriggDist:
        if (p1 > 0.0 && p2 == 0.0 && p3 == 1.0) {
            return camera.copyWith({.action = CameraAction::takePhotosByDistance, .photoDistanceM = p1});
        }
        if (p1 == 0.0 && p2 == 0.0 && p3 == 0.0) {
            return camera.copyWith({.action = CameraAction::stopTakingPhotos});
        }
        return std::nullopt;
    case mav::kCmdSetCameraMode:
        // Comparing p2 with the three enum positions before the cast refuses 1.5 instead of
        // cutting it to 1, and keeps 3 from becoming a CameraMode without a name.
        if (p1 == 0.0 && p3 == 0.0 && (p2 == 0.0 || p2 == 1.0 || p2 == 2.0)) {
            return camera.copyWith({.setMode = true, .mode = static_cast<CameraMode>(static_cast<int>(p2))});
        }
        return std::nullopt;
    case mav::kCmdImageStartCapture:
        // p2 and p3 together tell the two captures apart: 0 and 1 are a single photo, 10 and 0 are
        // a photo every 10 s.
        if (p1 == 0.0 && p2 == 0.0 && p3 == 1.0) {
            return camera.copyWith({.action = CameraAction::takePhoto});
        }
        if (p1 == 0.0 && p2 >= 1.0 && p3 == 0.0) {
            return camera.copyWith({.action = CameraAction::takePhotosByTime, .photoIntervalS = p2});
        }
        return std::nullopt;
    case mav::kCmdImageStopCapture:
        if (p1 == 0.0) {
            return camera.copyWith({.action = CameraAction::stopTakingPhotos});
        }
        return std::nullopt;
    case mav::kCmdVideoStartCapture:
        if (p1 == 0.0) {
            return camera.copyWith({.action = CameraAction::startVideo});
        }
        return std::nullopt;
    case mav::kCmdVideoStopCapture:
        if (p1 == 0.0) {
            return camera.copyWith({.action = CameraAction::stopVideo});
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

}  // namespace kestrix
