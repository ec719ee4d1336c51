/*
 * Converts between a MissionPlan and the JSON text of a plan file, throwing QgcPlanException when
 * either side fails its checks. Writing walks the plan in flight order, checks each point, appends
 * its JSON items and wraps the finished list in the document. Reading checks the text's size,
 * parses it, checks the surrounding members, turns each item into a typed record and then folds
 * the records into a plan. A speed item comes before the point it belongs to, while camera and
 * delay items come after theirs, and both directions depend on that order.
 */
#include "mission/qgc_plan_codec.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "mission/camera_items.h"
#include "mission/json_size_check.h"
#include "mission/mission_item.h"

namespace kestrix {

namespace {

// Key order and the integer/real distinction are part of the format: ordered JSON keeps both
// (an int stays an integer, a double is always written with a fractional part, NaN as null).
using ojson = nlohmann::ordered_json;
using json = nlohmann::json;

// The global frames come in pairs (0 and 5, 3 and 6, 10 and 11), and reading treats both members
// of a pair alike. The writer uses 3 for takeoff and route points, 2 for items without a position,
// and the landing's own frame for a landing.
constexpr int kFrameGlobal = 0;
constexpr int kFrameMission = 2;
constexpr int kFrameGlobalRelativeAlt = 3;
constexpr int kFrameGlobalInt = 5;
constexpr int kFrameGlobalRelativeAltInt = 6;
constexpr int kFrameGlobalTerrainAlt = 10;
constexpr int kFrameGlobalTerrainAltInt = 11;

// An item stores this next to its frame, so the two have to agree: readItem refuses frame 3 with
// mode 2, for instance.
constexpr int kAltitudeModeRelative = 1;
constexpr int kAltitudeModeAbsolute = 2;
constexpr int kAltitudeModeTerrain = 4;

// Stored on a point that no speed item precedes. Its useSpeed is false then, so writing the plan
// again emits no speed item for it.
constexpr double kDefaultSpeedMps = 5.0;

constexpr int kNumberOverflow = 406;  // nlohmann's out_of_range id for a number too large

// This and its wrappers do not return, so code after a failed check may rely on the condition, as
// when it dereferences an optional.
[[noreturn]] void refuse(QgcPlanProblem problem, const QString& detail) { throw QgcPlanException(problem, detail); }
// For text that breaks the file format, such as a missing member or a wrong type. The
// notRepresentable overloads are for values that are well formed but that the other side has no
// place for.
[[noreturn]] void notAPlanFile(const char* detail) { refuse(QgcPlanProblem::notAPlanFile, QString::fromLatin1(detail)); }
[[noreturn]] void notRepresentable(const QString& detail) { refuse(QgcPlanProblem::notRepresentable, detail); }
[[noreturn]] void notRepresentable(const char* detail) { notRepresentable(QString::fromLatin1(detail)); }

// Takes a double because the reader keeps whole numbers in that type.
bool isLandingFrame(double frame) {
    return frame == kFrameGlobal || frame == kFrameGlobalRelativeAlt || frame == kFrameGlobalInt ||
           frame == kFrameGlobalRelativeAltInt || frame == kFrameGlobalTerrainAlt ||
           frame == kFrameGlobalTerrainAltInt;
}

// The AltitudeMode a frame calls for; none for frames without one.
std::optional<int> altitudeModeOfFrame(double frame) {
    if (frame == kFrameGlobal || frame == kFrameGlobalInt) return kAltitudeModeAbsolute;
    if (frame == kFrameGlobalRelativeAlt || frame == kFrameGlobalRelativeAltInt) return kAltitudeModeRelative;
    if (frame == kFrameGlobalTerrainAlt || frame == kFrameGlobalTerrainAltInt) return kAltitudeModeTerrain;
    return std::nullopt;
}

// NaN fails these comparisons and so counts as out of range. The limits themselves, such as
// longitude 180, are in range.
bool inRange(const GeoCoordinate& p) {
    return p.latitude >= -90.0 && p.latitude <= 90.0 && p.longitude >= -180.0 && p.longitude <= 180.0;
}

// ---- Writing ----

ojson realOrNull(std::optional<double> value) { return value ? ojson(*value) : ojson(nullptr); }

// Serves a single write call, because the items gathered in _items are moved out when the document
// is built.
class PlanWriter {
public:
    explicit PlanWriter(int firmwareType) : _firmwareType(firmwareType) {}

    // The landing has to follow the waypoints and the return has to come last, since the reader
    // refuses a waypoint or landing after a return.
    QString write(const MissionPlan& plan) {
        if (!plan.takeoff) notRepresentable("plan has no takeoff point");
        checkPoint(*plan.takeoff, "takeoff", true);
        writeTakeoff(*plan.takeoff);
        for (const MissionPoint& point : plan.waypoints) {
            checkPoint(point, "waypoint", false);
            writeRoutePoint(point);
        }
        if (plan.landing) writeLanding(*plan.landing);
        if (plan.hasReturnHome) {
            // The negated form refuses NaN as well. Zero passes here, unlike a point's altitude,
            // which has to be above zero.
            if (!(std::isfinite(plan.returnAltitudeM) && plan.returnAltitudeM >= 0.0)) {
                notRepresentable("return altitude cannot be written");
            }
            // The altitude travels as the seventh parameter alone. readItem falls back to that
            // parameter when the item has no Altitude member.
            shortItem(mav::kCmdNavReturnToLaunch, kFrameMission, {0, 0, 0, 0, 0, 0, plan.returnAltitudeM});
        }
        return QString::fromStdString(document(plan).dump(4) + "\n");
    }

private:
    static void checkPoint(const MissionPoint& p, const QString& label, bool isTakeoff) {
        if (!(inRange(p.position) && std::isfinite(p.altitudeM) && p.altitudeM > 0.0)) {
            notRepresentable(label + " position or altitude cannot be written");
        }
        // The speed matters just when useSpeed is set, because writeSpeed emits nothing otherwise.
        if (p.useSpeed && !(std::isfinite(p.speedMps) && p.speedMps > 0.0)) {
            notRepresentable(label + " speed cannot be written");
        }
        if (!(std::isfinite(p.holdS) && p.holdS >= 0.0)) notRepresentable(label + " hold cannot be written");
        const bool radiusOk = std::isfinite(p.loiterRadiusM) && p.loiterRadiusM >= 0.0;
        // A takeoff has to be a plain waypoint without a delay: writeTakeoff emits neither a
        // loiter nor a delay, and the reader refuses a delay item right after a takeoff.
        const bool takeoffOk = !isTakeoff || (p.kind == MissionPointKind::waypoint && !p.delayS);
        const bool delayOk = !p.delayS || (std::isfinite(*p.delayS) && *p.delayS > 0.0);
        if (!(radiusOk && takeoffOk && delayOk)) {
            notRepresentable(label + " type, loiter radius, or delay cannot be written");
        }
        if (p.yawDeg && !(std::isfinite(*p.yawDeg) && *p.yawDeg >= -180.0 && *p.yawDeg <= 180.0)) {
            notRepresentable(label + " yaw cannot be written");
        }
        if (!p.camera.isValid()) notRepresentable(label + " camera settings cannot be written");
    }

    // Has to be called before the point's own item, so that the reader's pending speed goes to
    // that point. The literal types matter: 1 is written as an integer and -1.0 as a real.
    // readSpeed insists on the leading 1.
    void writeSpeed(bool useSpeed, double speedMps) {
        if (!useSpeed) return;
        fullItem(mav::kCmdDoChangeSpeed, kFrameMission, kAltitudeModeRelative, 0.0, {1, speedMps, -1.0, 0, 0, 0, 0});
    }

    // The fifth and sixth parameters are zero because the reader refuses a camera item with
    // anything but zero or null there.
    void writeCamera(const CameraSettings& camera) {
        for (const CameraItem& c : cameraItemsOf(camera)) {
            shortItem(c.command, kFrameMission, {c.p1, c.p2, c.p3, c.p4, 0, 0, c.p7});
        }
    }

    void writeTakeoff(const MissionPoint& p) {
        writeSpeed(p.useSpeed, p.speedMps);
        // The fourth parameter is null, not zero, because the reader refuses a takeoff with a yaw
        // value. The altitude is stored twice, as Altitude and as the last parameter, and readItem
        // refuses an item in which the two differ.
        fullItem(mav::kCmdNavTakeoff, kFrameGlobalRelativeAlt, kAltitudeModeRelative, p.altitudeM,
                 {0, 0, 0, nullptr, p.position.latitude, p.position.longitude, p.altitudeM});
        writeCamera(p.camera);
    }

    void writeRoutePoint(const MissionPoint& p) {
        writeSpeed(p.useSpeed, p.speedMps);
        if (p.kind == MissionPointKind::loiter) {
            // The sign carries the direction: 20 m counterclockwise is written as -20.0, which the
            // reader turns back into a radius of 20 and the counterclockwise flag.
            const double radius = p.loiterCounterClockwise ? -p.loiterRadiusM : p.loiterRadiusM;
            fullItem(mav::kCmdNavLoiterTime, kFrameGlobalRelativeAlt, kAltitudeModeRelative, p.altitudeM,
                     {p.holdS, 0, radius, nullptr, p.position.latitude, p.position.longitude, p.altitudeM});
        } else {
            // A missing yaw is written as null, which keeps it distinct from a yaw of 0.0.
            fullItem(mav::kCmdNavWaypoint, kFrameGlobalRelativeAlt, kAltitudeModeRelative, p.altitudeM,
                     {p.holdS, 0, 0, realOrNull(p.yawDeg), p.position.latitude, p.position.longitude, p.altitudeM});
        }
        writeCamera(p.camera);
        // Comes after the camera items, since the reader refuses a camera item once the point has
        // a delay. Parameters two to four must be -1 or null to be read back.
        if (p.delayS) shortItem(mav::kCmdNavDelay, kFrameMission, {*p.delayS, -1.0, -1.0, -1.0, 0, 0, 0});
    }

    // A landing keeps its own frame, and its altitude may be zero or negative, so it has its own
    // checks instead of checkPoint.
    void writeLanding(const LandingPoint& l) {
        const bool ok = isLandingFrame(l.frame) && inRange(l.position) && std::isfinite(l.altitudeM) &&
                        std::isfinite(l.param1) && std::isfinite(l.param2) && (!l.yawDeg || std::isfinite(*l.yawDeg));
        if (!ok) notRepresentable("landing point cannot be written");
        if (l.useSpeed && !(std::isfinite(l.speedMps) && l.speedMps > 0.0)) {
            notRepresentable("landing speed cannot be written");
        }
        writeSpeed(l.useSpeed, l.speedMps);
        // The dereference relies on the isLandingFrame check above: the six frames it accepts are
        // the ones altitudeModeOfFrame has a mode for. Extend both functions together.
        fullItem(mav::kCmdNavLand, l.frame, *altitudeModeOfFrame(l.frame), l.altitudeM,
                 {l.param1, l.param2, 0, realOrNull(l.yawDeg), l.position.latitude, l.position.longitude, l.altitudeM});
    }

    // Sets the altitude members before finishItem adds the others, because ordered JSON writes
    // keys in the order of insertion. The parameters come by value, as finishItem moves them out.
    void fullItem(int command, int frame, int altitudeMode, double altitude, std::array<ojson, 7> params) {
        ojson item = ojson::object();
        item["AMSLAltAboveTerrain"] = nullptr;
        item["Altitude"] = altitude;
        item["AltitudeMode"] = altitudeMode;
        finishItem(item, command, frame, params);
    }

    void shortItem(int command, int frame, std::array<ojson, 7> params) {
        ojson item = ojson::object();
        finishItem(item, command, frame, params);
    }

    void finishItem(ojson& item, int command, int frame, std::array<ojson, 7>& params) {
        item["autoContinue"] = true;
        item["command"] = command;
        // Numbers the items from 1 by their place in the list. For a takeoff with a speed, the
        // speed item gets 1 and the takeoff 2. The size has to be read before the push_back below.
        item["doJumpId"] = static_cast<int>(_items.size()) + 1;
        item["frame"] = frame;
        ojson list = ojson::array();
        for (ojson& value : params) list.push_back(std::move(value));
        item["params"] = std::move(list);
        item["type"] = "SimpleItem";
        _items.push_back(std::move(item));
    }

    // Call it after the last item is appended, since it moves _items out. It dereferences
    // plan.takeoff, which write has checked.
    ojson document(const MissionPlan& plan) {
        ojson geoFence = ojson::object();
        geoFence["circles"] = ojson::array();
        geoFence["polygons"] = ojson::array();
        geoFence["version"] = 2;

        ojson mission = ojson::object();
        // Within the mission the reader looks at version and items alone, so the speeds, the types
        // and the home position are not taken back from the text.
        mission["cruiseSpeed"] = 15;
        mission["firmwareType"] = _firmwareType;
        mission["globalPlanAltitudeMode"] = kAltitudeModeRelative;
        mission["hoverSpeed"] = 5;
        mission["items"] = std::move(_items);
        // The home position repeats the takeoff's latitude and longitude, with the integer 0 as
        // its altitude.
        ojson home = ojson::array();
        home.push_back(plan.takeoff->position.latitude);
        home.push_back(plan.takeoff->position.longitude);
        home.push_back(0);
        mission["plannedHomePosition"] = std::move(home);
        mission["vehicleType"] = 2;  // MAV_TYPE_QUADROTOR, whatever the vehicle
        mission["version"] = 2;

        ojson rallyPoints = ojson::object();
        rallyPoints["points"] = ojson::array();
        rallyPoints["version"] = 2;

        ojson root = ojson::object();
        root["fileType"] = "Plan";
        root["geoFence"] = std::move(geoFence);
        root["groundStation"] = "Norvale Kestrix";
        root["mission"] = std::move(mission);
        root["rallyPoints"] = std::move(rallyPoints);
        root["version"] = 1;
        return root;
    }

    int _firmwareType;
    ojson _items = ojson::array();
};

// ---- Reading ----

bool isNullOrAbsent(const json& object, const char* key) {
    // Null counts as left out. Once this returns false for an object, callers can use at() without
    // a missing-key exception.
    const auto it = object.find(key);
    return it == object.end() || it->is_null();
}

double finiteNumber(const json& value) {
    if (!value.is_number()) notAPlanFile("expected a number");
    const double number = value.get<double>();
    if (!std::isfinite(number)) notRepresentable("number is not finite");
    return number;
}

std::optional<double> numberOrNull(const json& value) {
    // Null stays "not given" instead of becoming zero, because some checks tell them apart: a
    // takeoff's yaw may be null but not 0.
    if (value.is_null()) return std::nullopt;
    return finiteNumber(value);
}

// A whole number; 2.0 counts as 2. Absent or null is refused.
double integer(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) notAPlanFile("expected an integer");
    const double number = finiteNumber(*it);
    // The result stays a double, so a huge whole number such as 1e300 can be compared without
    // overflow. It is cast to int only after it has matched a known constant.
    if (std::trunc(number) != number) notAPlanFile("expected an integer");
    return number;
}

// An optional whole number that, when given, must be `required`.
void checkVersion(const json& object, double required, const char* detail) {
    // A file without a version passes, and 1.0 matches a required 1.
    if (isNullOrAbsent(object, "version")) return;
    if (integer(object, "version") != required) notAPlanFile(detail);
}

// A list member that, when given, must be an empty array.
void checkEmptyList(const json& object, const char* key, const char* notAList, const char* notEmpty) {
    if (isNullOrAbsent(object, key)) return;
    const json& list = object.at(key);
    if (!list.is_array()) notAPlanFile(notAList);
    // The plan has no place for such entries, so they are refused instead of being dropped
    // unnoticed.
    if (!list.empty()) notRepresentable(notEmpty);
}

using Params = std::array<std::optional<double>, 7>;

// Accepts null or the one value the plan implies. Any other value would be lost, so callers refuse
// it.
bool nullOr(std::optional<double> v, double allowed) { return !v || *v == allowed; }
bool nullOrZero(std::optional<double> v) { return nullOr(v, 0.0); }

// Holds the parameters unchecked, because whether a delay is acceptable also depends on the point
// before it, which is known during the fold.
struct DelayItem {
    Params params;
};
// The parameters are interpreted during the fold, where applyCameraItem gets the camera settings
// gathered so far on the point.
struct CameraItemRead {
    int command = 0;
    Params params;
};
// Already checked by readSpeed, since the form of a speed item does not depend on its neighbours.
struct SpeedItem {
    double speedMps = 0.0;
};
// A navigation item (or any other command): command, frame, altitude and params 1 to 6.
struct NavItem {
    double command = 0.0;
    double frame = 0.0;
    double altitude = 0.0;
    Params params;
};
using ReadItem = std::variant<DelayItem, CameraItemRead, SpeedItem, NavItem>;

// A command missing from this list becomes a NavItem, which the fold then refuses. A new command
// from cameraItemsOf therefore has to be added here to be read back.
bool isCameraCommand(double command) {
    for (int c : {mav::kCmdDoMountControl, mav::kCmdDoSetCamTriggDist, mav::kCmdSetCameraMode,
                  mav::kCmdImageStartCapture, mav::kCmdImageStopCapture, mav::kCmdVideoStartCapture,
                  mav::kCmdVideoStopCapture}) {
        if (command == c) return true;
    }
    return false;
}

// An empty optional never equals 1.0, so null is refused as the first parameter, while null in the
// third to seventh counts as the expected value.
SpeedItem readSpeed(const Params& p) {
    const bool changeOk =
        p[0] == 1.0 && nullOr(p[2], -1.0) && nullOrZero(p[3]) && nullOrZero(p[4]) && nullOrZero(p[5]) && nullOrZero(p[6]);
    if (!changeOk) notRepresentable("speed item is not a ground-speed change");
    if (!(p[1] && *p[1] > 0.0)) notRepresentable("speed item has no ground speed");
    return {*p[1]};
}

// Judges an item by itself; its place among the others is left to PlanFolder.
ReadItem readItem(const json& item) {
    if (!item.is_object()) notAPlanFile("mission item is not an object");
    const auto type = item.find("type");
    if (type == item.end() || !type->is_string() || type->get<std::string>() != "SimpleItem") {
        notRepresentable("only SimpleItem missions can be kept");
    }
    // A missing or null autoContinue is accepted like true, the value the writer emits.
    if (const auto autoContinue = item.find("autoContinue"); autoContinue != item.end() && !autoContinue->is_null()) {
        if (!autoContinue->is_boolean()) notAPlanFile("autoContinue is not a boolean");
        if (!autoContinue->get<bool>()) notRepresentable("autoContinue false cannot be kept");
    }
    const double command = integer(item, "command");
    const double frame = integer(item, "frame");
    const auto list = item.find("params");
    if (list == item.end() || !list->is_array() || list->size() != 7) {
        notAPlanFile("item params must have 7 values");
    }
    Params params;
    for (std::size_t i = 0; i < params.size(); ++i) params[i] = numberOrNull((*list)[i]);

    // Delay and camera items return before the altitude is worked out, because their seventh
    // parameter is not an altitude.
    if (command == mav::kCmdNavDelay) return DelayItem{params};
    if (isCameraCommand(command)) return CameraItemRead{static_cast<int>(command), params};

    // The altitude may come from the seventh parameter, from Altitude or from both, but both must
    // then be equal: 30 and 30.0 pass, 30 and 31 are refused.
    std::optional<double> altitude = params[6];
    if (!isNullOrAbsent(item, "Altitude")) {
        const double given = finiteNumber(item.at("Altitude"));
        if (params[6] && *params[6] != given) notRepresentable("Altitude and params altitude disagree");
        altitude = given;
    }
    // Has to return before the mode check below. The writer gives speed items frame 2 with mode 1,
    // and since altitudeModeOfFrame has no mode for frame 2, that check would refuse them.
    if (command == mav::kCmdDoChangeSpeed) return readSpeed(params);
    if (!altitude) {
        // Only a return may lack an altitude, and it then reads as 0.
        if (command != mav::kCmdNavReturnToLaunch) notRepresentable("item altitude is missing");
        altitude = 0.0;
    }
    if (!isNullOrAbsent(item, "AltitudeMode")) {
        const double mode = integer(item, "AltitudeMode");
        // Frame 2 has no altitude mode of its own, so a return in that frame gets a separate rule:
        // a mode that is given must be relative.
        if (command == mav::kCmdNavReturnToLaunch && frame == kFrameMission) {
            if (mode != kAltitudeModeRelative) notRepresentable("return altitude mode cannot be kept");
        } else {
            const std::optional<int> required = altitudeModeOfFrame(frame);
            if (!required || mode != *required) notRepresentable("altitude mode does not match the coordinate frame");
        }
    }
    return NavItem{command, frame, *altitude, params};
}

// Folds the read items, in order, into a plan.
class PlanFolder {
public:
    // The visitor picks the fold overload for the record's type, so a new ReadItem alternative
    // needs its own overload.
    void add(const ReadItem& item) { std::visit([this](const auto& i) { fold(i); }, item); }

    MissionPlan finish() {
        // A speed still pending here has no point after it to take it up, so it is refused instead
        // of dropped.
        if (!_plan.takeoff || _pendingSpeed) notRepresentable("mission items do not form a plan");
        return _plan;
    }

private:
    void fold(const DelayItem& item) {
        const Params& p = item.params;
        // The first two conditions mean that the last point is a waypoint, so waypoints.back()
        // exists below. The third limits a point to one delay.
        const bool placeOk = _lastCanAttach && !_lastIsTakeoff && !_delayAttached;
        const bool formOk = p[0] && *p[0] > 0.0 && nullOr(p[1], -1.0) && nullOr(p[2], -1.0) && nullOr(p[3], -1.0) &&
                            nullOrZero(p[4]) && nullOrZero(p[5]) && nullOrZero(p[6]);
        if (!placeOk || !formOk) notRepresentable("delay item cannot be kept in this position or form");
        _plan.waypoints.back().delayS = *p[0];
        _delayAttached = true;
    }

    void fold(const CameraItemRead& item) {
        const Params& p = item.params;
        if (!_lastCanAttach || _delayAttached || !nullOrZero(p[4]) || !nullOrZero(p[5])) {
            notRepresentable("camera item cannot be kept in this position");
        }
        // _lastCanAttach, checked above, ensures that the chosen point exists.
        MissionPoint& point = _lastIsTakeoff ? *_plan.takeoff : _plan.waypoints.back();
        const std::optional<CameraSettings> camera = applyCameraItem(point.camera, item.command, p[0], p[1], p[2]);
        if (!camera) notRepresentable("camera item parameters cannot be kept");
        // A point holds one gimbal setting, one camera mode and one action: a second item of a
        // kind would replace the first and lose it. The two items written for "stop taking
        // photos" (stop distance triggering, then stop capture) are one action.
        const CameraSlot slot = cameraSlotOf(item.command);
        // For a stop pair, the trigger item sets the action bit and opens the pair. The
        // stop-capture item then finds the bit set but passes, and it closes the pair, so a third
        // action item is refused.
        const bool stopPair = slot == CameraSlot::action && _stopTriggerOpen && item.command == mav::kCmdImageStopCapture;
        if ((_cameraSlotsSet & slot) != 0 && !stopPair) notRepresentable("camera item cannot be kept in this position");
        _cameraSlotsSet |= slot;
        _stopTriggerOpen = item.command == mav::kCmdDoSetCamTriggDist && camera->action == CameraAction::stopTakingPhotos;
        point.camera = *camera;
    }

    // Bit values, so that _cameraSlotsSet can hold several: 3 means gimbal and mode are taken and
    // an action is still free.
    enum CameraSlot : unsigned { gimbal = 1, mode = 2, action = 4 };

    static CameraSlot cameraSlotOf(int command) {
        if (command == mav::kCmdDoMountControl) return CameraSlot::gimbal;
        if (command == mav::kCmdSetCameraMode) return CameraSlot::mode;
        return CameraSlot::action;
    }

    // Holds the speed until the next takeoff, waypoint or landing takes it. The last point stays
    // open, so a camera item after the speed still attaches to that earlier point.
    void fold(const SpeedItem& item) {
        if (_pendingSpeed) notRepresentable("two speed items in a row cannot be kept");
        _pendingSpeed = item.speedMps;
    }

    // Enforces the order takeoff, waypoints, landing, return, in which all but the takeoff may be
    // absent.
    void fold(const NavItem& item) {
        const double command = item.command;
        if (command == mav::kCmdNavTakeoff) {
            if (_plan.takeoff || !_plan.waypoints.empty() || _plan.landing) {
                notRepresentable("takeoff is not the first navigation item");
            }
            _plan.takeoff = point(item, "takeoff");
            attachable(true);
        } else if (command == mav::kCmdNavWaypoint || command == mav::kCmdNavLoiterTime) {
            if (!_plan.takeoff || _plan.landing || _plan.hasReturnHome) {
                notRepresentable("waypoint is outside takeoff-then-waypoints order");
            }
            _plan.waypoints.push_back(point(item, "waypoint"));
            attachable(false);
        } else if (command == mav::kCmdNavLand) {
            if (!_plan.takeoff || _plan.landing || _plan.hasReturnHome) {
                notRepresentable("landing item cannot be kept in this position");
            }
            _plan.landing = landing(item);
            // Closes the last point, so a camera or delay item after the landing is refused
            // instead of going to the waypoint before it.
            _lastCanAttach = false;
        } else if (command == mav::kCmdNavReturnToLaunch) {
            // A return takes no speed, so a speed item right before it is refused. A landing
            // before it is allowed.
            if (!_plan.takeoff || _plan.hasReturnHome || _pendingSpeed) {
                notRepresentable("return-home item cannot be kept in this position");
            }
            if (item.frame != kFrameMission && item.frame != kFrameGlobalRelativeAlt &&
                item.frame != kFrameGlobalRelativeAltInt) {
                notRepresentable("return-home frame cannot be kept");
            }
            if (!(item.altitude >= 0.0)) notRepresentable("return altitude cannot be kept");
            _plan.hasReturnHome = true;
            _plan.returnAltitudeM = item.altitude;
            _lastCanAttach = false;
        } else {
            notRepresentable("mission command cannot be kept");
        }
    }

    // Run it after storing each new takeoff or waypoint; otherwise the delay and camera slots used
    // on the previous point would block items for this one.
    void attachable(bool isTakeoff) {
        _lastCanAttach = true;
        _lastIsTakeoff = isTakeoff;
        _delayAttached = false;
        _cameraSlotsSet = 0;
        _stopTriggerOpen = false;
    }

    // Checks the item and builds its point, using up the pending speed on the way. An item in
    // frame 6 is accepted, but the point does not keep its frame, so it is written back as 3.
    MissionPoint point(const NavItem& item, const QString& label) {
        const bool isTakeoff = item.command == mav::kCmdNavTakeoff;
        const bool isLoiter = item.command == mav::kCmdNavLoiterTime;
        const Params& p = item.params;
        if (item.frame != kFrameGlobalRelativeAlt && item.frame != kFrameGlobalRelativeAltInt) {
            notRepresentable(label + " coordinate frame is not relative altitude");
        }
        if (isTakeoff) {
            if (!(nullOrZero(p[0]) && nullOrZero(p[1]) && nullOrZero(p[2]) && !p[3])) {
                notRepresentable(label + " pitch, hold, radius, or yaw cannot be kept");
            }
        } else {
            const bool holdOk = !p[0] || *p[0] >= 0.0;
            const bool radiusOk = isLoiter || nullOrZero(p[2]);
            // A loiter's yaw may be null or zero and is not stored. A waypoint's yaw is kept if it
            // lies within -180 to 180.
            const bool yawOk = isLoiter ? nullOrZero(p[3]) : (!p[3] || (*p[3] >= -180.0 && *p[3] <= 180.0));
            if (!(holdOk && nullOrZero(p[1]) && radiusOk && yawOk)) {
                notRepresentable(label + " hold, radius, yaw, or crosstrack cannot be kept");
            }
        }
        if (!(p[4] && p[5] && inRange({*p[4], *p[5]}) && item.altitude > 0.0)) {
            notRepresentable(label + " position or altitude cannot be kept");
        }
        MissionPoint point = MissionPoint::at({*p[4], *p[5]}, item.altitude);
        takePendingSpeed(point.useSpeed, point.speedMps);
        if (!isTakeoff) point.holdS = p[0].value_or(0.0);
        if (item.command == mav::kCmdNavWaypoint) point.yawDeg = p[3];
        if (isLoiter) {
            // A missing radius reads as 0, which gives a clockwise loiter.
            const double radius = p[2].value_or(0.0);
            point.kind = MissionPointKind::loiter;
            point.loiterRadiusM = std::fabs(radius);
            point.loiterCounterClockwise = radius < 0.0;
        }
        return point;
    }

    LandingPoint landing(const NavItem& item) {
        const Params& p = item.params;
        if (!isLandingFrame(item.frame)) {
            notRepresentable("landing frame cannot be kept");
        }
        if (!(nullOrZero(p[2]) && p[4] && p[5] && inRange({*p[4], *p[5]}))) {
            notRepresentable("landing control parameter or position cannot be kept");
        }
        LandingPoint l;
        l.position = {*p[4], *p[5]};
        l.altitudeM = item.altitude;
        l.frame = static_cast<int>(item.frame);
        // A null first or second parameter becomes 0.0 and is written back as such, whereas a null
        // yaw stays null.
        l.param1 = p[0].value_or(0.0);
        l.param2 = p[1].value_or(0.0);
        l.yawDeg = p[3];
        takePendingSpeed(l.useSpeed, l.speedMps);
        return l;
    }

    // Clears the pending speed after use, so that one speed item affects one point and a second
    // item may follow for the next.
    void takePendingSpeed(bool& useSpeed, double& speedMps) {
        useSpeed = _pendingSpeed.has_value();
        speedMps = _pendingSpeed.value_or(kDefaultSpeedMps);
        _pendingSpeed.reset();
    }

    MissionPlan _plan = MissionPlan::empty();
    // Set by a speed item and emptied by the next point or landing. Two in a row, or one left at
    // the end, are refused.
    std::optional<double> _pendingSpeed;
    // True while the last navigation item is a takeoff or waypoint, the points that can take
    // camera items.
    bool _lastCanAttach = false;
    // Meaningful while _lastCanAttach is true; it selects the takeoff or the last waypoint as the
    // target.
    bool _lastIsTakeoff = false;
    bool _delayAttached = false;
    unsigned _cameraSlotsSet = 0;   // CameraSlot bits set by the camera items of the last point
    bool _stopTriggerOpen = false;  // the last camera item stopped distance triggering
};

}  // namespace

QString missionPlanToQgcPlan(const MissionPlan& plan, int firmwareType) { return PlanWriter(firmwareType).write(plan); }

MissionPlan missionPlanFromQgcPlan(const QString& text) {
    const std::string utf8 = text.toStdString();
    // A plan file nests five levels and holds a few dozen values per item: anything deeper,
    // or larger than a document worth parsing, is refused before memory is spent on it.
    switch (checkJsonSize(utf8)) {
    // The other cases need no break, because notAPlanFile throws.
    case JsonSizeCheck::ok: break;
    case JsonSizeCheck::notJson: notAPlanFile("plan text is not JSON");
    case JsonSizeCheck::tooDeep: notAPlanFile("plan text is nested too deeply");
    case JsonSizeCheck::tooLarge: notAPlanFile("plan text holds too many values");
    }
    json root;
    try {
        root = json::parse(utf8);
    } catch (const json::out_of_range& e) {
        // The parser refuses a number beyond the range of a double, which other readers take
        // as infinite.
        if (e.id == kNumberOverflow) notRepresentable("number is not finite");
        notAPlanFile("plan text is not JSON");
    } catch (const json::exception&) {
        notAPlanFile("plan text is not JSON");
    }
    if (!root.is_object()) notAPlanFile("plan root is not an object");
    const auto fileType = root.find("fileType");
    if (fileType == root.end() || !fileType->is_string() || fileType->get<std::string>() != "Plan") {
        notAPlanFile("fileType is not Plan");
    }
    checkVersion(root, 1, "plan version is not 1");
    if (!isNullOrAbsent(root, "geoFence")) {
        const json& geoFence = root.at("geoFence");
        if (!geoFence.is_object()) notAPlanFile("geoFence is not an object");
        checkEmptyList(geoFence, "circles", "geofence circle list is not a list", "geofence circle cannot be kept");
        checkEmptyList(geoFence, "polygons", "geofence polygon list is not a list", "geofence polygon cannot be kept");
    }
    if (!isNullOrAbsent(root, "rallyPoints")) {
        const json& rallyPoints = root.at("rallyPoints");
        if (!rallyPoints.is_object()) notAPlanFile("rallyPoints is not an object");
        checkEmptyList(rallyPoints, "points", "rally point list is not a list", "rally point cannot be kept");
    }
    const auto mission = root.find("mission");
    if (mission == root.end() || !mission->is_object()) notAPlanFile("mission is missing");
    checkVersion(*mission, 2, "mission version is not 2");
    const auto items = mission->find("items");
    if (items == mission->end() || !items->is_array()) notAPlanFile("mission items are missing");
    // An empty list gets its own problem value here; in the fold it would be reported as
    // notRepresentable, for want of a takeoff.
    if (items->empty()) refuse(QgcPlanProblem::empty, QStringLiteral("mission has no items"));

    // Every item is read before any is folded, so a malformed item is reported as such even
    // behind one the plan cannot keep.
    std::vector<ReadItem> read;
    read.reserve(items->size());
    for (const json& item : *items) read.push_back(readItem(item));
    PlanFolder folder;
    for (const ReadItem& item : read) folder.add(item);
    return folder.finish();
}

}  // namespace kestrix
