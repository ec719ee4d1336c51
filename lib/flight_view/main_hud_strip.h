#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "flight_view/hud_bar.h"
#include "link/link_state.h"
#include "telemetry/flight_mode_choice.h"
#include "telemetry/telemetry_state.h"

namespace kestrix {

class HudBadge;
class HudField;
class HudFlightModeSelector;
class HudLinkHealth;
class HudLinkStatus;

// The main screen's head-up strip, left to right: the link chip with the link health, the
// vehicle number (with more than one vehicle and a selection), the arming badge when one is
// given, the mode selector, GPS with the coordinates, battery, current, RC, altitude, heading,
// ground speed, airspeed, climb rate, distance home and distance to the next waypoint. Every
// value of a missing source reads "—".
class MainHudStrip : public HudBar {
    Q_OBJECT

  public:
    using OnFlightMode = std::function<void(const FlightModeChoice&)>;

    // armingBadge, when given, stands after the vehicle number; the strip takes it over.
    explicit MainHudStrip(OnFlightMode onFlightMode, QWidget* armingBadge = nullptr,
                          QWidget* parent = nullptr);

    // flightModeLabel: what the mode item shows for the selected vehicle ("—" without one).
    void setTelemetry(const TelemetryState& state, const QString& flightModeLabel);
    void setLink(const LinkState& state);

    HudLinkStatus* linkStatus() const { return _linkStatus; }
    HudLinkHealth* linkHealth() const { return _linkHealth; }
    HudBadge* vehicleNumber() const { return _vehicleNumber; }
    HudFlightModeSelector* modeSelector() const { return _modeSelector; }
    // The fields from GPS to the distance to the next waypoint, in order.
    QList<HudField*> fields() const { return _fields; }
    // The selected vehicle has fallen silent: its last readings are drawn as no longer live.
    bool readingsStale() const { return _readingsStale; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Narrows the fields (their values scale down to fit) as far as the strip needs to fit its
    // width, but never below four fifths of their width; beyond that the row scrolls.
    void fitFields();

    // What the vehicle fields were last made from; the status is the table's own entry.
    struct StripInputs {
        std::shared_ptr<const DroneStatus> vehicle;
        bool several = false;
        bool modeChangeInProgress = false;
        QString flightModeLabel;
        VehicleFreshness freshness = VehicleFreshness::online;
        bool operator==(const StripInputs&) const = default;
    };
    std::optional<StripInputs> _shown;

    int _linkWidth;
    HudLinkStatus* _linkStatus;
    HudLinkHealth* _linkHealth;
    HudBadge* _vehicleNumber;
    HudFlightModeSelector* _modeSelector;
    QList<HudField*> _fields;
    bool _readingsStale = false;
};

}  // namespace kestrix
