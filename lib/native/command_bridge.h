#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"

namespace kestrix {

struct CommandAckRecords {
    using Record = KestrixCommandAck;
    // The stream carries a copy of the record until its value type and reader are written.
    using Value = KestrixCommandAck;
    static constexpr CallbackId id = CallbackId::commandAck;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixCommandSetAckCallback;
    static constexpr std::optional<AbiFeature> gate = std::nullopt;
    static Value read(const Record& record) { return record; }
};

// Acknowledgements of commands, actuator tests and autotune requests.
class CommandBridge final : public RecordBridge<CommandAckRecords> {
public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
