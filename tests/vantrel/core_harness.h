#pragma once

// One core instance driven through the C interface, its deliveries copied into lists a test can
// wait on, and helpers for links and commands.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "delivery_lists.h"
#include "kestrix_core.h"
#include "simvehicle/link_config.h"

namespace vantrel::test {

using namespace std::chrono_literals;

struct Deliveries {
    std::vector<KestrixLinkStatus> links;
    std::vector<KestrixVehicleState> telemetry;
    std::vector<KestrixFlightModeInfo> modes;
    std::vector<KestrixCommandAck> acks;
    std::vector<KestrixRcChannels> rc;
};

class CoreHarness {
public:
    // `commandTimeout`: the wait for an acknowledgement before a retry; `heartbeatInterval`: how
    // often the core sends its own heartbeat.
    explicit CoreHarness(std::chrono::milliseconds commandTimeout = 100ms,
                         std::chrono::milliseconds heartbeatInterval = 1000ms);
    ~CoreHarness();
    CoreHarness(const CoreHarness&) = delete;
    CoreHarness& operator=(const CoreHarness&) = delete;

    KestrixHandle* handle() const { return _handle; }

    // The text of the last failed call on this thread.
    std::string lastError() const;

    // Waits until `done` holds for what was delivered so far; false on time-out.
    bool waitFor(const std::function<bool(const Deliveries&)>& done, std::chrono::milliseconds timeout = 3s);
    // A copy of everything delivered so far.
    Deliveries snapshot() const;

    // kestrix_link_connect; the status, and the id in `linkId`.
    std::int32_t connect(std::int32_t type, const std::string& address, std::uint16_t port, std::uint32_t baud,
                         std::uint8_t* linkId);
    std::uint8_t connectUdp(std::uint16_t port);  // on 127.0.0.1; fails the test when refused

    std::int32_t command(KestrixVehicleId vehicle, std::uint64_t requestId, std::uint32_t type, double p1 = 0,
                         double p2 = 0, double p3 = 0);

    // Waits for the acknowledgement of `requestId` whose result is final (not in progress).
    std::optional<KestrixCommandAck> finalAck(std::uint64_t requestId, std::chrono::milliseconds timeout = 3s);
    // Waits for a telemetry record of the vehicle that satisfies `match`.
    std::optional<KestrixVehicleState> telemetryWhere(std::uint8_t system,
                                                      const std::function<bool(const KestrixVehicleState&)>& match,
                                                      std::chrono::milliseconds timeout = 3s);
    // Waits for a status of the link with that connected state.
    bool waitForLink(std::uint8_t link, bool connected, std::chrono::milliseconds timeout = 3s);

private:
    static void onLink(KestrixHandle*, KestrixLinkStatus* record, void* user);
    static void onTelemetry(KestrixHandle*, KestrixVehicleState* record, void* user);
    static void onMode(KestrixHandle*, KestrixFlightModeInfo* record, void* user);
    static void onAck(KestrixHandle*, KestrixCommandAck* record, void* user);
    static void onRc(KestrixHandle*, KestrixRcChannels* record, void* user);

    KestrixHandle* _handle = nullptr;
    DeliveryLists<Deliveries> _deliveries;
};

}  // namespace vantrel::test
