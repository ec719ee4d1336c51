/*
 * Shows the state of pending parameter edits and sends the user's decision to the bloc. The
 * constructor builds the widgets once; after that render() derives every text and visibility from
 * the state it is given, first the current one and then those from the stream. Discarding adds its
 * event at once, while applying goes through confirm(), whose dialog must be accepted before the
 * event is added.
 */
#include "vehicle_setup/controls/pending_changes_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "vehicle_setup/controls/apply_changes_dialog.h"
#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/core/write_failure_text.h"

namespace kestrix {

namespace {

QLabel* line(QWidget* parent, QRgb color) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // A colour of 0 means none, which leaves the label in the palette's text colour, as for the
    // progress line.
    if (color) label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()));
    return label;
}

}  // namespace

PendingChangesBar::PendingChangesBar(VehicleConfigBloc* bloc, QWidget* parent) : QWidget(parent), _bloc(bloc) {
    auto* layout = new QHBoxLayout(this);
    auto* lines = new QVBoxLayout;
    _progress = line(this, 0);
    _count = line(this, setup_colors::kPending);
    _failure = line(this, setup_colors::kFailed);
    _reboot = line(this, setup_colors::kPending);
    for (auto* label : {_progress, _count, _failure, _reboot}) lines->addWidget(label);
    layout->addLayout(lines, 1);

    _discard = new QPushButton(QStringLiteral("放棄變更"), this);
    _discard->setFlat(true);
    _apply = new QPushButton(QStringLiteral("套用…"), this);
    _apply->setDefault(true);
    _spinner = new QProgressBar(this);
    _spinner->setRange(0, 0);  // busy indicator
    _spinner->setFixedSize(48, 6);
    _spinner->setTextVisible(false);
    layout->addWidget(_discard);
    layout->addWidget(_apply);
    layout->addWidget(_spinner);

    // Both handlers go through the bloc and change nothing in the bar, which follows when the next
    // state is rendered.
    connect(_discard, &QPushButton::clicked, this, [this] { _bloc->add(VehicleConfigEditsDiscarded{}); });
    connect(_apply, &QPushButton::clicked, this, [this] { confirm(_bloc->state()); });
    render(_bloc->state());
    _subscription = _bloc->stream().listen([this](const VehicleConfigState& state) { render(state); });
}

QWidget* PendingChangesBar::spinner() const { return _spinner; }

void PendingChangesBar::render(const VehicleConfigState& state) {
    const int n = state.pending.size();
    // A failed write stays visible on its own too, so an immediate write that failed is never
    // silent.
    if (n == 0 && !state.applying && !state.rebootPending && !state.writeFailure) {
        setVisible(false);
        return;
    }
    setVisible(true);

    std::optional<QString> failedName;
    for (const auto& [name, status] : state.writes) {
        // A failed write counts here if its edit is still pending; other failures are looked for
        // further down.
        if (status == ParameterWriteStatus::failed && state.pending.contains(name)) {
            failedName = name;
            break;
        }
    }

    _progress->setVisible(state.applying);
    _progress->setText(QStringLiteral("正在寫入飛控…（剩 %1 項）").arg(n));
    _count->setVisible(!state.applying && n > 0);
    _count->setText(QStringLiteral("有 %1 項參數變更尚未套用").arg(n));
    _failure->setVisible(state.writeFailure.has_value());
    if (state.writeFailure) {
        // A failed immediate write is no pending edit: it names its parameter and stops nothing else.
        std::optional<QString> immediate;
        // With no failed pending edit, the name comes from a write that is not pending and whose
        // recorded failure equals the one being reported.
        if (!failedName) {
            for (const auto& [name, status] : state.writes)
                if (status == ParameterWriteStatus::failed && !state.pending.contains(name) &&
                    state.writeFailures.value(name) == *state.writeFailure) {
                    immediate = name;
                    break;
                }
        }
        // An immediate write is reported as one item. Otherwise the text counts the edits left
        // behind: with 3 pending and the failed one among them it names that one and says 2 more;
        // if no name was found it counts all 3.
        _failure->setText(immediate ? *immediate + QStringLiteral(" ") + writeFailureText(*state.writeFailure) +
                                          QStringLiteral("，這一項沒有寫入。")
                                    : failedName.value_or(QString()) + QStringLiteral(" ") +
                                          writeFailureText(*state.writeFailure) +
                                          QStringLiteral("，已停止；這一項與之後的 %1 項都沒有寫入。")
                                              .arg(failedName ? n - 1 : n));
    }
    _reboot->setVisible(state.rebootPending);
    _reboot->setText(
        QStringLiteral("已寫入需要重新開機的參數，請重新開機飛控後才會生效（Parameters → Tools → Reboot vehicle）。"));

    // Neither button shows during an apply or when nothing is pending, as with a bar that is up
    // just for a reboot or a failed immediate write.
    const bool buttons = n > 0 && !state.applying;
    _discard->setVisible(buttons);
    _apply->setVisible(buttons);
    _apply->setText(state.writeFailure ? QStringLiteral("重試…") : QStringLiteral("套用…"));
    // Apply may be visible yet disabled: visibility follows the pending edits, enabling follows
    // canEdit().
    _apply->setEnabled(state.canEdit());
    _spinner->setVisible(state.applying);
}

void PendingChangesBar::confirm(const VehicleConfigState& state) {
    // One dialog at a time. It deletes itself on closing, and the QPointer then turns null, which
    // lets the next click open a new one.
    if (_dialog) return;
    _dialog = new ApplyChangesDialog(state.changes(), state.params.types(), state.target.systemId, this);
    _dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(_dialog, &QDialog::finished, this, [this](int result) {
        // The bloc may have been closed while the dialog was up, so that is checked before adding
        // the event.
        if (result == QDialog::Accepted && !_bloc->isClosed()) _bloc->add(VehicleConfigEditsApplied{});
    });
    // open() returns at once, so the answer arrives through the finished handler above.
    _dialog->open();
}

}  // namespace kestrix
