#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "core/stream.h"
#include "tuning/controls/tuning_chart_panel.h"
#include "tuning/pid/pid_tuning_state.h"

namespace kestrix {

class AutoModeCheck;
class AutoModeStatus;
class PidTuningCubit;
class TelemetryBloc;

// The live chart of the selected axis with its title, legend and run buttons, and on the rate
// and attitude controllers the automatic flight-mode switch.
class TuningChartArea final : public TuningChartPanel {
    Q_OBJECT

  public:
    TuningChartArea(std::shared_ptr<PidTuningCubit> tuning, std::shared_ptr<TelemetryBloc> telemetry, int systemId,
                    QWidget* parent = nullptr);

  private:
    void follow(const PidTuningState& state);

    AutoModeCheck* _autoMode;
    AutoModeStatus* _autoModeStatus;
    std::optional<bool> _modeControls;
    Subscription _changes;
};

}  // namespace kestrix
