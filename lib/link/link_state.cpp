/*
 * Computes link summaries as pure functions: each takes a state or a list of snapshots and returns
 * a new value, leaving its input alone. Both the path for a status report and the path for a
 * changed list go through countLinks, so phase and counts follow one rule. Comparing the states
 * before and after then tells which links are no longer live.
 */
#include "link/link_state.h"

#include <algorithm>

namespace kestrix {

namespace {

struct Counts {
    int connected = 0;
    int disconnected = 0;
    QList<LinkKind> connectedKinds;
    LinkPhase phase = LinkPhase::listening;
};

// Connected outranks disconnected, which outranks listening. One connected link, one lost and one
// without a report give counts 1 and 1 and phase connected; the silent link is in neither count.
// An empty list gives listening, so idle, connecting and failed have to be set elsewhere.
Counts countLinks(const QList<LinkSnapshot>& links) {
    Counts counts;
    QList<LinkSnapshot> connected;
    for (const LinkSnapshot& snapshot : links) {
        if (snapshot.isConnected()) connected.append(snapshot);
        if (snapshot.isLost()) ++counts.disconnected;
    }
    counts.connected = static_cast<int>(connected.size());
    counts.connectedKinds = kindsOf(connected);
    if (counts.connected > 0) {
        counts.phase = LinkPhase::connected;
    } else if (counts.disconnected > 0) {
        counts.phase = LinkPhase::disconnected;
    }
    return counts;
}

}  // namespace

// First appearance decides the place: UDP, serial, UDP gives UDP, serial.
QList<LinkKind> kindsOf(const QList<LinkSnapshot>& snapshots) {
    QList<LinkKind> kinds;
    for (const LinkSnapshot& snapshot : snapshots) {
        if (!kinds.contains(snapshot.connection.kind)) kinds.append(snapshot.connection.kind);
    }
    return kinds;
}

// Starts from a default state, so a field added to LinkState is dropped here unless it is copied
// explicitly.
LinkState LinkState::withoutLinks() const {
    LinkState next;
    next.phase = phase;
    next.failure = failure;
    return next;
}

std::optional<double> LinkState::worstPacketLossRate() const {
    std::optional<double> worst;
    for (const LinkSnapshot& snapshot : links) {
        // isConnected() is true only when a status is present, so `status` can be dereferenced
        // without a check of its own.
        if (!snapshot.isConnected() || !snapshot.status->loss) continue;
        if (!worst || *snapshot.status->loss > *worst) worst = snapshot.status->loss;
    }
    return worst;
}

std::optional<LinkState> applyLinkStatus(const LinkState& state, const LinkStatus& status) {
    QList<LinkSnapshot> links = state.links;
    auto it = std::find_if(links.begin(), links.end(), [&](const LinkSnapshot& snapshot) {
        // Released snapshots must be skipped: withStatus() clears the released flag, so a late
        // report would otherwise bring a given-up link back to life.
        return !snapshot.released && snapshot.linkId == status.link;
    });
    if (it == links.end()) return std::nullopt;
    *it = it->withStatus(status);
    const LinkKind kind = it->connection.kind;

    const Counts counts = countLinks(links);
    LinkState next = state;
    next.phase = counts.phase;
    next.kind = kind;
    next.lastStatus = status;
    // openCount and openKinds keep their values, because a report replaces a snapshot in place and
    // neither adds nor removes one.
    next.connectedCount = counts.connected;
    next.disconnectedCount = counts.disconnected;
    next.connectedKinds = counts.connectedKinds;
    next.links = std::move(links);
    next.failure.reset();
    return next;
}

LinkState recomputeFromLinks(const LinkState& state, QList<LinkSnapshot> links) {
    const Counts counts = countLinks(links);
    // Points into `links`, so each read through it has to come before the list is moved into the
    // new state at the end.
    const LinkSnapshot* primary = nullptr;
    for (const LinkSnapshot& snapshot : links) {
        if (snapshot.isConnected()) {
            primary = &snapshot;
            break;
        }
    }
    if (primary == nullptr && !links.isEmpty()) primary = &links.back();

    LinkState next = state;
    next.phase = counts.phase;
    if (primary != nullptr) {
        next.kind = primary->connection.kind;
        next.linkId = primary->linkId;
        next.address = primary->connection.address;
        next.port = primary->connection.port;
        if (primary->status) next.lastStatus = primary->status;
    } else {
        next.kind = LinkKind::serial;
        next.linkId.reset();
    }
    next.openCount = static_cast<int>(links.size());
    next.connectedCount = counts.connected;
    next.disconnectedCount = counts.disconnected;
    next.openKinds = kindsOf(links);
    next.connectedKinds = counts.connectedKinds;
    next.links = std::move(links);
    return next;
}

// Works by link id and keeps the order of `before`. With 1, 2 and a released 3 before and only 2
// live after, the result is 1: link 3 had already been given up and is not named again.
std::vector<int> closedLinkIds(const LinkState& before, const LinkState& after) {
    const auto liveIn = [](const LinkState& state, int linkId) {
        return std::any_of(state.links.begin(), state.links.end(), [linkId](const LinkSnapshot& snapshot) {
            return !snapshot.released && snapshot.linkId == linkId;
        });
    };
    std::vector<int> closed;
    for (const LinkSnapshot& snapshot : before.links) {
        if (!snapshot.released && !liveIn(after, snapshot.linkId)) closed.push_back(snapshot.linkId);
    }
    return closed;
}

}  // namespace kestrix
