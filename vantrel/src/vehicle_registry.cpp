/*
 * Holds the table of known vehicles, keyed by link and system id, and decides who enters, who is
 * refused and who is forgotten. A frame's sender is checked with admits() first; an admitted
 * heartbeat then goes to onHeartbeat(), which adds or updates the vehicle and tells the caller
 * what changed. That order matters, because onHeartbeat() does not compare the peer itself. Times
 * are passed in by the caller, so silence is judged when silent(), expire() or a new arrival at a
 * full table asks for it.
 */
#include "vehicle_registry.h"

#include "mavlink/enums.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

bool Vehicle::armed() const { return (baseMode & mav::MavModeFlag::SAFETY_ARMED) != 0; }

bool VehicleRegistry::isAutopilotHeartbeat(const mav::Heartbeat& heartbeat) {
    // Components that are not flight controllers announce themselves with INVALID; the type list
    // below catches those that name an autopilot anyway.
    if (heartbeat.autopilot == mav::MavAutopilot::INVALID) {
        return false;
    }
    switch (heartbeat.type) {
        case mav::MavType::ANTENNA_TRACKER:
        case mav::MavType::GCS:
        case mav::MavType::ONBOARD_CONTROLLER:
        case mav::MavType::GIMBAL:
        case mav::MavType::ADSB:
        case mav::MavType::CAMERA:
        case mav::MavType::CHARGING_STATION:
        case mav::MavType::FLARM:
        case mav::MavType::SERVO:
        case mav::MavType::ODID:
        case mav::MavType::BATTERY:
        case mav::MavType::PARACHUTE:
        case mav::MavType::LOG:
        case mav::MavType::OSD:
        case mav::MavType::IMU:
        case mav::MavType::GPS:
        case mav::MavType::WINCH:
        case mav::MavType::ILLUMINATOR:
        case mav::MavType::GRIPPER:
        case mav::MavType::RADIO:
            return false;
        // Types not listed count as vehicles, so a new airframe type works without a change here,
        // but a new kind of accessory has to be added above.
        default:
            return true;
    }
}

VehicleRegistry::Admission VehicleRegistry::admits(std::uint8_t link, std::uint8_t system, PeerId peer) {
    const auto it = _vehicles.find(VehicleKey{link, system});
    // An unknown system is accepted from any peer, or its first heartbeat could never reach
    // onHeartbeat(). Nothing is bound here.
    if (it == _vehicles.end() || it->second.peer == peer) {
        return Admission::accepted;
    }
    if (it->second.conflictReported) {
        return Admission::refused;
    }
    // Set once per table entry: later strangers get a plain refusal until the vehicle is forgotten
    // and found anew, which starts with a fresh flag.
    it->second.conflictReported = true;
    return Admission::refusedFirstTime;
}

VehicleRegistry::HeartbeatResult VehicleRegistry::onHeartbeat(std::uint8_t link, std::uint8_t system,
                                                              std::uint8_t component, PeerId peer,
                                                              const mav::Heartbeat& heartbeat, TimePoint now) {
    HeartbeatResult result;
    if (!isAutopilotHeartbeat(heartbeat)) {
        return result;
    }
    const VehicleKey key{link, system};
    auto it = _vehicles.find(key);
    if (it == _vehicles.end()) {
        if (_vehicles.size() >= _maxVehicles) {
            // Finds the vehicle with the oldest heartbeat; if even that one is not silent enough,
            // no other can be.
            auto quietest = _vehicles.begin();
            for (auto v = _vehicles.begin(); v != _vehicles.end(); ++v) {
                if (v->second.lastHeartbeat < quietest->second.lastHeartbeat) {
                    quietest = v;
                }
            }
            // The end test covers a limit of 0, where the table is empty and yet full. Silence of
            // exactly _silentAfter keeps the place: with 5 s, a vehicle heard 5 s ago stays and
            // one heard 6 s ago goes.
            if (quietest == _vehicles.end() || now - quietest->second.lastHeartbeat <= _silentAfter) {
                result.kind = HeartbeatResult::Kind::full;
                // True for the first refusal, then false until removeIf() frees a place, so a
                // newcomer repeating its heartbeat is not reported each time.
                result.firstRefusal = !_fullReported;
                _fullReported = true;
                return result;
            }
            result.evicted = quietest->first;
            _vehicles.erase(quietest);
        }
        Vehicle vehicle;
        vehicle.key = key;
        vehicle.component = component;
        // The pin that admits() compares against; later heartbeats leave it as it is.
        vehicle.peer = peer;
        it = _vehicles.emplace(key, vehicle).first;
        result.kind = HeartbeatResult::Kind::discovered;
    } else if (it->second.component != component) {
        // The kind stays `ignored` and the vehicle pointer null, so the second component neither
        // overwrites the mode nor keeps a silent autopilot alive.
        return result;  // another autopilot-like component of the same system
    } else {
        result.kind = HeartbeatResult::Kind::updated;
    }
    Vehicle& vehicle = it->second;
    // Read before baseMode is overwritten below; armed() would otherwise compare the new state
    // with itself.
    const bool wasArmed = vehicle.armed();
    // A discovery counts as a change even when the heartbeat's values equal the zeros of a new
    // entry.
    result.modeChanged = result.kind == HeartbeatResult::Kind::discovered || vehicle.customMode != heartbeat.custom_mode ||
                         vehicle.mavType != heartbeat.type || vehicle.mavAutopilot != heartbeat.autopilot;
    vehicle.mavType = heartbeat.type;
    vehicle.mavAutopilot = heartbeat.autopilot;
    vehicle.customMode = heartbeat.custom_mode;
    vehicle.baseMode = heartbeat.base_mode;
    vehicle.systemStatus = heartbeat.system_status;
    vehicle.lastHeartbeat = now;
    // A vehicle found already armed reports no change, since its earlier state is unknown; callers
    // read armed() for that.
    result.armedChanged = result.kind == HeartbeatResult::Kind::updated && wasArmed != vehicle.armed();
    // Points into the map: it survives the arrival of other vehicles but not the removal of this
    // one.
    result.vehicle = &vehicle;
    return result;
}

Vehicle* VehicleRegistry::find(VehicleKey key) {
    const auto it = _vehicles.find(key);
    return it == _vehicles.end() ? nullptr : &it->second;
}

const Vehicle* VehicleRegistry::find(VehicleKey key) const {
    const auto it = _vehicles.find(key);
    return it == _vehicles.end() ? nullptr : &it->second;
}

std::vector<VehicleKey> VehicleRegistry::silent(TimePoint now, Duration silence) const {
    std::vector<VehicleKey> keys;
    for (const auto& [key, vehicle] : _vehicles) {
        // Strictly longer, as in expire(): a vehicle heard exactly `silence` ago is not listed
        // yet.
        if (now - vehicle.lastHeartbeat > silence) {
            keys.push_back(key);
        }
    }
    return keys;
}

std::vector<VehicleKey> VehicleRegistry::expire(TimePoint now, Duration timeout) {
    return removeIf([&](const Vehicle& vehicle) { return now - vehicle.lastHeartbeat > timeout; });
}

std::vector<VehicleKey> VehicleRegistry::removeLink(std::uint8_t link) {
    return removeIf([&](const Vehicle& vehicle) { return vehicle.key.link == link; });
}

// The keys are returned because the entries are gone by then, and callers may have state of their
// own to drop for each vehicle.
std::vector<VehicleKey> VehicleRegistry::removeIf(const std::function<bool(const Vehicle&)>& gone) {
    std::vector<VehicleKey> removed;
    for (auto it = _vehicles.begin(); it != _vehicles.end();) {
        if (gone(it->second)) {
            removed.push_back(it->first);
            // erase() returns the next entry; stepping an iterator to an erased one would be
            // undefined.
            it = _vehicles.erase(it);
        } else {
            ++it;
        }
    }
    if (!removed.empty()) {
        _fullReported = false;  // a vehicle turned away after this is reported again
    }
    return removed;
}

}  // namespace vantrel
