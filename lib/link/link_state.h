#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "core/failure.h"
#include "link/link_connection.h"
#include "native/link_status.h"

namespace kestrix {

// The summary phases; the texts of the link chip follow them.
enum class LinkPhase {
    idle,          // no profile is enabled and valid; nothing is open
    connecting,    // a run has started: old links are closed, profiles read, links opened
    listening,     // links are open (or serial ports are searched) but none reports a vehicle
    connected,     // at least one open link reports a connected vehicle
    disconnected,  // none is connected and at least one has lost its vehicle or was given up
    failed,        // the run opened nothing, or a step it depends on failed
};

// One open link in the summary.
struct LinkSnapshot {
    int linkId = 0;
    LinkConnection connection;
    std::optional<LinkStatus> status;  // none until its first report
    // Given up by the serial probe; kept in the list so the loss stays visible.
    bool released = false;

    bool operator==(const LinkSnapshot&) const = default;

    LinkSnapshot withStatus(LinkStatus next) const { return {linkId, connection, std::move(next), false}; }
    LinkSnapshot release() const { return {linkId, connection, status, true}; }

    bool isConnected() const { return !released && status && status->connected; }
    bool isLost() const { return released || (status && !status->connected); }
};

// The summary of every open link. The kind sets keep the order of `links` and hold each kind
// once.
struct LinkState {
    LinkPhase phase = LinkPhase::idle;
    // The link the summary is about: the first opened, the one of the latest report, or the
    // primary link after a serial change.
    std::optional<LinkKind> kind;
    std::optional<int> linkId;
    std::optional<QString> address;  // the device path for serial
    std::optional<int> port;
    std::optional<LinkStatus> lastStatus;
    std::optional<Failure> failure;
    int enabledCount = 0;  // enabled and valid profiles of the run, serial ones included
    int openCount = 0;     // snapshots in links, released ones included
    int connectedCount = 0;
    int disconnectedCount = 0;
    QList<LinkKind> openKinds;
    QList<LinkKind> connectedKinds;
    // Network links in profile order, then serial links as the probe finds them.
    QList<LinkSnapshot> links;
    bool serialScanning = false;                  // the probe is still searching for a vehicle
    std::optional<LinkConnection> serialAttempt;  // the port and speed being tried now

    bool operator==(const LinkState&) const = default;

    // A copy without any link: no kind, id, address, port or last status, counts 0, no kinds,
    // no links, not scanning, no attempt. Phase and failure are kept.
    LinkState withoutLinks() const;

    // The highest loss reported by a connected link (the first on a tie), if any reports one.
    std::optional<double> worstPacketLossRate() const;
};

// The distinct kinds of the snapshots, in their order.
QList<LinkKind> kindsOf(const QList<LinkSnapshot>& snapshots);

// The state after one status report, or none when no live snapshot has that link id (a link
// of an earlier run, a probe trial, a released link). Clears the failure. The core
// reports a link not connected from the moment it opens, so a link that never hears a vehicle
// counts as lost.
std::optional<LinkState> applyLinkStatus(const LinkState& state, const LinkStatus& status);

// The state for a changed list of snapshots (after a serial link was taken or given up): the
// phase, counts and kinds recomputed, the summary about the first connected link, else the
// last one. The enabled count and the serial fields are kept.
LinkState recomputeFromLinks(const LinkState& state, QList<LinkSnapshot> links);

// The links live in `before` (held, not released) that are no longer live in `after`: closed
// by a new run or given up by the serial probe.
std::vector<int> closedLinkIds(const LinkState& before, const LinkState& after);

}  // namespace kestrix
