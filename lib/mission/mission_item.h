#pragma once

#include <cstdint>

#include "mission/geo_coordinate.h"

namespace kestrix {

// One MAVLink mission item as the application builds and reads it. Reals are kept in double
// precision here; the native record narrows params and z to 32-bit floats. NaN in a parameter
// means "not set", as in MAVLink.
struct MissionItem {
    std::uint32_t seq = 0;
    std::uint16_t command = 0;
    std::uint8_t frame = 0;
    bool current = false;
    bool autocontinue = false;
    double param1 = 0.0;
    double param2 = 0.0;
    double param3 = 0.0;
    double param4 = 0.0;
    double x = 0.0;  // latitude in degrees, or the command's x value
    double y = 0.0;  // longitude in degrees, or the command's y value
    double z = 0.0;  // altitude in metres, or the command's seventh parameter

    bool operator==(const MissionItem&) const = default;

    // An item that continues on its own, with the position as x/y; seq and current stay unset.
    static MissionItem make(std::uint16_t command, std::uint8_t frame, double p1, double p2, double p3, double p4,
                            const GeoCoordinate& position, double z) {
        MissionItem item;
        item.command = command;
        item.frame = frame;
        item.autocontinue = true;
        item.param1 = p1;
        item.param2 = p2;
        item.param3 = p3;
        item.param4 = p4;
        item.x = position.latitude;
        item.y = position.longitude;
        item.z = z;
        return item;
    }
};

// The MAV_CMD and MAV_FRAME numbers the mission codecs use.
namespace mav {
inline constexpr std::uint16_t kCmdNavWaypoint = 16;
inline constexpr std::uint16_t kCmdNavLoiterTime = 19;
inline constexpr std::uint16_t kCmdNavReturnToLaunch = 20;
inline constexpr std::uint16_t kCmdNavLand = 21;
inline constexpr std::uint16_t kCmdNavTakeoff = 22;
inline constexpr std::uint16_t kCmdNavDelay = 93;
inline constexpr std::uint16_t kCmdDoJump = 177;
inline constexpr std::uint16_t kCmdDoChangeSpeed = 178;
inline constexpr std::uint16_t kCmdDoMountControl = 205;
inline constexpr std::uint16_t kCmdDoSetCamTriggDist = 206;
inline constexpr std::uint16_t kCmdSetCameraMode = 530;
inline constexpr std::uint16_t kCmdImageStartCapture = 2000;
inline constexpr std::uint16_t kCmdImageStopCapture = 2001;
inline constexpr std::uint16_t kCmdVideoStartCapture = 2500;
inline constexpr std::uint16_t kCmdVideoStopCapture = 2501;

inline constexpr std::uint8_t kFrameMission = 2;
inline constexpr std::uint8_t kFrameGlobalRelativeAltInt = 6;
}  // namespace mav

}  // namespace kestrix
