/*
 * Builds a fixed-width confirmation with a danger text, an explanation, a slider and a cancel
 * button. It writes nothing itself: a completed slide ends it as accepted, cancel ends it as
 * rejected, and the caller acts on that result. The layout is filled first and measured last, so a
 * new widget has to be added before the minimum height is set.
 */
#include "vehicle_setup/esc/esc_calibration_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/slide_to_confirm.h"
#include "vehicle_setup/controls/setup_dialog_title.h"
#include "vehicle_setup/core/setup_colors.h"

namespace kestrix {

EscCalibrationDialog::EscCalibrationDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("escCalibrationDialog"));
    setWindowTitle(QStringLiteral("ESC 校準"));
    setFixedWidth(420);
    auto* layout = new QVBoxLayout(this);

    // Reads the window title, which therefore has to be set first.
    auto* title = setupDialogTitle(windowTitle(), this);
    layout->addWidget(title);

    auto* danger = new QLabel(QStringLiteral("校準時飛控會先輸出最大油門訊號，馬達可能全速轉動。請先拆除所有螺旋槳。"), this);
    danger->setObjectName(QStringLiteral("danger"));
    danger->setWordWrap(true);
    danger->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(setup_colors::kFailed).name()));
    layout->addWidget(danger);

    auto* explain =
        new QLabel(QStringLiteral("確認後會將 ESC_CALIBRATION 設為 3，飛控下次上電時自動校準 ESC，完成後自行恢復。"), this);
    explain->setWordWrap(true);
    layout->addWidget(explain);
    layout->addSpacing(8);

    _slider = new SlideToConfirm(
        QStringLiteral("螺旋槳已拆除，滑動以開始"),
        // Closed on the next turn: the slider is still handling its own release.
        [this] { QTimer::singleShot(0, this, &QDialog::accept); }, QColor::fromRgba(setup_colors::kFailed), 44, this);
    layout->addWidget(_slider);

    _cancel = new QPushButton(QStringLiteral("取消"), this);
    // Keeps Enter from pressing this button although it has the focus; Space still does.
    _cancel->setAutoDefault(false);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(_cancel);
    layout->addLayout(actions);
    _cancel->setFocus();
    // A window does not grow by itself for its wrapped text.
    ensurePolished();
    // The texts wrap at the 420 pixels fixed above, and the height is computed for that width.
    setMinimumHeight(layout->totalHeightForWidth(width()));
}

}  // namespace kestrix
