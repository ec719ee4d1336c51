/*
 * Turns the core's link status record into a value with optionals in place of its sentinels.
 */
#include "native/link_status.h"

#include <cmath>

namespace kestrix {

LinkStatus LinkStatus::fromNative(const KestrixLinkStatus& record) {
    LinkStatus status;
    status.link = record.link_id;
    status.connected = record.connected != 0;
    if (!std::isnan(record.loss_rate)) {
        status.loss = record.loss_rate;
    }
    // A latency of 0 is a real measurement and stays present.
    if (record.latency_ms != 0xFFFFFFFFu) {
        status.latency = std::chrono::milliseconds(record.latency_ms);
    }
    status.dropped = record.dropped_packets;
    return status;
}

}  // namespace kestrix
