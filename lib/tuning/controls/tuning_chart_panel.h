#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/stream.h"
#include "tuning/pid/pid_tuning_state.h"

class QHBoxLayout;
class QLabel;

namespace kestrix {

class PidTuningCubit;
class TuningChart;
class TuningGreyButton;

// The text over the chart while it shows nothing useful, or none.
std::optional<QString> tuningChartMessage(const PidTuningState& state);

// What one autopilot's chart column says, and the prefix of its parts' object names.
struct TuningChartTexts {
    QString namePrefix;
    QString response;
    QString setpoint;
    QString clear;
    QString stop;
    QString start;
    std::optional<QString> (*message)(const PidTuningState&);
};

// The live chart of the selected axis with its title, legend and the clear and run buttons.
class TuningChartPanel : public QWidget {
    Q_OBJECT

  public:
    TuningChart* chart() const { return _chart; }

  protected:
    TuningChartPanel(const std::shared_ptr<PidTuningCubit>& tuning, TuningChartTexts texts, QWidget* parent);
    // Puts `widget` on the button row after the run button, `gap` after what is already there.
    void addButton(QWidget* widget, int gap);

  private:
    void render(const PidTuningState& state);

    TuningChartTexts _texts;
    QLabel* _title;
    TuningChart* _chart;
    QHBoxLayout* _buttons;
    TuningGreyButton* _run;
    std::optional<bool> _running;
    Subscription _changes;
};

}  // namespace kestrix
