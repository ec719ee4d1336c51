#pragma once

#include <QWidget>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "core/stream.h"
#include "parameters/parameter_metadata.h"
#include "vehicle_setup/flight_modes/flight_mode_settings.h"
#include "vehicle_setup/radio/live_telemetry.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kestrix {

class FieldScope;
class ParameterSetupSource;
class ParametersBloc;
class ParametersRelay;
class RawChannelMonitor;
class VehicleConfigBloc;
struct VehicleConfigState;

// The flight-modes section: the mode-switch channel and its six positions with the one the
// switch selects now in yellow, the vehicle's current mode, the PX4 function switches, a live
// monitor of every RC channel and, on ArduPilot, what each auxiliary channel does. Every choice
// is a pending edit; the view writes nothing.
class FlightModesView : public QWidget {
    Q_OBJECT
  public:
    // Without a parameters holder (or on PX4) option names stay unknown and only the current
    // values are offered.
    FlightModesView(VehicleConfigBloc* bloc, LiveTelemetry telemetry, ParametersBloc* parameters = nullptr,
                    ParameterSetupSource* setupSource = nullptr, QWidget* parent = nullptr);
    ~FlightModesView() override;

  private:
    struct Inputs {
        bool loading = true;
        bool armed = false;
        int systemId = 0;
        AutopilotKind kind = AutopilotKind::unknown;
        FlightModeSettings settings;
        ParameterSet edited;
        std::optional<RcStatus> rc;
        QString reportedMode = kNoFlightMode;
        AutopilotKind reportedKind = AutopilotKind::unknown;
        bool optionNamesLoaded = false;
    };
    // What decides the widgets present; everything else updates them in place.
    struct Shape {
        bool loading = true;
        bool armed = false;
        bool rcReceived = false;
        bool supported = false;
        bool arduPilot = false;
        std::vector<QString> switches;
        std::vector<int> options;
        bool optionNamesLoaded = false;
        bool operator==(const Shape&) const = default;
    };

    void refresh(bool setupChanged);
    void rebuild(const Inputs& in);
    void updateFields(const Inputs& in);
    void updateLive(const Inputs& in);
    QWidget* modeSlots(const Inputs& in, QWidget* parent);
    QWidget* switches(const Inputs& in, QWidget* parent);
    QWidget* switchOptions(const Inputs& in, QWidget* parent);
    QWidget* fieldRow(const QString& key, const QString& label, const EditableField& field, int labelWidth,
                      int controlWidth, QLabel** labelOut, QWidget* parent);

    VehicleConfigBloc* _bloc;
    LiveTelemetry _telemetry;
    ParametersBloc* _parameters;
    ParametersRelay* _relay = nullptr;
    ParameterMetadata _metadata;
    QLabel* _loading;
    QScrollArea* _scroll;
    QWidget* _body = nullptr;
    std::optional<Inputs> _in;
    std::optional<Shape> _shape;
    std::vector<FieldScope*> _fields;  // mode channel, six slots, switches, options: in settings order
    std::array<QLabel*, 6> _slotLabels{};
    QLabel* _position = nullptr;
    QLabel* _current = nullptr;
    RawChannelMonitor* _monitor = nullptr;
    std::map<int, QLabel*> _optionLabels;
    Subscription _setup;
    Subscription _live;
    Subscription _metadataChanges;
};

// The grey line under the mode slots.
QString flightModePositionText(std::optional<int> channel, std::optional<int> pwm, std::optional<int> position);

}  // namespace kestrix
