#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>

#include "core/stream.h"
#include "vehicle_setup/core/vehicle_config_state.h"
#include "vehicle_setup/page/setup_tuning_views.h"
#include "vehicle_setup/radio/live_telemetry.h"

class QLabel;
class QStackedLayout;
class QToolButton;
class QHBoxLayout;

namespace kestrix {

class AppLogo;
class ActuatorTestRepository;
class CalibrationLock;
class DownloadStrip;
class ParametersBloc;
class RadioCalibrationCubit;
class SensorCalibrationBloc;
class SensorCalibrationRelay;
class SetupParametersSource;
class PendingChangesBar;
class RestartWatch;
class SetupSidebar;
class VehicleConfigBloc;

// The full-screen setup page of one vehicle: title bar, download strip, sidebar, the view of
// the selected section and the pending-changes bar. It owns its setup state holder for this one
// visit and closes it when it goes, dropping edits not applied.
class VehicleConfigPage : public QWidget {
    Q_OBJECT
  public:
    // Makes the parameters state holder on first use of the parameters section; without one
    // that section cannot be opened.
    using MakeParameters = std::function<std::shared_ptr<ParametersBloc>(const VehicleTarget&)>;
    using Say = std::function<void(const QString&)>;
    VehicleConfigPage(std::shared_ptr<VehicleConfigBloc> bloc, MakeParameters makeParameters = {}, Say say = {},
                      QWidget* parent = nullptr);
    ~VehicleConfigPage() override;

    VehicleConfigBloc* bloc() const { return _bloc.get(); }
    DownloadStrip* downloadStrip() const { return _strip; }
    QString vehicleLine() const;
    double zoom() const { return _zoom; }
    QWidget* sectionView() const { return _sectionView; }
    // The armed flag the telemetry reports for the vehicle.
    void setArmed(bool armed);
    // Whether the telemetry reads the vehicle offline; a sensor calibration then ends here.
    void setVehicleOffline(bool offline);
    // Leaves the page unless a calibration holds it.
    void leave();

    // The visit's calibration holders, handed over once right after the page is made. The page
    // owns them from then on (they are closed with it), starts them, lets their runs lock it and
    // relays sensor calibrations to the setup state holder. The section views use them through
    // the getters; both are null until handed over.
    void setCalibrationHolders(std::shared_ptr<SensorCalibrationBloc> sensors,
                               std::shared_ptr<RadioCalibrationCubit> radio);
    SensorCalibrationBloc* sensorCalibration() const { return _sensorCalibration.get(); }
    RadioCalibrationCubit* radioCalibration() const { return _radioCalibration.get(); }
    // What holds the page while a calibration runs; a run of a holder the page does not own
    // can report itself here.
    CalibrationLock& calibrationLock() const { return *_lock; }
    bool calibrationLocked() const;
    // What the tuning sections make their state holders with; without it they cannot be opened.
    // The vehicle table, for the sections that show live RC (flight modes, radio).
    void setLiveTelemetry(LiveTelemetry telemetry);
    void setTuningViews(SetupTuningViews views);
    // The motor tests of the actuators, frame and motors sections; without it they cannot be opened.
    void setActuatorTests(std::shared_ptr<ActuatorTestRepository> repository);
    // Opens the AI tuning assistant over the parameters section with this visit's holders;
    // without it the section shows no AI button.
    using OpenAiAssistant = std::function<void(QWidget* anchor, std::shared_ptr<VehicleConfigBloc>,
                                               std::shared_ptr<ParametersBloc>)>;
    void setAiAssistant(OpenAiAssistant open) { _openAi = std::move(open); }

  signals:
    void finished();

  public:
    // Whether the page has a view for the section; sections without one are shown in the
    // sidebar but cannot be opened.
    bool hosts(VehicleConfigSection section) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // Closing the page's window is leaving it, refused while a calibration holds it.
    void closeEvent(QCloseEvent* event) override;

  private:
    void render(const VehicleConfigState& state);
    void showSection(VehicleConfigSection section);
    // The parameters state holder, made and started on first use.
    ParametersBloc* startParameters();
    // The parameters' "Reboot vehicle", asked from the sensors section.
    QCoro::Task<void> rebootFromSensors();
    void applyZoom(double zoom);
    void showCalibrationLock(bool locked);

    std::shared_ptr<VehicleConfigBloc> _bloc;
    MakeParameters _makeParameters;
    OpenAiAssistant _openAi;
    Say _say;
    std::shared_ptr<ParametersBloc> _parameters;
    std::unique_ptr<SetupParametersSource> _parametersSource;
    std::shared_ptr<SensorCalibrationBloc> _sensorCalibration;
    std::shared_ptr<RadioCalibrationCubit> _radioCalibration;
    std::optional<LiveTelemetry> _liveTelemetry;
    std::unique_ptr<RestartWatch> _restartWatch;
    std::unique_ptr<SensorCalibrationRelay> _sensorRelay;
    CalibrationLock* _lock;
    std::shared_ptr<ActuatorTestRepository> _actuatorTests;
    QWidget* _titleBar;
    AppLogo* _logo;
    QLabel* _title;
    QLabel* _vehicle;
    QToolButton* _refresh;
    QToolButton* _close;
    DownloadStrip* _strip;
    SetupSidebar* _sidebar;
    QHBoxLayout* _middle;
    QWidget* _sectionView = nullptr;
    std::optional<VehicleConfigSection> _shownSection;
    PendingChangesBar* _bar;
    double _zoom = 0;
    bool _armed = false;
    SetupTuningViews _tuningViews;
    Subscription _subscription;
};

}  // namespace kestrix
