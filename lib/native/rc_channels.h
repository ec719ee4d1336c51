#pragma once

#include <QHash>
#include <array>
#include <optional>

#include "kestrix_core.h"
#include "native/vehicle_id.h"

namespace kestrix {

// Raw pulse widths of RC channels 1 to 18 as the vehicle reports them; 0 = unused.
using RcChannelValues = std::array<int, KESTRIX_RC_CHANNEL_COUNT>;

// The latest raw RC input of one vehicle.
struct RcChannels {
    VehicleId vehicle;
    RcChannelValues raw{};

    bool operator==(const RcChannels&) const = default;

    static RcChannels fromNative(const KestrixRcChannels& record);
};

// The latest channel values per vehicle, keyed by link and system id (not component). Entries
// are replaced, never removed.
class RcChannelCache {
  public:
    void update(const RcChannels& channels);
    std::optional<RcChannelValues> rawFor(int link, int system) const;

  private:
    static int key(int link, int system) { return system | (link << 8); }

    QHash<int, RcChannelValues> _latest;
};

}  // namespace kestrix
