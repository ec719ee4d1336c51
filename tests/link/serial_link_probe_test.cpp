/*
 * Runs the serial probe against fake ports and links on a fake clock. start() launches the run,
 * advance() moves the time in steps and lets the pending work happen, and the probe's callbacks
 * fill locks, lost, attempts and problems, which the tests compare. Link status reports travel
 * back from the fake source to the probe through note(). The expectations depend on the probe's
 * timing: 2.5 s of waiting for a heartbeat, 2 s between passes and 8 s until a quiet link counts
 * as stale.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "../core/event_loop.h"
#include "core/fake_clock.h"
#include "link/serial_link_probe.h"
#include "link_fakes.h"
#include "printers.h"

using namespace kestrix;
using namespace kestrix::test;
using namespace std::chrono_literals;

namespace {

class SerialLinkProbeTest : public ::testing::Test {
  protected:
    SerialLinkProbeTest() {
        // The owner hands every status report to the probe.
        noting = world.source->statuses.stream().listen([this](const LinkStatus& s) { probe->note(s); });
    }
    // The running coroutine still uses members of this fixture, such as the ended flag. Cancelling
    // and then giving it 100 ms lets it finish before they are destroyed.
    ~SerialLinkProbeTest() override {
        probe->cancel();
        advance(100ms);
    }

    // The task returned by drive() is dropped on purpose: a QCoro task starts at once and goes on
    // without its handle. ended turns true when the run returns.
    void start(int maxLocks) {
        auto onLock = [this](SerialLock lock) { locks.push_back(lock); };
        auto onLost = [this](int id) { lost.push_back(id); };
        drive(probe, onLock, onLost, maxLocks, &ended);
        runPostedEvents();
    }
    // The probe and callbacks are taken by value, so the coroutine frame holds them across each
    // wait. done is a plain pointer and must outlive the run.
    static QCoro::Task<void> drive(std::shared_ptr<SerialLinkProbe> p, SerialLinkProbe::OnLock onLock,
                                   SerialLinkProbe::OnLost onLost, int maxLocks, bool* done) {
        co_await p->run(std::move(onLock), std::move(onLost), maxLocks);
        *done = true;
    }
    void advance(std::chrono::milliseconds total) {
        // Small steps let work woken by one timer start the next one within the same call. A total
        // that is no multiple of 10 ms is rounded up, so 25 ms moves the clock by 30 ms.
        for (auto t = 0ms; t < total; t += 10ms) {
            clock.advance(10ms);
            runPostedEvents();
        }
    }

    FakeClock clock;
    LinkWorld world{clock};
    std::vector<std::optional<LinkConnection>> attempts;
    std::vector<std::optional<Failure>> problems;
    bool stop = false;
    // The initializer reads world and clock, so both must be declared above the probe.
    std::shared_ptr<SerialLinkProbe> probe = std::make_shared<SerialLinkProbe>(
        world.connectLink, world.disconnectLink, [this] { return stop; }, world.listPorts,
        [this](std::optional<LinkConnection> c) { attempts.push_back(c); },
        [this](std::optional<Failure> f) { problems.push_back(f); }, clock);
    std::vector<SerialLock> locks;
    std::vector<int> lost;
    bool ended = false;
    // Declared last and so destroyed first, before the probe that its callback uses.
    Subscription noting;
};

const QString kPort = QStringLiteral("/dev/ttyACM0");

}  // namespace

TEST_F(SerialLinkProbeTest, AVehicleThatAnswersOnlyAt115200IsFoundAfterTheSlowSpeedTimesOut) {
    world.ports->ports = {kPort};
    // The vehicle answers 300 ms after its port is opened at 115200. The slow speed is given up at
    // 2.5 s, so the heartbeat is due near 2.8 s: no lock yet at 2.6 s, one at 3.0 s.
    world.vehicleOn(clock, kPort, 115200, 300ms);
    start(1);

    ASSERT_EQ(world.source->tried.size(), 1u);
    EXPECT_EQ(world.source->tried[0], LinkConnection::serial(kPort, 57600));
    advance(2400ms);
    EXPECT_TRUE(world.source->closed.empty()) << "the trial link waits 2.5 s for a heartbeat";
    advance(200ms);
    // The fake numbers its links from 1, so the slow trial is link 1 and the one that gets locked
    // is link 2.
    EXPECT_EQ(world.source->closed, std::vector<int>{1});
    ASSERT_EQ(world.source->tried.size(), 2u);
    EXPECT_EQ(world.source->tried[1], LinkConnection::serial(kPort, 115200));
    EXPECT_TRUE(locks.empty());

    advance(400ms);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0], (SerialLock{2, LinkConnection::serial(kPort, 115200)}));
    EXPECT_EQ(attempts, (std::vector<std::optional<LinkConnection>>{LinkConnection::serial(kPort, 57600),
                                                                    LinkConnection::serial(kPort, 115200)}));

    // Holding all it may hold, it opens nothing more; the held link stays open.
    world.ports->ports.append(QStringLiteral("/dev/ttyUSB0"));
    advance(10s);
    EXPECT_EQ(world.source->tried.size(), 2u);
    EXPECT_TRUE(world.source->open.contains(2));
}

TEST_F(SerialLinkProbeTest, WithoutPortsEveryPassEndsEmptyAndWaitsTwoSeconds) {
    start(1);
    advance(5s);
    // Passes at 0 s, 2 s and 4 s.
    EXPECT_EQ(attempts,
              (std::vector<std::optional<LinkConnection>>{std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_TRUE(world.source->tried.empty());
    // Each pass lists the ports once and reports an empty attempt at its end.
    EXPECT_EQ(world.ports->listings, 3);
}

TEST_F(SerialLinkProbeTest, PortsThatCannotCarryAVehicleOrFailToListAreNotTried) {
    // Both names are filtered out before a link is opened, so no attempt reaches the source.
    world.ports->ports = {QStringLiteral("/dev/tty.Bluetooth-Incoming-Port"),
                          QStringLiteral("/dev/ttySOCAT1")};
    start(1);
    advance(3s);
    EXPECT_TRUE(world.source->tried.empty());
    // A listing that fails counts as a pass without ports and must not end the run.
    world.ports->broken = true;
    advance(3s);
    EXPECT_TRUE(world.source->tried.empty());
    EXPECT_FALSE(ended);
}

TEST_F(SerialLinkProbeTest, AHeldLinkIsGivenUpOnlyWhenStaleAndItsPortHasGone) {
    world.ports->ports = {kPort};
    // An answer after 100 ms at the first speed tried gives the lock within the next 200 ms.
    world.vehicleOn(clock, kPort, 57600, 100ms);
    start(1);
    advance(200ms);
    ASSERT_EQ(locks.size(), 1u);
    const int held = locks[0].linkId;

    // The vehicle goes quiet, the cable stays in: kept however long.
    world.source->report(held, false);
    // 20 s is far beyond the 8 s limit, so it is the port's presence alone that keeps the link.
    advance(20s);
    EXPECT_TRUE(lost.empty());
    EXPECT_TRUE(world.source->open.contains(held));

    // The port disappears: given up within a port check.
    world.ports->ports.clear();
    // The link has long been stale, so the first check that misses the port closes it and reports
    // it lost.
    advance(2100ms);
    EXPECT_EQ(lost, std::vector<int>{held});
    EXPECT_FALSE(world.source->open.contains(held));

    // It is searched again and found when the port comes back.
    world.ports->ports = {kPort};
    // Leaves room for the 2 s between passes and the 100 ms until the vehicle answers.
    advance(2500ms);
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[1].connection, LinkConnection::serial(kPort, 57600));
    EXPECT_NE(locks[1].linkId, held);
}

TEST_F(SerialLinkProbeTest, ALinkStaleForLessThanEightSecondsIsKeptEvenWithoutItsPort) {
    world.ports->ports = {kPort};
    world.vehicleOn(clock, kPort, 57600, 100ms);
    start(1);
    advance(200ms);
    ASSERT_EQ(locks.size(), 1u);
    world.source->report(locks[0].linkId, false);
    world.ports->ports.clear();
    // Both conditions are now tested from the other side: the port is gone at once, but the link
    // has been quiet for only 7.8 s. The next 400 ms bring it to 8.2 s, past the limit.
    advance(7800ms);
    EXPECT_TRUE(lost.empty());
    advance(400ms);
    EXPECT_EQ(lost.size(), 1u);
}

TEST_F(SerialLinkProbeTest, CancellingDuringTheHeartbeatWaitClosesTheTrialLinkWithinOneSlice) {
    world.ports->ports = {kPort};
    start(1);
    // No vehicle was set up, so at 1 s the trial link is still within its 2.5 s wait.
    advance(1000ms);
    ASSERT_EQ(world.source->open.size(), 1u);
    probe->cancel();
    advance(50ms);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(world.source->open.empty());
    EXPECT_EQ(world.source->closed.size(), 1u);
    EXPECT_TRUE(locks.empty());
}

TEST_F(SerialLinkProbeTest, TheStopTestEndsTheRunLikeCancelling) {
    start(1);
    // Without ports the probe is in its 2 s pause here, so the stop test must be asked during the
    // pause and not just between passes.
    advance(500ms);
    stop = true;
    advance(50ms);
    EXPECT_TRUE(ended);
}

TEST_F(SerialLinkProbeTest, EachPortIsHeldOnceUpToTheLockLimit) {
    const QString other = QStringLiteral("/dev/ttyUSB0");
    world.ports->ports = {kPort, other};
    world.vehicleOn(clock, kPort, 57600, 100ms);
    world.vehicleOn(clock, other, 57600, 100ms);
    start(2);
    // With one lock of two taken the search goes on while the held port is still listed, so it
    // must be skipped. Locks come in the order of the port list.
    advance(10s);
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].connection.address, kPort);
    EXPECT_EQ(locks[1].connection.address, other);
    EXPECT_EQ(world.source->tried.size(), 2u) << "a held port is never opened again";
}

TEST_F(SerialLinkProbeTest, AZeroLockLimitReturnsAtOnce) {
    world.ports->ports = {kPort};
    // No time is advanced: with a limit of 0 the run ends inside start(), before a port is opened.
    start(0);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(world.source->tried.empty());
}

TEST_F(SerialLinkProbeTest, AStaleReportOfAReusedLinkIdDoesNotCountAsAHeartbeat) {
    // The core may hand a closed link's id to the next link.
    world.ports->ports = {kPort};
    // Reports a heartbeat while the link is still being opened, so the probe has to accept one
    // that arrives this early.
    world.source->onOpened = [this](int id, const LinkConnection& c) {
        if (c.baudRate == 57600) world.source->report(id, true);
    };
    start(1);
    advance(100ms);
    ASSERT_EQ(locks.size(), 1u);
    world.source->report(locks[0].linkId, false);
    world.ports->ports.clear();
    // Covers the 8 s until the link is stale plus up to 2 s until the missing port is noticed.
    advance(10500ms);
    ASSERT_EQ(lost.size(), 1u);
    // The next link gets the same id and never reports.
    world.source->nextId = locks[0].linkId;
    world.source->onOpened = nullptr;
    world.ports->ports = {kPort};
    advance(2100ms);
    EXPECT_EQ(locks.size(), 1u);
}

TEST_F(SerialLinkProbeTest, APortRefusedForPermissionIsReportedUntilAPassSeesNoSuchRefusal) {
    world.ports->ports = {kPort};
    world.deviceCheck->problems[kPort] = SerialAccessProblem::noPermission;
    // Each open throws, so both speeds fail at once and two problems exist before the clock has
    // moved.
    world.source->refuse = [](const LinkConnection&) { throw KestrixInvalidStateException("open failed"); };
    start(1);
    ASSERT_EQ(problems.size(), 2u) << "one report per refused speed";
    ASSERT_TRUE(problems[0]);
    EXPECT_EQ(serialAccessProblemOf(*problems[0]), SerialAccessProblem::noPermission);
    // The message has to name dialout, the group that may use serial ports on many Linux systems.
    EXPECT_TRUE(problems[0]->message.contains(QStringLiteral("dialout")));
    EXPECT_EQ(attempts.back(), std::nullopt);

    world.deviceCheck->problems.clear();
    world.ports->ports.clear();
    // The next pass starts after 2 s, finds no port and so no refusal, and clears the report with
    // an empty value.
    advance(2100ms);
    EXPECT_EQ(problems.back(), std::nullopt);
}
