/*
 * Builds the full parameters page: the list view, and below it a bar that shows while edits are
 * pending or being written. Edits live in the session, whose state changes redraw the bar.
 * Applying takes two steps, a confirmation dialog and then the session's write, and the page keeps
 * the outcome of the last write for the failure text. The coroutines here hold guarded pointers,
 * because the page or the dialog can be destroyed while they wait.
 */
#include "parameters/parameters_page.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "core/slide_to_confirm.h"
#include "core/status_colors.h"
#include "parameters/parameter_value_text.h"
#include "parameters/parameters_view.h"

namespace kestrix {

// Picks the operator's sentence by failure kind, with a general one for kinds not listed. A
// mismatch also shows the value read back, formatted with neither type nor description since the
// failure carries only the number.
QString parameterWriteFailureText(const Failure& failure) {
    switch (failure.kind) {
        case FailureKind::ParameterMismatch:
            return QStringLiteral("飛控沒有接受這個值（目前為 ") + parameterNumberText(std::nullopt, nullptr, failure.readBack) +
                   QStringLiteral("）");
        case FailureKind::InvalidInput:
            // Other invalid input leaves the switch and gets the general sentence.
            if (failure.message.contains(QStringLiteral("armed"))) return QStringLiteral("飛機已解鎖，已停止寫入");
            break;
        case FailureKind::Timeout:
            return QStringLiteral("飛控沒有在時限內確認");
        case FailureKind::Link:
            return QStringLiteral("連線中斷");
        default:
            break;
    }
    return QStringLiteral("寫入失敗");
}

// Lists each pending edit as old value → new value and completes with true only when the slide is
// carried through. The state is read just while the dialog is built, before the first suspension,
// so later edits do not change the list.
QCoro::Task<bool> confirmParameterApply(QWidget* parent, const ParameterSetupState& state) {
    // Guarded because the parent can delete the dialog during the wait below.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("parameter-apply-dialog"));
    dialog->setModal(true);
    dialog->setWindowTitle(
        QStringLiteral("寫入 %1 項參數到載具 #%2").arg(state.pending.size()).arg(state.target.systemId));
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(dialog->windowTitle(), dialog);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title);
    for (const auto& [name, value] : state.pending) {
        const auto type = state.params.typeOf(name);
        auto* row = new QLabel(name + QStringLiteral("　") +
                                   parameterNumberText(type, nullptr, state.params[name].value_or(0.0)) +
                                   QStringLiteral(" → <b>") + parameterNumberText(type, nullptr, value) +
                                   QStringLiteral("</b>"),
                               dialog);
        // Set explicitly so that the bold tags around the new value are rendered.
        row->setTextFormat(Qt::RichText);
        layout->addWidget(row);
    }
    auto* warning = new QLabel(QStringLiteral("錯誤的輸出或幾何設定會讓馬達反轉或失控。請確認螺旋槳已拆除，再寫入。"), dialog);
    warning->setWordWrap(true);
    warning->setFixedWidth(440);
    layout->addWidget(warning);
    auto* slide = new SlideToConfirm(QStringLiteral("滑動以寫入飛控"),
                                     [dialog] {
                                         if (dialog) dialog->accept();
                                     },
                                     status_colors::color(status_colors::kRed), 44, dialog);
    slide->setObjectName(QStringLiteral("parameter-apply-slide"));
    slide->setFixedWidth(440);
    layout->addWidget(slide);
    auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Unlike exec, open returns at once, so the wait happens in the coroutine without a nested
    // event loop.
    dialog->open();
    // Focus starts on cancel, so a reflexive Enter or space closes the dialog without writing.
    cancel->setFocus();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // A dialog destroyed with its parent counts as not confirmed.
    if (!dialog) co_return false;
    const bool confirmed = dialog->result() == QDialog::Accepted;
    dialog->deleteLater();
    co_return confirmed;
}

ParametersPage::ParametersPage(std::shared_ptr<ParametersBloc> parameters,
                               std::unique_ptr<VehicleParameterSession> session, Say say, QWidget* parent)
    : QWidget(parent), _parameters(std::move(parameters)), _session(std::move(session)) {
    setObjectName(QStringLiteral("parameters-page"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 8, 8, 0);
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("parameters-page-back"));
    back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { emit finished(); });
    top->addWidget(back);
    top->addStretch();
    column->addLayout(top);
    // The view receives references to the bloc and the session, so both must outlive it; the
    // destructor deletes it first for that reason.
    _view = new ParametersView(*_parameters, *_session, std::move(say), this);
    column->addWidget(_view, 1);

    _bar = new QWidget(this);
    _bar->setObjectName(QStringLiteral("parameters-pending-bar"));
    _bar->setStyleSheet(QStringLiteral("#parameters-pending-bar { background: #1a1d24; }"));
    auto* barRow = new QHBoxLayout(_bar);
    auto* lines = new QVBoxLayout;
    _pendingLine = new QLabel(_bar);
    _pendingLine->setObjectName(QStringLiteral("parameters-pending-line"));
    _failureLine = new QLabel(_bar);
    _failureLine->setObjectName(QStringLiteral("parameters-write-failure"));
    _failureLine->setStyleSheet(QStringLiteral("color: #e53935;"));
    _failureLine->setWordWrap(true);
    lines->addWidget(_pendingLine);
    lines->addWidget(_failureLine);
    _discard = new QPushButton(QStringLiteral("放棄變更"), _bar);
    _discard->setObjectName(QStringLiteral("parameters-discard"));
    _apply = new QPushButton(_bar);
    _apply->setObjectName(QStringLiteral("parameters-apply"));
    connect(_discard, &QPushButton::clicked, this, [this] {
        // Cleared before the session discards, so a redraw triggered by the discard no longer
        // finds the old failure.
        _writeFailure.reset();
        _session->discard();
    });
    connect(_apply, &QPushButton::clicked, this, [this] { confirmAndApply(); });
    barRow->addLayout(lines, 1);
    barRow->addWidget(_discard);
    barRow->addWidget(_apply);
    column->addWidget(_bar);

    // Subscribed before the session starts, so states announced during the start are not missed.
    // The direct renderBar call below covers the case where none has come yet.
    _subscription = _session->setupStates().listen([this](const ParameterSetupState& state) { renderBar(state); });
    _parameters->add(ParametersStarted{});
    _session->start();
    renderBar(_session->setupState());
}

ParametersPage::~ParametersPage() {
    // The view follows the session and the state holder: it goes first.
    delete _view;
    // Stops session states from reaching renderBar while the page's members are being torn down.
    _subscription = {};
    // Closed explicitly because the bloc is shared: dropping this pointer alone would not end it
    // while another holder remains.
    _parameters->close();
}

// Redraws the whole bar from the session state and the stored write failure, so it can be called
// at any time and in any order.
void ParametersPage::renderBar(const ParameterSetupState& state) {
    const int n = state.pending.size();
    _bar->setVisible(n > 0 || state.applying);
    if (state.applying) {
        _pendingLine->setText(QStringLiteral("正在寫入飛控…（剩 %1 項）").arg(n));
        _pendingLine->setStyleSheet(QString());
    } else {
        _pendingLine->setText(QStringLiteral("有 %1 項參數變更尚未套用").arg(n));
        _pendingLine->setStyleSheet(QStringLiteral("color: #ffb300;"));
    }
    QString failedName;
    for (auto it = state.marks.begin(); it != state.marks.end(); ++it) {
        // A failed mark counts only while its edit is still pending; one left on a discarded edit
        // is not named.
        if (it.value() == FieldMark::failed && state.pending.contains(it.key())) failedName = it.key();
    }
    // Without pending edits the failure line stays hidden, even if a failure is still stored.
    _failureLine->setVisible(_writeFailure.has_value() && n > 0);
    if (_writeFailure)
        _failureLine->setText(failedName + QStringLiteral(" ") + parameterWriteFailureText(*_writeFailure) +
                              QStringLiteral("，已停止；這一項與之後的 %1 項都沒有寫入。")
                                  .arg(failedName.isEmpty() ? n : n - 1));
    // Both buttons vanish during a write, so it can be neither discarded nor started twice from
    // here.
    _discard->setVisible(n > 0 && !state.applying);
    _apply->setVisible(n > 0 && !state.applying);
    _apply->setText(_writeFailure ? QStringLiteral("重試…") : QStringLiteral("套用…"));
    _apply->setEnabled(state.canEdit());
}

QCoro::Task<void> ParametersPage::confirmAndApply() {
    // The page may be closed while the dialog is open; self is then null, and applyNow must not be
    // called on it.
    QPointer<ParametersPage> self(this);
    auto task = confirmParameterApply(this, _session->setupState());
    const bool confirmed = co_await std::move(task);
    if (!confirmed || !self) co_return;
    auto apply = applyNow();
    co_await std::move(apply);
}

QCoro::Task<void> ParametersPage::applyNow() {
    QPointer<ParametersPage> self(this);
    auto task = _session->apply();
    std::optional<Failure> failure = co_await std::move(task);
    if (!self) co_return;
    // An empty result means success and clears the earlier failure; until then the old one stays
    // stored, even during a retry.
    _writeFailure = std::move(failure);
    // The failure is kept in the page and not in the session state, so storing it triggers no
    // redraw by itself.
    renderBar(_session->setupState());
}

}  // namespace kestrix
