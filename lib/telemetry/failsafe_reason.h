#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace kestrix {

// One bit each of the failsafe flag word of the telemetry record.
enum class FailsafeReason {
    critical,
    emergency,
    rc,
    gps,
    battery,
};

int failsafeBit(FailsafeReason reason);
// The operator text of the failsafe banner and the fleet panel.
QString failsafeText(FailsafeReason reason);
// The reasons whose bit is set, in the order rc, gps, battery, emergency, critical. Bits no
// reason carries are ignored.
std::vector<FailsafeReason> failsafeReasonsFromFlags(std::uint32_t flags);

}  // namespace kestrix
