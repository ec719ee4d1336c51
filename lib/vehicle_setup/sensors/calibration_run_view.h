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
        // Restarts the vehicle; offered when it will not cancel the calibration. None: not offered.
        std::function<void()> onReboot;
    };

    CalibrationRunView(const CalibrationProgress& progress, const std::vector<CalibrationMessage>& messages,
                       bool cancelRequested, const std::optional<Failure>& actionFailure, Actions actions,
                       QWidget* parent = nullptr);
};

// The note on a calibration the vehicle would not cancel.
inline const QString kCancelRefusedText =
    QStringLiteral("飛控不接受取消，這項校正會一直開著，直到飛控重新開機。要結束它，請重新開機飛控。");
inline const QString kRebootVehicleLabel = QStringLiteral("重新開機飛控");

// "干擾 37%　電流 — A".
QString compassMotReadingText(double interference, std::optional<double> current);

}  // namespace kestrix
