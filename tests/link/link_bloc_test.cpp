/*
 * Drives LinkBloc through fakes and a hand-moved clock, and checks the states it emits together
 * with the HUD, detail and banner texts made from them. A test sets up profiles and the behaviour
 * of the fake world, sends a request, then alternates link reports and time steps. The bloc reacts
 * only when posted events are run, which the fixture helpers do after each action. Link ids are
 * handed out in the order links open, and many checks rely on that.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "../core/event_loop.h"
#include "core/fake_clock.h"
#include "link/link_bloc.h"
#include "link/link_health_texts.h"
#include "link_fakes.h"
#include "printers.h"

using namespace kestrix;
using namespace kestrix::test;
using namespace std::chrono_literals;

namespace {

const QString kPort = QStringLiteral("/dev/ttyACM0");

// Owns the fake clock and world, the bloc under test and a record of each state it emits. The
// constructor subscribes before any test sends a request, so the connecting state at the start of
// a run is recorded too.
class LinkBlocTest : public ::testing::Test {
  protected:
    LinkBlocTest() {
        subscription = bloc->stream().listen([this](const LinkState& s) { states.push_back(s); });
    }
    // Destroying the bloc starts closing its links in the background. The 200 ms of fake time let
    // that work finish while the world and the clock it uses still exist.
    ~LinkBlocTest() override {
        bloc.reset();
        advance(200ms);
    }

    // Replaces the stored settings only; the bloc reads them on its next request.
    void profiles(QList<ConnectionProfile> list) {
        world.settings->settings = ConnectionSettings{std::move(list)};
    }
    // Runs the posted events but moves no time, so a run that waits on the clock is still pending
    // when this returns.
    void request() {
        bloc->add(LinkAutoConnectRequested{});
        runPostedEvents();
    }
    // Moves in steps of 10 ms and runs events after each, so that a timer started by one step can
    // fire in a later one; a single jump would skip such chains. A total that is no multiple of 10
    // is rounded up: 25 ms moves the clock by 30.
    void advance(std::chrono::milliseconds total) {
        for (auto t = 0ms; t < total; t += 10ms) {
            clock.advance(10ms);
            runPostedEvents();
        }
        runPostedEvents();
    }
    void report(int link, bool connected, std::optional<double> loss = std::nullopt,
                std::optional<std::chrono::milliseconds> latency = std::nullopt) {
        world.source->report(link, connected, loss, latency);
        runPostedEvents();
    }
    const LinkState& state() const { return bloc->state(); }
    // Merges neighbouring states of the same phase, so several listening states in a row count
    // once, while a phase that is left and entered again is listed twice.
    std::vector<LinkPhase> phases() const {
        std::vector<LinkPhase> out;
        for (const LinkState& s : states) {
            if (out.empty() || out.back() != s.phase) out.push_back(s.phase);
        }
        return out;
    }

    // The order of declaration matters: the world is built on the clock, and the bloc on both.
    FakeClock clock;
    LinkWorld world{clock};
    std::unique_ptr<LinkBloc> bloc =
        std::make_unique<LinkBloc>(world.connectLink, world.disconnectLink, world.getSettings,
                                   world.getStatuses, world.listPorts, clock);
    std::vector<LinkState> states;
    // Handed to both the link source and the settings fake where a test needs the order of calls
    // across the two.
    std::vector<QString> journal;
    Subscription subscription;
};

}  // namespace

// Neither profile is connectable, so nothing is tried and the run ends in a state equal to a
// default one, with no failure.
TEST_F(LinkBlocTest, NothingEnabledEndsIdle) {
    profiles({udpProfile("a", {}, 14550, false), tcpProfile("b", "")});  // disabled; no address
    request();
    EXPECT_EQ(phases(), (std::vector{LinkPhase::connecting, LinkPhase::idle}));
    EXPECT_EQ(state(), LinkState{});
    EXPECT_TRUE(world.source->tried.empty());
    EXPECT_EQ(linkHudStyle(state()), (LinkHudStyle{"未啟用連線", QColor(0x8B, 0xAF, 0xC9)}));
}

TEST_F(LinkBlocTest, AUdpLinkListensConnectsAndShowsItsLoss) {
    profiles({udpProfile("u", "  ")});
    request();
    EXPECT_EQ(world.source->opened, std::vector{LinkConnection::udp("0.0.0.0", 14550)});
    EXPECT_EQ(phases(), (std::vector{LinkPhase::connecting, LinkPhase::listening}));
    EXPECT_EQ(state().openCount, 1);
    EXPECT_EQ(state().enabledCount, 1);
    EXPECT_EQ(state().linkId, 1);
    EXPECT_EQ(state().address, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(linkHudStyle(state()).text, QStringLiteral("UDP · 等待連線"));

    EXPECT_EQ(linkHealthDetails(state()), QStringLiteral("UDP 0.0.0.0:14550 · 等待連線"));
    EXPECT_EQ(linkBannerText(state()), std::nullopt);

    // The core reports a new link not connected until a vehicle is heard: a link that never
    // heard one is lost, not waiting.
    report(1, false);
    EXPECT_EQ(state().phase, LinkPhase::disconnected);
    EXPECT_EQ(state().disconnectedCount, 1);
    EXPECT_EQ(linkHudStyle(state()), (LinkHudStyle{"UDP · 斷線，重連中…", QColor(0xE5, 0x39, 0x35)}));
    EXPECT_EQ(linkBannerText(state()), QStringLiteral("連線中斷（UDP 0.0.0.0:14550），正在自動重連…"));

    report(1, true);
    EXPECT_EQ(state().phase, LinkPhase::connected);
    EXPECT_EQ(state().connectedCount, 1);
    EXPECT_EQ(state().connectedKinds, QList<LinkKind>{LinkKind::udp});
    EXPECT_EQ(linkHudStyle(state()), (LinkHudStyle{"UDP · 已連線", QColor(0x4C, 0xAF, 0x50)}));

    report(1, false);
    EXPECT_EQ(state().phase, LinkPhase::disconnected);
    EXPECT_EQ(linkHudStyle(state()), (LinkHudStyle{"UDP · 斷線，重連中…", QColor(0xE5, 0x39, 0x35)}));
    EXPECT_EQ(linkBannerText(state()), QStringLiteral("連線中斷（UDP 0.0.0.0:14550），正在自動重連…"));
    EXPECT_TRUE(world.source->closed.empty()) << "a network link is never closed for a loss";
}

TEST_F(LinkBlocTest, ALinkThatNeverHearsAVehicleShowsLostBesideAConnectedOne) {
    profiles({udpProfile("u"), tcpProfile("t", "10.0.0.2")});
    request();
    // Link 2 is the TCP profile, as ids follow the order of the profiles here.
    report(2, true);
    // The UDP link has no report yet: it is only waiting.
    EXPECT_EQ(linkHudStyle(state()), (LinkHudStyle{"UDP/TCP · 1/2 已連線", QColor(0x4C, 0xAF, 0x50)}));
    EXPECT_EQ(linkBannerText(state()), std::nullopt);

    // The count stays at 1/2, but the colour turns from green to amber, because the UDP link is
    // now lost instead of waiting.
    report(1, false);
    EXPECT_EQ(linkHudStyle(state()), (LinkHudStyle{"UDP/TCP · 1/2 已連線", QColor(0xFF, 0xB3, 0x00)}));
    EXPECT_EQ(linkBannerText(state()), QStringLiteral("部分連線中斷（UDP 0.0.0.0:14550），正在自動重連…"));

    // With no link left connected, the wording changes from a partial to a full loss and the
    // banner names both links.
    report(2, false);
    EXPECT_EQ(linkHudStyle(state()), (LinkHudStyle{"UDP/TCP · 斷線，重連中…", QColor(0xE5, 0x39, 0x35)}));
    EXPECT_EQ(linkBannerText(state()),
              QStringLiteral("連線中斷（UDP 0.0.0.0:14550、TCP 10.0.0.2:5760），正在自動重連…"));
}

TEST_F(LinkBlocTest, AStatusOfAnUnknownLinkGivesNoState) {
    profiles({udpProfile("u")});
    request();
    const auto count = states.size();
    // Only link 1 was opened, so a report for link 9 must be dropped without emitting even an
    // unchanged state.
    report(9, true);
    EXPECT_EQ(states.size(), count);
}

// One refused profile does not fail the run: the other link opens, and the failure is kept beside
// the listening phase so that the banner can explain it.
TEST_F(LinkBlocTest, AProfileThatCannotOpenIsRememberedUntilTheFirstReport) {
    profiles({tcpProfile("a", "10.0.0.1"), tcpProfile("b", " 10.0.0.2 ")});
    world.source->refuse = [](const LinkConnection& c) {
        if (c.address == "10.0.0.1") throw KestrixTimeoutException("no answer from 10.0.0.1");
    };
    request();
    EXPECT_EQ(state().phase, LinkPhase::listening);
    EXPECT_EQ(state().openCount, 1);
    EXPECT_EQ(state().enabledCount, 2);
    EXPECT_EQ(state().links[0].connection, LinkConnection::tcp("10.0.0.2", 5760));
    EXPECT_EQ(state().failure, Failure::timeout("no answer from 10.0.0.1"));
    EXPECT_EQ(linkBannerText(state()), QStringLiteral("連線逾時，請確認設備已開機且位址正確"));

    // Id 1 belongs to the second profile, since the refused one took no id. Its first report
    // clears the remembered failure.
    report(1, true);
    EXPECT_EQ(state().failure, std::nullopt);
}

// Both profiles are refused with different messages, so the state shows which one wins: failure,
// kind, address and port all come from the first.
TEST_F(LinkBlocTest, WhenEveryLinkFailsTheRunFailsWithTheFirstFailure) {
    profiles({udpProfile("a", "10.0.0.9", 14551), tcpProfile("b", "10.0.0.2")});
    world.source->refuse = [](const LinkConnection& c) {
        throw KestrixBusyException(QStringLiteral("cannot open ") + c.address);
    };
    request();
    EXPECT_EQ(phases(), (std::vector{LinkPhase::connecting, LinkPhase::failed}));
    EXPECT_EQ(state().failure, Failure::link("cannot open 10.0.0.9"));
    EXPECT_EQ(state().kind, LinkKind::udp);
    EXPECT_EQ(state().address, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(state().port, 14551);
    EXPECT_EQ(state().enabledCount, 2);
    EXPECT_EQ(linkHudStyle(state()).text, QStringLiteral("連線失敗"));
}

// Covers two steps that come before any link is opened: reading the settings and listening to the
// status stream.
TEST_F(LinkBlocTest, StepsThatFailStopTheRun) {
    world.settings->settings = fail(Failure::unknownNative("讀取連線設定失敗：disk"));
    request();
    EXPECT_EQ(state().phase, LinkPhase::failed);
    EXPECT_EQ(state().failure->message, QStringLiteral("讀取連線設定失敗：disk"));

    profiles({udpProfile("u")});
    world.source->statusStreamError = std::make_exception_ptr(KestrixNotConnectedException("session closed"));
    request();
    EXPECT_EQ(state().phase, LinkPhase::failed);
    EXPECT_EQ(state().failure, Failure::link("session closed"));
    // Nothing was tried although the profile is valid, which shows that the status stream is
    // opened before the links; otherwise early reports could be missed.
    EXPECT_TRUE(world.source->tried.empty());
}

// An error on the stream changes the phase to failed but leaves the link open, so a later report
// is enough to return to connected without a new request.
TEST_F(LinkBlocTest, AStatusStreamErrorFailsWithoutClosingAndTheNextReportRecovers) {
    profiles({udpProfile("u")});
    request();
    report(1, true);
    world.source->statuses.addError(KestrixInternalException("record lost"));
    runPostedEvents();
    EXPECT_EQ(state().phase, LinkPhase::failed);
    EXPECT_EQ(state().failure, Failure::unknownNative("record lost"));
    EXPECT_TRUE(world.source->closed.empty());
    report(1, true);
    EXPECT_EQ(state().phase, LinkPhase::connected);
    EXPECT_EQ(state().failure, std::nullopt);
}

// The shared journal shows the order across both fakes: the old links 1 and 2 are closed before
// the profiles are read again, and the new links get ids 3 and 4.
TEST_F(LinkBlocTest, ANewRequestClosesEveryLinkBeforeReadingTheProfilesAgain) {
    world.source->journal = &journal;
    world.settings->journal = &journal;
    profiles({udpProfile("a"), tcpProfile("b", "10.0.0.2")});
    request();
    request();
    EXPECT_EQ(journal, (std::vector<QString>{"read profiles", "open 1", "open 2", "close 1", "close 2",
                                             "read profiles", "open 3", "open 4"}));
    EXPECT_EQ(state().linkId, 3);
    EXPECT_EQ(state().openCount, 2);
}

// Three requests: the first opens link 1, the second fails while closing it, and the third must
// start afresh. If the failed close left link 1 in the table, each further request would try it
// again.
TEST_F(LinkBlocTest, AFailedCloseStopsTheNextRunButTheTableIsEmptied) {
    profiles({udpProfile("a")});
    request();
    world.source->disconnectError = std::make_exception_ptr(KestrixInvalidStateException("no such link"));
    request();
    EXPECT_EQ(state().phase, LinkPhase::failed);
    EXPECT_EQ(state().failure, Failure::invalidInput("no such link"));
    world.source->disconnectError = nullptr;
    request();
    EXPECT_EQ(world.source->closed, std::vector<int>{1}) << "link 1 is not closed twice";
    EXPECT_EQ(state().phase, LinkPhase::listening);
}

// Opening takes 1 s, and the second request arrives at 500 ms, while link 1 is still being opened.
// The first run can notice only once that open returns, so it has to close the link itself.
TEST_F(LinkBlocTest, ASupersededRunClosesTheLinkItOpensAndOutputsNothingMore) {
    profiles({udpProfile("a"), tcpProfile("b", "10.0.0.2")});
    world.source->connectTime = 1s;
    request();
    advance(500ms);
    request();  // while the first run waits for its first link
    advance(5s);
    // The first run's link opened after it was superseded and was closed at once; it opened
    // nothing more. The second run opened both.
    EXPECT_EQ(world.source->closed, std::vector<int>{1});
    ASSERT_EQ(world.source->opened.size(), 3u);
    EXPECT_EQ(state().phase, LinkPhase::listening);
    EXPECT_EQ(state().openCount, 2);
    EXPECT_EQ((std::vector<int>{state().links[0].linkId, state().links[1].linkId}), (std::vector<int>{2, 3}));
    // Counts states rather than phase changes, so a second listening state from the superseded run
    // would show up here even directly beside the first.
    int listening = 0;
    for (const LinkState& s : states) listening += s.phase == LinkPhase::listening ? 1 : 0;
    EXPECT_EQ(listening, 1);
}

// The scan tries 57600 first, where the vehicle stays silent, and moves on to 115200 within 2600
// ms. The next 400 ms leave room for the 300 ms delay given to the vehicle.
TEST_F(LinkBlocTest, OnlySerialProfilesScanThenLockOnTheFastSpeed) {
    profiles({serialProfile("s")});
    world.ports->ports = {kPort};
    world.vehicleOn(clock, kPort, 115200, 300ms);
    request();

    EXPECT_EQ(state().phase, LinkPhase::listening);
    EXPECT_EQ(state().kind, LinkKind::serial);
    EXPECT_TRUE(state().serialScanning);
    EXPECT_TRUE(state().links.isEmpty());
    EXPECT_EQ(linkHudStyle(state()), (LinkHudStyle{"RS232 偵測中", QColor(0xFF, 0xB3, 0x00)}));
    EXPECT_EQ(state().serialAttempt, LinkConnection::serial(kPort, 57600));
    EXPECT_EQ(linkHealthDetails(state()), QStringLiteral("RS232 /dev/ttyACM0 @ 57600 · 偵測中"));

    advance(2600ms);
    EXPECT_EQ(state().serialAttempt, LinkConnection::serial(kPort, 115200));
    EXPECT_EQ(linkHealthDetails(state()), QStringLiteral("RS232 /dev/ttyACM0 @ 115200 · 偵測中"));
    EXPECT_TRUE(state().links.isEmpty()) << "trial links stay out of the summary";

    advance(400ms);
    EXPECT_EQ(state().phase, LinkPhase::connected);
    EXPECT_FALSE(state().serialScanning);
    EXPECT_EQ(state().serialAttempt, std::nullopt);
    ASSERT_EQ(state().links.size(), 1);
    EXPECT_EQ(state().links[0].connection, LinkConnection::serial(kPort, 115200));
    // Id 2, because the trial link at 57600 already used id 1.
    EXPECT_EQ(state().links[0].linkId, 2);
    EXPECT_EQ(linkHudStyle(state()), (LinkHudStyle{"RS232 · 已連線", QColor(0x4C, 0xAF, 0x50)}));
}

// With no port to try, the scan goes on without an attempt, so the detail text speaks of looking
// for a port instead of naming one.
TEST_F(LinkBlocTest, WithoutSerialPortsTheChipShowsTheSearchBesideAWaitingUdpLink) {
    profiles({serialProfile("s"), udpProfile("u")});
    request();
    advance(3s);
    EXPECT_EQ(state().enabledCount, 2);
    EXPECT_TRUE(state().serialScanning);
    EXPECT_EQ(state().serialAttempt, std::nullopt);
    EXPECT_EQ(linkHudStyle(state()), (LinkHudStyle{"RS232 偵測中 · UDP 等待連線", QColor(0xFF, 0xB3, 0x00)}));
    EXPECT_EQ(linkHealthDetails(state()), QStringLiteral("RS232 · 偵測序列埠\nUDP 0.0.0.0:14550 · 等待連線"));
}

// The UDP link stays connected throughout, so losing the serial link counts as a partial loss. The
// chip lists RS232 before UDP although the UDP profile comes first.
TEST_F(LinkBlocTest, ALostSerialLinkStaysReleasedAndIsReplacedInPlace) {
    profiles({udpProfile("u"), serialProfile("s")});
    world.ports->ports = {kPort};
    world.vehicleOn(clock, kPort, 57600, 100ms);
    request();
    report(1, true);
    advance(300ms);
    ASSERT_EQ(state().links.size(), 2);
    // The id is read from the state rather than assumed, because trial links use up ids as well.
    const int serialId = state().links[1].linkId;
    report(serialId, true);
    EXPECT_EQ(linkHudStyle(state()).text, QStringLiteral("RS232/UDP · 2/2 已連線"));

    // The vehicle goes quiet and the adapter is pulled.
    report(serialId, false);
    world.ports->ports.clear();
    // Long enough for the silent link to be given up. Its entry stays in the list, marked
    // released, so the banner can still name the lost port and the total stays at 2.
    advance(10500ms);
    ASSERT_EQ(state().links.size(), 2);
    EXPECT_TRUE(state().links[1].released);
    EXPECT_EQ(state().disconnectedCount, 1);
    EXPECT_TRUE(state().serialScanning);
    EXPECT_EQ(linkBannerText(state()),
              QStringLiteral("部分連線中斷（RS232 /dev/ttyACM0 @ 57600），正在自動重連…"));
    EXPECT_EQ(linkHudStyle(state()), (LinkHudStyle{"RS232/UDP · 1/2 已連線", QColor(0xFF, 0xB3, 0x00)}));

    // Plugged in again: the new link takes the old one's place.
    world.ports->ports = {kPort};
    advance(2500ms);
    ASSERT_EQ(state().links.size(), 2);
    EXPECT_FALSE(state().links[1].released);
    // A different id shows that a new link was opened and the old one not revived, although it
    // sits at the same index.
    EXPECT_NE(state().links[1].linkId, serialId);
    EXPECT_EQ(state().links[1].status->connected, true) << "the report the probe saw comes along";
    EXPECT_EQ(state().disconnectedCount, 0);
    EXPECT_FALSE(state().serialScanning);
}

// Both fakes are needed: the source refuses to open the port, and the device check supplies the
// reason that the banner puts into words. The refusal does not end the run, and the chip goes on
// showing the scan.
TEST_F(LinkBlocTest, ASerialPortWithoutPermissionIsExplainedInTheBanner) {
    profiles({serialProfile("s")});
    world.ports->ports = {kPort};
    world.deviceCheck->problems[kPort] = SerialAccessProblem::noPermission;
    world.source->refuse = [](const LinkConnection&) {
        throw KestrixInvalidStateException("open: Permission denied");
    };
    request();
    ASSERT_TRUE(linkBannerText(state()));
    EXPECT_EQ(
        *linkBannerText(state()),
        QStringLiteral("沒有權限開啟序列埠 /dev/ttyACM0：請將目前的使用者加入 dialout 群組，登出後再登入"));
    EXPECT_EQ(linkHudStyle(state()).text, QStringLiteral("RS232 偵測中"));

    // The operator fixes it; the next pass finds the vehicle and the text goes.
    world.deviceCheck->problems.clear();
    world.source->refuse = nullptr;
    world.vehicleOn(clock, kPort, 57600, 100ms);
    // No new request is sent: the scan retries by itself, and this time covers the wait for its
    // next pass.
    advance(2300ms);
    EXPECT_EQ(state().phase, LinkPhase::connected);
    EXPECT_EQ(linkBannerText(state()), std::nullopt);
}

TEST_F(LinkBlocTest, ShutdownStopsTheProbeAndClosesEveryLink) {
    profiles({udpProfile("u"), serialProfile("s")});
    world.ports->ports = {kPort};
    request();
    advance(500ms);  // a trial link is open
    // The UDP link and the serial trial link. The trial link is missing from the summary, yet
    // shutdown has to close it too.
    ASSERT_EQ(world.source->open.size(), 2u);
    bool done = false;
    // The coroutine takes the bloc and the flag as parameters instead of capturing them:
    // parameters are copied into the coroutine frame, while captures live in the lambda object. It
    // starts running at the call and sets the flag once shutdown has finished.
    auto finish = [](LinkBloc* b, bool* flag) -> QCoro::Task<void> {
        co_await b->shutdown();
        *flag = true;
    };
    finish(bloc.get(), &done);
    advance(100ms);
    EXPECT_TRUE(done);
    EXPECT_TRUE(world.source->open.empty());
    EXPECT_TRUE(bloc->isClosed());
}

// Here shutdown is never called. The destructor cannot wait, so the closes run afterwards and need
// the events that advance processes; the world outlives the bloc to receive them.
TEST_F(LinkBlocTest, DestroyingTheHolderClosesItsLinksInTheBackground) {
    profiles({udpProfile("u"), tcpProfile("t", "10.0.0.2")});
    request();
    ASSERT_EQ(world.source->open.size(), 2u);
    bloc.reset();
    advance(100ms);
    EXPECT_TRUE(world.source->open.empty());
}
