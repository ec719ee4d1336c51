#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "tuning/controls/tuning_chart_panel.h"
#include "tuning/pid/pid_tuning_state.h"

namespace kestrix {

class PidTuningCubit;

// The text over the advanced view's chart while it shows nothing useful, or none.
std::optional<QString> arduTuningChartMessage(const PidTuningState& state);

// The live rate chart of the selected axis with its title, legend and run buttons.
class ArduTuningChartArea final : public TuningChartPanel {
    Q_OBJECT

  public:
    explicit ArduTuningChartArea(const std::shared_ptr<PidTuningCubit>& tuning, QWidget* parent = nullptr);
};

}  // namespace kestrix
