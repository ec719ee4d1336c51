#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/stream.h"
#include "vehicle_setup/core/vehicle_config_state.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"

class QHBoxLayout;

namespace kestrix {

class VehicleConfigBloc;

// One titled panel of the sensors section: a calibration with its status, help and start button
// or its run; the PX4 orientations with the sensor factory reset; or the ArduPilot board rotation
// and compass settings. Field edits go to the setup state holder, calibrations and the reset to
// the calibration state holder. It follows both and rebuilds when what it shows changes.
class SensorsSectionPanel : public QWidget {
    Q_OBJECT
  public:
    using ConfirmCalibration = std::function<std::optional<CalibrationType>(
        QWidget* parent, bool offerSimple, const QString& body, const QString& title, CalibrationType type)>;
    using ConfirmFactoryReset = std::function<bool(QWidget* parent, int systemId)>;

    SensorsSectionPanel(VehicleConfigBloc* bloc, SensorCalibrationBloc* calibration, SensorsSection section,
                        QWidget* parent = nullptr);
    ~SensorsSectionPanel() override;

    SensorsSection section() const { return _section; }
    // The confirmations asked before a start and before the factory reset; the dialogs unless
    // replaced.
    ConfirmCalibration confirmCalibration;
    ConfirmFactoryReset confirmFactoryReset;
    // The page's restart of the vehicle (with its own confirmation), offered when the vehicle
    // keeps a calibration open or wants a restart before arming. None: not offered.
    std::function<void()> rebootVehicle;

  private:
    struct Shown {
        SensorsConfig config;
        bool armed = false;
        bool editsWaiting = false;
        int systemId = 0;
        AutopilotKind autopilot = AutopilotKind::unknown;
        SensorCalibrationState calibration;
        bool operator==(const Shown&) const = default;
    };

    void follow();
    void rebuild();
    QWidget* calibrationBlock(const SensorCalibration& calibration);
    QWidget* rebootNotice(const QString& said);
    QWidget* px4Orientations(const Px4SensorsConfig& config);
    QWidget* arduPilotSettings(const ArduPilotSensorsConfig& config);
    QWidget* factoryReset();
    void start(CalibrationType type);
    void askFactoryReset();

    VehicleConfigBloc* _bloc;
    SensorCalibrationBloc* _calibration;
    SensorsSection _section;
    QHBoxLayout* _layout;
    QWidget* _content = nullptr;
    std::optional<Shown> _shown;
    Subscription _setupSubscription;
    Subscription _calibrationSubscription;
};

}  // namespace kestrix
