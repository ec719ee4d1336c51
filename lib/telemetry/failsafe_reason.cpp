/*
 * Gives each failsafe reason its flag bit and operator text, and decodes a flag word into a list
 * of reasons. Decoding asks failsafeBit for each mask, so the bit assignment lives in one switch.
 */
#include "telemetry/failsafe_reason.h"

#include <array>

namespace kestrix {

int failsafeBit(FailsafeReason reason) {
    switch (reason) {
        case FailsafeReason::critical:
            return 1;
        case FailsafeReason::emergency:
            return 2;
        case FailsafeReason::rc:
            return 4;
        case FailsafeReason::gps:
            return 8;
        case FailsafeReason::battery:
            return 16;
    }
    // Masking with 0 never matches, so a reason without a bit is never reported as set.
    return 0;
}

QString failsafeText(FailsafeReason reason) {
    switch (reason) {
        case FailsafeReason::critical:
            return QStringLiteral("嚴重異常");
        case FailsafeReason::emergency:
            return QStringLiteral("緊急狀態");
        case FailsafeReason::rc:
            return QStringLiteral("RC 失聯");
        case FailsafeReason::gps:
            return QStringLiteral("GPS 異常");
        case FailsafeReason::battery:
            return QStringLiteral("電池異常");
    }
    return {};
}

std::vector<FailsafeReason> failsafeReasonsFromFlags(std::uint32_t flags) {
    // The most actionable reasons first, not the order of the bits.
    static constexpr std::array kOrder{FailsafeReason::rc, FailsafeReason::gps, FailsafeReason::battery,
                                       FailsafeReason::emergency, FailsafeReason::critical};
    std::vector<FailsafeReason> reasons;
    // Flags 20 is 4 + 16 and gives rc, battery; 32 gives an empty list. A new reason must join
    // kOrder too, or it is never returned.
    for (FailsafeReason reason : kOrder) {
        if ((flags & static_cast<std::uint32_t>(failsafeBit(reason))) != 0) reasons.push_back(reason);
    }
    return reasons;
}

}  // namespace kestrix
