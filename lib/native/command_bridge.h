#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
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
};

}  // namespace kestrix
