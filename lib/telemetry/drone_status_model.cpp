/*
 * Converts native telemetry records, flight-mode reports and command acknowledgements into the
 * value types the vehicle table uses. The three public functions are independent of each other and
 * keep no state; the helpers before them each handle one group of fields or one enum. A telemetry
 * field behind a clear valid bit stays absent or at its default instead of turning into a zero
 * that looks like a reading.
 */
#include "telemetry/drone_status_model.h"

#include <cmath>

#include "native/mission_run_request.h"
#include "native/parameter_models.h"

namespace kestrix {

namespace {

std::optional<double> finiteUnder(bool valid, double value) {
    // The bit alone is not enough: a NaN or infinity under a set bit is dropped too.
    if (!valid || !std::isfinite(value)) return std::nullopt;
    return value;
}

GpsFixQuality fixQualityOf(const GpsInfo& gps) {
    // The flag wins over fixType: with it set, a fixType of 3 still gives rtkFixed, not threeD.
    if (gps.rtkFixed) return GpsFixQuality::rtkFixed;
    switch (gps.fixType) {
        case 0:
        case 1:
            return GpsFixQuality::none;
        case 2:
            return GpsFixQuality::twoD;
        case 3:
            return GpsFixQuality::threeD;
        case 5:
            return GpsFixQuality::rtkFloat;
        case 6:
            return GpsFixQuality::rtkFixed;
        // 4 has no case of its own, so it ends here together with negative values and those above
        // 6.
        default:
            return GpsFixQuality::unknown;
    }
}

RcStatus rcStatusOf(const VehicleTelemetry& telemetry) {
    const VehicleState& state = telemetry.state;
    if (!state.has(VehicleState::rcBit)) return {};
    RcStatus rc;
    rc.rssi = state.rcSignal;
    rc.channelCount = state.rcChannelCount;
    if (telemetry.rawChannels) {
        rc.channels.reserve(telemetry.rawChannels->size());
        for (int raw : *telemetry.rawChannels) {
            // A zero keeps its slot as an absent entry, so positions still match channel numbers:
            // 1500, 0, 1200 becomes 1500, absent, 1200.
            rc.channels.push_back(raw == 0 ? std::nullopt : std::optional<int>(raw));
        }
    }
    return rc;
}

MissionRunAckResult ackResultOf(CommandResult result) {
    switch (result) {
        case CommandResult::accepted:
            return MissionRunAckResult::accepted;
        case CommandResult::temporarilyRejected:
            return MissionRunAckResult::temporarilyRejected;
        case CommandResult::denied:
            return MissionRunAckResult::denied;
        case CommandResult::unsupported:
            return MissionRunAckResult::unsupported;
        case CommandResult::failed:
            return MissionRunAckResult::failed;
        case CommandResult::inProgress:
            return MissionRunAckResult::inProgress;
        case CommandResult::canceled:
            return MissionRunAckResult::canceled;
        case CommandResult::timeout:
            return MissionRunAckResult::timeout;
        case CommandResult::unknown:
            // Leaves the switch for the shared return below, which also catches a value outside
            // the enum. With no default label, compilers that check enum switches can point out an
            // enumerator added later.
            break;
    }
    return MissionRunAckResult::unknown;
}

}  // namespace

DroneStatus droneStatusFromNative(const VehicleTelemetry& telemetry) {
    const VehicleState& s = telemetry.state;
    DroneStatus status;
    status.systemId = s.vehicle.system;
    status.linkId = s.vehicle.link;
    status.timestamp = s.timestamp;
    status.booting = s.systemStatus == 1;
    // Position is all or nothing: one non-finite coordinate drops all three, so no reader sees a
    // half-filled position.
    if (s.has(VehicleState::positionBit) && std::isfinite(s.latitude) && std::isfinite(s.longitude) &&
        std::isfinite(s.altitude)) {
        status.position = GeoPosition{s.latitude, s.longitude, s.altitude};
    }
    // Home has no bit of its own here; a single missing part leaves home unset.
    if (s.homeLatitude && s.homeLongitude && s.homeAltitude) {
        status.home = HomePosition{*s.homeLatitude, *s.homeLongitude, *s.homeAltitude};
    }
    if (s.has(VehicleState::attitudeBit) && std::isfinite(s.roll) && std::isfinite(s.pitch) &&
        std::isfinite(s.yaw)) {
        status.attitude = Attitude{s.roll, s.pitch, s.yaw};
    }
    status.heading = finiteUnder(s.has(VehicleState::headingBit), s.heading);
    status.groundSpeed = finiteUnder(s.has(VehicleState::groundSpeedBit), s.groundSpeed);
    status.airspeed = s.airspeed;
    status.climbRate = s.climbRate;
    // Without the bit the fix quality stays unknown, not none, which keeps missing data apart from
    // a receiver that reports no fix.
    if (s.has(VehicleState::gpsBit)) {
        status.gnss = GnssStatus{s.gps.satellites, s.gps.hdop, fixQualityOf(s.gps)};
    }
    if (s.has(VehicleState::batteryBit)) {
        status.battery = BatteryStatus{s.battery.voltageV, s.battery.currentA, s.battery.remainingPct};
    }
    status.rc = rcStatusOf(telemetry);
    status.armed = s.armed;
    status.failsafeFlags = s.failsafeFlags;
    return status;
}

FlightModeUpdate flightModeUpdateFromNative(const FlightModeReport& report) {
    FlightModeUpdate update;
    update.systemId = report.info.vehicle.system;
    update.linkId = report.info.vehicle.link;
    update.flightMode = report.info.name;
    update.autopilot = toAutopilotKind(report.info.autopilot);
    update.availableModes.reserve(static_cast<std::size_t>(report.availableModes.size()));
    for (const FlightModeOption& option : report.availableModes) {
        update.availableModes.push_back(FlightModeChoice{option.name, static_cast<int>(option.customMode)});
    }
    return update;
}

std::optional<MissionRunAck> missionRunAckFromNative(const CommandAck& ack) {
    const std::optional<MissionRunCommand> command = missionRunCommandFor(ack.command);
    if (!command) return std::nullopt;
    // Link goes before system here, although DroneStatus and FlightModeUpdate declare the system
    // first. The values are matched by position, so keep this order.
    return MissionRunAck{ack.vehicle.link, ack.vehicle.system, *command, ackResultOf(ack.result)};
}

}  // namespace kestrix
