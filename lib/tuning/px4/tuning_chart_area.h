#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "core/stream.h"
#include "tuning/pid/pid_tuning_state.h"

class QLabel;

namespace kestrix {

class AutoModeCheck;
class AutoModeStatus;
class PidTuningCubit;
class TelemetryBloc;
class TuningChart;
class TuningGreyButton;

// The text over the chart while it shows nothing useful, or none.
std::optional<QString> tuningChartMessage(const PidTuningState& state);

// The live chart of the selected axis with its title, legend and run buttons, and on the rate
// and attitude controllers the automatic flight-mode switch.
class TuningChartArea final : public QWidget {
    Q_OBJECT

  public:
    TuningChartArea(std::shared_ptr<PidTuningCubit> tuning, std::shared_ptr<TelemetryBloc> telemetry, int systemId,
                    QWidget* parent = nullptr);
    TuningChart* chart() const { return _chart; }

  private:
    void follow(const PidTuningState& state);

    QLabel* _title;
    TuningChart* _chart;
    TuningGreyButton* _run;
    AutoModeCheck* _autoMode;
    AutoModeStatus* _autoModeStatus;
    std::optional<bool> _running;
    std::optional<bool> _modeControls;
    Subscription _changes;
};

}  // namespace kestrix
