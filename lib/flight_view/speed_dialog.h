#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

#include "flight_view/command_dialog.h"

namespace kestrix {

// Asks for a new speed in km/h within 18..72 and answers it in m/s (not rounded).
class ChangeSpeedDialog : public CommandValueDialog {
    Q_OBJECT

  public:
    ChangeSpeedDialog(std::optional<double> groundSpeed, const QString& prefix, QWidget* parent);

  protected:
    CommandFieldVerdict evaluate(const QString& text) const override;
};

QCoro::Task<std::optional<double>> showChangeSpeedDialog(QWidget* parent, std::optional<double> groundSpeed,
                                                         QString prefix);

}  // namespace kestrix
