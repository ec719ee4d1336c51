/*
 * Checks the texts and colours an operator sees for a given link state: the chip, the detail
 * lines, the banner, the failure messages and the loss and latency readouts. States with links are
 * built from snapshots and passed through recomputeFromLinks, so its totals are tested together
 * with the wording. States without links get their fields set by hand. Every check compares
 * returned values, with no clock or event loop involved.
 */
#include <gtest/gtest.h>

#include "link/link_health_texts.h"
#include "link/serial_device_check.h"
#include "printers.h"

using namespace kestrix;
using namespace std::chrono_literals;

namespace {

// Grey-blue goes with no data, green with good, amber with waiting or partly degraded, red with
// lost or beyond the limit.
const QColor kGreyBlue = QColor::fromRgba(0xFF8BAFC9);
const QColor kAmber = QColor::fromRgba(0xFFFFB300);
const QColor kRed = QColor::fromRgba(0xFFE53935);
const QColor kGreen = QColor::fromRgba(0xFF4CAF50);

LinkStatus status(int link, bool connected, std::optional<double> loss = std::nullopt,
                  std::optional<std::chrono::milliseconds> latency = std::nullopt) {
    return {link, connected, loss, latency, 0};
}

// No status means the link is open but has not reported yet, which reads as waiting; a status with
// connected false reads as lost. `released` outweighs the status: such a link reads as lost even
// if its last report said connected.
LinkSnapshot snapshot(int id, LinkConnection connection, std::optional<LinkStatus> s = std::nullopt,
                      bool released = false) {
    return {id, std::move(connection), std::move(s), released};
}

// A listening state over these links, with every report applied.
LinkState stateOf(QList<LinkSnapshot> links) {
    LinkState base;
    base.phase = LinkPhase::listening;
    return recomputeFromLinks(base, std::move(links));
}

const LinkConnection kUdp = LinkConnection::udp("0.0.0.0", 14550);
const LinkConnection kTcp = LinkConnection::tcp("10.0.0.2", 5760);
const LinkConnection kCom3 = LinkConnection::serial("COM3", 57600);

}  // namespace

TEST(LinkHealthTextsTest, TheInitialStateShowsNothingEnabled) {
    const LinkState initial;
    EXPECT_EQ(linkHudStyle(initial), (LinkHudStyle{"未啟用連線", kGreyBlue}));
    EXPECT_EQ(linkHealthDetails(initial), QString());
    // The banner is absent altogether, while the details above are an empty string; callers tell
    // the two apart differently.
    EXPECT_EQ(linkBannerText(initial), std::nullopt);
    EXPECT_EQ(initial.worstPacketLossRate(), std::nullopt);
    EXPECT_EQ(worstLatencyReading(initial), std::nullopt);
    EXPECT_EQ(formatPacketLoss(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(formatLatency(std::nullopt), QStringLiteral("—"));
}

TEST(LinkHealthTextsTest, ChipTextsAndColours) {
    LinkState connecting;
    connecting.phase = LinkPhase::connecting;
    LinkState failed;
    failed.phase = LinkPhase::failed;
    LinkState serialOnly;
    serialOnly.phase = LinkPhase::listening;
    // There is no snapshot to take the kind from, so it is set directly.
    serialOnly.kind = LinkKind::serial;
    serialOnly.serialScanning = true;

    // The two "1/2" rows differ only in the UDP link: one that reported a loss turns the chip
    // amber, one that has not reported yet leaves it green. The kinds follow a fixed order,
    // neither alphabetical (UDP comes before TCP) nor by link (RS232 comes first although TCP has
    // the lower id).
    const struct {
        const char* what;
        LinkState state;
        LinkHudStyle expected;
    } cases[] = {
        {"connecting", connecting, {"連線中…", kAmber}},
        {"failed", failed, {"連線失敗", kRed}},
        {"udp waiting", stateOf({snapshot(1, kUdp)}), {"UDP · 等待連線", kAmber}},
        {"udp connected", stateOf({snapshot(1, kUdp, status(1, true))}), {"UDP · 已連線", kGreen}},
        {"udp lost", stateOf({snapshot(1, kUdp, status(1, false))}), {"UDP · 斷線，重連中…", kRed}},
        {"tcp up, udp lost",
         stateOf({snapshot(1, kUdp, status(1, false)), snapshot(2, kTcp, status(2, true))}),
         {"UDP/TCP · 1/2 已連線", kAmber}},
        {"tcp up, udp silent",
         stateOf({snapshot(1, kUdp), snapshot(2, kTcp, status(2, true))}),
         {"UDP/TCP · 1/2 已連線", kGreen}},
        {"kinds sorted",
         stateOf({snapshot(2, kTcp, status(2, true)), snapshot(3, kCom3, status(3, true))}),
         {"RS232/TCP · 2/2 已連線", kGreen}},
        {"serial search alone", serialOnly, {"RS232 偵測中", kAmber}},
    };
    for (const auto& c : cases) EXPECT_EQ(linkHudStyle(c.state), c.expected) << c.what;
}

TEST(LinkHealthTextsTest, DetailsListTheSearchAndEveryLink) {
    LinkState searching;
    searching.phase = LinkPhase::listening;
    searching.serialScanning = true;
    EXPECT_EQ(linkHealthDetails(searching), QStringLiteral("RS232 · 偵測序列埠"));
    // Once a port and baud rate are being tried, they replace the general search line.
    searching.serialAttempt = LinkConnection::serial("COM4", 115200);
    EXPECT_EQ(linkHealthDetails(searching), QStringLiteral("RS232 COM4 @ 115200 · 偵測中"));

    // One line per link in the given order: readings appear only where a status has them, so 0.123
    // gives 12.3 %. Link 2 has no status and waits; link 3 is released, which beats its connected
    // status.
    LinkState state = stateOf({snapshot(1, kUdp, status(1, true, 0.123, 42ms)), snapshot(2, kTcp),
                               snapshot(3, kCom3, status(3, true), true)});
    EXPECT_EQ(linkHealthDetails(state), QStringLiteral("UDP 0.0.0.0:14550 · 遺失 12.3 % · 延遲 42 ms\n"
                                                       "TCP 10.0.0.2:5760 · 等待連線\n"
                                                       "RS232 COM3 @ 57600 · 斷線，重連中"));
}

TEST(LinkHealthTextsTest, BannersNameTheLostLinks) {
    // Link 2 has no report but is released, so it counts as lost. Link 1 is still up, which
    // selects the wording for a partial loss.
    LinkState partly = stateOf({snapshot(1, kUdp, status(1, true)), snapshot(2, kCom3, std::nullopt, true)});
    EXPECT_EQ(linkBannerText(partly), QStringLiteral("部分連線中斷（RS232 COM3 @ 57600），正在自動重連…"));

    // With no link left up the wording changes, and the lost endpoints are listed in link order.
    LinkState both = stateOf({snapshot(1, kUdp, status(1, false)), snapshot(2, kTcp, status(2, false))});
    EXPECT_EQ(linkBannerText(both),
              QStringLiteral("連線中斷（UDP 0.0.0.0:14550、TCP 10.0.0.2:5760），正在自動重連…"));

    // Without links the banner falls back to the text of the failure.
    LinkState timedOut;
    timedOut.phase = LinkPhase::failed;
    timedOut.failure = Failure::timeout("x");
    EXPECT_EQ(linkBannerText(timedOut), QStringLiteral("連線逾時，請確認設備已開機且位址正確"));
}

TEST(LinkHealthTextsTest, FailureTextsByKind) {
    // The message "x" does not reach the operator; the kind picks the text. The exception is a UDP
    // listen error ending in "Address already in use", where port 14550 is taken out of the
    // message. The same message ending in "Permission denied" gets the general link text.
    const std::pair<Failure, const char*> cases[] = {
        {Failure::invalidInput("x"), "連線設定無效，請到設定頁檢查"},
        {Failure::nativeUnavailable("x"), "通訊核心無法載入，請重新安裝或聯絡技術支援"},
        {Failure::unsupported("x"), "目前的通訊核心不支援此連線方式"},
        {Failure::timeout("x"), "連線逾時，請確認設備已開機且位址正確"},
        {Failure::link("x"), "無法建立連線，請確認設備已接上並檢查連線設定"},
        {Failure::link("cannot listen on UDP 0.0.0.0:14550: Address already in use"),
         "無法建立連線：UDP 連接埠 14550 已被其他程式使用，請關閉占用它的程式（例如另一個地面站）"},
        {Failure::link("cannot listen on UDP 0.0.0.0:14550: Permission denied"),
         "無法建立連線，請確認設備已接上並檢查連線設定"},
        {Failure::unknownNative("x"), "連線發生未預期的錯誤，請重新連線"},
        {Failure::tile("x"), "連線發生未預期的錯誤，請重新連線"},
        {serialAccessFailure(SerialAccessProblem::busy, "/dev/ttyUSB0"),
         "序列埠 /dev/ttyUSB0 正被其他程式使用：請關閉占用它的程式（例如其他地面站）"},
    };
    for (const auto& [failure, text] : cases) EXPECT_EQ(linkFailureText(failure), QString::fromUtf8(text));
}

TEST(LinkHealthTextsTest, WorstReadingsAmongConnectedLinks) {
    // 0.9 of 1 s beats 0.8 of 250 ms.
    const LinkState state = stateOf({snapshot(1, kUdp, status(1, true, 0.05, 200ms)),
                                     snapshot(2, kCom3, status(2, true, 0.25, 900ms)),
                                     snapshot(3, kTcp, status(3, false, 0.9, 5000ms))});
    // Latencies are ranked by their share of the threshold, which comes first in the reading: UDP
    // has 200/250 = 0.8, serial 900/1000 = 0.9. The threshold has to travel with the latency,
    // because 900 ms is amber against 1000 ms but would be red against 250 ms.
    EXPECT_EQ(worstLatencyReading(state), (LatencyReading{1000ms, 900ms}));
    EXPECT_EQ(latencyColor(900ms, 1000ms), kAmber);
    EXPECT_EQ(state.worstPacketLossRate(), 0.25) << "the lost TCP link does not count";

    // On a tie the first stays.
    const LinkState tie = stateOf(
        {snapshot(1, kUdp, status(1, true, 0.1, 125ms)), snapshot(2, kCom3, status(2, true, 0.1, 500ms))});
    // 125/250 and 500/1000 are both 0.5, so the larger latency alone does not win.
    EXPECT_EQ(worstLatencyReading(tie), (LatencyReading{250ms, 125ms}));
}

TEST(LinkHealthTextsTest, ReadoutFormatsAndColours) {
    // Cut down to whole milliseconds, not rounded: 1.999 ms shows as 1 ms.
    EXPECT_EQ(formatLatency(std::chrono::microseconds(1999)), QStringLiteral("1 ms"));
    EXPECT_EQ(formatLatency(0ms), QStringLiteral("0 ms"));
    EXPECT_EQ(formatPacketLoss(0.25), QStringLiteral("25.0 %"));
    EXPECT_EQ(formatPacketLoss(0.123), QStringLiteral("12.3 %"));
    EXPECT_EQ(packetLossColor(0.25), kRed);
    // The loss limits belong to the worse colour: 0.2 is already red and 0.05 already amber.
    EXPECT_EQ(packetLossColor(0.2), kRed);
    EXPECT_EQ(packetLossColor(0.05), kAmber);
    EXPECT_EQ(packetLossColor(0.049), kGreen);
    EXPECT_EQ(packetLossColor(std::nullopt), kGreyBlue);
    // The latency limits belong to the better colour, the reverse of packet loss: 250 ms of 250 ms
    // is still amber and 251 ms is red.
    EXPECT_EQ(latencyColor(250ms, 250ms), kAmber) << "exactly at the threshold";
    EXPECT_EQ(latencyColor(251ms, 250ms), kRed);
    EXPECT_EQ(latencyColor(125ms, 250ms), kGreen) << "exactly at half of it";
    EXPECT_EQ(latencyColor(std::nullopt, 250ms), kGreyBlue);
}

TEST(LinkHealthTextsTest, EndpointLabels) {
    // Serial endpoints put the baud rate after "@", network endpoints the port after a colon.
    EXPECT_EQ(linkEndpointLabel(LinkConnection::serial("COM5", 57600)), QStringLiteral("RS232 COM5 @ 57600"));
    EXPECT_EQ(linkEndpointLabel(kUdp), QStringLiteral("UDP 0.0.0.0:14550"));
    EXPECT_EQ(linkEndpointLabel(LinkConnection::tcp("192.168.1.10", 5760)),
              QStringLiteral("TCP 192.168.1.10:5760"));
}
