/*
 * Builds a dialog that speaks km/h to the user and answers in m/s. A known ground speed is shown
 * in the header and seeds the field; evaluate then turns an entry into either a value with its m/s
 * preview or an error text.
 */
#include "flight_view/speed_dialog.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "mission/command_values.h"

namespace kestrix {

namespace {

// NaN and infinity count as unknown, just like an absent value.
bool knownSpeed(std::optional<double> speed) { return speed && std::isfinite(*speed); }

// A speed of 10 m/s reads as 36.0 km/h with 10.0 m/s in brackets.
QString header(std::optional<double> groundSpeed, const QString& prefix) {
    if (!knownSpeed(groundSpeed)) return prefix + QStringLiteral("目前地速未知");
    return prefix + QStringLiteral("目前地速 ") + QString::number(*groundSpeed * 3.6, 'f', 1) +
           QStringLiteral(" km/h（") + QString::number(*groundSpeed, 'f', 1) + QStringLiteral(" m/s）");
}

// Whole km/h: 7.3 m/s is 26.28 and gives "26". A standing or unknown speed leaves the field empty.
QString startingKmh(std::optional<double> groundSpeed) {
    if (!knownSpeed(groundSpeed) || *groundSpeed <= 0.0) return {};
    return QString::number(static_cast<qint64>(std::round(*groundSpeed * 3.6)));
}

}  // namespace

ChangeSpeedDialog::ChangeSpeedDialog(std::optional<double> groundSpeed, const QString& prefix,
                                     QWidget* parent)
    : CommandValueDialog(parent, QStringLiteral("變更速度")) {
    setObjectName(QStringLiteral("change-speed-dialog"));
    QLabel* headerLabel = commandDialogText(header(groundSpeed, prefix), this);
    headerLabel->setObjectName(QStringLiteral("change-speed-header"));
    contentColumn()->addWidget(headerLabel);
    addField(QStringLiteral("目標速度"), QStringLiteral("km/h"), kChangeSpeedMinKmh, kChangeSpeedMaxKmh,
             QStringLiteral("change-speed"), startingKmh(groundSpeed));
    contentColumn()->addWidget(
        commandDialogText(QStringLiteral("多旋翼改地速，固定翼改空速；任務不會中斷。"), this));
    // Runs here and not in the base constructor, where a virtual call could not yet reach this
    // class's evaluate.
    refresh();
}

CommandFieldVerdict ChangeSpeedDialog::evaluate(const QString& text) const {
    if (const std::optional<double> speed = parseChangeSpeedKmh(text)) {
        return {speed,
                QStringLiteral("= ") + QString::number(*speed, 'f', 2) + QStringLiteral(" m/s（送出值）")};
    }
    QString error = QStringLiteral("請輸入 18–72 km/h（5–20 m/s）");
    bool ok = false;
    // A refused number is still converted for the hint: "90" adds 25.00 m/s, while "abc" adds
    // nothing.
    const double typed = text.trimmed().toDouble(&ok);
    if (ok)
        error += QStringLiteral("，目前 = ") + QString::number(typed / 3.6, 'f', 2) + QStringLiteral(" m/s");
    return {std::nullopt, error};
}

QCoro::Task<std::optional<double>> showChangeSpeedDialog(QWidget* parent, std::optional<double> groundSpeed,
                                                         QString prefix) {
    return askCommandValue(new ChangeSpeedDialog(groundSpeed, prefix, parent));
}

}  // namespace kestrix
