#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "clock.h"
#include "command_step.h"
#include "kestrix_core.h"
#include "mavlink/messages.h"
#include "message_sink.h"
#include "vehicle_registry.h"

namespace vantrel {

// The vehicle a command goes to: its link and system, and its autopilot's component.
struct CommandTarget {
    std::uint8_t link = 0;
    std::uint8_t system = 0;
    std::uint8_t component = 0;

    VehicleKey key() const { return {link, system}; }
    // The vehicle as the C interface's records name it.
    KestrixVehicleId id() const { return KestrixVehicleId{link, system, component, 0}; }
};

inline CommandTarget commandTargetOf(const Vehicle& vehicle) {
    return CommandTarget{vehicle.key.link, vehicle.key.system, vehicle.component};
}

// Acks addressed to another ground station are not ours (0: not filled in).
inline bool ackIsFor(const kestrix::mavlink::CommandAck& ack, std::uint8_t system, std::uint8_t component) {
    return (ack.target_system == 0 || ack.target_system == system) &&
           (ack.target_component == 0 || ack.target_component == component);
}

// One request: the steps that carry it out, how its outcome is reported, and whether it holds
// the vehicle's single slot for tracked commands.
struct CommandRequest {
    std::uint64_t requestId = 0;
    std::int32_t commandType = -1;  // KestrixCommandType; -1: the outcome is not reported
    std::vector<CommandStep> steps;
    bool tracked = true;     // a vehicle waits for one tracked command at a time
    bool retransmit = true;  // repeated on silence (not for requests the application repeats itself)
    bool progressEnds = false;  // IN_PROGRESS is the final answer (polls the application repeats)
};

// Sends commands and waits for their COMMAND_ACKs: an ack matches the oldest waiting request of
// that vehicle whose current step is that command. Silence makes it send again, the
// confirmation counting up, until the attempts are used up (result 254). IN_PROGRESS is reported
// and keeps the request waiting, without retransmitting, until the final answer or the progress
// time-out. A request of several steps moves on after each accepted step and reports the last
// step's answer, or the first refusal.
class CommandSender {
public:
    struct Settings {
        Duration retryTimeout = std::chrono::milliseconds(1500);
        int attempts = 3;
        Duration progressTimeout = std::chrono::seconds(8);
    };

    CommandSender(MessageSink& sink, std::uint8_t ourSystem, std::uint8_t ourComponent, Settings settings);

    // The type of the tracked command the vehicle still owes an answer, if any.
    std::optional<std::int32_t> waitingFor(VehicleKey vehicle) const;

    // Sends the first step at once.
    void start(const CommandTarget& target, CommandRequest request, TimePoint now);
    // Drops the vehicle's unreported requests whose first step is `command` (a newer one replaces them).
    void supersede(VehicleKey vehicle, std::uint16_t command);

    // A COMMAND_ACK from the vehicle's autopilot; the acknowledgements to report.
    std::vector<KestrixCommandAck> onAck(const CommandTarget& from, const kestrix::mavlink::CommandAck& ack,
                                         TimePoint now);
    // Retransmissions and time-outs that are due; the acknowledgements to report.
    std::vector<KestrixCommandAck> poll(TimePoint now);
    // Ends every request of the vehicle with `result` (it is gone).
    std::vector<KestrixCommandAck> endVehicle(VehicleKey vehicle, std::int32_t result);

    std::size_t pending() const { return _requests.size(); }

private:
    struct Pending {
        CommandTarget target;
        CommandRequest request;
        std::size_t step = 0;
        int attempt = 0;
        bool inProgress = false;
        TimePoint deadline{};
    };

    void transmit(const Pending& pending);
    void report(const Pending& pending, std::int32_t result, std::uint8_t progress, std::vector<KestrixCommandAck>& out) const;

    MessageSink& _sink;
    std::uint8_t _ourSystem;
    std::uint8_t _ourComponent;
    Settings _settings;
    std::vector<Pending> _requests;  // in the order they started
};

// KestrixCommandResult of a MAV_RESULT.
std::int32_t commandResultOf(std::uint8_t mavResult);

}  // namespace vantrel
