#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "kestrix_core.h"
#include "mavlink/messages.h"

namespace vantrel {

// A link's peers by small numbers; stream links (TCP, serial) have the one peer 0.
using PeerId = std::uint32_t;

struct VehicleKey {
    std::uint8_t link = 0;
    std::uint8_t system = 0;

    auto operator<=>(const VehicleKey&) const = default;
};

// "vehicle 3 on link 1", as texts name a vehicle.
inline std::string describeVehicle(VehicleKey key) {
    return "vehicle " + std::to_string(key.system) + " on link " + std::to_string(key.link);
}

// A vehicle: an autopilot heard on a link, with what its latest heartbeat said.
struct Vehicle {
    VehicleKey key;
    std::uint8_t component = 0;  // the autopilot's component id
    std::uint8_t mavType = 0;
    std::uint8_t mavAutopilot = 0;
    std::uint32_t customMode = 0;
    std::uint8_t baseMode = 0;
    std::uint8_t systemStatus = 0;
    PeerId peer = 0;  // pinned: the peer it was first heard from
    TimePoint lastHeartbeat{};
    bool conflictReported = false;

    bool armed() const;
};

// The id the application knows a vehicle by.
inline KestrixVehicleId vehicleIdOf(const Vehicle& vehicle) {
    return KestrixVehicleId{vehicle.key.link, vehicle.key.system, vehicle.component, 0};
}

// Finds vehicles from their autopilots' heartbeats and forgets them when they fall silent or
// their link closes. A vehicle stays bound to the peer it was first heard from: frames of its
// system from any other peer are refused (reported once), so another sender cannot take it over.
// When the table is full, a new vehicle takes the place of one silent for longer than
// `silentAfter`, so a burst of forged heartbeats cannot keep real vehicles out.
class VehicleRegistry {
public:
    VehicleRegistry(std::size_t maxVehicles, Duration silentAfter) : _maxVehicles(maxVehicles), _silentAfter(silentAfter) {}

    void setSilentAfter(Duration silentAfter) { _silentAfter = silentAfter; }

    // A heartbeat from an autopilot that flies something (not a ground station, camera, gimbal...).
    static bool isAutopilotHeartbeat(const kestrix::mavlink::Heartbeat& heartbeat);

    enum class Admission { accepted, refused, refusedFirstTime };
    // Whether frames of `system` arriving from `peer` may be taken.
    Admission admits(std::uint8_t link, std::uint8_t system, PeerId peer);

    struct HeartbeatResult {
        enum class Kind { ignored, discovered, updated, full } kind = Kind::ignored;
        bool firstRefusal = false;  // `full`: the first vehicle turned away for it
        bool modeChanged = false;   // custom mode or vehicle type changed
        bool armedChanged = false;
        Vehicle* vehicle = nullptr;
        std::optional<VehicleKey> evicted;  // `discovered`: the silent vehicle it replaced, now forgotten
    };
    // An admitted heartbeat.
    HeartbeatResult onHeartbeat(std::uint8_t link, std::uint8_t system, std::uint8_t component, PeerId peer,
                                const kestrix::mavlink::Heartbeat& heartbeat, TimePoint now);

    Vehicle* find(VehicleKey key);
    const Vehicle* find(VehicleKey key) const;

    // Vehicles not heard within `silence` (still known).
    std::vector<VehicleKey> silent(TimePoint now, Duration silence) const;
    // Vehicles not heard within `timeout`, now forgotten.
    std::vector<VehicleKey> expire(TimePoint now, Duration timeout);
    // Every vehicle of the link, now forgotten.
    std::vector<VehicleKey> removeLink(std::uint8_t link);

    std::size_t size() const { return _vehicles.size(); }

private:
    // Forgets the vehicles `gone` picks; returns their keys.
    std::vector<VehicleKey> removeIf(const std::function<bool(const Vehicle&)>& gone);

    std::size_t _maxVehicles;
    Duration _silentAfter;
    bool _fullReported = false;
    std::map<VehicleKey, Vehicle> _vehicles;
};

}  // namespace vantrel
