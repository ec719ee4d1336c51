#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

#include "flight_view/command_dialog.h"

namespace kestrix {

// Asks for the take-off altitude (m, relative to Home) of the vehicle. The field starts empty.
class TakeoffDialog : public CommandValueDialog {
    Q_OBJECT

  public:
    TakeoffDialog(int systemId, QWidget* parent);

  protected:
    CommandFieldVerdict evaluate(const QString& text) const override;
};

// The altitude, or none when the dialog was cancelled or dismissed.
QCoro::Task<std::optional<double>> showTakeoffDialog(QWidget* parent, int systemId);

// The altitude of an entry, or the error under a field that does not parse.
CommandFieldVerdict altitudeFieldVerdict(const QString& text);

// Whole metres, rounded half away from zero, for a finite altitude above 0; else empty.
QString altitudeStartText(double altitude);

}  // namespace kestrix
