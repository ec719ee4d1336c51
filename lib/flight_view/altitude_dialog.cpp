/*
 * Builds a dialog that shows the current altitude and asks for a new one, both relative to Home.
 * The field's starting text and the verdict on what is typed come from shared altitude helpers,
 * and the dialog is handed to askCommandValue, whose task yields the number or nothing.
 */
#include "flight_view/altitude_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "flight_view/takeoff_dialog.h"

namespace kestrix {

ChangeAltitudeDialog::ChangeAltitudeDialog(const QString& prefix, double currentAltitude, QWidget* parent)
    : CommandValueDialog(parent, QStringLiteral("變更高度")) {
    setObjectName(QStringLiteral("change-altitude-dialog"));
    QLabel* header =
        commandDialogText(prefix + QStringLiteral("目前高度 ") + QString::number(currentAltitude, 'f', 1) +
                              QStringLiteral(" m（相對 Home）"),
                          this);
    header->setObjectName(QStringLiteral("change-altitude-header"));
    contentColumn()->addWidget(header);
    addField(QStringLiteral("目標高度（相對 Home）"), QStringLiteral("m"), 1, 120,
             QStringLiteral("change-altitude"), altitudeStartText(currentAltitude));
    contentColumn()->addWidget(
        commandDialogText(QStringLiteral("任務進行中會先停在原地，按「繼續任務」才回到任務。"), this));
    // Comes last, once the field exists. A virtual call from here reaches this class's evaluate(),
    // which the base constructor could not do.
    refresh();
}

CommandFieldVerdict ChangeAltitudeDialog::evaluate(const QString& text) const {
    return altitudeFieldVerdict(text);
}

// Not a coroutine itself: the dialog is created during the call, before the returned task is
// awaited.
QCoro::Task<std::optional<double>> showChangeAltitudeDialog(QWidget* parent, QString prefix,
                                                            double currentAltitude) {
    return askCommandValue(new ChangeAltitudeDialog(prefix, currentAltitude, parent));
}

}  // namespace kestrix
