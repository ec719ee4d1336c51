/*
 * Builds a DangerousCommandDialog for one vehicle, changes its button labels, style, order and
 * focus to suit this question, then suspends the caller until the answer comes.
 */
#include "flight_view/mission_run_terminate_dialog.h"

#include <QBoxLayout>
#include <QColor>
#include <QPushButton>

#include "core/app_theme.h"
#include "flight_view/dangerous_command_dialog.h"

namespace kestrix {

QCoro::Task<bool> askTerminateMission(QWidget* parent, int systemId) {
    auto* dialog = new DangerousCommandDialog(
        QStringLiteral("終止任務"),
        QStringLiteral("確定要讓 #") + QString::number(systemId) + QStringLiteral(" 號機終止任務並返航嗎？"),
        parent);
    dialog->setObjectName(QStringLiteral("terminate-mission-dialog"));
    QPushButton* yes = dialog->confirmButton();
    QPushButton* no = dialog->cancelButton();
    yes->setText(QStringLiteral("確定"));
    no->setText(QStringLiteral("否"));
    no->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
                       " padding: 8px 18px; font-size: 14px; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(QColor::fromRgba(AppTheme::kPrimary).name(),
                 QColor::fromRgba(AppTheme::kPageBackground).name(),
                 QColor::fromRgba(AppTheme::kOnSurface).name()));
    // "確定" first, then the prominent "否".
    if (auto* outer = qobject_cast<QBoxLayout*>(dialog->layout())) {
        // The buttons sit in a row nested in the outer layout. An item without a box layout gives
        // null, and a row without the confirm button gives index -1, so both are skipped.
        for (int i = 0; i < outer->count(); ++i) {
            auto* row = qobject_cast<QBoxLayout*>(outer->itemAt(i)->layout());
            if (!row || row->indexOf(yes) < 0) continue;
            row->removeWidget(yes);
            // The index is looked up after the removal because removing shifts it: [no, yes]
            // becomes [no], then inserting at 0 gives [yes, no].
            row->insertWidget(row->indexOf(no), yes);
        }
    }
    no->setFocus();
    DialogAnswer answer{dialog};
    co_return co_await answer;
}

}  // namespace kestrix
