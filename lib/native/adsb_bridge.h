#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"

namespace kestrix {

struct AdsbTrafficRecords {
    using Record = KestrixAdsbTraffic;
    // The stream carries a copy of the record until its value type and reader are written.
    using Value = KestrixAdsbTraffic;
    static constexpr CallbackId id = CallbackId::adsb;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixAdsbSetCallback;
    static constexpr std::optional<AbiFeature> gate = std::nullopt;
    static Value read(const Record& record) { return record; }
};

// ADS-B traffic. The session never starts it.
class AdsbBridge final : public RecordBridge<AdsbTrafficRecords> {
public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
