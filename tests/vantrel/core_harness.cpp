/*
 * Creates one core through its C interface and turns the records it calls back with into lists
 * that a test can wait on. The constructor registers the callbacks with `this` as their user
 * pointer, and the static callbacks pass their records to `_deliveries`, which copies, frees and
 * stores them under its lock and then wakes the waiters. The wait helpers run their predicates
 * over those lists, so a record that arrived before the wait began counts as much as a later one.
 */
#include "core_harness.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace vantrel::test {

CoreHarness::CoreHarness(std::chrono::milliseconds commandTimeout, std::chrono::milliseconds heartbeatInterval) {
    KestrixConfig config{};
    kestrix_config_init(&config);
    config.log_level = 2;
    config.max_vehicles = 32;
    // The field counts in steps of 10 ms: the default 100 ms becomes 10, 105 ms also becomes 10,
    // and anything below 10 ms becomes 0.
    config.command_timeout_10ms = static_cast<std::uint16_t>(commandTimeout.count() / 10);
    config.heartbeat_interval_ms = static_cast<std::uint32_t>(heartbeatInterval.count());
    EXPECT_EQ(kestrix_create(&config, &_handle), KESTRIX_OK);
    // The callbacks cast this pointer back, so the harness must stay at one address; copying is
    // deleted for it. `_deliveries` is a member and therefore already built when the first record
    // can come.
    kestrix_link_set_event_callback(_handle, onLink, this);
    kestrix_telemetry_set_callback(_handle, onTelemetry, this);
    kestrix_flight_mode_set_callback(_handle, onMode, this);
    kestrix_command_set_ack_callback(_handle, onAck, this);
    kestrix_rc_channels_set_callback(_handle, onRc, this);
}

CoreHarness::~CoreHarness() {
    if (_handle != nullptr) {
        // The destructor body runs before the members are destroyed, so `_deliveries` still exists
        // for a callback that comes while the core shuts down.
        EXPECT_EQ(kestrix_destroy(_handle), KESTRIX_OK);
    }
}

std::string CoreHarness::lastError() const {
    std::uint32_t length = 0;
    // The first call passes no buffer and asks only for the length. That length counts the
    // terminating NUL, so 1 means an empty text.
    if (kestrix_last_error_message(_handle, nullptr, 0, &length) != KESTRIX_OK || length <= 1) {
        return {};
    }
    std::string text(length, '\0');
    kestrix_last_error_message(_handle, text.data(), length, &length);
    text.resize(length - 1);
    return text;
}

void CoreHarness::onLink(KestrixHandle*, KestrixLinkStatus* record, void* user) {
    static_cast<CoreHarness*>(user)->_deliveries.keep(&Deliveries::links, record);
}
void CoreHarness::onTelemetry(KestrixHandle*, KestrixVehicleState* record, void* user) {
    static_cast<CoreHarness*>(user)->_deliveries.keep(&Deliveries::telemetry, record);
}
void CoreHarness::onMode(KestrixHandle*, KestrixFlightModeInfo* record, void* user) {
    static_cast<CoreHarness*>(user)->_deliveries.keep(&Deliveries::modes, record);
}
void CoreHarness::onAck(KestrixHandle*, KestrixCommandAck* record, void* user) {
    static_cast<CoreHarness*>(user)->_deliveries.keep(&Deliveries::acks, record);
}
void CoreHarness::onRc(KestrixHandle*, KestrixRcChannels* record, void* user) {
    static_cast<CoreHarness*>(user)->_deliveries.keep(&Deliveries::rc, record);
}

bool CoreHarness::waitFor(const std::function<bool(const Deliveries&)>& done, std::chrono::milliseconds timeout) {
    return _deliveries.waitFor(done, timeout);
}

Deliveries CoreHarness::snapshot() const { return _deliveries.snapshot(); }

std::int32_t CoreHarness::connect(std::int32_t type, const std::string& address, std::uint16_t port,
                                  std::uint32_t baud, std::uint8_t* linkId) {
    KestrixLinkConfig config{};
    config.type = type;
    // Copies at most one byte less than the field holds; the zeroed config supplies the NUL, and a
    // longer address is cut.
    std::strncpy(config.address, address.c_str(), sizeof config.address - 1);
    config.port = port;
    config.baud = baud;
    return kestrix_link_connect(_handle, &config, linkId);
}

std::uint8_t CoreHarness::connectUdp(std::uint16_t port) {
    std::uint8_t link = 0;
    EXPECT_EQ(connect(KESTRIX_LINK_UDP, "127.0.0.1", port, 0, &link), KESTRIX_OK) << lastError();
    return link;
}

std::int32_t CoreHarness::command(KestrixVehicleId vehicle, std::uint64_t requestId, std::uint32_t type, double p1,
                                  double p2, double p3) {
    KestrixCommand command{};
    command.request_id = requestId;
    command.command = type;
    command.param1 = p1;
    command.param2 = p2;
    command.param3 = p3;
    return kestrix_command_send(_handle, &vehicle, &command);
}

std::optional<KestrixCommandAck> CoreHarness::finalAck(std::uint64_t requestId, std::chrono::milliseconds timeout) {
    // Searches from the oldest record on, so reusing a request id within one harness would find
    // the earlier final answer.
    return _deliveries.first(
        &Deliveries::acks,
        [&](const KestrixCommandAck& ack) {
            return ack.request_id == requestId && ack.result != KESTRIX_RESULT_IN_PROGRESS;
        },
        timeout);
}

std::optional<KestrixVehicleState> CoreHarness::telemetryWhere(
    std::uint8_t system, const std::function<bool(const KestrixVehicleState&)>& match,
    std::chrono::milliseconds timeout) {
    std::optional<KestrixVehicleState> found;
    waitFor(
        [&](const Deliveries& d) {
            // Goes from the newest record back, so the result is the latest match. Only the system
            // number is compared, not the link or the component.
            for (auto it = d.telemetry.rbegin(); it != d.telemetry.rend(); ++it) {
                if (it->vehicle.system == system && match(*it)) {
                    found = *it;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

bool CoreHarness::waitForLink(std::uint8_t link, bool connected, std::chrono::milliseconds timeout) {
    return waitFor(
        [&](const Deliveries& d) {
            for (auto it = d.links.rbegin(); it != d.links.rend(); ++it) {
                if (it->link_id == link) {
                    // Older records of the link do not count: after connected, then disconnected,
                    // a wait for connected goes on until a new status arrives.
                    return (it->connected != 0) == connected;  // the latest status of that link
                }
            }
            return false;
        },
        timeout);
}

}  // namespace vantrel::test
