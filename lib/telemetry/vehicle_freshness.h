#pragma once

namespace kestrix {

// How recently a vehicle's data changed: online within the last 3 s, stale up to 6 s, then
// offline. A vehicle without a computed freshness counts as online.
enum class VehicleFreshness {
    online,
    stale,
    offline,
};

}  // namespace kestrix
