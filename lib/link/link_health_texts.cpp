/*
 * Derives the operator's texts and colours for link health from a LinkState or single readings,
 * without changing either. Small formatters turn one value into text or a colour, and the larger
 * functions combine them into the head-up line, the per-link details and the banner. A missing
 * reading becomes a dash in grey-blue, so it cannot be mistaken for a good value. The longest
 * head-up texts come from running the real head-up function over sample states, which keeps the
 * two in step.
 */
#include "link/link_health_texts.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "link/serial_device_check.h"

namespace kestrix {

using std::chrono::microseconds;
using std::chrono::milliseconds;

QString linkKindLabel(LinkKind kind) {
    switch (kind) {
        case LinkKind::serial:
            return QStringLiteral("RS232");
        case LinkKind::udp:
            return QStringLiteral("UDP");
        case LinkKind::tcp:
            return QStringLiteral("TCP");
    }
    // Reached only by a value outside the three kinds; the label is then empty.
    return {};
}

milliseconds latencyThreshold(LinkKind kind) {
    return kind == LinkKind::serial ? milliseconds(1000) : milliseconds(250);
}

QString linkEndpointLabel(const LinkConnection& connection) {
    if (connection.kind == LinkKind::serial) {
        return QStringLiteral("RS232 %1 @ %2").arg(connection.address).arg(connection.baudRate);
    }
    return QStringLiteral("%1 %2:%3")
        .arg(linkKindLabel(connection.kind), connection.address)
        .arg(connection.port);
}

// The cast cuts off fractions and does not round: 1999 µs reads "1 ms".
QString formatLatency(std::optional<microseconds> latency) {
    if (!latency) return QStringLiteral("—");
    return QString::number(std::chrono::duration_cast<milliseconds>(*latency).count()) +
           QStringLiteral(" ms");
}

// The rate is a fraction of one, so 0.0234 reads "2.3 %".
QString formatPacketLoss(std::optional<double> lossRate) {
    if (!lossRate) return QStringLiteral("—");
    return QString::number(*lossRate * 100.0, 'f', 1) + QStringLiteral(" %");
}

// The worst latency is the one nearest to, or furthest over, its own link's threshold, not the
// longest. Serial at 600 ms of 1000 and UDP at 200 ms of 250 compare as 600 * 250 = 150000 < 200 *
// 1000 = 200000, so UDP wins. On a tie the earlier link stays.
std::optional<LatencyReading> worstLatencyReading(const LinkState& state) {
    std::optional<LatencyReading> worst;
    for (const LinkSnapshot& snapshot : state.links) {
        // The status is dereferenced right after isConnected(), which must therefore be true only
        // when a status is present.
        if (!snapshot.isConnected() || !snapshot.status->latency) continue;
        const LatencyReading reading{latencyThreshold(snapshot.connection.kind), *snapshot.status->latency};
        // Compared as fractions of the thresholds, without dividing.
        if (!worst ||
            worst->latency * reading.threshold.count() < reading.latency * worst->threshold.count()) {
            worst = reading;
        }
    }
    return worst;
}

// Amber starts above half the threshold, and red above the whole. For 250 ms, 125 is green, 126
// and 250 are amber, and 251 is red.
QColor latencyColor(std::optional<microseconds> latency, microseconds threshold) {
    if (!latency) return QColor::fromRgba(link_colors::kGreyBlue);
    if (*latency > threshold) return QColor::fromRgba(link_colors::kRed);
    if (threshold < *latency * 2) return QColor::fromRgba(link_colors::kAmber);
    return QColor::fromRgba(link_colors::kGreen);
}

// Both limits belong to the worse colour: 0.05 is already amber and 0.2 red. The unrounded rate is
// compared, so 0.0499 reads "5.0 %" but is green.
QColor packetLossColor(std::optional<double> lossRate) {
    if (!lossRate) return QColor::fromRgba(link_colors::kGreyBlue);
    if (*lossRate >= 0.2) return QColor::fromRgba(link_colors::kRed);
    if (*lossRate >= 0.05) return QColor::fromRgba(link_colors::kAmber);
    return QColor::fromRgba(link_colors::kGreen);
}

namespace {

// The core names a UDP port it cannot listen on because another program holds it as
// "cannot listen on UDP <address>:<port>: Address already in use".
std::optional<QString> busyUdpPortOf(const Failure& failure) {
    // The digits must be followed by a colon and a space, so colons inside the address are not
    // taken for the port separator; ":9000: Address already in use" yields "9000". Being static,
    // the pattern is built once.
    static const QRegularExpression pattern(
        QStringLiteral("cannot listen on UDP \\S*?:(\\d+): .*already in use"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(failure.message);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

}  // namespace

QString linkFailureText(const Failure& failure) {
    switch (failure.kind) {
        case FailureKind::InvalidInput:
            return QStringLiteral("連線設定無效，請到設定頁檢查");
        case FailureKind::NativeUnavailable:
            return QStringLiteral("通訊核心無法載入，請重新安裝或聯絡技術支援");
        case FailureKind::Unsupported:
            return QStringLiteral("目前的通訊核心不支援此連線方式");
        case FailureKind::Timeout:
            return QStringLiteral("連線逾時，請確認設備已開機且位址正確");
        case FailureKind::Link:
            // Checked before the general texts, because the message of a serial access problem is
            // itself shown to the operator, unchanged.
            if (serialAccessProblemOf(failure) != SerialAccessProblem::none) return failure.message;
            if (const std::optional<QString> port = busyUdpPortOf(failure)) {
                return QStringLiteral("無法建立連線：UDP 連接埠 ") + *port +
                       QStringLiteral(" 已被其他程式使用，請關閉占用它的程式（例如另一個地面站）");
            }
            return QStringLiteral("無法建立連線，請確認設備已接上並檢查連線設定");
        default:
            return QStringLiteral("連線發生未預期的錯誤，請重新連線");
    }
}

namespace {

// The list is taken by value, so sorting leaves the caller's list alone. Sorting follows the
// enum's order, which keeps the label the same whatever order the links opened in.
QString joinedLabels(QList<LinkKind> kinds, bool sorted) {
    if (sorted) std::sort(kinds.begin(), kinds.end());
    QStringList labels;
    for (LinkKind kind : kinds) labels.append(linkKindLabel(kind));
    return labels.join(u'/');
}

}  // namespace

LinkHudStyle linkHudStyle(const LinkState& state) {
    const QString kinds = state.openKinds.isEmpty()
                              ? (state.kind ? linkKindLabel(*state.kind) : QStringLiteral("—"))
                              : joinedLabels(state.openKinds, true);
    // A count is given only from two open links on: 2 connected of 3 open reads "2/3 已連線".
    const QString count = state.openCount < 2
                              ? QStringLiteral("已連線")
                              : QStringLiteral("%1/%2 已連線").arg(state.connectedCount).arg(state.openCount);
    const QColor greyBlue = QColor::fromRgba(link_colors::kGreyBlue);
    const QColor amber = QColor::fromRgba(link_colors::kAmber);
    const QColor red = QColor::fromRgba(link_colors::kRed);
    const QColor green = QColor::fromRgba(link_colors::kGreen);

    // Tested before the switch, whose listening case would otherwise hide that ports are still
    // being searched. Once a link is connected, the phase decides the text again.
    if (state.serialScanning && state.connectedCount == 0 && state.phase == LinkPhase::listening) {
        QList<LinkKind> others = state.openKinds;
        // Serial is already named by the scanning text, so only the other kinds are listed as
        // waiting.
        others.removeAll(LinkKind::serial);
        const QString waiting = joinedLabels(others, false);
        if (waiting.isEmpty()) return {QStringLiteral("RS232 偵測中"), amber};
        return {QStringLiteral("RS232 偵測中 · ") + waiting + QStringLiteral(" 等待連線"), amber};
    }
    switch (state.phase) {
        case LinkPhase::idle:
            return {QStringLiteral("未啟用連線"), greyBlue};
        case LinkPhase::connecting:
            return {QStringLiteral("連線中…"), amber};
        case LinkPhase::listening:
            return {kinds + QStringLiteral(" · 等待連線"), amber};
        case LinkPhase::connected:
            // Green needs every link counted as disconnected to be gone; a single one turns the
            // text amber.
            return {kinds + QStringLiteral(" · ") + count, state.disconnectedCount == 0 ? green : amber};
        case LinkPhase::disconnected:
            return {kinds + QStringLiteral(" · 斷線，重連中…"), red};
        case LinkPhase::failed:
            return {QStringLiteral("連線失敗"), red};
    }
    return {QStringLiteral("—"), greyBlue};
}

QStringList linkHudLongestTexts() { return linkHudLongestTexts({LinkKind::serial, LinkKind::udp, LinkKind::tcp}); }

QStringList linkHudLongestTexts(const QList<LinkKind>& openKinds) {
    LinkState all;
    all.kind = openKinds.isEmpty() ? LinkKind::serial : openKinds.first();
    all.openKinds = openKinds;
    // With 99 the connected phase takes its longer form, "99/99 已連線", which leaves room for
    // two-digit counts.
    all.openCount = 99;
    QStringList texts;
    for (const LinkPhase phase : {LinkPhase::idle, LinkPhase::connecting, LinkPhase::listening, LinkPhase::connected,
                                  LinkPhase::disconnected, LinkPhase::failed}) {
        LinkState state = all;
        state.phase = phase;
        state.connectedCount = phase == LinkPhase::connected ? 99 : 0;
        texts.append(linkHudStyle(state).text);
    }
    // The scanning text depends on a flag besides the phase, so it needs a sample of its own;
    // connectedCount must stay zero for that branch to be taken.
    LinkState scanning = all;
    scanning.phase = LinkPhase::listening;
    scanning.serialScanning = true;
    texts.append(linkHudStyle(scanning).text);
    return texts;
}

QString linkHealthDetails(const LinkState& state) {
    QStringList lines;
    if (state.serialScanning && !state.connectedKinds.contains(LinkKind::serial)) {
        lines.append(state.serialAttempt
                         ? linkEndpointLabel(*state.serialAttempt) + QStringLiteral(" · 偵測中")
                         : QStringLiteral("RS232 · 偵測序列埠"));
    }
    for (const LinkSnapshot& snapshot : state.links) {
        const QString label = linkEndpointLabel(snapshot.connection);
        // Loss is tested first, so a released link reads as lost whatever status it still carries.
        // The last branch is then left with a status that is present and connected.
        if (snapshot.released || (snapshot.status && !snapshot.status->connected)) {
            lines.append(label + QStringLiteral(" · 斷線，重連中"));
        } else if (!snapshot.status) {
            lines.append(label + QStringLiteral(" · 等待連線"));
        } else {
            lines.append(label + QStringLiteral(" · 遺失 ") + formatPacketLoss(snapshot.status->loss) +
                         QStringLiteral(" · 延遲 ") + formatLatency(snapshot.status->latency));
        }
    }
    return lines.join(u'\n');
}

// Lost links take precedence over a stored failure, and the text tells a full loss from a partial
// one by whether anything is still connected. With neither a loss nor a failure there is no
// banner.
std::optional<QString> linkBannerText(const LinkState& state) {
    QStringList lost;
    for (const LinkSnapshot& snapshot : state.links) {
        if (snapshot.isLost()) lost.append(linkEndpointLabel(snapshot.connection));
    }
    if (!lost.isEmpty()) {
        const QString labels = lost.join(QStringLiteral("、"));
        return state.connectedCount == 0
                   ? QStringLiteral("連線中斷（") + labels + QStringLiteral("），正在自動重連…")
                   : QStringLiteral("部分連線中斷（") + labels + QStringLiteral("），正在自動重連…");
    }
    if (state.failure) return linkFailureText(*state.failure);
    return std::nullopt;
}

}  // namespace kestrix
