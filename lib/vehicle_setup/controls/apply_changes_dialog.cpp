/*
 * Builds the whole confirmation dialog in its constructor: a scrolling table with one row per
 * queued change, a warning, a reboot note when it applies, the slider and the cancel button. The
 * changes are read once, so the table is a snapshot of what was passed in. No parameter is written
 * here; the outcome is only the dialog's accepted or rejected result.
 */
#include "vehicle_setup/controls/apply_changes_dialog.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/slide_to_confirm.h"
#include "vehicle_setup/controls/setup_dialog_title.h"
#include "vehicle_setup/core/param_value_text.h"
#include "vehicle_setup/core/setup_colors.h"

namespace kestrix {

ApplyChangesDialog::ApplyChangesDialog(QList<ParameterChange> changes, QHash<QString, ParameterType> types,
                                       int systemId, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("寫入 %1 項參數到載具 #%2").arg(changes.size()).arg(systemId));
    setFixedWidth(440);
    auto* layout = new QVBoxLayout(this);

    auto* title = setupDialogTitle(windowTitle(), this);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);

    // Made without a parent because the scroll area takes ownership in setWidget() below.
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    bool anyReboot = false;
    // The same pass that builds the rows gathers anyReboot, so the note under the table appears
    // exactly when at least one row carries the mark.
    for (int row = 0; row < changes.size(); ++row) {
        const ParameterChange& change = changes[row];
        anyReboot = anyReboot || change.reboot;
        // A name without a known type passes nullopt on to the formatter. Both values of a row use
        // the same type, so old and new are formatted alike.
        const std::optional<ParameterType> type =
            types.contains(change.name) ? std::optional(types.value(change.name)) : std::nullopt;
        auto* name = new QLabel(change.name + (change.reboot ? QStringLiteral(" ⟳") : QString()));
        name->setObjectName(QStringLiteral("change-name"));
        name->setFont(fixed);
        auto* current = new QLabel(formatParamValue(change.current, type));
        auto* arrow = new QLabel(QStringLiteral("→"));
        auto* next = new QLabel(formatParamValue(change.value, type));
        QFont bold = next->font();
        bold.setBold(true);
        next->setFont(bold);
        grid->addWidget(name, row, 0);
        grid->addWidget(current, row, 1, Qt::AlignRight);
        grid->addWidget(arrow, row, 2);
        grid->addWidget(next, row, 3);
    }
    grid->setColumnStretch(0, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(table);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(300);
    // Read after the grid is filled, since the size hint depends on the rows. A table 120 pixels
    // high gets a minimum of 120 and one 900 high gets 300, where it scrolls.
    scroll->setMinimumHeight(std::min(300, table->sizeHint().height()));
    layout->addWidget(scroll);

    auto* warning = new QLabel(QStringLiteral("錯誤的輸出或幾何設定會讓馬達反轉或失控。請確認螺旋槳已拆除，再寫入。"), this);
    warning->setWordWrap(true);
    layout->addWidget(warning);
    if (anyReboot) {
        auto* note = new QLabel(QStringLiteral("標示 ⟳ 的參數需要重新開機飛控才會生效。"), this);
        note->setObjectName(QStringLiteral("reboot-note"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(setup_colors::kPending).name()));
        layout->addWidget(note);
    }

    // The timer has the dialog as its receiver, so a dialog destroyed before the next turn gets no
    // accept() call.
    _slider = new SlideToConfirm(
        QStringLiteral("滑動以寫入飛控"),
        // Closed on the next turn: the slider is still handling its own release.
        [this] { QTimer::singleShot(0, this, &QDialog::accept); }, QColor::fromRgba(setup_colors::kFailed), 44,
        this);
    layout->addWidget(_slider);

    _cancel = new QPushButton(QStringLiteral("取消"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // this one.
    _cancel->setAutoDefault(false);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(_cancel);
    layout->addLayout(actions);
    // The focus starts on cancelling, so a stray Space dismisses the dialog and does not reach the
    // slider.
    _cancel->setFocus();
}

}  // namespace kestrix
