#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/bloc.h"
#include "core/clock.h"
#include "telemetry/telemetry_event.h"
#include "telemetry/telemetry_state.h"
#include "telemetry/telemetry_use_cases.h"

namespace kestrix {

// The application-wide vehicle table: the latest status of every vehicle by system id, the
// selection, each vehicle's freshness (a tick a second), and the only road by which screens
// change a vehicle's flight mode or send it a mission-run command. At most one command per
// vehicle awaits its acknowledgement; one without an answer for 8 s is reported as not
// acknowledged. Command failures and feedback carry a serial, so equal outcomes still make
// new states.
//
// Two vehicles with one system id on different links: the one first heard keeps the entry
// while it is online or stale, the other's records and acknowledgements are ignored; once the
// first is offline, or its link was closed, the other takes its place with its own last
// flight-mode report. Commands go to the link of the tabled vehicle only.
class TelemetryBloc final : public Bloc<TelemetryState, TelemetryEvent> {
  public:
    TelemetryBloc(std::shared_ptr<GetTelemetryStream> getTelemetryStream,
                  std::shared_ptr<GetFlightModeStream> getFlightModeStream,
                  std::shared_ptr<SetFlightMode> setFlightMode,
                  std::shared_ptr<SendMissionRun> sendMissionRun,
                  std::shared_ptr<GetMissionRunAckStream> getMissionRunAckStream,
                  Clock& clock = systemClock());
    ~TelemetryBloc() override;

    // Also ends the subscriptions and the tick.
    void close() override;

  private:
    void onSubscriptionRequested(const TelemetrySubscriptionRequested& event,
                                 Emitter<TelemetryState> emitter);
    void onVehicleSelected(const TelemetryVehicleSelected& event, Emitter<TelemetryState> emitter);
    QCoro::Task<void> onFlightModeRequested(TelemetryFlightModeRequested event,
                                            Emitter<TelemetryState> emitter);
    QCoro::Task<void> onMissionRunRequested(TelemetryMissionRunRequested event,
                                            Emitter<TelemetryState> emitter);
    void onReceived(const TelemetryReceived& event, Emitter<TelemetryState> emitter);
    void onFailed(const TelemetryFailed& event, Emitter<TelemetryState> emitter);
    void onFlightModeReceived(const TelemetryFlightModeReceived& event, Emitter<TelemetryState> emitter);
    void onMissionRunAckReceived(const TelemetryMissionRunAckReceived& event,
                                 Emitter<TelemetryState> emitter);
    void onFreshnessTicked(const TelemetryFreshnessTicked& event, Emitter<TelemetryState> emitter);
    void onLinkClosed(const TelemetryLinkClosed& event, Emitter<TelemetryState> emitter);

    int nextSerial() { return ++_serial; }
    Failure targetMismatch(int linkId, int systemId, bool deferred);
    // A record of (linkId, systemId) while the table holds that system id from another link:
    // true when it must be ignored (logged once per clash), false when the tabled vehicle is
    // offline or its link closed and the newcomer takes its place.
    bool ignoreClash(const TelemetryState& state, const DroneStatus& tabled, int linkId);
    void unsubscribe();
    // A record of the vehicle was taken: a takeover or a record a while after its link closed
    // ends its release.
    void keepOrEndRelease(int systemId, bool takeover);

    std::shared_ptr<GetTelemetryStream> _getTelemetryStream;
    std::shared_ptr<GetFlightModeStream> _getFlightModeStream;
    std::shared_ptr<SetFlightMode> _setFlightMode;
    std::shared_ptr<SendMissionRun> _sendMissionRun;
    std::shared_ptr<GetMissionRunAckStream> _getMissionRunAckStream;
    Clock& _clock;

    int _serial = 0;
    bool _acksAvailable = true;
    // Vehicles whose command time-out the tick has already reported.
    std::set<int> _reportedTimeouts;
    // (link id, system id) of ignored clashing vehicles already logged.
    std::set<std::pair<int, int>> _loggedClashes;
    // Vehicles whose link the application closed, with the time it did: the same system id on
    // another link takes their place at once. Records of the closed link still on their way are
    // no sign of life; one heard a second later is (the core may give the id to a new link).
    std::map<int, Clock::TimePoint> _released;
    // By (link id, system id): the last flight-mode report of an ignored clashing vehicle. The
    // core reports a mode only on a change, so it is kept for the day that vehicle takes over.
    std::map<std::pair<int, int>, FlightModeUpdate> _heldModeReports;

    // Last: they call back into this holder, so they go first.
    Subscription _ackSubscription;
    Subscription _telemetrySubscription;
    Subscription _flightModeSubscription;
    TimerHandle _tick;
};

}  // namespace kestrix
