/*
 * Builds the take-off altitude prompt and holds two altitude helpers, one judging an entry and one
 * formatting a starting text; the dialog's evaluate simply passes its text to the first.
 */
#include "flight_view/takeoff_dialog.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "mission/command_values.h"

namespace kestrix {

TakeoffDialog::TakeoffDialog(int systemId, QWidget* parent)
    : CommandValueDialog(parent, QStringLiteral("起飛")) {
    setObjectName(QStringLiteral("takeoff-dialog"));
    contentColumn()->addWidget(commandDialogText(
        QStringLiteral("要讓 #%1 號機起飛到這個高度嗎？（相對 Home）").arg(systemId), this));
    addField(QStringLiteral("目標高度（相對 Home）"), QStringLiteral("m"), 1, 120,
             QStringLiteral("takeoff-altitude"), QString());
    refresh();
}

CommandFieldVerdict TakeoffDialog::evaluate(const QString& text) const { return altitudeFieldVerdict(text); }

CommandFieldVerdict altitudeFieldVerdict(const QString& text) {
    const std::optional<double> altitude = parseChangeAltitude(text);
    // Carries either an altitude with an empty message or no altitude with the error, never both.
    return {altitude, altitude ? QString() : QString::fromUtf8(kAltitudeFieldError)};
}

QString altitudeStartText(double altitude) {
    // Keeps NaN and infinity away from the integer cast, which is undefined for them; 12.5 gives
    // "13".
    if (!std::isfinite(altitude) || altitude <= 0.0) return {};
    return QString::number(static_cast<qint64>(std::round(altitude)));
}

QCoro::Task<std::optional<double>> showTakeoffDialog(QWidget* parent, int systemId) {
    return askCommandValue(new TakeoffDialog(systemId, parent));
}

}  // namespace kestrix
