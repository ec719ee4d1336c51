/*
 * Keeps the latest AUTOPILOT_VERSION of each vehicle and runs the requests that fetch it.
 * request() opens an entry in _asking; onFrame() closes it when the version arrives or moves to
 * the next attempt on a refusal, and poll() does the same for silence. REQUEST_MESSAGE attempts
 * need the vehicle's slot in _slots, which is shared with other requests, so an attempt may have
 * to wait its turn before it is sent. poll() must be called regularly, as waiting and retrying
 * depend on it.
 */
#include "vehicle_info.h"

#include <algorithm>

#include "mavlink/enums.h"
#include "mode_tables.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

// Even attempts ask with REQUEST_MESSAGE, odd ones with the older command.
std::uint16_t commandOfAttempt(int attempt) {
    return attempt % 2 == 0 ? mav::MavCmd::REQUEST_MESSAGE : mav::MavCmd::REQUEST_AUTOPILOT_CAPABILITIES;
}

// How soon a request waiting for the vehicle's slot tries again.
constexpr Duration kTurnWait = std::chrono::milliseconds(50);

}  // namespace

VehicleIdentities::VehicleIdentities(MessageSink& sink, RequestMessageSlots& slots, std::uint8_t ourSystem,
                                     std::uint8_t ourComponent, Settings settings)
    : _sink(sink), _slots(slots), _ourSystem(ourSystem), _ourComponent(ourComponent), _settings(settings) {}

KestrixVehicleInfo VehicleIdentities::record(const Vehicle& vehicle) const {
    // Zeroed first, so the version fields read 0 alongside version_valid 0 while nothing is known.
    KestrixVehicleInfo info{};
    info.vehicle = vehicleIdOf(vehicle);
    info.autopilot = autopilotTypeOf(vehicle.mavAutopilot);
    info.vehicle_type = vehicle.mavType;
    const auto it = _versions.find(vehicle.key);
    if (it == _versions.end()) {
        return info;
    }
    const mav::AutopilotVersion& v = it->second;
    info.version_valid = 1;
    info.flight_sw_version = v.flight_sw_version;
    info.capabilities = v.capabilities;
    info.middleware_sw_version = v.middleware_sw_version;
    info.os_sw_version = v.os_sw_version;
    info.board_version = v.board_version;
    info.vendor_id = v.vendor_id;
    info.product_id = v.product_id;
    std::copy(v.flight_custom_version.begin(), v.flight_custom_version.end(), info.flight_custom_version);
    return info;
}

// An empty result means the capabilities are not known yet, which differs from a vehicle that
// reported 0.
std::optional<std::uint64_t> VehicleIdentities::capabilities(VehicleKey vehicle) const {
    const auto it = _versions.find(vehicle);
    return it == _versions.end() ? std::nullopt : std::optional<std::uint64_t>(it->second.capabilities);
}

// Starts over at attempt 0 even if a request is running or a version is known; the old version
// stays readable until a new one replaces it.
void VehicleIdentities::request(const CommandTarget& target, TimePoint now) {
    Asking asking;
    asking.target = target;
    send(asking, now);
    _asking.insert_or_assign(target.key(), asking);
}

void VehicleIdentities::send(Asking& asking, TimePoint now) {
    // The slot is taken only for REQUEST_MESSAGE; the older command skips the right-hand side and
    // goes out without waiting.
    asking.sent = commandOfAttempt(asking.attempt) != mav::MavCmd::REQUEST_MESSAGE ||
                  _slots.take(asking.target.key(), mav::AutopilotVersion::kId, now, _settings.retryTimeout);
    if (!asking.sent) {
        // Waiting for the slot does not use up an attempt: poll() comes back here with the same
        // attempt number.
        asking.deadline = now + kTurnWait;
        return;
    }
    mav::CommandLong m;
    m.target_system = asking.target.system;
    m.target_component = asking.target.component;
    m.command = commandOfAttempt(asking.attempt);
    // param1 is the wanted message's id for REQUEST_MESSAGE, and 1 to ask for the version with the
    // older command.
    m.param1 =
        m.command == mav::MavCmd::REQUEST_MESSAGE ? static_cast<float>(mav::AutopilotVersion::kId) : 1.0f;
    _sink.sendMessage(Route{asking.target.link, asking.target.system}, m);
    asking.deadline = now + _settings.retryTimeout;
}

std::optional<KestrixVehicleInfo> VehicleIdentities::onFrame(const Vehicle& vehicle, const mav::Frame& frame,
                                                             TimePoint now) {
    // A version is stored whether or not it was asked for, and it ends any pending request,
    // including one still waiting for its slot.
    if (frame.msgid == mav::AutopilotVersion::kId) {
        _versions.insert_or_assign(vehicle.key, *frame.decode<mav::AutopilotVersion>());
        _asking.erase(vehicle.key);
        return record(vehicle);
    }
    if (frame.msgid == mav::CommandAck::kId) {
        const auto ack = *frame.decode<mav::CommandAck>();
        const auto it = _asking.find(vehicle.key);
        // ACCEPTED and IN_PROGRESS leave the request open, since the version itself is still to
        // come and the deadline covers its loss. A target of 0 passes as addressed to anyone.
        if (it == _asking.end() || ack.result == mav::MavResult::ACCEPTED ||
            ack.result == mav::MavResult::IN_PROGRESS ||
            (ack.target_system != 0 && ack.target_system != _ourSystem) ||
            (ack.target_component != 0 && ack.target_component != _ourComponent)) {
            return std::nullopt;
        }
        Asking& asking = it->second;
        // An unsent attempt cannot have been answered, and an ack for the other command is a late
        // one from an earlier attempt; counting either would waste a try.
        if (!asking.sent || ack.command != commandOfAttempt(asking.attempt)) {
            return std::nullopt;
        }
        if (ack.command == mav::MavCmd::REQUEST_MESSAGE) {
            // Only while ours is the request in flight is the refusal ours.
            if (_slots.asking(vehicle.key, now) != mav::AutopilotVersion::kId) {
                return std::nullopt;
            }
            // Ends our hold on the slot right away. The attempt that follows uses the older
            // command, which needs none.
            _slots.answered(vehicle.key, mav::AutopilotVersion::kId);
        }
        // Refused: try the other way at once.
        if (++asking.attempt >= _settings.attempts) {
            _asking.erase(it);
        } else {
            send(asking, now);
        }
    }
    return std::nullopt;
}

void VehicleIdentities::poll(TimePoint now) {
    for (auto it = _asking.begin(); it != _asking.end();) {
        Asking& asking = it->second;
        if (now < asking.deadline) {
            ++it;
        } else if (!asking.sent) {
            send(asking, now);  // its turn may have come
            ++it;
        } else if (++asking.attempt >= _settings.attempts) {
            it = _asking.erase(it);
        } else {
            send(asking, now);
            ++it;
        }
    }
}

// Both maps are cleared, so another vehicle that later appears under the same key does not inherit
// this one's version.
void VehicleIdentities::forget(VehicleKey vehicle) {
    _versions.erase(vehicle);
    _asking.erase(vehicle);
}

}  // namespace vantrel
