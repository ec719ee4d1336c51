// The whole road of a callback under load: core threads of the real core (its static test
// build) fire control-state records while the application stops and restarts the bridge.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "event_loop.h"
#include "native/kestrix_core_bindings.h"
#include "native/kestrix_functions.h"
#include "native/kestrix_session.h"
#include "native/mavlink_transport.h"
#include "vantrel_testing.h"

namespace kestrix {
namespace {

// The core's functions, linked in from the test build instead of looked up in libvantrel.so.
class LinkedCore final : public SymbolSource {
public:
    // Resolves a name to the address of the linked function. An unknown name throws
    // std::invalid_argument, the same type FakeCore throws for a function it is told to miss.
    void* lookup(const char* name) const override {
        const auto it = _functions.find(name);
        if (it == _functions.end()) {
            throw std::invalid_argument(std::string("undefined symbol: ") + name);
        }
        return it->second;
    }

private:
    // Each entry of KESTRIX_FUNCTIONS becomes one pair of its name as text and its address. The
    // leading :: takes the function from the global namespace, and a function the test build does
    // not define fails at link time instead of in lookup().
    std::map<std::string, void*> _functions = {
#define LINKED(name, camel, ret, params, args) {#name, reinterpret_cast<void*>(&::name)},
        KESTRIX_FUNCTIONS(LINKED)
#undef LINKED
    };
};

std::shared_ptr<KestrixSession> openLinkedCore() {
    auto bindings = std::make_shared<KestrixCoreBindings>(
        std::make_shared<KestrixCoreBindingsGenerated>(std::make_shared<LinkedCore>()));
    return MavlinkTransport::withApi(std::move(bindings)).createSession();
}

TEST(CoreStress, RestartingABridgeWhileCoreThreadsFireLosesNothingAndLeaksNothing) {
    const long allocatedBefore = vantrel::testing::recordsAllocated();
    const long releasedBefore = vantrel::testing::recordsReleased();

    auto session = openLinkedCore();
    session->enableControlState();
    // The listener and the loop below share these plain variables without a lock, which relies on
    // deliveries running while this thread pumps the event loop.
    bool running = true;
    long received = 0;
    long whileStopped = 0;
    long outOfOrder = 0;
    std::array<std::int64_t, 4> last{};
    const Subscription subscription =
        session->controlStateBridge().events().listen([&](const ControlState& state) {
            ++received;
            if (!running) {
                ++whileStopped;
            }
            // System ids share four slots by remainder, so 1 and 5 both land in slot 1. Slots
            // start at 0 and times must strictly grow, so a repeated time counts as out of order.
            auto& previous = last[static_cast<std::size_t>(state.vehicle.system) % last.size()];
            if (state.timeUs <= previous) {
                ++outOfOrder;
            }
            previous = state.timeUs;
        });

    {
        // The inner block ends the firehose before the session closes, since it fires through the
        // session's core handle.
        vantrel::testing::Firehose firehose(session->context().handle(), vantrel::testing::Feed::controlState, 2,
                                            std::chrono::microseconds(50));
        for (int round = 0; round < 300; ++round) {
            // Let each installation see deliveries, then pull it while more are on their way.
            const long before = received;
            test::runUntil([&] { return received > before; });
            session->disableControlState();
            running = false;
            // With the bridge off, this runs whatever the previous installation left queued; a
            // record that still reached the listener would show up in whileStopped.
            QCoreApplication::processEvents();
            session->enableControlState();
            running = true;
        }
        firehose.stop();
        EXPECT_GT(firehose.fired(), 0u);
    }
    EXPECT_EQ(test::await(session->close()), nullptr);

    EXPECT_GE(received, 300);
    EXPECT_EQ(whileStopped, 0);
    EXPECT_EQ(outOfOrder, 0);
    // One enable before the loop and 300 inside it make 301; disabling does not count.
    EXPECT_EQ(session->controlStateBridge().generation(), 301);
    // Differences from the starting totals keep records of earlier tests out of the balance.
    EXPECT_EQ(vantrel::testing::recordsReleased() - releasedBefore,
              vantrel::testing::recordsAllocated() - allocatedBefore);
}

TEST(CoreStress, ClosingWhileTheCoreFiresReleasesEveryRecord) {
    const long allocatedBefore = vantrel::testing::recordsAllocated();
    const long releasedBefore = vantrel::testing::recordsReleased();
    auto session = openLinkedCore();
    long received = 0;
    const Subscription subscription =
        session->telemetryBridge().events().listen([&](const VehicleState&) { ++received; });
    // Only the I/O thread fires here, so destroying the core ends it.
    vantrel::testing::Firehose firehose(session->context().handle(), vantrel::testing::Feed::telemetry, 0);
    // Ensures that records are flowing before the close, so that it happens under load.
    test::runUntil([&] { return received > 50; });
    EXPECT_EQ(test::await(session->close()), nullptr);
    // Runs anything still queued after the close, so that its records can be released before the
    // totals are compared.
    test::drainEvents();
    EXPECT_GT(received, 50);
    EXPECT_EQ(vantrel::testing::recordsReleased() - releasedBefore,
              vantrel::testing::recordsAllocated() - allocatedBefore);
}

}  // namespace
}  // namespace kestrix
