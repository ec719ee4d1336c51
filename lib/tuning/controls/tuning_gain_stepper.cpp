/*
 * Builds and repaints the control for one gain: the current value between four tappable
 * neighbours, two arrows, a status line and an undo row. tuningGainView condenses the setup state
 * into a small snapshot; setView stores it and repaints everything from it, and clicks read the
 * same stored snapshot to work out what to write. A click doesn't touch the shown value: it calls
 * the write callback, and the display follows when setView gets a newer snapshot.
 */
#include "tuning/controls/tuning_gain_stepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tuning/controls/tuning_undo_row.h"
#include "tuning/controls/tuning_write_status_line.h"
#include "vehicle_setup/core/vehicle_config_state.h"

namespace kestrix {

namespace {

constexpr int kRowHeight = 30;
constexpr int kArrowWidth = 24;
const QString kLight = QStringLiteral("#E6E6E6");
const QString kGrey = QStringLiteral("#9A9A9A");
const QString kDark = QStringLiteral("#444444");

// The Ignored policy and zero minimum width leave the width to the layout's stretch, so a long
// number doesn't widen its own cell. The height is 28: the 30 px row less the 1 px margin above
// and below that keeps the row's border visible.
QPushButton* cell(const QString& key, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setFixedHeight(kRowHeight - 2);
    button->setMinimumWidth(0);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Arrows keep a fixed width; the five value cells share the rest.
void paintCell(QPushButton* button, const QString& colour, int width = 0) {
    // setStyleSheet replaces the whole sheet, so the arrows have to pass their width at every
    // repaint; 0 means the cell has no width of its own.
    const QString size = width > 0 ? QStringLiteral("min-width: %1px; max-width: %1px;").arg(width)
                                   : QStringLiteral("min-width: 0px;");
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0; %2 }")
            .arg(colour, size));
}

}  // namespace

TuningGainView tuningGainView(const VehicleConfigState& state, const QString& name) {
    TuningGainView view;
    view.value = state.params[name];
    view.status = state.writes.value(name);
    // The reason is copied only for a failed status, so an old one can't appear beside a newer
    // write. With no stored reason, failure stays empty and the status line falls back to a
    // general wording.
    if (view.status == ParameterWriteStatus::failed) {
        const auto failure = state.writeFailures.constFind(name);
        if (failure != state.writeFailures.constEnd()) view.failure = *failure;
    }
    view.canTune = state.canTune();
    view.previous = state.previousValue(name);
    return view;
}

TuningGainStepper::TuningGainStepper(TuningGain gain, TuningGainWrite write, QWidget* parent)
    : QWidget(parent), _gain(std::move(gain)), _write(std::move(write)) {
    // From here on only the members are used, since the gain and write parameters have been moved
    // from.
    setObjectName(QStringLiteral("tuning-gain-") + _gain.name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    auto* label = new QLabel(_gain.label, this);
    QFont semiBold = label->font();
    semiBold.setWeight(QFont::DemiBold);
    label->setFont(semiBold);
    column->addWidget(label);
    auto* hint = new QLabel(tuningHintText(_gain.hint), this);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(kGrey));
    column->addWidget(hint);

    _missing = new QLabel(QStringLiteral("這架載具沒有回報此參數。"), this);
    _missing->setStyleSheet(QStringLiteral("color: %1;").arg(kGrey));
    column->addWidget(_missing);

    _row = new QWidget(this);
    _row->setObjectName(QStringLiteral("row"));
    _row->setFixedHeight(kRowHeight);
    _row->setStyleSheet(QStringLiteral("#row { border: 1px solid #585858; border-radius: 4px; }"));
    auto* cells = new QHBoxLayout(_row);
    cells->setContentsMargins(1, 1, 1, 1);
    cells->setSpacing(0);
    _dec = cell(QStringLiteral("tuning-dec-") + _gain.name, _row);
    _dec->setText(QStringLiteral("◀"));
    _dec->setFixedWidth(kArrowWidth);
    _dec->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _inc = cell(QStringLiteral("tuning-inc-") + _gain.name, _row);
    _inc->setText(QStringLiteral("▶"));
    _inc->setFixedWidth(kArrowWidth);
    _inc->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _current = new QLabel(_row);
    _current->setAlignment(Qt::AlignCenter);
    _current->setFont(semiBold);
    _current->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _current->setFixedHeight(kRowHeight - 4);
    cells->addWidget(_dec);
    // Lays the cells out as -2, -1, current, 1, 2 with equal stretch. The number n is both the key
    // in _steps and the step count given to stepped(), so a cell's label and its click work from
    // the same offset.
    for (int n : {-2, -1, 0, 1, 2}) {
        if (n == 0) {
            cells->addWidget(_current, 1);
            continue;
        }
        auto* step = cell(QStringLiteral("tuning-step-%1-%2").arg(_gain.name).arg(n), _row);
        connect(step, &QPushButton::clicked, this, [this, n] { writeStep(n); });
        _steps.insert(n, step);
        cells->addWidget(step, 1);
    }
    cells->addWidget(_inc);
    connect(_dec, &QPushButton::clicked, this, [this] { writeStep(-1); });
    connect(_inc, &QPushButton::clicked, this, [this] { writeStep(1); });
    column->addWidget(_row);

    _status = new TuningWriteStatusLine(_gain.name, this);
    column->addWidget(_status);

    _undoRow = new TuningUndoRow(
        QStringLiteral("tuning-undo-") + _gain.name,
        [this] {
            // _view is read at the click, so this writes the previous value of the latest
            // snapshot. The value must be checked before it is dereferenced.
            if (_view.enabled() && _view.previous) _write(_gain.name, *_view.previous);
        },
        this);
    column->addWidget(_undoRow);

    // Has to come after all the children exist, because it sets their visibility. The empty view
    // leaves just the label, the hint and the missing note until the owner passes a real one.
    setView({});
}

// enabled() implies that a value is present, which the dereference relies on. It is also false
// while a write is sending, so clicks in that time are dropped, as is a step for which stepped()
// returns nothing.
void TuningGainStepper::writeStep(int n) {
    if (!_view.enabled()) return;
    if (const auto value = _gain.stepped(n, *_view.value)) _write(_gain.name, *value);
}

void TuningGainStepper::setView(const TuningGainView& view) {
    _view = view;
    const bool present = view.value.has_value();
    _missing->setVisible(!present);
    _row->setVisible(present);
    _status->setVisible(present);
    _undoRow->setVisible(present && view.previous.has_value());
    // Everything below dereferences the value, so a gain the vehicle lacks must stop here, with
    // its row already hidden.
    if (!present) return;

    const bool enabled = view.enabled();
    for (auto it = _steps.constBegin(); it != _steps.constEnd(); ++it) {
        // Computed from the confirmed value exactly as writeStep does, so the label is the number
        // a tap would write, rounded to the gain's decimals. Where there is no such step, the cell
        // stays in place, blank and disabled.
        const auto value = _gain.stepped(it.key(), *view.value);
        QPushButton* step = it.value();
        step->setText(value ? QString::number(*value, 'f', _gain.decimals) : QString());
        step->setEnabled(enabled && value.has_value());
        paintCell(step, enabled ? kLight : kGrey);
    }
    for (auto [arrow, n] : {std::pair{_dec, -1}, std::pair{_inc, 1}}) {
        // An arrow also goes dark when its single step has no value: at a lower limit, for
        // example, the left one is dead while the right one still works.
        const bool live = enabled && _gain.stepped(n, *view.value).has_value();
        arrow->setEnabled(live);
        paintCell(arrow, live ? kLight : kDark, kArrowWidth);
    }

    // No status and a confirmed write share the thin light border; sending and failed get a
    // thicker coloured one.
    QString border = kLight;
    int width = 1;
    if (view.status == ParameterWriteStatus::sending) {
        border = QStringLiteral("#1E9BE9");
        width = 2;
    } else if (view.status == ParameterWriteStatus::failed) {
        border = QStringLiteral("#E53935");
        width = 2;
    }
    _current->setText(tuningGainText(_gain, *view.value));
    _current->setStyleSheet(
        QStringLiteral("color: %1; border: %2px solid %3; border-radius: 3px;").arg(kLight).arg(width).arg(border));
    _status->setStatus(view.status, view.failure);

    // Without a previous value the old text remains, but the row was hidden above.
    if (view.previous) _undoRow->setPrevious(_gain, *view.previous);
    _undoRow->setUndoEnabled(enabled);
}

}  // namespace kestrix
