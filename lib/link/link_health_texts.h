#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "core/failure.h"
#include "link/link_state.h"

// What the operator sees of the links: the chip text and colour, the details under the
// pointer, the banner for lost links and the failure texts. All pure.

namespace kestrix {

namespace link_colors {
inline constexpr QRgb kGreyBlue = 0xFF8BAFC9;  // nothing to judge
inline constexpr QRgb kAmber = 0xFFFFB300;     // waiting, connecting, partly degraded
inline constexpr QRgb kRed = 0xFFE53935;       // lost, failed, beyond the limit
inline constexpr QRgb kGreen = 0xFF4CAF50;     // healthy
}  // namespace link_colors

// "RS232", "UDP" or "TCP".
QString linkKindLabel(LinkKind kind);
// Serial 1 s; UDP and TCP 250 ms.
std::chrono::milliseconds latencyThreshold(LinkKind kind);

// "RS232 /dev/ttyUSB0 @ 57600", "UDP 0.0.0.0:14550", "TCP 192.168.1.10:5760".
QString linkEndpointLabel(const LinkConnection& connection);
// "—", or whole milliseconds (truncated) + " ms".
QString formatLatency(std::optional<std::chrono::microseconds> latency);
// "—", or the percentage with one decimal + " %".
QString formatPacketLoss(std::optional<double> lossRate);

struct LatencyReading {
    std::chrono::milliseconds threshold;
    std::chrono::microseconds latency;

    bool operator==(const LatencyReading&) const = default;
};
// Of the connected links that report a latency, the one nearest to (or furthest beyond) its
// kind's threshold; the first wins a tie.
std::optional<LatencyReading> worstLatencyReading(const LinkState& state);

// Grey-blue without a reading; red above the threshold; amber above half of it; else green.
QColor latencyColor(std::optional<std::chrono::microseconds> latency, std::chrono::microseconds threshold);
// Grey-blue without a reading; red at 0.2 and above; amber at 0.05 and above; else green.
QColor packetLossColor(std::optional<double> lossRate);

// The operator text for a failure of a link. A serial port refused for want of permission or
// because another program holds it is explained with its own text.
QString linkFailureText(const Failure& failure);

struct LinkHudStyle {
    QString text;
    QColor color;

    bool operator==(const LinkHudStyle&) const = default;
};
// The link chip of the head-up strip.
LinkHudStyle linkHudStyle(const LinkState& state);
// The longest chip text of each form with the given kinds open (two-digit counts): the chip keeps
// a width that holds all of them, so the strip does not shift while the links stay the same.
QStringList linkHudLongestTexts(const QList<LinkKind>& openKinds);
// The same with every kind open.
QStringList linkHudLongestTexts();
// One line per open link (after a line for the serial search while it runs), joined by line
// feeds; empty with nothing to tell.
QString linkHealthDetails(const LinkState& state);
// The banner for lost links, else the failure's text, else none.
std::optional<QString> linkBannerText(const LinkState& state);

}  // namespace kestrix
