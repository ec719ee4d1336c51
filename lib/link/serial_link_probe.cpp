/*
 * Searches the serial ports for vehicles and holds the links it finds until it is cancelled or
 * stopped. runLoop first drops held links whose port has vanished, then calls acquire, which tries
 * the free ports at each speed and waits for a heartbeat. Link state comes only from note, so the
 * owner must pass on status reports while the run is suspended, or no trial succeeds. The
 * coroutines are static and take a shared_ptr, which keeps the probe alive across their awaits. A
 * stop can arrive during an await, so it is tested again before results are used.
 */
#include "link/serial_link_probe.h"

#include <QLoggingCategory>
#include <algorithm>
#include <exception>
#include <map>
#include <vector>

#include "link/serial_device_check.h"
#include "link/serial_port_names.h"

namespace kestrix {

Q_LOGGING_CATEGORY(lcSerialProbe, "link.serial_probe")

SerialLinkProbe::SerialLinkProbe(std::shared_ptr<ConnectLink> connectLink,
                                 std::shared_ptr<DisconnectLink> disconnectLink, StopTest stopTest,
                                 std::shared_ptr<ListSerialPorts> listSerialPorts, AttemptCallback onAttempt,
                                 PortProblemCallback onPortProblem, Clock& clock)
    : _connectLink(std::move(connectLink)),
      _disconnectLink(std::move(disconnectLink)),
      _stopTest(std::move(stopTest)),
      _listSerialPorts(std::move(listSerialPorts)),
      _onAttempt(std::move(onAttempt)),
      _onPortProblem(std::move(onPortProblem)),
      _clock(clock) {}

QCoro::Task<void> SerialLinkProbe::run(OnLock onLock, OnLost onLost, int maxLocks) {
    // shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns the probe.
    return runLoop(shared_from_this(), std::move(onLock), std::move(onLost), maxLocks);
}

std::optional<LinkStatus> SerialLinkProbe::statusOf(int linkId) const {
    const auto it = _statuses.constFind(linkId);
    if (it == _statuses.constEnd()) return std::nullopt;
    return *it;
}

bool SerialLinkProbe::connected(int linkId) const {
    const auto status = statusOf(linkId);
    return status && status->connected;
}

QCoro::Task<void> SerialLinkProbe::runLoop(std::shared_ptr<SerialLinkProbe> self, OnLock onLock,
                                           OnLost onLost, int maxLocks) {
    if (maxLocks <= 0) co_return;
    std::vector<SerialLock> held;
    std::map<int, Clock::TimePoint> notConnectedSince;
    std::optional<Clock::TimePoint> lastPortCheck;
    std::exception_ptr error;
    try {
        while (!self->_cancelled) {
            if (self->_stopTest()) break;

            // Held links that have not been connected for the stale time.
            std::vector<SerialLock> stale;
            const auto now = self->_clock.now();
            for (const SerialLock& lock : held) {
                // A link without a recorded status is treated like a connected one: its timer is
                // cleared, not started.
                if (self->connected(lock.linkId) || !self->statusOf(lock.linkId)) {
                    notConnectedSince.erase(lock.linkId);
                    continue;
                }
                // try_emplace keeps the first time stored, so the age grows from pass to pass: a
                // link first seen unconnected at t = 10 s is stale at the first check from t = 18
                // s on.
                const auto since = notConnectedSince.try_emplace(lock.linkId, now).first->second;
                if (now - since >= kStaleTime) stale.push_back(lock);
            }

            // A stale link is given up only once its port has left the system: a vehicle that
            // is quiet on a plugged-in cable may come back.
            std::vector<SerialLock> lost;
            // Stale links trigger a port listing at most once per kRescanInterval. Between
            // listings they stay in held and still count towards maxLocks.
            if (!stale.empty() && (!lastPortCheck || now - *lastPortCheck >= kRescanInterval)) {
                const std::optional<QStringList> present = co_await vehiclePorts(self);
                if (self->stopped()) break;
                // A failed listing says nothing about the cable, so no link is dropped on it.
                if (present) {
                    for (const SerialLock& lock : stale) {
                        if (present->contains(lock.connection.address)) continue;
                        std::erase(held, lock);
                        notConnectedSince.erase(lock.linkId);
                        lost.push_back(lock);
                    }
                }
                lastPortCheck = self->_clock.now();
            }
            bool ended = false;
            for (const SerialLock& lock : lost) {
                co_await close(self, lock.linkId);
                // When a stop arrives during the close, onLost is not called for this link, and
                // the remaining lost links are left open.
                if (self->stopped()) {
                    ended = true;
                    break;
                }
                onLost(lock.linkId);
            }
            if (ended) break;

            if (static_cast<int>(held.size()) >= maxLocks) {
                co_await waitSliced(self, kWaitSlice);
                continue;
            }

            QStringList busy;
            for (const SerialLock& lock : held) busy.append(lock.connection.address);
            const std::optional<SerialLock> lock = co_await acquire(self, busy);
            if (lock) {
                if (self->stopped()) {
                    // The owner has not heard of this link through onLock and could not close it,
                    // so it is closed here.
                    co_await close(self, lock->linkId);
                    break;
                }
                held.push_back(*lock);
                // Ids can be given out again; an old start time under the same id would make the
                // new link stale too early.
                notConnectedSince.erase(lock->linkId);
                onLock(*lock);
                // There is no pause after a success: if there is room for more links, the next
                // pass starts at once with this port among the busy ones.
                continue;
            }
            if (self->stopped()) break;
            co_await waitSliced(self, kRescanInterval);
        }
    } catch (...) {
        error = std::current_exception();
    }
    // A trial link is still recorded here only if an exception left acquire before the trial was
    // settled. C++ forbids co_await inside a catch handler, so the exception is stored, the link
    // closed, and the exception rethrown afterwards.
    if (const auto trial = std::exchange(self->_trialLink, std::nullopt)) co_await close(self, *trial);
    if (error) std::rethrow_exception(error);
}

QCoro::Task<std::optional<SerialLock>> SerialLinkProbe::acquire(std::shared_ptr<SerialLinkProbe> self,
                                                                QStringList busyPorts) {
    const std::optional<QStringList> listed = co_await vehiclePorts(self);
    // A failed listing counts as an empty one: nothing is tried, and unless stopped the pass ends
    // with both callbacks receiving none.
    const QStringList candidates = listed.value_or(QStringList{});
    if (self->stopped()) co_return std::nullopt;

    std::optional<Failure> passProblem;
    for (const QString& port : candidates) {
        if (busyPorts.contains(port)) continue;
        for (const int speed : kSpeeds) {
            if (self->stopped()) co_return std::nullopt;
            const LinkConnection connection = LinkConnection::serial(port, speed);
            self->_onAttempt(connection);
            const Result<int> opened = co_await self->_connectLink->call(connection);
            // A stop does not undo a pending connect call, so a link that opened in the meantime
            // is closed before leaving.
            if (self->stopped()) {
                if (opened) co_await close(self, *opened);
                co_return std::nullopt;
            }
            if (!opened) {
                if (serialAccessProblemOf(opened.error()) != SerialAccessProblem::none) {
                    // passProblem only remembers that this pass saw a refusal, which holds back
                    // the none report at its end. The refusal itself is reported right away, and
                    // since the port is still tried at the next speed, it can be reported twice in
                    // one pass.
                    if (!passProblem) passProblem = opened.error();
                    self->_onPortProblem(opened.error());
                }
                continue;
            }
            self->_trialLink = *opened;
            const bool heard = co_await waitForHeartbeat(self, *opened);
            if (!self->stopped() && heard) {
                self->_trialLink.reset();
                co_return SerialLock{*opened, connection};
            }
            // Reset before the close is awaited, so that the cleanup in runLoop does not close the
            // same id a second time if close throws.
            self->_trialLink.reset();
            co_await close(self, *opened);
            if (self->stopped()) co_return std::nullopt;
        }
    }
    // Reached only when the pass tried everything without a lock or a stop; those return earlier
    // and leave the last reported attempt standing.
    if (!passProblem) self->_onPortProblem(std::nullopt);
    self->_onAttempt(std::nullopt);
    co_return std::nullopt;
}

QCoro::Task<bool> SerialLinkProbe::waitForHeartbeat(std::shared_ptr<SerialLinkProbe> self, int linkId) {
    const auto deadline = self->_clock.now() + kHeartbeatWait;
    while (!self->_cancelled) {
        const auto now = self->_clock.now();
        if (self->_stopTest() || now >= deadline) break;
        if (self->connected(linkId)) co_return true;
        const auto left = std::chrono::duration_cast<Clock::Duration>(deadline - now);
        // The last sleep is cut to the time left: 20 ms before the deadline it lasts 20 ms, not
        // 50.
        co_await self->_clock.sleep(std::min<Clock::Duration>(left, kWaitSlice));
    }
    // The loop leaves at the deadline before looking at the status, so this last look catches a
    // heartbeat noted during the final slice.
    co_return self->connected(linkId);
}

QCoro::Task<void> SerialLinkProbe::waitSliced(std::shared_ptr<SerialLinkProbe> self,
                                              std::chrono::milliseconds time) {
    if (time <= Clock::Duration::zero()) co_return;
    const auto deadline = self->_clock.now() + time;
    while (!self->_cancelled && !self->_stopTest()) {
        const auto now = self->_clock.now();
        if (now >= deadline) break;
        const auto left = std::chrono::duration_cast<Clock::Duration>(deadline - now);
        co_await self->_clock.sleep(std::min<Clock::Duration>(left, kWaitSlice));
    }
}

QCoro::Task<void> SerialLinkProbe::close(std::shared_ptr<SerialLinkProbe> self, int linkId) {
    // The core may give the id to a later link; its old reports must not speak for that one.
    self->_statuses.remove(linkId);
    const DisconnectLinkParams params{linkId};
    const Result<void> closed = co_await self->_disconnectLink->call(params);
    // A failed close is logged and not passed on; the callers continue as if the link were gone.
    if (!closed)
        qCWarning(lcSerialProbe) << "closing serial link" << linkId << "failed:" << closed.error().message;
}

QCoro::Task<std::optional<QStringList>> SerialLinkProbe::vehiclePorts(std::shared_ptr<SerialLinkProbe> self) {
    const Result<QStringList> listed = co_await self->_listSerialPorts->call();
    if (!listed) co_return std::nullopt;
    QStringList ports;
    for (const QString& port : *listed) {
        if (isVehicleSerialPort(port)) ports.append(port);
    }
    co_return ports;
}

}  // namespace kestrix
