#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

#include "flight_view/command_dialog.h"

namespace kestrix {

// Asks for a new altitude (m, relative to Home); the field starts at the current altitude in
// whole metres when that is above 0.
class ChangeAltitudeDialog : public CommandValueDialog {
    Q_OBJECT

  public:
    // prefix: " #3 號機 ".
    ChangeAltitudeDialog(const QString& prefix, double currentAltitude, QWidget* parent);

  protected:
    CommandFieldVerdict evaluate(const QString& text) const override;
};

QCoro::Task<std::optional<double>> showChangeAltitudeDialog(QWidget* parent, QString prefix,
                                                            double currentAltitude);

}  // namespace kestrix
