/*
 * Asks for confirmation of a risky step with a warning text and a slide, and holds the warning
 * texts for autotune and automatic mode switching. ask() opens the dialog and returns at once; the
 * answer arrives later through the callback, true for a completed slide and false for any other
 * way of closing.
 */
#include "tuning/px4/tuning_confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/slide_to_confirm.h"

namespace kestrix {

TuningConfirmDialog::TuningConfirmDialog(const QString& title, const QStringList& lines, const QString& slideLabel,
                                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* content = new QWidget(this);
    content->setFixedWidth(440);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // Each list entry becomes one line, so an empty string in the warning lists below gives a
    // blank line between paragraphs.
    auto* text = new QLabel(lines.join(QLatin1Char('\n')), content);
    text->setObjectName(QStringLiteral("warning-text"));
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(16);
    _slide = new SlideToConfirm(
        slideLabel,
        // Closed on the next turn: the slide is still handling its own release.
        [this] { QTimer::singleShot(0, this, &QDialog::accept); }, QColor::fromRgba(0xFFE53935), 44, content);
    _slide->setObjectName(QStringLiteral("confirm-slide"));
    column->addWidget(_slide);
    layout->addWidget(content);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setFlat(true);
    // Cancel is the default button and also takes the focus, so a stray press of Enter or Space
    // refuses and does not confirm.
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    layout->addLayout(actions);
    cancel->setFocus();
}

TuningConfirmDialog* TuningConfirmDialog::ask(QWidget* parent, const QString& title, const QStringList& lines,
                                              const QString& slideLabel, std::function<void(bool)> answered) {
    auto* dialog = new TuningConfirmDialog(title, lines, slideLabel, parent);
    // The dialog deletes itself after closing; the returned pointer must not be used beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished is emitted for accept and reject alike, so Cancel and Escape also bring an answer.
    // The callback may outlive what the caller worked with, so callers capture weak pointers.
    connect(dialog, &QDialog::finished, dialog,
            [answered = std::move(answered)](int result) { answered(result == QDialog::Accepted); });
    dialog->open();
    return dialog;
}

// The closing line agrees with the notice AutotunePanel shows during a tune: the ground station
// has no way to stop it.
QStringList autotuneWarningLines() {
    return {QStringLiteral("警告！"),
            QString(),
            QStringLiteral("自動調參要謹慎執行，開始前載具必須已經飛得夠穩。"),
            QString(),
            QStringLiteral("開始之前請確認："),
            QStringLiteral("1. 已閱讀自動調參說明並完成前置步驟"),
            QStringLiteral("2. 目前的增益足以在中等擾動下穩住機體"),
            QStringLiteral("3. 發生任何意外時，飛手已準備好撥動遙控器搖桿中止"),
            QString(),
            QStringLiteral("開始之後地面站無法停止它，只能由飛手撥動搖桿中止。")};
}

// The modes named here also appear in the hint line of AutoModeStatus; keep the two texts in step
// when either changes.
QStringList autoModeWarningLines() {
    return {QStringLiteral("開啟後，圖表的 Start 與 Stop 會同時切換飛行模式："),
            QString(),
            QStringLiteral("Start：切換到 Stabilized。油門與姿態改由飛手直接控制，飛機不再自動定高、定點。"),
            QStringLiteral("Stop：切換到 Hold，飛機在原地懸停。"),
            QString(),
            QStringLiteral("開啟前請確認飛手已握好遙控器，油門桿在能維持懸停的位置。開啟時圖表會先停止，下一次按 Start 才切換模式。")};
}

}  // namespace kestrix
