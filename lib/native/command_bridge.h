#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/actuator_test.h"
#include "native/command.h"
#include "native/record_bridge.h"

namespace kestrix {

struct CommandAckRecords {
    using Record = KestrixCommandAck;
    using Value = CommandAck;
    static constexpr CallbackId id = CallbackId::commandAck;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixCommandSetAckCallback;
    static constexpr std::optional<AbiFeature> gate = std::nullopt;
    static Value read(const Record& record) { return CommandAck::fromNative(record); }
};

// Acknowledgements of commands, actuator tests and autotune requests.
class CommandBridge final : public RecordBridge<CommandAckRecords> {
  public:
    using RecordBridge::RecordBridge;

    // Hands the command to the core; the outcome arrives on events() under the request id.
    // reboot and paramResetDefaults need maintenanceCommands, rcCalibration needs
    // rcCalibrationFlag (KestrixUnsupportedException, nothing sent).
    void send(const VehicleId& vehicle, const CommandRequest& request);
    // Runs an actuator test; needs actuatorTest. An invalid test throws before the core is
    // called. Acknowledged as CommandType::actuatorTest.
    void testActuator(const VehicleId& vehicle, const ActuatorTest& test);
    // Asks the vehicle to start or report its autotune; needs controlState. Acknowledged as
    // CommandType::autotune.
    void requestAutotune(const VehicleId& vehicle, std::uint64_t requestId);
};

}  // namespace kestrix
