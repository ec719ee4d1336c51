#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "kestrix_core.h"

namespace kestrix {

// One status report of one link.
struct LinkStatus {
    int link = 0;
    bool connected = false;
    // Packet loss rate, 0 to 1.
    std::optional<double> loss;
    std::optional<std::chrono::milliseconds> latency;
    std::int64_t dropped = 0;

    bool operator==(const LinkStatus&) const = default;

    // NaN loss and latency 0xFFFFFFFF read as absent.
    static LinkStatus fromNative(const KestrixLinkStatus& record);
};

}  // namespace kestrix
