/*
 * Turns a write status into one coloured line of text. Without a status it shrinks to an empty 4
 * px gap; with one it grows to fit the wording for sending, confirmed or failed.
 */
#include "tuning/controls/tuning_write_status_line.h"

#include "vehicle_setup/core/write_failure_text.h"

namespace kestrix {

TuningWriteStatusLine::TuningWriteStatusLine(const QString& name, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("tuning-status-") + name);
    QFont small = font();
    small.setPointSizeF(10.5);
    setFont(small);
    setWordWrap(true);
    setStatus(std::nullopt, std::nullopt);
}

void TuningWriteStatusLine::setStatus(std::optional<ParameterWriteStatus> status, std::optional<Failure> failure) {
    if (!status) {
        setText({});
        setFixedHeight(4);
        return;
    }
    // setFixedHeight(4) set both the minimum and the maximum, so both have to be lifted or the
    // text would stay clipped to the gap.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    QString text;
    QString colour;
    switch (*status) {
        case ParameterWriteStatus::sending:
            text = QStringLiteral("已送出，等待飛控確認…");
            colour = QStringLiteral("#1E9BE9");
            break;
        case ParameterWriteStatus::confirmed:
            text = QStringLiteral("飛控已確認");
            colour = QStringLiteral("#00E04B");
            break;
        case ParameterWriteStatus::failed:
            // A failure without a reason says that the flight controller did not confirm, so the
            // sentence is complete either way.
            text = QStringLiteral("寫入失敗：") +
                   (failure ? writeFailureText(*failure) : QStringLiteral("飛控沒有確認")) +
                   QStringLiteral("，飛控維持原值");
            colour = QStringLiteral("#E53935");
            break;
    }
    setStyleSheet(QStringLiteral("color: %1; font-size: 10.5pt;").arg(colour));
    setText(text);
}

}  // namespace kestrix
