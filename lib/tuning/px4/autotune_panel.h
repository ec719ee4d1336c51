#pragma once

#include <QWidget>
#include <memory>

#include "core/stream.h"
#include "tuning/autotune/autotune_state.h"

class QLabel;
class QProgressBar;

namespace kestrix {

class AutotuneCubit;
class TuningGreyButton;
class VehicleConfigBloc;
struct VehicleConfigState;

// Starts the autopilot's own autotune after a warning and shows how it goes. The tune cannot be
// stopped from here; leaving the page only stops the display.
class AutotunePanel final : public QWidget {
    Q_OBJECT

  public:
    AutotunePanel(std::shared_ptr<AutotuneCubit> autotune, VehicleConfigBloc* setup, QWidget* parent = nullptr);

  private:
    void follow();
    void askToStart();

    std::shared_ptr<AutotuneCubit> _autotune;
    VehicleConfigBloc* _setup;
    TuningGreyButton* _start;
    QLabel* _notArmed;
    QLabel* _status;
    QProgressBar* _progress;
    QLabel* _running;
    QWidget* _done;
    TuningGreyButton* _refresh;
    Subscription _autotuneChanges;
    Subscription _setupChanges;
};

}  // namespace kestrix
