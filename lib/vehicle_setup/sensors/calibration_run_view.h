#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/failure.h"
#include "native/calibration_progress.h"

namespace kestrix {

// A running or finished sensor calibration: progress, what to do now, the sides, the compasses,
// the CompassMot readings, the autopilot's messages and the next / finish / cancel / close
// buttons. It sends nothing itself: its owner adds the events.
class CalibrationRunView : public QWidget {
    Q_OBJECT
  public:
    struct Actions {
        std::function<void()> onCancel;
        std::function<void()> onProceed;
        std::function<void()> onDismiss;
    };

    CalibrationRunView(const CalibrationProgress& progress, const std::vector<CalibrationMessage>& messages,
                       bool cancelRequested, const std::optional<Failure>& actionFailure, Actions actions,
                       QWidget* parent = nullptr);
};

// "干擾 37%　電流 — A".
QString compassMotReadingText(double interference, std::optional<double> current);

}  // namespace kestrix
