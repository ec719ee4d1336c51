/*
 * Asks the user to confirm a sensor calibration or a factory reset in a modal dialog, and hands
 * the answer back as a plain return value. The two confirm functions create the dialog, run it and
 * delete it; callers do not handle the dialog themselves. Ordinary calibrations start from a
 * button, while CompassMot and the reset need a slide. Every way out other than accepting counts
 * as a refusal.
 */
#include "vehicle_setup/sensors/calibration_dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/slide_to_confirm.h"
#include "vehicle_setup/controls/setup_dialog_title.h"
#include "vehicle_setup/sensors/calibration_action_button.h"

namespace kestrix {

namespace {

constexpr QRgb kRed = 0xFFE53935;

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = setupDialogTitle(text, parent);
    label->setObjectName(QStringLiteral("title"));
    label->setWordWrap(true);
    return label;
}

QLabel* paragraph(const QString& text, QWidget* parent, const char* colour = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (colour) label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    return label;
}

// Rejecting ends exec with a result other than Accepted, which the confirm functions turn into an
// empty type or false.
QPushButton* cancelButton(QDialog* dialog) {
    auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("calibration-cancel-dialog"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return cancel;
}

}  // namespace

CalibrationConfirmDialog::CalibrationConfirmDialog(CalibrationType type, const QString& title, const QString& body,
                                                   bool offerSimple, QWidget* parent)
    : QDialog(parent), _type(type) {
    setWindowTitle(title);
    setFixedWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(heading(title, this));
    layout->addWidget(paragraph(body, this));
    if (type == CalibrationType::accel || type == CalibrationType::compass)
        layout->addWidget(paragraph(QStringLiteral("開始前請確認飛控與羅盤的安裝方向設定正確。"), this));
    // The box is created only for an accelerometer calibration where the simple kind is on offer,
    // so the start handler tests the pointer before it reads the box.
    if (offerSimple && type == CalibrationType::accel) {
        _simple = new QCheckBox(QStringLiteral("Simple Accelerometer Calibration"), this);
        _simple->setObjectName(QStringLiteral("simple-accel"));
        layout->addWidget(_simple);
        auto* subtitle = paragraph(QStringLiteral("不需翻轉載具，精度較低，適合大型或重型載具。"), this, "#9A9A9A");
        subtitle->setContentsMargins(24, 0, 0, 0);
        layout->addWidget(subtitle);
    }
    if (type == CalibrationType::compassMot) {
        layout->addWidget(paragraph(
            QStringLiteral("拆下螺旋槳翻面後裝到相鄰位置，讓推力朝下；並把機身固定好。遙控器開機、油門保持在最低。"
                           "飛控會解鎖馬達，油門由遙控器控制。"),
            this, "#FFB300"));
        // The timer is bound to the dialog as its context, so if the dialog is destroyed before
        // the next turn, the call is dropped.
        _slider = new SlideToConfirm(
            QStringLiteral("滑動以開始 CompassMot"),
            // Closed on the next turn: the slider is still handling its own release.
            [this] { QTimer::singleShot(0, this, [this] { choose(CalibrationType::compassMot); }); },
            QColor::fromRgba(kRed), 44, this);
        _slider->setObjectName(QStringLiteral("compassmot-slider"));
        layout->addWidget(_slider);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = cancelButton(this);
    actions->addWidget(cancel);
    // CompassMot gets no start button, which would offer a single click as a way round the slide.
    if (type != CalibrationType::compassMot) {
        auto* start = calibrationActionButton(QStringLiteral("開始校正"), [this] {
            // With accel requested, a ticked box yields accelSimple and a clear one yields accel;
            // without the box the requested type is returned unchanged.
            choose(_simple && _simple->isChecked() ? CalibrationType::accelSimple : _type);
        });
        start->setObjectName(QStringLiteral("calibration-confirm"));
        // Buttons in a dialog are auto-default unless told otherwise. With that off, Enter goes to
        // the default button, cancel, even while this one has the focus.
        start->setAutoDefault(false);
        actions->addWidget(start);
    }
    layout->addLayout(actions);
    // Focused first, so Enter does not start a calibration by accident.
    cancel->setDefault(true);
    cancel->setFocus();
}

void CalibrationConfirmDialog::choose(CalibrationType type) {
    // Stored before accept, because accepting ends exec and the caller then reads the choice.
    _chosen = type;
    accept();
}

// The result can differ from the type passed in, as accel may come back as accelSimple, so callers
// must act on the returned value.
std::optional<CalibrationType> confirmCalibration(QWidget* parent, bool offerSimple, const QString& body,
                                                  const QString& title, CalibrationType type) {
    // On the heap: the parent may go while the dialog runs, and takes the dialog with it.
    QPointer<CalibrationConfirmDialog> dialog = new CalibrationConfirmDialog(type, title, body, offerSimple, parent);
    const int outcome = dialog->exec();
    // The guarded pointer turns null if the dialog was destroyed during exec; there is then
    // nothing to read or delete, and the result is a refusal.
    if (!dialog) return std::nullopt;
    // Copied out before the delete below, since the choice lives in the dialog.
    const std::optional<CalibrationType> chosen = outcome == QDialog::Accepted ? dialog->chosen() : std::nullopt;
    delete dialog;
    return chosen;
}

FactoryResetDialog::FactoryResetDialog(int systemId, QWidget* parent) : QDialog(parent) {
    const QString title = QStringLiteral("重設載具 #%1 的感測器校正").arg(systemId);
    setWindowTitle(title);
    setFixedWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(heading(title, this));
    layout->addWidget(paragraph(QStringLiteral("感測器校正參數會恢復為出廠值，之後要重新開機飛控，並重新校正羅盤、"
                                               "陀螺儀與加速度計才能飛行。"),
                                this));
    // There is only one possible action, so the slide accepts directly and no choice is stored.
    _slider = new SlideToConfirm(
        QStringLiteral("滑動以重設"), [this] { QTimer::singleShot(0, this, &QDialog::accept); },
        QColor::fromRgba(kRed), 44, this);
    _slider->setObjectName(QStringLiteral("factory-reset-slider"));
    layout->addWidget(_slider);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = cancelButton(this);
    actions->addWidget(cancel);
    layout->addLayout(actions);
    cancel->setDefault(true);
    cancel->setFocus();
}

bool confirmFactoryReset(QWidget* parent, int systemId) {
    QPointer<FactoryResetDialog> dialog = new FactoryResetDialog(systemId, parent);
    const int outcome = dialog->exec();
    if (!dialog) return false;
    // Deleted by hand, or a dialog with a parent would stay until the parent goes. The outcome is
    // a local copy and remains valid afterwards.
    delete dialog;
    return outcome == QDialog::Accepted;
}

}  // namespace kestrix
