#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/bloc.h"
#include "flight_view/flight_view_bookkeeping.h"
#include "flight_view/map_overlays.h"
#include "mission/geo_coordinate.h"
#include "telemetry/telemetry_event.h"
#include "telemetry/telemetry_state.h"

class QWidget;

namespace kestrix {

class FlightCommands;

struct GuidedFlightHooks {
    // Reconnaissance runs: whether the vehicle may fly a reconnaissance around a point.
    std::function<bool(const DroneStatus&)> reconAllowed{};
    // The logo menu is in mission planning: map taps belong to the planning tools.
    std::function<bool()> planning{};
};

// Flights to a point on the map: a tap places a pending point with its menu, "飛行到此" confirms
// it and sends a guide command, or holds it back until a vehicle that just took off has climbed
// to its take-off altitude; a guide ends on arrival within 10 m.
class GuidedFlight {
  public:
    using TelemetryHolder = Bloc<TelemetryState, TelemetryEvent>;

    static constexpr double kArrivalM = 10.0;
    // A take-off counts as climbed this close below its altitude.
    static constexpr double kClimbToleranceM = 1.5;

    GuidedFlight(std::shared_ptr<TelemetryHolder> telemetry, FlightViewBookkeeping& bookkeeping,
                 FlightCommands& commands, QWidget* dialogParent, GuidedFlightHooks hooks);

    GuidedFlightHooks& hooks() { return _hooks; }

    // Map taps place guide points.
    bool guideEnabledFor(const TelemetryState& state) const;
    bool guideFlyAllowed(const TelemetryState& state, int systemId) const;
    std::vector<GuideDisc> guideDiscs(const TelemetryState& state) const;
    // A menu acts only on the point it was shown for.
    bool guideMenuPointIs(int systemId, const GeoCoordinate& point) const;

    void onGuideMapTap(const GeoCoordinate& point);
    QCoro::Task<void> onGuideFly(int systemId);
    void onGuideCancel(int systemId);

    // The steps of the main screen's synchronisation pass, in this order.
    void noteGuideResult(const TelemetryState& state);
    void sendGuidesAfterClimb(const TelemetryState& state);
    void releaseGuideIfArrived(const TelemetryState& state);
    void sync(const TelemetryState& state);
    // A flying guide's vehicle moved, changed mode, link or armed flag.
    bool guideProgressChanged(const TelemetryState& previous, const TelemetryState& current) const;

  private:
    void sendGuide(int linkId, int systemId, const GeoCoordinate& point, double altitude,
                   bool deferred = false);
    void rebuild();

    std::shared_ptr<TelemetryHolder> _telemetry;
    FlightViewBookkeeping& _bookkeeping;
    FlightCommands& _commands;
    QWidget* _dialogParent;
    GuidedFlightHooks _hooks;
};

// "尚未收到機體位置，無法飛往引導點": a guide needs an altitude, and without a position there is none.
QString guideWithoutPositionText();

}  // namespace kestrix
