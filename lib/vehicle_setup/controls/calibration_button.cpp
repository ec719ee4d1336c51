/*
 * Gives a push button its fixed look: a font size, a pointing-hand cursor and one style sheet
 * whose hover and disabled rules override the base rule by state.
 */
#include "vehicle_setup/controls/calibration_button.h"

namespace kestrix {

CalibrationButton::CalibrationButton(const QString& label, QWidget* parent) : QPushButton(label, parent) {
    QFont f = font();
    f.setPointSizeF(11.5);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(
        "QPushButton { background: #1E9BE9; color: white; border: none; border-radius: 4px; padding: 6px 16px; }"
        "QPushButton:hover { background: #3AA9EE; }"
        "QPushButton:disabled { background: rgba(30,155,233,0.35); color: #9A9A9A; }"));
}

}  // namespace kestrix
