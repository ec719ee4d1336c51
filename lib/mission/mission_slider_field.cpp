/*
 * Ties a number box and a slider to one model value, which user input does not change directly.
 * The owner pushes a value in through setValue(), and refresh() redraws error, colours and thumb
 * from it. Typed text goes through commit() and thumb moves through reportThumb(); both round to
 * the field's decimals and emit changed() when the result differs from the held value. The owner
 * has to answer with setValue() for a new number to last, because the thumb goes back to the held
 * value after a report.
 */
#include "mission/mission_slider_field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "mission/mission_field_look.h"

namespace kestrix {

namespace {

// The slider is continuous; this many steps make it so at any width a sidebar gives it.
constexpr int kSliderSteps = 10000;

QString sliderStyle(bool enabled) {
    return QStringLiteral(
               "QSlider::groove:horizontal { height: 3px; background: #1E2A3A; border-radius: 1px; }"
               "QSlider::sub-page:horizontal { height: 3px; background: %1; border-radius: 1px; }"
               "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -6px 0; border-radius: 7px;"
               " background: %1; }")
        .arg(enabled ? QStringLiteral("#FFE000") : QStringLiteral("#8BAFC9"));
}

QLabel* rangeText(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont f = label->font();
    f.setPixelSize(10);
    label->setFont(f);
    return label;
}

}  // namespace

// _options is declared first in the class, so it is filled before the members that read it. The
// parameter is moved from by then, which is why the label and unit come from _options.
MissionSliderField::MissionSliderField(Options options, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _caption(new MissionFieldCaption(_options.label, 40, 13, this)),
      _box(new MissionNumberBox(this)),
      _unit(new QLabel(_options.unit, this)),
      _error(makeMissionErrorLabel(this)),
      _slider(new QSlider(Qt::Horizontal, this)),
      _minText(rangeText(this)),
      _maxText(rangeText(this)) {
    setObjectName(QStringLiteral("mission-slider-field"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    if (_options.hasOnOffBox) {
        _onOff = makeMissionOnOffBox(this);
        line->addWidget(_onOff);
        line->addSpacing(4);
        // clicked() is not emitted by setChecked(), so putting the old state back here does not
        // run this handler again. The tick changes once the owner calls setFieldEnabled().
        connect(_onOff, &QCheckBox::clicked, this, [this](bool on) {
            // The box shows what it is given next.
            _onOff->setChecked(_enabled);
            emit enabledChanged(on);
        });
    }
    line->addWidget(_caption);
    line->addWidget(_box, 1);
    line->addSpacing(6);
    line->addWidget(_unit);
    column->addLayout(line);
    column->addWidget(_error);
    _slider->setRange(0, kSliderSteps);
    // Steps of a hundredth and pages of a tenth of the range, as a hand expects.
    _slider->setSingleStep(kSliderSteps / 100);
    _slider->setPageStep(kSliderSteps / 10);
    column->addWidget(_slider);
    auto* ends = new QHBoxLayout;
    ends->addWidget(_minText);
    ends->addStretch(1);
    ends->addWidget(_maxText);
    column->addLayout(ends);

    // The pattern has to let unfinished text through while typing; range is checked in commit().
    // With min -5 and one decimal it becomes ^-?\d*(\.\d{0,1})?, which takes "-" and "3." on the
    // way to "-3.5".
    QString pattern = QStringLiteral("^");
    if (_options.min < 0) pattern += QStringLiteral("-?");
    pattern += _options.decimals > 0 ? QStringLiteral("\\d*(\\.\\d{0,%1})?").arg(_options.decimals) : QStringLiteral("\\d*");
    _box->setValidator(new PrefixPatternValidator(pattern, _box));
    _minText->setText(format(_options.min));
    _maxText->setText(format(_options.max));
    QFont unitFont = _unit->font();
    unitFont.setPixelSize(12);
    _unit->setFont(unitFont);

    connect(_box, &QLineEdit::returnPressed, this, [this] { commit(); });
    connect(_box, &MissionNumberBox::focusLost, this, [this] { commit(); });
    // A drag records its unrounded value without emitting changed(). On a range of 0 to 60, step
    // 2500 gives 15.
    connect(_slider, &QSlider::sliderMoved, this, [this](int step) {
        _dragValue = _options.min + (_options.max - _options.min) * step / kSliderSteps;
    });
    connect(_slider, &QSlider::sliderReleased, this, [this] { reportThumb(); });
    // A click on the groove and the keys (arrows, Page Up/Down, Home, End) move the thumb
    // without a drag: each such move is reported at once.
    connect(_slider, &QSlider::valueChanged, this, [this] {
        if (!_slider->isSliderDown()) reportThumb();
    });
    _box->setText(format(_value));
    refresh();
}

// Gives an empty string for NaN and infinity. With one decimal, -0.04 first becomes "-0.0" and is
// returned as "0.0".
QString MissionSliderField::format(double x) const {
    if (!std::isfinite(x)) return {};
    QString text = QString::number(x, 'f', _options.decimals);
    // A negated zero, or a tiny negative that rounds to zero, is written without its sign.
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).toDouble() == 0.0) text.remove(0, 1);
    return text;
}

void MissionSliderField::reportThumb() {
    const double v = rounded(thumbValue());
    // The drag value is cleared before the signal because placeThumb() does nothing while it is
    // set, and the owner may call setValue() from its handler. On 0 to 100 without decimals, step
    // 3333 reads 33.33 and is reported as 33; the thumb then settles at step 3300 if the owner
    // took the value, or returns to the old place.
    _dragValue.reset();
    _box->setText(format(v));
    if (v != _value) emit changed(v);
    placeThumb(_value);
}

// Halves round away from zero: with one decimal, 2.36 gives 2.4; with none, -2.5 gives -3.
double MissionSliderField::rounded(double x) const {
    const double f = std::pow(10.0, _options.decimals);
    return std::round(x * f) / f;
}

bool MissionSliderField::inRange(double x) const { return std::isfinite(x) && _options.min <= x && x <= _options.max; }

QString MissionSliderField::text() const { return _box->text(); }

// isHidden() tells whether the label itself was hidden, so the text can be read before the window
// is shown.
QString MissionSliderField::errorText() const { return _error->isHidden() ? QString() : _error->text(); }

double MissionSliderField::thumbValue() const {
    return _options.min + (_options.max - _options.min) * _slider->value() / kSliderSteps;
}

void MissionSliderField::setValue(double value) {
    const double previous = std::exchange(_value, value);
    // The first value is the box's starting text.
    const bool first = !std::exchange(_shown, true);
    // Text being typed is kept while the box has focus, and repeating the same model value leaves
    // the text alone. The first call writes regardless of focus.
    if (first || (!_box->hasFocus() && previous != value && format(value) != _box->text())) {
        _box->setText(format(value));
    }
    refresh();
}

void MissionSliderField::setFieldEnabled(bool enabled) {
    _enabled = enabled;
    refresh();
}

void MissionSliderField::setLabel(const QString& label) { _caption->setText(label); }

void MissionSliderField::commit() {
    bool ok = false;
    const double typed = _box->text().trimmed().toDouble(&ok);
    // Range is tested on the typed number before rounding. Empty, unreadable or out-of-range text
    // falls through, and the box returns to the held value.
    if (_enabled && ok && inRange(typed)) {
        const double v = rounded(typed);
        _box->setText(format(v));
        if (v != _value) emit changed(v);
        return;
    }
    _box->setText(format(_value));
}

void MissionSliderField::placeThumb(double x) {
    // The model must not pull the thumb away from a hand that is dragging it.
    if (_dragValue || _slider->isSliderDown()) return;
    const double clamped = std::isfinite(x) ? std::clamp(x, _options.min, _options.max) : _options.min;
    // Without the blocker, valueChanged would run reportThumb() and treat a model update as a user
    // edit. The division needs max to be greater than min; on 0 to 100, 25 becomes step 2500.
    const QSignalBlocker block(_slider);
    _slider->setValue(static_cast<int>(std::lround((clamped - _options.min) / (_options.max - _options.min) * kSliderSteps)));
}

void MissionSliderField::refresh() {
    // A switched-off field shows no error, even when its held value is out of range.
    const bool error = _enabled && !inRange(_value);
    _error->setText(QStringLiteral("須在 %1–%2").arg(format(_options.min), format(_options.max)));
    _error->setVisible(error);
    _box->setError(error);
    _box->setEnabled(_enabled);
    _slider->setEnabled(_enabled);
    _slider->setStyleSheet(sliderStyle(_enabled));
    if (_onOff) {
        const QSignalBlocker block(_onOff);
        _onOff->setChecked(_enabled);
    }
    _caption->setDimmed(!_enabled, 0.9, 0.45);
    _unit->setStyleSheet(QStringLiteral("color: rgba(255,255,255,%1); background: transparent;")
                             .arg(qRound(255 * (_enabled ? 0.75 : 0.35))));
    const QString ends = QStringLiteral("color: rgba(255,255,255,%1); background: transparent;")
                             .arg(qRound(255 * (_enabled ? 0.55 : 0.30)));
    _minText->setStyleSheet(ends);
    _maxText->setStyleSheet(ends);
    placeThumb(_value);
}

}  // namespace kestrix
