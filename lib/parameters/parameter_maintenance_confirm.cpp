/*
 * Builds a modal dialog for one maintenance action and suspends the caller until it finishes. The
 * slider is the only control wired to accept; the cancel button rejects. The answer is read from
 * the dialog's result after its finished signal, and the dialog is then scheduled for deletion. It
 * sends nothing to the vehicle itself.
 */
#include "parameters/parameter_maintenance_confirm.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "core/slide_to_confirm.h"
#include "core/status_colors.h"

namespace kestrix {

QCoro::Task<bool> confirmParameterMaintenance(QWidget* parent, ParameterMaintenanceAction action, int systemId) {
    const bool reboot = action == ParameterMaintenanceAction::reboot;
    // Destroying the parent also deletes the dialog, possibly while this coroutine is suspended;
    // the QPointer then turns null instead of dangling.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("parameter-maintenance-dialog"));
    dialog->setModal(true);
    dialog->setWindowTitle(reboot ? QStringLiteral("重新開機載具 #%1 的飛控").arg(systemId)
                                  : QStringLiteral("將載具 #%1 的全部參數重設為預設值").arg(systemId));
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(dialog->windowTitle(), dialog);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto* body = new QLabel(
        reboot ? QStringLiteral("飛控會重新啟動，連線中斷約數十秒，恢復後再重新讀取參數。需要重新開機才生效的參數會在這之後生效。")
               : QStringLiteral("所有參數（包含感測器校正、遙控器校正、飛行模式與失控保護設定）會恢復為韌體預設值，重新開機飛控後生效。之後必須重新設定與校正才能飛行。建議先用 Tools → Save to file 備份目前的參數。"),
        dialog);
    body->setWordWrap(true);
    body->setFixedWidth(440);
    auto* slide = new SlideToConfirm(reboot ? QStringLiteral("滑動以重新開機") : QStringLiteral("滑動以重設全部參數"),
                                     [dialog] {
                                         if (dialog) dialog->accept();
                                     },
                                     status_colors::color(status_colors::kRed), 44, dialog);
    slide->setObjectName(QStringLiteral("parameter-maintenance-slide"));
    slide->setFixedWidth(440);
    auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("parameter-maintenance-cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addSpacing(16);
    layout->addWidget(slide);
    layout->addLayout(buttons);
    dialog->open();
    // Keyboard input starts on cancel, so a stray key press does not land on the slider.
    cancel->setFocus();
    // open() returned at once; the wait happens here, with the event loop still running.
    co_await qCoro(dialog.data(), &QDialog::finished);
    // A dialog destroyed before it could be answered counts as not confirmed.
    if (!dialog) co_return false;
    // Must be read before deletion is scheduled; closing the window or pressing Escape also ends
    // as rejected.
    const bool confirmed = dialog->result() == QDialog::Accepted;
    dialog->deleteLater();
    co_return confirmed;
}

}  // namespace kestrix
