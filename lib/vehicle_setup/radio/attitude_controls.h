#pragma once

#include <QWidget>
#include <array>
#include <optional>

#include "telemetry/drone_status.h"
#include "vehicle_setup/radio/radio_mapping.h"

class QLabel;

namespace kestrix {

class RcBar;

// One bar per stick function (Pitch, Roll, Yaw, Throttle): where the stick stands from its
// trim, with its channel and live value.
class AttitudeControls : public QWidget {
    Q_OBJECT
  public:
    explicit AttitudeControls(QWidget* parent = nullptr);

    void setInputs(const RadioMapping& mapping, const std::optional<RcStatus>& rc);
    // The value text of a function's bar.
    QString valueText(RcFunction function) const;

  private:
    struct Bar {
        RcFunction function;
        QLabel* label;
        RcBar* bar;
        QLabel* value;
    };
    std::array<Bar, 4> _bars;
};

}  // namespace kestrix
