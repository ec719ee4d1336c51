#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "core/stream.h"
#include "tuning/pid/pid_tuning_state.h"

class QLabel;

namespace kestrix {

class PidTuningCubit;
class TuningChart;
class TuningGreyButton;

// The text over the advanced view's chart while it shows nothing useful, or none.
std::optional<QString> arduTuningChartMessage(const PidTuningState& state);

// The live rate chart of the selected axis with its title, legend and run buttons.
class ArduTuningChartArea final : public QWidget {
    Q_OBJECT

  public:
    explicit ArduTuningChartArea(std::shared_ptr<PidTuningCubit> tuning, QWidget* parent = nullptr);
    TuningChart* chart() const { return _chart; }

  private:
    void render(const PidTuningState& state);

    QLabel* _title;
    TuningChart* _chart;
    TuningGreyButton* _run;
    std::optional<bool> _running;
    Subscription _changes;
};

}  // namespace kestrix
