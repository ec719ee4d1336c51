/*
 * Runs one coroutine for each connect request; it clears away what the previous run left, opens
 * the network links itself and leaves serial ports to a probe that works beside it. The runtime is
 * shared by the run, the probe's callbacks and the teardown, and holds the table of links still to
 * be closed. States go out through the run's emitter, which is done once a newer request takes
 * over. The order matters: stop the probe, close links, read settings, get the status stream, open
 * links, emit the listening state, start the probe, then listen.
 */
#include "link/link_bloc.h"

#include <QLoggingCategory>
#include <exception>
#include <utility>
#include <vector>

#include "core/buffered_stream.h"
#include "link/run_completion.h"
#include "link/serial_device_check.h"
#include "link/serial_link_probe.h"

namespace kestrix {

Q_LOGGING_CATEGORY(lcLinkBloc, "link.bloc")

struct LinkBloc::Runtime {
    std::shared_ptr<ConnectLink> connectLink;
    std::shared_ptr<DisconnectLink> disconnectLink;
    std::shared_ptr<GetConnectionSettings> getConnectionSettings;
    std::shared_ptr<GetLinkStatusStream> getLinkStatusStream;
    std::shared_ptr<ListSerialPorts> listSerialPorts;
    // Not owned. It is dereferenced when a run builds its probe, so the clock must still exist
    // then.
    Clock* clock = nullptr;

    // Every link this holder must close, in the order opened: the network links of the
    // current run and the serial links the probe holds.
    std::vector<std::pair<int, LinkConnection>> openLinks;
    // Set and cleared together with probeRun, which completes when the probe's coroutine has
    // ended.
    std::shared_ptr<SerialLinkProbe> probe;
    std::shared_ptr<RunCompletion> probeRun;
    // The enabled and valid serial profiles of the current run: the probe's lock limit.
    int serialCount = 0;

    // Counted from the open-link table, not from the snapshots, because a lost serial link keeps
    // its snapshot after it has left the table.
    int serialLinksOpen() const {
        int count = 0;
        for (const auto& link : openLinks) {
            if (link.second.kind == LinkKind::serial) ++count;
        }
        return count;
    }
};

namespace {

using Runtime = LinkBloc::Runtime;

// Works on a copy and changes only phase and failure, so links and counts stay as they were in the
// given state.
LinkState failedWith(LinkState state, Failure failure) {
    state.phase = LinkPhase::failed;
    state.failure = std::move(failure);
    return state;
}

// Separates the failures that the probe's reports may clear from those of network links, which
// must survive a serial success.
bool isSerialAccessFailure(const std::optional<Failure>& failure) {
    return failure && serialAccessProblemOf(*failure) != SerialAccessProblem::none;
}

// Stops the probe, if any, and waits for its run to end.
QCoro::Task<void> stopProbe(std::shared_ptr<Runtime> rt) {
    // Both pointers are taken out before the wait, so a caller that arrives meanwhile does not
    // cancel this probe again, and a probe stored meanwhile is not wiped out.
    auto probe = std::exchange(rt->probe, nullptr);
    auto run = std::exchange(rt->probeRun, nullptr);
    if (!probe) co_return;
    probe->cancel();
    // Until its run ends the probe can still report a new lock, which adds to the open-link table.
    // Closing the table without this wait could miss that link.
    co_await untilDone(run);
}

// Empties the open-link table and closes its links one after another; the first failure.
QCoro::Task<std::optional<Failure>> closeOpenLinks(std::shared_ptr<Runtime> rt) {
    // Emptied before the first wait, so overlapping calls cannot close the same link twice; an
    // entry added during the waits stays for the next call.
    const auto links = std::exchange(rt->openLinks, {});
    std::optional<Failure> first;
    for (const auto& link : links) {
        const DisconnectLinkParams params{link.first};
        const Result<void> closed = co_await rt->disconnectLink->call(params);
        // A failure does not stop the loop: the remaining links are still closed.
        if (!closed && !first) first = closed.error();
    }
    co_return first;
}

// Takes the runtime by value, so the coroutine keeps it alive when the holder is destroyed without
// waiting for the result.
QCoro::Task<void> closeEverything(std::shared_ptr<Runtime> rt) {
    co_await stopProbe(rt);
    const std::optional<Failure> failure = co_await closeOpenLinks(rt);
    if (failure) qCWarning(lcLinkBloc) << "closing a link failed:" << failure->message;
}

QCoro::Task<void> driveProbe(std::shared_ptr<SerialLinkProbe> probe, SerialLinkProbe::OnLock onLock,
                             SerialLinkProbe::OnLost onLost, int maxLocks,
                             std::shared_ptr<RunCompletion> done) {
    // Exceptions are caught here so that complete() is reached however the run ends; otherwise
    // stopProbe() would wait for ever.
    try {
        co_await probe->run(std::move(onLock), std::move(onLost), maxLocks);
    } catch (const std::exception& e) {
        qCWarning(lcLinkBloc) << "serial probe ended by an error:" << e.what();
    } catch (...) {
        qCWarning(lcLinkBloc) << "serial probe ended by an error";
    }
    done->complete();
}

// The probe holds a new serial link.
void attachSerial(const std::weak_ptr<Runtime>& weak, const Emitter<LinkState>& emitter,
                  const std::weak_ptr<SerialLinkProbe>& weakProbe, const SerialLock& lock) {
    const auto rt = weak.lock();
    if (!rt) return;
    // Recorded even for a superseded run, so that the link is closed later.
    rt->openLinks.emplace_back(lock.linkId, lock.connection);
    if (emitter.isDone()) return;
    QList<LinkSnapshot> links = emitter.state().links;
    for (const LinkSnapshot& snapshot : links) {
        // A link that already has a live snapshot is not added a second time.
        if (!snapshot.released && snapshot.linkId == lock.linkId) return;
    }
    std::optional<LinkStatus> status;
    // A status report can come before the link has a snapshot. The listener passes each report to
    // the probe first, so what the probe knows of this link is picked up here.
    if (const auto probe = weakProbe.lock()) status = probe->statusOf(lock.linkId);
    const LinkSnapshot snapshot{lock.linkId, lock.connection, status, false};

    // A port found again takes the place of its lost link; with every serial place taken, the
    // first lost serial link makes room.
    auto place = std::find_if(links.begin(), links.end(), [&](const LinkSnapshot& s) {
        // Only the address is compared, so a port found again at another speed still takes its old
        // place.
        return s.released && s.connection.address == lock.connection.address;
    });
    // Lost links count too. With two serial profiles, one lost and one live snapshot, a lock on a
    // third port finds no matching address, 2 >= 2 holds, and the new link replaces the lost one.
    // Without this the list would grow with each new port name.
    const auto serialSnapshots = std::count_if(links.begin(), links.end(), [](const LinkSnapshot& s) {
        return s.connection.kind == LinkKind::serial;
    });
    if (place == links.end() && serialSnapshots >= rt->serialCount) {
        place = std::find_if(links.begin(), links.end(), [](const LinkSnapshot& s) { return s.released; });
    }
    if (place == links.end()) {
        links.append(snapshot);
    } else {
        *place = snapshot;
    }
    LinkState next = recomputeFromLinks(emitter.state(), std::move(links));
    // The new link is already in the table here: with two serial profiles the first lock gives 1 <
    // 2 and scanning goes on, the second gives 2 < 2 and it ends.
    next.serialScanning = rt->serialLinksOpen() < rt->serialCount;
    next.serialAttempt.reset();
    if (isSerialAccessFailure(next.failure)) next.failure.reset();
    emitter(std::move(next));
}

// The probe has given a serial link up and closed it.
void detachSerial(const std::weak_ptr<Runtime>& weak, const Emitter<LinkState>& emitter, int linkId) {
    const auto rt = weak.lock();
    if (!rt) return;
    // Done before the emitter check, because the table must drop the closed link even when the run
    // is superseded; otherwise it would be closed again later.
    std::erase_if(rt->openLinks, [&](const auto& entry) { return entry.first == linkId; });
    if (emitter.isDone()) return;
    QList<LinkSnapshot> links = emitter.state().links;
    for (LinkSnapshot& snapshot : links) {
        if (!snapshot.released && snapshot.linkId == linkId) {
            // The snapshot stays in the list as released, so the loss remains visible and
            // attachSerial() can reuse its place.
            snapshot = snapshot.release();
            break;
        }
    }
    LinkState next = recomputeFromLinks(emitter.state(), std::move(links));
    // Losing a link frees a serial place, so scanning is on again whenever the run has serial
    // profiles.
    next.serialScanning = rt->serialCount > 0;
    emitter(std::move(next));
}

// The probe is about to try a port and speed, or has ended a pass without a new link.
void serialAttempt(const Emitter<LinkState>& emitter, const std::optional<LinkConnection>& connection) {
    if (emitter.isDone()) return;
    const LinkState& state = emitter.state();
    LinkState next = state;
    if (connection) {
        // Returning here avoids sending a state equal to the current one when the same attempt is
        // reported again; the branch below does the same for passes without an attempt.
        if (state.serialScanning && state.serialAttempt == connection) return;
        next.serialScanning = true;
        next.serialAttempt = connection;
    } else {
        if (!state.serialAttempt && state.serialScanning) return;
        next.serialScanning = true;
        next.serialAttempt.reset();
    }
    emitter(std::move(next));
}

// A port the operator must free or be allowed to open is shown as the run's failure until a
// pass sees no such refusal or a serial link is taken.
void serialPortProblem(const Emitter<LinkState>& emitter, const std::optional<Failure>& problem) {
    if (emitter.isDone()) return;
    LinkState next = emitter.state();
    if (problem) {
        next.failure = problem;
    } else if (isSerialAccessFailure(next.failure)) {
        // Only a serial refusal is cleared. A failure left by a network link that did not open
        // stays on show.
        next.failure.reset();
    } else {
        return;
    }
    emitter(std::move(next));
}

// After each wait up to the opening of links the emitter is checked again, because a newer request
// may have taken over during the wait and the state is then no longer this run's to change.
QCoro::Task<void> runAutoConnect(std::shared_ptr<Runtime> rt, Emitter<LinkState> emitter) {
    co_await stopProbe(rt);
    if (emitter.isDone()) co_return;

    const std::optional<Failure> closeFailure = co_await closeOpenLinks(rt);
    if (emitter.isDone()) co_return;
    // The run ends before opening anything, since a link that did not close may still hold its
    // port.
    if (closeFailure) {
        emitter(failedWith(emitter.state(), *closeFailure));
        co_return;
    }

    {
        LinkState connecting = emitter.state().withoutLinks();
        connecting.phase = LinkPhase::connecting;
        connecting.failure.reset();
        emitter(std::move(connecting));
    }

    const Result<ConnectionSettings> settings = co_await rt->getConnectionSettings->call();
    if (emitter.isDone()) co_return;
    if (!settings) {
        emitter(failedWith(emitter.state(), settings.error()));
        co_return;
    }

    int serialCount = 0;
    QList<LinkConnection> connections;
    for (const ConnectionProfile& profile : settings->connectable()) {
        const QString host = profile.address.trimmed();
        switch (profile.kind) {
            case LinkKind::serial:
                // Serial profiles are only counted; which ports and speeds to use is left to the
                // probe, with the count as its lock limit.
                ++serialCount;
                break;
            case LinkKind::tcp:
                connections.append(LinkConnection::tcp(host, profile.port));
                break;
            case LinkKind::udp:
                connections.append(
                    LinkConnection::udp(host.isEmpty() ? QStringLiteral("0.0.0.0") : host, profile.port));
                break;
        }
    }
    const int enabledCount = static_cast<int>(connections.size()) + serialCount;

    // With nothing to connect the run ends as idle, which is not a failure. Past this point there
    // is at least one network connection or serial profile.
    if (connections.isEmpty() && serialCount == 0) {
        LinkState idle = emitter.state().withoutLinks();
        idle.phase = LinkPhase::idle;
        idle.failure.reset();
        emitter(std::move(idle));
        co_return;
    }

    const Result<Stream<LinkStatus>> statuses = rt->getLinkStatusStream->call();
    if (!statuses) {
        emitter(failedWith(emitter.state(), statuses.error()));
        co_return;
    }
    // Reports that arrive while the links open are kept until the listening below.
    const auto buffered = std::make_shared<BufferedStream<LinkStatus>>(*statuses);

    std::optional<Failure> firstFailure;
    QList<LinkSnapshot> snapshots;
    for (const LinkConnection& connection : connections) {
        // A superseded run opens nothing more: the new run may want the same ports.
        if (emitter.isDone()) break;
        const Result<int> opened = co_await rt->connectLink->call(connection);
        if (!opened) {
            // One refused link does not stop the others; the first failure is kept to be shown
            // with the result.
            if (!firstFailure) firstFailure = opened.error();
            continue;
        }
        // The link opened while a newer run took over. It is not in the table yet, and that run
        // may already have emptied the table, so it has to be closed here.
        if (emitter.isDone()) {
            const DisconnectLinkParams params{*opened};
            co_await rt->disconnectLink->call(params);
            break;
        }
        rt->openLinks.emplace_back(*opened, connection);
        snapshots.append(LinkSnapshot{*opened, connection, std::nullopt, false});
    }
    if (emitter.isDone()) {
        buffered->cancel();
        co_return;
    }

    // A run with serial profiles goes on even when no network link opened, as the probe may still
    // find a port. Without any, the connection list cannot be empty here, so front() has an
    // element.
    if (snapshots.isEmpty() && serialCount == 0) {
        buffered->cancel();
        LinkState failed = emitter.state();
        failed.phase = LinkPhase::failed;
        failed.kind = connections.front().kind;
        failed.address = connections.front().address;
        failed.port = connections.front().port;
        failed.enabledCount = enabledCount;
        failed.failure = firstFailure.value_or(Failure::link(QStringLiteral("所有啟用的連線都無法啟動")));
        emitter(std::move(failed));
        co_return;
    }

    {
        LinkState listening = emitter.state();
        listening.phase = LinkPhase::listening;
        // Enabled and open counts can differ: one UDP link opened, one TCP link refused and one
        // serial profile give 3 enabled but 1 open, with the TCP failure still shown while
        // listening.
        listening.enabledCount = enabledCount;
        listening.connectedCount = 0;
        listening.disconnectedCount = 0;
        listening.connectedKinds.clear();
        listening.openCount = static_cast<int>(snapshots.size());
        listening.openKinds = kindsOf(snapshots);
        listening.links = snapshots;
        listening.failure = firstFailure;
        if (!snapshots.isEmpty()) {
            const LinkSnapshot& first = snapshots.front();
            listening.kind = first.connection.kind;
            listening.linkId = first.linkId;
            listening.address = first.connection.address;
            listening.port = first.connection.port;
            listening.serialScanning = serialCount > 0;
        } else {
            // No network link is open, so serialCount is above zero here and the state describes
            // the serial search, without a link id.
            listening.kind = LinkKind::serial;
            listening.linkId.reset();
            listening.serialScanning = true;
        }
        emitter(std::move(listening));
    }

    // Stored only now, with no wait since the last emitter check, so a superseded run does not
    // overwrite the limit of the newer one.
    rt->serialCount = serialCount;
    std::shared_ptr<SerialLinkProbe> probe;
    std::shared_ptr<RunCompletion> probeRun;
    if (serialCount > 0) {
        // The runtime holds the probe, so the lock and loss callbacks refer to the runtime weakly,
        // and to the probe as well; strong pointers could keep both alive through each other.
        const std::weak_ptr<Runtime> weak = rt;
        auto stopTest = [emitter] { return emitter.isDone(); };
        auto onAttempt = [emitter](std::optional<LinkConnection> connection) {
            serialAttempt(emitter, connection);
        };
        auto onPortProblem = [emitter](std::optional<Failure> problem) {
            serialPortProblem(emitter, problem);
        };
        probe = std::make_shared<SerialLinkProbe>(rt->connectLink, rt->disconnectLink, std::move(stopTest),
                                                  rt->listSerialPorts, std::move(onAttempt),
                                                  std::move(onPortProblem), *rt->clock);
        const std::weak_ptr<SerialLinkProbe> weakProbe = probe;
        SerialLinkProbe::OnLock onLock = [weak, emitter, weakProbe](SerialLock lock) {
            attachSerial(weak, emitter, weakProbe, lock);
        };
        SerialLinkProbe::OnLost onLost = [weak, emitter](int linkId) { detachSerial(weak, emitter, linkId); };
        probeRun = std::make_shared<RunCompletion>();
        // Stored before the probe is driven, because a QCoro task starts running at the call and
        // its callbacks may need the runtime before the call returns.
        rt->probe = probe;
        rt->probeRun = probeRun;
        // Not awaited, so that probing goes on while this coroutine listens for status below.
        driveProbe(probe, std::move(onLock), std::move(onLost), serialCount, probeRun);
    }

    auto onStatus = [emitter, probe](const LinkStatus& status) {
        // The probe gets the report even when it changes nothing in the state, for example for a
        // link that has no snapshot yet.
        if (probe) probe->note(status);
        const LinkState& state = emitter.state();
        std::optional<LinkState> next = applyLinkStatus(state, status);
        if (!next) return;
        // A refused serial port stays on show until the probe says otherwise.
        if (isSerialAccessFailure(state.failure)) next->failure = state.failure;
        emitter(std::move(*next));
    };
    auto onError = [emitter](std::exception_ptr error) {
        emitter(failedWith(emitter.state(), failureOf(error)));
    };
    try {
        co_await emitter.onEach(buffered->stream(), onStatus, onError);
    } catch (...) {
        qCWarning(lcLinkBloc) << "listening to link status ended by an error";
    }
    buffered->cancel();

    if (probe) {
        probe->cancel();
        co_await untilDone(probeRun);
        // A newer run may have taken this probe out and stored its own during the wait; clearing
        // without the comparison would drop that one.
        if (rt->probe == probe) {
            rt->probe.reset();
            rt->probeRun.reset();
        }
    }
}

}  // namespace

LinkBloc::LinkBloc(std::shared_ptr<ConnectLink> connectLink, std::shared_ptr<DisconnectLink> disconnectLink,
                   std::shared_ptr<GetConnectionSettings> getConnectionSettings,
                   std::shared_ptr<GetLinkStatusStream> getLinkStatusStream,
                   std::shared_ptr<ListSerialPorts> listSerialPorts, Clock& clock)
    : Bloc(LinkState{}), _runtime(std::make_shared<Runtime>()) {
    _runtime->connectLink = std::move(connectLink);
    _runtime->disconnectLink = std::move(disconnectLink);
    _runtime->getConnectionSettings = std::move(getConnectionSettings);
    _runtime->getLinkStatusStream = std::move(getLinkStatusStream);
    _runtime->listSerialPorts = std::move(listSerialPorts);
    _runtime->clock = &clock;
    // The handler captures the shared runtime and not the holder, so a run still winding down has
    // valid data after the holder is gone.
    on<LinkAutoConnectRequested>(
        [rt = _runtime](const LinkAutoConnectRequested&, Emitter<LinkState> emitter) {
            return runAutoConnect(rt, std::move(emitter));
        },
        EventConcurrency::restartable);
}

// May follow close(): probe and links are taken out of the runtime before they are dealt with, so
// a second teardown does not repeat the work of the first.
LinkBloc::~LinkBloc() {
    Bloc::close();
    if (_runtime->probe || !_runtime->openLinks.empty()) closeEverything(_runtime);
}

// Unlike close(), the holder is closed last, after the links are down.
QCoro::Task<void> LinkBloc::shutdown() {
    co_await closeEverything(_runtime);
    Bloc::close();
}

void LinkBloc::close() {
    Bloc::close();
    if (_runtime->probe || !_runtime->openLinks.empty()) closeEverything(_runtime);
}

}  // namespace kestrix
