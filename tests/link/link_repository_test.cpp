/*
 * Runs the real link and serial port repositories over scripted data sources and checks what
 * crosses the border between them. Connections and ids must pass through unchanged, and exceptions
 * must come back as Failure values, both from single calls and inside the status stream. Each test
 * gets a new clock and world, so link ids start at 1 again. The last two tests need no world: they
 * check the functions that sort and filter port names.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "../core/event_loop.h"
#include "core/fake_clock.h"
#include "link/serial_port_names.h"
#include "link_fakes.h"
#include "printers.h"

using namespace kestrix;
using namespace kestrix::test;

namespace {

// Runs the event loop until the task is done, then returns its result. Nothing moves the fake
// clock meanwhile, so a task that sleeps on it would not finish; `connectTime` stays zero in these
// tests.
template <typename T>
T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

class LinkRepositoryTest : public ::testing::Test {
  protected:
    // Declared before the world, which holds a reference to it and so must be destroyed first.
    FakeClock clock;
    LinkWorld world{clock};
};

}  // namespace

TEST_F(LinkRepositoryTest, ConnectHandsTheConnectionOverAndReturnsTheId) {
    const auto id = await(world.links->connect(LinkConnection::tcp("10.0.0.2", 5760)));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(*id, 1);
    EXPECT_EQ(world.source->opened, std::vector{LinkConnection::tcp("10.0.0.2", 5760)});
    EXPECT_TRUE(await(world.links->disconnect(1)).has_value());
    EXPECT_EQ(world.source->closed, std::vector<int>{1});
}

TEST_F(LinkRepositoryTest, ErrorsBecomeFailures) {
    // The exception type decides the kind of failure and its message is kept: an invalid argument
    // becomes invalidInput, while busy and not connected both become link failures.
    world.source->refuse = [](const LinkConnection&) {
        throw KestrixInvalidArgumentException("link address must not be empty");
    };
    EXPECT_EQ(await(world.links->connect(LinkConnection::udp("", 14550))).error(),
              Failure::invalidInput("link address must not be empty"));
    world.source->disconnectError = std::make_exception_ptr(KestrixBusyException("link is busy"));
    // Link 3 was not opened; the scripted error is thrown for any id.
    EXPECT_EQ(await(world.links->disconnect(3)).error(), Failure::link("link is busy"));
    world.source->statusStreamError = std::make_exception_ptr(KestrixNotConnectedException("closed"));
    // The throw happens while the stream is being requested, so it comes back as the result of the
    // call and not as a stream event.
    EXPECT_EQ(world.links->watchLinkStatus().error(), Failure::link("closed"));
}

TEST_F(LinkRepositoryTest, ARefusedSerialPortGetsTheOperatorTextOfItsProblem) {
    // This error does not say why the port was refused. For a serial link the repository then asks
    // the device check, which answers by device path.
    world.source->refuse = [](const LinkConnection&) { throw KestrixInternalException("open failed", 10); };
    world.deviceCheck->problems["/dev/ttyUSB0"] = SerialAccessProblem::noPermission;
    world.deviceCheck->problems["/dev/ttyUSB1"] = SerialAccessProblem::busy;

    const Failure denied = await(world.links->connect(LinkConnection::serial("/dev/ttyUSB0", 57600))).error();
    // The problem can be read back from the failure, so callers need not parse the text.
    EXPECT_EQ(serialAccessProblemOf(denied), SerialAccessProblem::noPermission);
    EXPECT_EQ(
        denied.message,
        QStringLiteral("沒有權限開啟序列埠 /dev/ttyUSB0：請將目前的使用者加入 dialout 群組，登出後再登入"));

    const Failure busy = await(world.links->connect(LinkConnection::serial("/dev/ttyUSB1", 57600))).error();
    EXPECT_EQ(serialAccessProblemOf(busy), SerialAccessProblem::busy);
    EXPECT_EQ(busy.message,
              QStringLiteral("序列埠 /dev/ttyUSB1 正被其他程式使用：請關閉占用它的程式（例如其他地面站）"));

    // The core's busy status on a serial port needs no check of the device.
    world.source->refuse = [](const LinkConnection&) {
        throw KestrixBusyException("cannot open serial port /dev/ttyUSB3: it is in use by another program");
    };
    // ttyUSB3 has no entry in `problems`, so a device check would have answered none; busy can
    // only come from the exception.
    EXPECT_EQ(serialAccessProblemOf(
                  await(world.links->connect(LinkConnection::serial("/dev/ttyUSB3", 57600))).error()),
              SerialAccessProblem::busy);
    // Back to the error without a cause, so the next case depends on the device check again.
    // ttyUSB2 has no entry there.
    world.source->refuse = [](const LinkConnection&) { throw KestrixInternalException("open failed", 10); };

    // Nothing the operator can fix: the core's own failure.
    EXPECT_EQ(await(world.links->connect(LinkConnection::serial("/dev/ttyUSB2", 57600))).error(),
              Failure::unknownNative("open failed"));
    // Network links are not serial ports, busy or not.
    world.deviceCheck->problems["10.0.0.2"] = SerialAccessProblem::busy;
    world.source->refuse = [](const LinkConnection&) { throw KestrixBusyException("address in use"); };
    EXPECT_EQ(
        serialAccessProblemOf(await(world.links->connect(LinkConnection::tcp("10.0.0.2", 5760))).error()),
        SerialAccessProblem::none);
}

TEST_F(LinkRepositoryTest, StatusErrorsArriveAsFailuresAndTheStreamGoesOn) {
    const auto stream = world.links->watchLinkStatus();
    ASSERT_TRUE(stream.has_value());
    std::vector<LinkStatus> seen;
    std::vector<Failure> errors;
    // The subscription is kept in a variable so that it lasts through the reports below.
    Subscription subscription = stream->listen([&](const LinkStatus& s) { seen.push_back(s); },
                                               [&](std::exception_ptr e) {
                                                   try {
                                                       // Rethrowing is how the type behind the pointer is
                                                       // found. If the source's own exception came through
                                                       // unconverted, the last handler would swallow it,
                                                       // `errors` would stay empty and the comparison below
                                                       // would fail.
                                                       std::rethrow_exception(e);
                                                   } catch (const Failure& f) {
                                                       errors.push_back(f);
                                                   } catch (...) {
                                                   }
                                               });
    world.source->report(1, true);
    // Sent between two reports: the second one arriving shows that the error did not end the
    // stream.
    world.source->statuses.addError(KestrixTimeoutException("late"));
    world.source->report(1, false);
    EXPECT_EQ(errors, std::vector{Failure::timeout("late")});
    // Stops the test here if a report is missing, since the next line reads the second element.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].connected);
}

TEST_F(LinkRepositoryTest, SerialPortListingFailsWithItsOwnText) {
    // Deliberately not in sorted order: the repository returns the ports as the source listed
    // them.
    world.ports->ports = {"/dev/ttyUSB1", "/dev/ttyACM0"};
    EXPECT_EQ(await(world.serialPorts->listSerialPorts()).value(),
              (QStringList{"/dev/ttyUSB1", "/dev/ttyACM0"}));
    world.ports->broken = true;
    // A plain standard exception, not one of the core's types: its text is appended to the message
    // for a failed scan.
    EXPECT_EQ(await(world.serialPorts->listSerialPorts()).error(),
              Failure::unknownNative("掃描序列埠失敗：udev is gone"));
}

TEST(SerialPortNamesTest, NamesSortByTheirTrailingNumberWithinAPrefix) {
    // Compared as numbers, 2 comes before 10, where plain text order would put COM10 before COM2.
    // COMA has no trailing number and goes after the numbered ones.
    EXPECT_EQ(sortPortNames({"COM10", "COM2", "COMA", "COM1"}),
              (QStringList{"COM1", "COM2", "COM10", "COMA"}));
    // The prefix counts first, so ttyACM, ttyS and ttyUSB stay grouped; the number decides only
    // inside a group.
    EXPECT_EQ(sortPortNames({"/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyS0"}),
              (QStringList{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
    const QStringList input = {"b", "a"};
    EXPECT_EQ(sortPortNames(input), (QStringList{"a", "b"}));
    EXPECT_EQ(input, (QStringList{"b", "a"})) << "the input is left alone";
}

TEST(SerialPortNamesTest, OnlyPortsThatCanCarryAVehicleAreKept) {
    // A serial-looking prefix and a trailing digit are not enough: ttySOCAT0 is refused. So are an
    // empty name and a bare directory.
    const std::pair<const char*, bool> cases[] = {
        {"/dev/ttyUSB0", true},
        {"/dev/ttyACM1", true},
        {"COM7", true},
        {"/dev/tty.Bluetooth-Incoming-Port", false},
        {"/dev/cu.debug-console", false},
        {"/dev/tty.wlan-debug", false},
        {"/dev/tty.iPhone-WirelessiAP", false},
        {"/dev/ttySOCAT0", false},
        {"\\\\.\\AirPods", false},
        {"", false},
        {"/dev/", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(isVehicleSerialPort(QString::fromUtf8(name)), expected) << name;
}
