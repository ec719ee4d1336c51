/*
 * Shows one gain with its hint, ruler, write status and undo row. setView() takes each new view
 * and adjusts the widgets to it, while a picked or undone value leaves through the write callback.
 * The widget does not change its own value on a pick; the ruler is set from the value in the next
 * differing view.
 */
#include "tuning/ardupilot/ardu_tuning_gain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tuning/controls/tuning_undo_row.h"
#include "tuning/controls/tuning_write_status_line.h"
#include "tuning/ruler/tuning_ruler.h"

namespace kestrix {

namespace {

const QString kGrey = QStringLiteral("color: #9A9A9A;");

}  // namespace

ArduTuningGain::ArduTuningGain(TuningGain gain, TuningGainWrite write, QWidget* parent)
    : QWidget(parent), _gain(std::move(gain)), _write(std::move(write)) {
    setObjectName(QStringLiteral("ardu-tuning-gain-") + _gain.name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* heading = new QLabel(this);
    heading->setTextFormat(Qt::RichText);
    heading->setText(QStringLiteral("<span style='font-weight:600'>%1</span>&nbsp;&nbsp;"
                                    "<span style='color:#9A9A9A; font-size:small'>%2</span>")
                         .arg(_gain.label.toHtmlEscaped(), _gain.name));
    column->addWidget(heading);
    auto* hint = new QLabel(tuningHintText(_gain.hint), this);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);
    hint->setWordWrap(true);
    hint->setStyleSheet(kGrey);
    column->addWidget(hint);
    _missing = new QLabel(QStringLiteral("這架載具沒有回報此參數。"), this);
    _missing->setStyleSheet(kGrey);
    column->addWidget(_missing);
    _rulerSlot = new QVBoxLayout;
    _rulerSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_rulerSlot);
    _status = new TuningWriteStatusLine(_gain.name, this);
    column->addWidget(_status);
    _undoRow = new TuningUndoRow(
        QStringLiteral("ardu-tuning-undo-") + _gain.name,
        [this] {
            // The view is checked again at the click, and the undo takes the same write path as a
            // pick.
            if (_view && _view->enabled() && _view->previous) _write(_gain.name, *_view->previous);
        },
        this);
    column->addWidget(_undoRow);
    // _view is still empty, so even a default view counts as a change and sets the initial
    // visibility.
    setView({});
}

void ArduTuningGain::setView(const TuningGainView& view) {
    // Repeated equal views stop here and do not touch the ruler.
    if (_view == view) return;
    _view = view;
    const bool present = view.value.has_value();
    _missing->setVisible(!present);
    _status->setVisible(present);
    _undoRow->setVisible(present && view.previous.has_value());
    if (!present) {
        // The ruler is hidden, not deleted, and is used again if the value comes back.
        if (_ruler) _ruler->hide();
        return;
    }
    const bool enabled = view.enabled();
    // Stays empty while the gain may not be written, which also replaces a callback set by an
    // earlier view.
    TuningRuler::OnChanged pick;
    if (enabled) {
        // Copies the callback and the name, so the ruler's handler does not depend on this widget.
        pick = [write = _write, name = _gain.name](double value) { write(name, value); };
    }
    std::optional<QColor> highlight;
    if (view.status == ParameterWriteStatus::sending) highlight = QColor(0xFF1E9BE9);
    if (view.status == ParameterWriteStatus::failed) highlight = QColor(0xFFE53935);
    // Created at the first view with a value, because the ruler's constructor needs one. The
    // values passed here are provisional: the calls below set value, callback and highlight for
    // new and reused rulers alike.
    if (!_ruler) {
        _ruler = new TuningRuler(_gain, *view.value, {}, std::nullopt, std::nullopt, this);
        _ruler->setObjectName(QStringLiteral("ardu-tuning-ruler-") + _gain.name);
        _rulerSlot->addWidget(_ruler);
    }
    _ruler->show();
    _ruler->setValue(*view.value);
    _ruler->setOnChanged(pick);
    _ruler->setHighlight(highlight);
    _status->setStatus(view.status, view.failure);
    // With no previous value the row is already hidden, so its old content can stay.
    if (view.previous) _undoRow->setPrevious(_gain, *view.previous);
    _undoRow->setUndoEnabled(enabled);
}

}  // namespace kestrix
