// The automatic connection state holder over the real core: a simulated vehicle on UDP, and a
// vehicle on a pseudo-terminal that answers only at 115200 baud.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QFuture>
#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>
#include <array>
#include <atomic>
#include <thread>

#include "../link/link_fakes.h"
#include "core/fake_clock.h"
#include "event_wait.h"
#include "link/link_bloc.h"
#include "link/link_health_texts.h"
#include "mavlink/encoder.h"
#include "mavlink/messages.h"
#include "native/mavlink_ffi_data_source.h"
#include "native/mavlink_transport.h"
#include "simvehicle/simulator.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
using kestrix::test::FakeSerialPorts;
using kestrix::test::FakeSettingsRepository;

// A free port from the system: a program running on this machine may hold the usual MAVLink one.
std::uint16_t listenPort() {
    // Binding to port 0 lets the system choose. The socket closes on return, which frees the port
    // for the code under test.
    QUdpSocket any;
    any.bind(QHostAddress::AnyIPv4, 0);
    return any.localPort();
}

// The core, its session and the repositories are real; the settings, the list of serial ports and
// the clock are fakes. Tests fill settings and ports first and then send LinkAutoConnectRequested.
class LinkBlocEndToEnd : public ::testing::Test {
  protected:
    LinkBlocEndToEnd()
        : session(MavlinkTransport::open().createSession()),
          source(std::make_shared<MavlinkFfiDataSource>(session)) {
        // One link repository is shared by connecting, disconnecting and the status stream, so all
        // three deal with the same links.
        auto links = std::make_shared<LinkRepositoryImpl>(source, std::make_shared<SerialDeviceCheckImpl>());
        auto serialPorts = std::make_shared<SerialPortRepositoryImpl>(ports);
        bloc = std::make_unique<LinkBloc>(
            std::make_shared<ConnectLink>(links), std::make_shared<DisconnectLink>(links),
            std::make_shared<GetConnectionSettings>(settings), std::make_shared<GetLinkStatusStream>(links),
            std::make_shared<ListSerialPorts>(serialPorts), clock);
        // Keeps every state emitted from here on, because a poll of bloc->state() could miss a
        // phase that passes quickly.
        subscription = bloc->stream().listen([this](const LinkState& s) { states.push_back(s); });
    }
    ~LinkBlocEndToEnd() override {
        // Taken down from the top: the holder ends its work while source and session still exist,
        // then the listener, the holder and the source go, and the session closes last.
        if (bloc) {
            bool done = false;
            // A QCoro task starts running when called, so nothing awaits it here; done tells when
            // it has finished.
            shutdown(bloc.get(), &done);
            // Uses runUntil() and not waitUntil(), since the holder may be waiting on the fake
            // clock, which stands still unless it is advanced.
            runUntil([&] { return done; }, 5s);
        }
        subscription.cancel();
        bloc.reset();
        source.reset();
        QFuture<void> closed = session->close();
        waitUntil([&] { return closed.isFinished(); }, 5s);
    }
    static QCoro::Task<void> shutdown(LinkBloc* holder, bool* done) {
        co_await holder->shutdown();
        *done = true;
    }

    // Real time for the core, fake time for the holder's waits, the fake one faster: a trial
    // link's 2.5 s take one real second.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        // The limit is in real time. A 5 s limit lets up to 12.5 s pass on the fake clock.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the deadline, so one that already holds returns true
        // without moving the fake clock.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pause(10ms);
            // 25 ms for each 10 ms pause: 100 turns make the 2.5 s of a trial link in about one
            // second.
            clock.advance(25ms);
        }
        return true;
    }
    // Searches the whole history, so a phase that has already been left still counts.
    bool sawPhase(LinkPhase phase) const {
        return std::any_of(states.begin(), states.end(),
                           [&](const LinkState& s) { return s.phase == phase; });
    }

    // Declared before bloc, and so destroyed after the holder that was given it.
    FakeClock clock;
    std::shared_ptr<KestrixSession> session;
    std::shared_ptr<MavlinkFfiDataSource> source;
    std::shared_ptr<FakeSettingsRepository> settings = std::make_shared<FakeSettingsRepository>();
    std::shared_ptr<FakeSerialPorts> ports = std::make_shared<FakeSerialPorts>();
    std::unique_ptr<LinkBloc> bloc;
    std::vector<LinkState> states;
    Subscription subscription;
};

TEST_F(LinkBlocEndToEnd, UdpVehicleConnectsAndItsLossIsShown) {
    const std::uint16_t port = listenPort();
    settings->settings = ConnectionSettings{{ConnectionProfile::create("u", LinkKind::udp)
                                                 .copyWith(std::nullopt, std::nullopt, QString(), port)}};
    bloc->add(LinkAutoConnectRequested{});
    // The vehicle is started only after the port is listening, which keeps the order of phases
    // checked below predictable.
    ASSERT_TRUE(runUntil([&] { return sawPhase(LinkPhase::listening); }, 2s))
        << static_cast<int>(bloc->state().phase) << " "
        << (bloc->state().failure ? bloc->state().failure->message.toStdString() : "");
    EXPECT_TRUE(sawPhase(LinkPhase::connecting));

    sim::Simulator simulator(sim::SimulatorOptions{.speedup = 20});
    sim::LinkConfig simLink;
    // The vehicle is the client and sends to the port on which the ground station listens.
    simLink.kind = sim::LinkConfig::Kind::udp_client;
    simLink.port = port;
    simulator.add_vehicle(sim::VehicleConfig{}, simLink);
    simulator.start();
    ASSERT_TRUE(runUntil([&] { return bloc->state().phase == LinkPhase::connected; }, 5s));
    EXPECT_EQ(linkHudStyle(bloc->state()), (LinkHudStyle{"UDP · 已連線", QColor::fromRgba(0xFF4CAF50)}));
    std::vector<LinkPhase> phases;
    for (const LinkState& s : states) {
        // States are also emitted when something other than the phase changes, so neighbours with
        // the same phase are merged: connecting, connecting, listening becomes connecting,
        // listening.
        if (phases.empty() || phases.back() != s.phase) phases.push_back(s.phase);
    }
    // The core reports the link not connected as it opens: lost until the vehicle is heard.
    EXPECT_EQ(phases, (std::vector{LinkPhase::connecting, LinkPhase::listening, LinkPhase::disconnected,
                                   LinkPhase::connected}));

    simulator.stop();
    // UDP has no connection that could close; the loss can only be noticed by the vehicle's
    // silence, hence the longer limit.
    ASSERT_TRUE(runUntil([&] { return bloc->state().phase == LinkPhase::disconnected; }, 10s));
    EXPECT_EQ(linkHudStyle(bloc->state()),
              (LinkHudStyle{"UDP · 斷線，重連中…", QColor::fromRgba(0xFFE53935)}));
    EXPECT_EQ(linkBannerText(bloc->state()),
              QStringLiteral("連線中斷（UDP 0.0.0.0:%1），正在自動重連…").arg(port));
}

TEST_F(LinkBlocEndToEnd, ABusyUdpPortFailsTheRunWithTheCoresReason) {
    // Stays bound until the test ends, so the port is taken for as long as the holder tries to
    // open it.
    QUdpSocket taken;
    ASSERT_TRUE(taken.bind(QHostAddress::AnyIPv4, 0));
    settings->settings =
        ConnectionSettings{{ConnectionProfile::create("u", LinkKind::udp)
                                .copyWith(std::nullopt, std::nullopt, QString(), taken.localPort())}};
    bloc->add(LinkAutoConnectRequested{});
    ASSERT_TRUE(runUntil([&] { return bloc->state().phase == LinkPhase::failed; }, 2s));
    ASSERT_TRUE(bloc->state().failure.has_value());
    // The core's own wording is left open and only has to exist; the banner below is what is
    // checked word for word.
    EXPECT_FALSE(bloc->state().failure->message.isEmpty());
    // The operator is told which port another program holds.
    EXPECT_EQ(linkBannerText(bloc->state()),
              QStringLiteral("無法建立連線：UDP 連接埠 %1 已被其他程式使用，請關閉占用它的程式（例如另一個地面站）")
                  .arg(taken.localPort()));
}

// A TCP server that takes the connection and never says a word, or a port where nothing listens:
// either way no vehicle is ever heard and the link shows as lost at once.
class NeverAnsweringTcp : public LinkBlocEndToEnd, public ::testing::WithParamInterface<bool> {};

// The parameter tells whether the server stays open: true is the silent server, false the port
// where nothing listens. Both must end in the same phase and texts.
TEST_P(NeverAnsweringTcp, ShowsTheLinkLostWithTheBanner) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Read before close(), because a QTcpServer that is not listening reports port 0.
    const quint16 port = server.serverPort();
    if (!GetParam()) server.close();
    settings->settings = ConnectionSettings{
        {ConnectionProfile::create("t", LinkKind::tcp).copyWith(std::nullopt, std::nullopt, "127.0.0.1", port)}};
    bloc->add(LinkAutoConnectRequested{});
    ASSERT_TRUE(runUntil([&] { return bloc->state().phase == LinkPhase::disconnected; }, 2s))
        << static_cast<int>(bloc->state().phase);
    EXPECT_EQ(linkHudStyle(bloc->state()),
              (LinkHudStyle{"TCP · 斷線，重連中…", QColor::fromRgba(0xFFE53935)}));
    EXPECT_EQ(linkBannerText(bloc->state()),
              QStringLiteral("連線中斷（TCP 127.0.0.1:%1），正在自動重連…").arg(port));
}

INSTANTIATE_TEST_SUITE_P(ServerOrNot, NeverAnsweringTcp, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("SilentServer") : std::string("NothingListens");
                         });

// The far end of a pseudo-terminal playing a vehicle that answers only at 115200 baud: while
// the ground station has the port at that speed it sends a heartbeat every 100 ms. It counts
// the bytes the ground station sends before the first heartbeat.
class PtyVehicle {
  public:
    // If no pseudo-terminal can be opened, path stays empty and no thread starts; the test checks
    // path for this. The master is made non-blocking so that the loop can empty it and go on.
    PtyVehicle() {
        char name[128] = {};
        int slave = -1;
        if (::openpty(&_master, &slave, name, nullptr, nullptr) != 0) return;
        ::close(slave);
        ::fcntl(_master, F_SETFL, ::fcntl(_master, F_GETFL) | O_NONBLOCK);
        path = QString::fromLocal8Bit(name);
        // Started last, when the descriptor and path it runs beside are set.
        _thread = std::thread([this] { loop(); });
    }
    ~PtyVehicle() {
        // The thread must have ended before the descriptor is closed, since it reads and writes
        // it. It sees the flag after its current sleep, so this takes about 100 ms at most.
        _stop = true;
        if (_thread.joinable()) _thread.join();
        if (_master >= 0) ::close(_master);
    }

    QString path;
    // Atomic, because the thread writes the counters and the flag while the test reads them.
    std::atomic<long> bytesBeforeAnswer{0};
    std::atomic<long> bytesAfterAnswer{0};
    std::atomic<bool> answered{false};

  private:
    void loop() {
        mavlink::FrameEncoder encoder(1, 1);
        std::array<std::uint8_t, 512> buffer{};
        while (!_stop) {
            // Empties the input before a heartbeat may go out, so bytes already waiting are still
            // counted as sent before the answer.
            for (;;) {
                const ssize_t n = ::read(_master, buffer.data(), buffer.size());
                // Covers both having nothing to read and the error Linux gives while nobody has
                // the other side open; in either case the loop tries again on its next turn.
                if (n <= 0) break;
                (answered ? bytesAfterAnswer : bytesBeforeAnswer) += n;
            }
            termios t{};
            // On a pseudo-terminal the master sees the settings of the ground station's side.
            if (::tcgetattr(_master, &t) == 0 && ::cfgetospeed(&t) == B115200) {
                mavlink::Heartbeat heartbeat;
                heartbeat.type = 2;        // quadrotor
                heartbeat.autopilot = 12;  // PX4
                heartbeat.system_status = 4;
                const auto frame = encoder.encode(heartbeat);
                // Set only once bytes were really written, so a failed write does not move the
                // boundary between the two counters.
                if (::write(_master, frame.data(), frame.size()) > 0) answered = true;
            }
            std::this_thread::sleep_for(100ms);
        }
    }

    int _master = -1;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

TEST_F(LinkBlocEndToEnd, SerialProbeFindsAPseudoTerminalVehicleAt115200AndStaysSilentUntilThen) {
    PtyVehicle vehicle;
    ASSERT_FALSE(vehicle.path.isEmpty());

    // The fake list offers just this device, and the profile names neither device nor speed, so
    // the holder has to find the speed by trying.
    ports->ports = {vehicle.path};
    settings->settings = ConnectionSettings{{ConnectionProfile::create("s", LinkKind::serial)}};
    bloc->add(LinkAutoConnectRequested{});
    // The first attempt is at 57600 baud, where the vehicle keeps silent, so this trial has to run
    // out before the next speed.
    ASSERT_TRUE(runUntil([&] { return bloc->state().serialAttempt.has_value(); }, 2s));
    EXPECT_EQ(linkHealthDetails(bloc->state()),
              QStringLiteral("RS232 %1 @ 57600 · 偵測中").arg(vehicle.path));
    EXPECT_EQ(linkHudStyle(bloc->state()), (LinkHudStyle{"RS232 偵測中", QColor::fromRgba(0xFFFFB300)}));

    // Compares the whole connection, device and speed. The 10 s limit gives the fake clock 25 s,
    // enough for several trials of 2.5 s.
    ASSERT_TRUE(runUntil(
        [&] { return bloc->state().serialAttempt == LinkConnection::serial(vehicle.path, 115200); }, 10s));
    EXPECT_EQ(linkHealthDetails(bloc->state()),
              QStringLiteral("RS232 %1 @ 115200 · 偵測中").arg(vehicle.path));

    ASSERT_TRUE(runUntil([&] { return bloc->state().phase == LinkPhase::connected; }, 5s))
        << static_cast<int>(bloc->state().phase) << " answered " << vehicle.answered << " links "
        << bloc->state().links.size() << " "
        << (bloc->state().failure ? bloc->state().failure->message.toStdString() : "");
    // Checked before links[0] is read, and it also shows that the failed trial at 57600 left no
    // link behind.
    ASSERT_EQ(bloc->state().links.size(), 1);
    EXPECT_EQ(bloc->state().links[0].connection, LinkConnection::serial(vehicle.path, 115200));
    EXPECT_FALSE(bloc->state().serialScanning);
    EXPECT_EQ(linkHudStyle(bloc->state()).text, QStringLiteral("RS232 · 已連線"));
    // While probing, the ground station may only listen, as the device on a port could be
    // something other than a vehicle.
    EXPECT_EQ(vehicle.bytesBeforeAnswer, 0) << "the ground station spoke on a port before it heard a vehicle";
    // The counterpart of the check above, which a ground station that never writes would pass as
    // well.
    EXPECT_TRUE(runUntil([&] { return vehicle.bytesAfterAnswer > 0; }, 3s)) << "and speaks once it has";
}

}  // namespace
}  // namespace kestrix::e2e
