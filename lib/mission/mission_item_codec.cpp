/*
 * Translates a mission plan into the flat item list a vehicle flies, and such a list back into a
 * plan. Writing goes through ItemWriter, which appends items in flight order and numbers them at
 * the very end. Reading is a single pass that remembers a speed waiting for the next navigation
 * item and the point that following camera and delay items belong to. Both directions rely on the
 * same order around a point: speed before it, camera and delay after it. What would change the
 * flight if it were lost or reordered makes the reader throw, while minor items are dropped.
 */
#include "mission/mission_item_codec.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mission/camera_items.h"

namespace kestrix {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDefaultAltitudeM = 30.0;
constexpr double kDefaultSpeedMps = 5.0;

double orNaN(const std::optional<double>& value) { return value ? *value : kNaN; }

// Items are collected without seq and current; those are set once the list is complete.
class ItemWriter {
public:
    // Items without a position of their own carry frame 6 for ArduPilot and frame 2 for other
    // autopilots.
    explicit ItemWriter(bool isArduPilot)
        : _nonNavigationFrame(isArduPilot ? mav::kFrameGlobalRelativeAltInt : mav::kFrameMission) {}

    std::uint8_t nonNavigationFrame() const { return _nonNavigationFrame; }

    void add(std::uint16_t command, std::uint8_t frame, double p1, double p2, double p3, double p4,
             const GeoCoordinate& position, double z) {
        _items.push_back(MissionItem::make(command, frame, p1, p2, p3, p4, position, z));
    }

    // Goes ahead of the item it applies to, because missionItemsToPlan() hands a speed to the next
    // navigation item.
    void addSpeed(double speedMps) {
        // Ground speed, throttle unchanged.
        add(mav::kCmdDoChangeSpeed, _nonNavigationFrame, 1.0, speedMps, -1.0, 0.0, {}, 0.0);
    }

    // Writes a point as a group: speed, navigation item, camera items, delay. A waypoint with a
    // speed and a delay but no camera items becomes 178, 16, 93. Moving the camera or delay items
    // ahead of the navigation item would attach them to the previous point when the list is read
    // back.
    void addPoint(const MissionPoint& point, bool isTakeoff) {
        if (point.useSpeed) {
            addSpeed(point.speedMps);
        }
        const std::uint8_t frame = mav::kFrameGlobalRelativeAltInt;
        if (isTakeoff) {
            add(mav::kCmdNavTakeoff, frame, 0.0, 0.0, 0.0, kNaN, point.position, point.altitudeM);
        } else if (point.kind == MissionPointKind::loiter) {
            // The sign carries the direction: 25 m counter-clockwise is sent as -25, and
            // readPoint() splits it again.
            const double radius = point.loiterCounterClockwise ? -point.loiterRadiusM : point.loiterRadiusM;
            add(mav::kCmdNavLoiterTime, frame, point.holdS, 0.0, radius, kNaN, point.position, point.altitudeM);
        } else {
            // An unset yaw must go out as NaN, since 0 would be a real heading, north.
            add(mav::kCmdNavWaypoint, frame, point.holdS, 0.0, 0.0, orNaN(point.yawDeg), point.position,
                point.altitudeM);
        }
        for (const CameraItem& c : cameraItemsOf(point.camera)) {
            add(c.command, _nonNavigationFrame, c.p1, c.p2, c.p3, c.p4, {}, c.p7);
        }
        // A delay on the take-off point is not sent; the reader likewise accepts delays for route
        // points only.
        if (!isTakeoff && point.delayS) {
            // The three -1 values switch off the time-of-day fields, leaving a plain wait in
            // seconds.
            add(mav::kCmdNavDelay, _nonNavigationFrame, *point.delayS, -1.0, -1.0, -1.0, {}, 0.0);
        }
    }

    // Callable on an rvalue only, because it moves the list out and leaves the writer spent.
    // Numbering waits until here so that an inserted home item shifts the others correctly.
    std::vector<MissionItem> finish() && {
        for (std::size_t i = 0; i < _items.size(); ++i) {
            _items[i].seq = static_cast<std::uint32_t>(i);
            _items[i].current = i == 0;
        }
        return std::move(_items);
    }

    std::vector<MissionItem>& items() { return _items; }

private:
    std::uint8_t _nonNavigationFrame;
    std::vector<MissionItem> _items;
};

// Where the ArduPilot home placeholder stands: the take-off point, or for a plan without one
// (read from a vehicle or file) its first positioned point.
MissionItem homePlaceholder(const MissionPlan& plan) {
    // With no positioned point at all, for example a plan holding just a return-home, the default
    // coordinate and altitude 0 remain.
    GeoCoordinate position;
    double altitude = 0.0;
    if (plan.takeoff) {
        position = plan.takeoff->position;
        altitude = plan.takeoff->altitudeM;
    } else if (!plan.waypoints.empty()) {
        position = plan.waypoints.front().position;
        altitude = plan.waypoints.front().altitudeM;
    } else if (plan.landing) {
        position = plan.landing->position;
        altitude = plan.landing->altitudeM;
    }
    return MissionItem::make(mav::kCmdNavWaypoint, mav::kFrameGlobalRelativeAltInt, 0.0, 0.0, 0.0, kNaN, position,
                             altitude);
}

}  // namespace

// Take-off, two waypoints and a return-home, with no speed, camera or delay items, give four items
// numbered 0 to 3. The ArduPilot form gives five, with home at 0 and the take-off at 1.
std::vector<MissionItem> missionPlanToItems(const MissionPlan& plan, bool isArduPilot) {
    ItemWriter writer(isArduPilot);
    if (plan.takeoff) {
        writer.addPoint(*plan.takeoff, true);
    }
    for (const MissionPoint& point : plan.waypoints) {
        writer.addPoint(point, false);
    }
    if (plan.landing) {
        const LandingPoint& l = *plan.landing;
        if (l.useSpeed) {
            writer.addSpeed(l.speedMps);
        }
        // The landing keeps its own frame instead of the one route points use, because its
        // altitude has meaning only together with that frame.
        writer.add(mav::kCmdNavLand, static_cast<std::uint8_t>(l.frame), l.param1, l.param2, 0.0, orNaN(l.yawDeg),
                   l.position, l.altitudeM);
    }
    if (plan.hasReturnHome) {
        // The return altitude travels in z for ArduPilot only. Others get 0, which the reader
        // takes as "keep the default".
        writer.add(mav::kCmdNavReturnToLaunch, writer.nonNavigationFrame(), 0.0, 0.0, 0.0, 0.0, {},
                   isArduPilot ? plan.returnAltitudeM : 0.0);
    }
    // ArduPilot takes seq 0 as home whatever it holds, so it is always reserved; otherwise a
    // plan without a take-off point would lose its first route point.
    if (isArduPilot && !writer.items().empty()) {
        // Has to happen before finish(), or home would have no number of its own and the take-off
        // would keep seq 0.
        writer.items().insert(writer.items().begin(), homePlaceholder(plan));
    }
    return std::move(writer).finish();
}

namespace {

bool isCameraCommand(int command) {
    switch (command) {
    case mav::kCmdDoMountControl:
    case mav::kCmdDoSetCamTriggDist:
    case mav::kCmdSetCameraMode:
    case mav::kCmdImageStartCapture:
    case mav::kCmdImageStopCapture:
    case mav::kCmdVideoStartCapture:
    case mav::kCmdVideoStopCapture:
        return true;
    default:
        return false;
    }
}

bool isKeptLandingFrame(int frame) {
    // The global frames: absolute, relative and terrain altitude, each as float and integer.
    return frame == 0 || frame == 3 || frame == 5 || frame == 6 || frame == 10 || frame == 11;
}

// A pending speed counts only when a vehicle can fly it.
bool speedUsable(const std::optional<double>& speed) { return speed && std::isfinite(*speed) && *speed > 0.0; }

// Autopilots send an unset latitude or longitude (INT32_MAX on the wire, NaN here) for "take
// off, land here": a plan holds fixed positions only, so such an item cannot be kept, and
// nothing that is not a finite coordinate may reach a plan.
void requirePosition(const MissionItem& item, const char* label) {
    // Infinity is refused as well as NaN. Altitude is left to the callers, which treat it
    // differently.
    if (!std::isfinite(item.x) || !std::isfinite(item.y)) {
        throw MissionNotRepresentableException(QStringLiteral("%1 position is not set").arg(QLatin1String(label)));
    }
}

// Reads take-off, waypoint and loiter items alike. Apart from a missing position, which throws,
// unusable values fall back to defaults or stay unset.
MissionPoint readPoint(const MissionItem& item, const std::optional<double>& pendingSpeed) {
    requirePosition(item, item.command == mav::kCmdNavTakeoff ? "takeoff" : "waypoint");
    MissionPoint p;
    p.position = GeoCoordinate{item.x, item.y};
    // Zero, negative and NaN altitudes fail this comparison and become 30 m.
    p.altitudeM = item.z > 0.0 ? item.z : kDefaultAltitudeM;
    p.useSpeed = speedUsable(pendingSpeed);
    // Without a usable speed the default is stored but useSpeed stays false, so writing the plan
    // again adds no speed item.
    p.speedMps = p.useSpeed ? *pendingSpeed : kDefaultSpeedMps;
    const bool isWaypoint = item.command == mav::kCmdNavWaypoint;
    const bool isLoiter = item.command == mav::kCmdNavLoiterTime;
    // The first parameter is a hold time for waypoints and loiters only; in a take-off item it
    // means something else and is ignored.
    p.holdS = (isWaypoint || isLoiter) && std::isfinite(item.param1) && item.param1 > 0.0 ? item.param1 : 0.0;
    // NaN fails the test and leaves the yaw unset. A heading outside the range, such as 270, is
    // also left unset, not wrapped to -90.
    if (isWaypoint && std::isfinite(item.param4) && item.param4 >= -180.0 && item.param4 <= 180.0) {
        p.yawDeg = item.param4;
    }
    p.kind = isLoiter ? MissionPointKind::loiter : MissionPointKind::waypoint;
    if (isLoiter && std::isfinite(item.param3)) {
        // A value of -25 becomes a radius of 25 m, counter-clockwise.
        p.loiterRadiusM = std::abs(item.param3);
        p.loiterCounterClockwise = item.param3 < 0.0;
    }
    return p;
}

// Stricter than readPoint(): a bad altitude or parameter throws instead of being replaced, so a
// landing is never altered silently. Zero and negative altitudes are kept as they are.
LandingPoint readLanding(const MissionItem& item, const std::optional<double>& pendingSpeed) {
    if (!isKeptLandingFrame(item.frame)) {
        throw MissionNotRepresentableException(QStringLiteral("landing frame %1 cannot be kept").arg(item.frame));
    }
    // NaN passes for param4 alone, where it means that no yaw is set; infinity has no such
    // meaning.
    if (!std::isfinite(item.z) || !std::isfinite(item.param1) || !std::isfinite(item.param2) ||
        std::isinf(item.param4)) {
        throw MissionNotRepresentableException(QStringLiteral("landing altitude or control parameter is not finite"));
    }
    requirePosition(item, "landing");
    LandingPoint l;
    l.position = GeoCoordinate{item.x, item.y};
    l.altitudeM = item.z;
    l.frame = item.frame;
    l.param1 = item.param1;
    l.param2 = item.param2;
    if (!std::isnan(item.param4)) {
        l.yawDeg = item.param4;
    }
    l.useSpeed = speedUsable(pendingSpeed);
    l.speedMps = l.useSpeed ? *pendingSpeed : kDefaultSpeedMps;
    return l;
}

// NaN, -1 and 0 count as "no time of day given". Any other value asks for a wait until a clock
// time, which delayS cannot hold.
bool isPlainDelayParam(double value) { return std::isnan(value) || value == -1.0 || value == 0.0; }

}  // namespace

// Walks the list once, keeping the state below. An empty list, or an ArduPilot list holding only
// home, gives an empty plan.
MissionPlan missionItemsToPlan(const std::vector<MissionItem>& items, bool isArduPilot) {
    MissionPlan plan;
    bool landingRead = false;
    bool returnRead = false;
    bool homeSkipped = false;
    // Filled by a speed item and cleared by each navigation item handled below, so a speed reaches
    // one point only. With speed 8 ahead of two waypoints, the first gets 8 and the second has
    // useSpeed false.
    std::optional<double> pendingSpeed;
    // The point that camera and delay items attach to: the last navigation item read, if any.
    enum class Open { none, takeoff, routePoint };
    Open open = Open::none;
    // Must not be called while open is none. It looks the point up on each call because a
    // reference kept across push_back() could dangle once the vector grows.
    auto openPoint = [&]() -> MissionPoint& { return open == Open::takeoff ? *plan.takeoff : plan.waypoints.back(); };

    // ArduPilot reports its home as seq 0; it is never part of the plan.
    const std::size_t first = isArduPilot && !items.empty() ? 1 : 0;
    for (std::size_t i = first; i < items.size(); ++i) {
        const MissionItem& item = items[i];
        const int command = item.command;
        if (isCameraCommand(command)) {
            // Camera items ahead of the first point, or after a landing or return-home, have no
            // point to belong to and are dropped.
            if (open != Open::none) {
                MissionPoint& point = openPoint();
                // An empty result leaves the camera settings gathered so far untouched.
                if (auto camera = applyCameraItem(point.camera, command, item.param1, item.param2, item.param3)) {
                    point.camera = *camera;
                }
            }
            continue;
        }
        switch (command) {
        case mav::kCmdDoChangeSpeed:
            // Stored unchecked, since speedUsable() judges it when a point takes it. Of several
            // speed items in a row the last one counts.
            pendingSpeed = item.param2;
            break;
        case mav::kCmdNavDelay:
            // A delay that fails any of these tests is dropped without an error. A second valid
            // delay on the same point replaces the first.
            if (open == Open::routePoint && std::isfinite(item.param1) && item.param1 > 0.0 &&
                isPlainDelayParam(item.param2) && isPlainDelayParam(item.param3) && isPlainDelayParam(item.param4)) {
                openPoint().delayS = item.param1;
            }
            break;
        case mav::kCmdNavTakeoff: {
            if (landingRead || returnRead) {
                throw MissionNotRepresentableException(QStringLiteral("takeoff item follows landing or return-home"));
            }
            // The point has to be read before the reset, as it consumes the pending speed.
            const MissionPoint point = readPoint(item, pendingSpeed);
            pendingSpeed.reset();
            if (!plan.takeoff) {
                plan.takeoff = point;
                open = Open::takeoff;
            } else {
                // A plan has one take-off, so a later one is kept as an ordinary waypoint at its
                // position and is written back as such.
                plan.waypoints.push_back(point);
                open = Open::routePoint;
            }
            break;
        }
        case mav::kCmdNavWaypoint:
        case mav::kCmdNavLoiterTime: {
            if (landingRead || returnRead) {
                throw MissionNotRepresentableException(QStringLiteral("waypoint follows landing or return-home"));
            }
            // Looks through the rest of the list only while no take-off has been read. A list with
            // no take-off at all keeps its points as route points.
            const bool takeoffAhead =
                !plan.takeoff &&
                std::any_of(items.begin() + static_cast<std::ptrdiff_t>(i) + 1, items.end(),
                            [](const MissionItem& later) { return later.command == mav::kCmdNavTakeoff; });
            if (takeoffAhead) {
                // Lists of unknown origin may still carry an ArduPilot home ahead of their
                // take-off. Any other point ahead of the take-off would move behind it in the
                // plan and fly in another order after a re-upload.
                if (isArduPilot || homeSkipped || !plan.waypoints.empty()) {
                    throw MissionNotRepresentableException(QStringLiteral("waypoint precedes takeoff"));
                }
                // The skipped item is not passed to readPoint(), so a home without a position does
                // not throw. Outside the ArduPilot form, the commands 16, 22, 16 give a take-off
                // and one waypoint, while 16, 16, 22 throws at the second item.
                homeSkipped = true;
                open = Open::none;
                // A speed set ahead of the skipped home must not leak into the take-off.
                pendingSpeed.reset();
                break;
            }
            plan.waypoints.push_back(readPoint(item, pendingSpeed));
            pendingSpeed.reset();
            open = Open::routePoint;
            break;
        }
        case mav::kCmdNavLand:
            // Landing and return-home need a take-off because the plan's row functions recognise
            // neither without one.
            if (!plan.takeoff) {
                throw MissionNotRepresentableException(QStringLiteral("landing item has no takeoff"));
            }
            // The writer puts the landing ahead of the return-home, so accepting the reverse would
            // swap them on the next upload.
            if (returnRead) {
                throw MissionNotRepresentableException(QStringLiteral("return-home item precedes landing"));
            }
            if (landingRead) {
                throw MissionNotRepresentableException(QStringLiteral("mission has more than one landing item"));
            }
            plan.landing = readLanding(item, pendingSpeed);
            landingRead = true;
            pendingSpeed.reset();
            open = Open::none;
            break;
        case mav::kCmdNavReturnToLaunch:
            if (!plan.takeoff) {
                throw MissionNotRepresentableException(QStringLiteral("return-home item has no takeoff"));
            }
            if (returnRead) {
                throw MissionNotRepresentableException(QStringLiteral("mission has more than one return-home item"));
            }
            returnRead = true;
            plan.hasReturnHome = true;
            // PX4 writes 0, which keeps the default.
            if (item.z > 0.0) {
                plan.returnAltitudeM = item.z;
            }
            // A plan stores no speed for the way home, so one waiting here is discarded.
            pendingSpeed.reset();
            open = Open::none;
            break;
        default:
            // Commands a plan cannot express and that harm nothing are dropped.
            break;
        }
    }
    return plan;
}

// Encodes the plan and notes where its waypoint and loiter items fall. A take-off, a waypoint with
// its own speed and a plain waypoint encode as 22, 178, 16, 16, which gives 3 and 4 when no camera
// or delay items intervene. Because home shifts the ArduPilot form by one, these numbers equal the
// seq values there.
std::vector<int> missionWaypointSequences(const MissionPlan& plan) {
    std::vector<int> sequences;
    const std::vector<MissionItem> items = missionPlanToItems(plan, false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].command == mav::kCmdNavWaypoint || items[i].command == mav::kCmdNavLoiterTime) {
            sequences.push_back(static_cast<int>(i) + 1);
        }
    }
    return sequences;
}

}  // namespace kestrix
