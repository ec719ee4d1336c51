#pragma once

#include <QPointer>
#include <QWidget>

#include "core/stream.h"
#include "vehicle_setup/core/vehicle_config_state.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrix {

class ApplyChangesDialog;
class VehicleConfigBloc;

// The strip below the setup page: how many edits wait, how far an apply has come, why the
// last write failed, that a reboot is needed; discards or applies the edits.
class PendingChangesBar : public QWidget {
    Q_OBJECT

  public:
    explicit PendingChangesBar(VehicleConfigBloc* bloc, QWidget* parent = nullptr);

    QLabel* progressLine() const { return _progress; }
    QLabel* countLine() const { return _count; }
    QLabel* failureLine() const { return _failure; }
    QLabel* rebootLine() const { return _reboot; }
    QPushButton* discardButton() const { return _discard; }
    QPushButton* applyButton() const { return _apply; }
    QWidget* spinner() const;
    // The apply dialog while it is open.
    ApplyChangesDialog* dialog() const { return _dialog; }

  private:
    void render(const VehicleConfigState& state);
    void confirm(const VehicleConfigState& state);

    VehicleConfigBloc* _bloc;
    QLabel* _progress;
    QLabel* _count;
    QLabel* _failure;
    QLabel* _reboot;
    QPushButton* _discard;
    QPushButton* _apply;
    QProgressBar* _spinner;
    QPointer<ApplyChangesDialog> _dialog;
    Subscription _subscription;
};

}  // namespace kestrix
