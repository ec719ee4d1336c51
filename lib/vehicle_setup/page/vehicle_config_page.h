#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "core/stream.h"
#include "vehicle_setup/vehicle_config_state.h"

class QLabel;
class QStackedLayout;
class QToolButton;
class QHBoxLayout;

namespace kestrix {

class DownloadStrip;
class PendingChangesBar;
class SetupSidebar;
class VehicleConfigBloc;

// Whether the page has a view for the section; sections without one are shown in the sidebar
// but cannot be opened.
bool setupPageHosts(VehicleConfigSection section);

// The full-screen setup page of one vehicle: title bar, download strip, sidebar, the view of
// the selected section and the pending-changes bar. It owns its setup state holder for this one
// visit and closes it when it goes, dropping edits not applied.
class VehicleConfigPage : public QWidget {
    Q_OBJECT
  public:
    explicit VehicleConfigPage(std::shared_ptr<VehicleConfigBloc> bloc, QWidget* parent = nullptr);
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

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void render(const VehicleConfigState& state);
    void showSection(VehicleConfigSection section);
    void applyZoom(double zoom);

    std::shared_ptr<VehicleConfigBloc> _bloc;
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
