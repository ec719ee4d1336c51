#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "core/stream.h"
#include "vehicle_setup/core/vehicle_config_state.h"

class QLabel;
class QStackedLayout;
class QToolButton;
class QHBoxLayout;

namespace kestrix {

class DownloadStrip;
class ParametersBloc;
class SetupParametersSource;
class PendingChangesBar;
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
    // Leaves the page unless a calibration holds it.
    void leave();
    void setCalibrationLocked(bool locked);
    bool calibrationLocked() const { return _calibrationLocked; }

  signals:
    void finished();

  public:
    // Whether the page has a view for the section; sections without one are shown in the
    // sidebar but cannot be opened.
    bool hosts(VehicleConfigSection section) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void render(const VehicleConfigState& state);
    void showSection(VehicleConfigSection section);
    void applyZoom(double zoom);

    std::shared_ptr<VehicleConfigBloc> _bloc;
    MakeParameters _makeParameters;
    Say _say;
    std::shared_ptr<ParametersBloc> _parameters;
    std::unique_ptr<SetupParametersSource> _parametersSource;
    QWidget* _titleBar;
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
    bool _calibrationLocked = false;
    bool _armed = false;
    Subscription _subscription;
};

}  // namespace kestrix
