#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "core/stream.h"
#include "vehicle_setup/radio/live_telemetry.h"
#include "vehicle_setup/radio/radio_mapping.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kestrix {

class AttitudeControls;
class IconNotice;
class RadioCalibrationCubit;
class RadioCalibrationFeed;
class RadioCalibrationPanel;
class RawChannelMonitor;
class StickModes;
class VehicleConfigBloc;

// The radio section: which channel carries each stick function, the sticks and every channel
// live, the transmitter's stick mode and the RC calibration step by step. While it is up, the
// vehicle's RC samples feed the calibration and its result becomes pending edits.
class RadioView : public QWidget {
    Q_OBJECT
  public:
    RadioView(VehicleConfigBloc* setup, RadioCalibrationCubit* radio, LiveTelemetry telemetry,
              QWidget* parent = nullptr);
    ~RadioView() override;

    AttitudeControls* attitude() const { return _attitude; }
    StickModes* stickModes() const { return _sticks; }
    RawChannelMonitor* monitor() const { return _monitor; }

  private:
    void refresh(bool setupChanged);

    VehicleConfigBloc* _setup;
    LiveTelemetry _telemetry;
    std::unique_ptr<RadioCalibrationFeed> _feed;
    QLabel* _loading;
    QScrollArea* _scroll;
    IconNotice* _armed;
    IconNotice* _noSignal;
    AttitudeControls* _attitude;
    StickModes* _sticks;
    RadioCalibrationPanel* _calibration;
    RawChannelMonitor* _monitor;
    std::optional<std::pair<int, RadioMapping>> _mapping;
    std::optional<RcStatus> _rc;
    Subscription _setupStates;
    Subscription _live;
};

}  // namespace kestrix
