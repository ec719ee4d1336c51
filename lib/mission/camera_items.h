#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mission/camera_settings.h"

namespace kestrix {

// One camera or gimbal item of a point, before it gets its frame and place in a list.
// p7 goes into the item's z.
struct CameraItem {
    std::uint16_t command = 0;
    double p1 = 0.0;
    double p2 = 0.0;
    double p3 = 0.0;
    double p4 = 0.0;
    double p7 = 0.0;

    bool operator==(const CameraItem&) const = default;
};

// The camera items of one point's settings, in item order: gimbal, camera mode, action.
std::vector<CameraItem> cameraItemsOf(const CameraSettings& camera);

// The settings changed by one camera item, or none when the item cannot be expressed in the
// settings. A parameter that is none or NaN counts as 0.
std::optional<CameraSettings> applyCameraItem(const CameraSettings& camera, int command, std::optional<double> p1,
                                              std::optional<double> p2, std::optional<double> p3);

}  // namespace kestrix
