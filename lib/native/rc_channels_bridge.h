/*
 * Describes the RC channel callback to RecordBridge, which does the work: it installs the callback
 * on start, passes each delivered record through `read`, emits the value and hands the record
 * back.
 */
#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/rc_channels.h"
#include "native/record_bridge.h"

namespace kestrix {

struct RcChannelsRecords {
    using Record = KestrixRcChannels;
    using Value = RcChannels;
    static constexpr CallbackId id = CallbackId::rcChannels;
    // Its record type must be `Record`, or the RecordBridge constructor does not compile.
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixRcChannelsSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::rcChannels;
    static Value read(const Record& record) { return RcChannels::fromNative(record); }
};

// Raw RC channel values.
class RcChannelsBridge final : public RecordBridge<RcChannelsRecords> {
  public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
