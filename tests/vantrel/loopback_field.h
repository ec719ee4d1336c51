#pragma once

// A fresh core with one UDP link on 127.0.0.1 and a simulator whose vehicles talk to it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "core_harness.h"
#include "simvehicle/simulator.h"

namespace vantrel::test {

class LoopbackField {
  public:
    using Heard = std::function<bool(const KestrixVehicleState&)>;

    explicit LoopbackField(kestrix::sim::SimulatorOptions options = {.speedup = 20}) : sim(options) {
        link = core.connectUdp(port);
    }

    // Adds vehicles (systems 1, 2, ...) of `autopilot` on the link, starts them and waits until
    // each is heard with a record that satisfies `heard`. A test's own recorders are members
    // made before this runs, so they see everything from the first message.
    void fly(kestrix::sim::Autopilot autopilot, int vehicles = 1, kestrix::sim::FaultSettings faults = {},
             const Heard& heard = [](const KestrixVehicleState&) { return true; }) {
        kestrix::sim::LinkConfig udp;
        udp.port = port;
        for (int i = 1; i <= vehicles; ++i) {
            kestrix::sim::VehicleConfig config;
            config.autopilot = autopilot;
            config.sysid = static_cast<std::uint8_t>(i);
            config.realistic = realistic;
            sim.add_vehicle(config, udp, faults);
        }
        sim.start();
        for (int i = 1; i <= vehicles; ++i) {
            EXPECT_TRUE(core.telemetryWhere(static_cast<std::uint8_t>(i), heard));
        }
    }

    KestrixVehicleId vehicle(std::uint8_t system = 1) const { return KestrixVehicleId{link, system, 0, 0}; }

    template <class F>
    auto onVehicle(F&& f) {
        return sim.with_vehicle(0, std::forward<F>(f));
    }
    template <class F>
    auto onVehicle(std::size_t index, F&& f) {
        return sim.with_vehicle(index, std::forward<F>(f));
    }

    // Vehicles added from now on behave like the real autopilots where they are less kind.
    bool realistic = false;
    CoreHarness core;
    const std::uint16_t port = kestrix::sim::free_udp_port();
    std::uint8_t link = 0;
    kestrix::sim::Simulator sim;
};

}  // namespace vantrel::test
