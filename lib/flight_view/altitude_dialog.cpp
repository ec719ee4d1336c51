#include "flight_view/altitude_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "flight_view/takeoff_dialog.h"
#include "mission/command_values.h"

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
    refresh();
}

CommandFieldVerdict ChangeAltitudeDialog::evaluate(const QString& text) const {
    const std::optional<double> altitude = parseChangeAltitude(text);
    return {altitude, altitude ? QString() : QString::fromUtf8(kAltitudeFieldError)};
}

QCoro::Task<std::optional<double>> showChangeAltitudeDialog(QWidget* parent, QString prefix,
                                                            double currentAltitude) {
    QPointer<ChangeAltitudeDialog> dialog = new ChangeAltitudeDialog(prefix, currentAltitude, parent);
    DialogAnswer answer{dialog.data()};
    const bool confirmed = co_await answer;
    if (!confirmed || !dialog) co_return std::nullopt;
    co_return dialog->value();
}

}  // namespace kestrix
