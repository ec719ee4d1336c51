#pragma once

#include <QHash>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/clock.h"
#include "link/link_use_cases.h"

namespace kestrix {

// One serial link the probe holds.
struct SerialLock {
    int linkId = 0;
    LinkConnection connection;  // serial: device path, port 0, the speed that worked

    bool operator==(const SerialLock&) const = default;
};

// Finds vehicles on serial ports by itself: opens each free vehicle port at 57600, then
// 115200 baud, keeps a link once the core reports it connected (a heartbeat arrived) within
// 2.5 s, and closes it otherwise. Holds at most maxLocks links, keeps searching while it holds
// fewer, and gives up a held link that has not been connected for 8 s once its port has gone
// from the system. Every wait is cut into 50 ms slices so cancellation and the stop test are
// seen quickly. One probe serves one run of its owner; make it with std::make_shared.
class SerialLinkProbe : public std::enable_shared_from_this<SerialLinkProbe> {
  public:
    static constexpr std::chrono::milliseconds kHeartbeatWait{2500};
    static constexpr std::chrono::milliseconds kRescanInterval{2000};
    static constexpr std::chrono::milliseconds kStaleTime{8000};
    static constexpr std::chrono::milliseconds kWaitSlice{50};
    static constexpr int kSpeeds[] = {57600, 115200};

    // True once the owner no longer wants results.
    using StopTest = std::function<bool()>;
    // The connection about to be tried, or none when a pass over the ports ended without a
    // new link.
    using AttemptCallback = std::function<void(std::optional<LinkConnection>)>;
    // A port the system refused for a reason the operator can fix (no permission, held by
    // another program), reported when it happens; none when a whole pass saw no such refusal.
    using PortProblemCallback = std::function<void(std::optional<Failure>)>;
    using OnLock = std::function<void(SerialLock)>;
    using OnLost = std::function<void(int linkId)>;

    SerialLinkProbe(std::shared_ptr<ConnectLink> connectLink, std::shared_ptr<DisconnectLink> disconnectLink,
                    StopTest stopTest, std::shared_ptr<ListSerialPorts> listSerialPorts,
                    AttemptCallback onAttempt, PortProblemCallback onPortProblem, Clock& clock);

    // Runs until cancelled or stopped. onLost is called after the link was closed. The held
    // links stay open when the run ends: the owner closes them. maxLocks 0 or less: returns at
    // once.
    QCoro::Task<void> run(OnLock onLock, OnLost onLost, int maxLocks);

    // Records the latest status of its link; the owner hands in every status report.
    void note(const LinkStatus& status) { _statuses.insert(status.link, status); }
    std::optional<LinkStatus> statusOf(int linkId) const;
    // The run ends at its next test, within one slice or one pending call.
    void cancel() { _cancelled = true; }

  private:
    static QCoro::Task<void> runLoop(std::shared_ptr<SerialLinkProbe> self, OnLock onLock, OnLost onLost,
                                     int maxLocks);
    static QCoro::Task<std::optional<SerialLock>> acquire(std::shared_ptr<SerialLinkProbe> self,
                                                          QStringList busyPorts);
    static QCoro::Task<bool> waitForHeartbeat(std::shared_ptr<SerialLinkProbe> self, int linkId);
    static QCoro::Task<void> waitSliced(std::shared_ptr<SerialLinkProbe> self,
                                        std::chrono::milliseconds time);
    static QCoro::Task<void> close(std::shared_ptr<SerialLinkProbe> self, int linkId);
    // The vehicle ports present now, or none when they cannot be listed.
    static QCoro::Task<std::optional<QStringList>> vehiclePorts(std::shared_ptr<SerialLinkProbe> self);

    bool stopped() const { return _cancelled || _stopTest(); }
    bool connected(int linkId) const;

    std::shared_ptr<ConnectLink> _connectLink;
    std::shared_ptr<DisconnectLink> _disconnectLink;
    StopTest _stopTest;
    std::shared_ptr<ListSerialPorts> _listSerialPorts;
    AttemptCallback _onAttempt;
    PortProblemCallback _onPortProblem;
    Clock& _clock;

    QHash<int, LinkStatus> _statuses;
    bool _cancelled = false;
    std::optional<int> _trialLink;
};

}  // namespace kestrix
