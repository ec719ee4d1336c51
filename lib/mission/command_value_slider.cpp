/*
 * Keeps a slider and a numeric text entry on the same value, in both directions. Text comes in
 * through setEntryText, which moves the thumb silently; a move of the thumb goes out through the
 * moved signal as a whole number. QSlider counts in integer steps from 0, so valueOfStep and
 * stepOfValue convert between steps and the real range.
 */
#include "mission/command_value_slider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {

// The negative margin lets the 16 px thumb stand out above and below the 3 px groove.
const char* kSliderStyle =
    "QSlider::groove:horizontal { height: 3px; background: rgba(255, 224, 0, 60); }"
    "QSlider::sub-page:horizontal { height: 3px; background: #FFE000; }"
    "QSlider::add-page:horizontal { height: 3px; background: rgba(255, 224, 0, 60); }"
    "QSlider::handle:horizontal { background: #FFE000; width: 16px; height: 16px; margin: -7px 0;"
    " border-radius: 8px; }";

}  // namespace

CommandValueSlider::CommandValueSlider(double minimum, double maximum, QString unit, QWidget* parent)
    : QWidget(parent),
      _minimum(minimum),
      _maximum(maximum),
      _unit(std::move(unit)),
      _divisions(std::max(1, static_cast<int>(std::lround(maximum - minimum)))),
      _value(minimum),
      _slider(new QSlider(Qt::Horizontal, this)) {
    // One step is one unit: a range of 18 to 72 gives 54 steps, and step 27 is 18 + 54 * 27 / 54 =
    // 45. The floor of 1 on _divisions keeps valueOfStep from dividing by 0 when the range rounds
    // to nothing.
    _slider->setRange(0, _divisions);
    _slider->setSingleStep(1);
    _slider->setPageStep(1);
    _slider->setStyleSheet(QString::fromLatin1(kSliderStyle));
    _slider->setFixedHeight(24);

    auto* ends = new QHBoxLayout;
    ends->setContentsMargins(0, 0, 0, 0);
    auto* minLabel = new QLabel(withUnit(minimum), this);
    auto* maxLabel = new QLabel(withUnit(maximum), this);
    for (QLabel* label : {minLabel, maxLabel}) {
        label->setStyleSheet(QStringLiteral("color: #8BAFC9; font-size: 11px;"));
    }
    ends->addWidget(minLabel);
    ends->addStretch(1);
    ends->addWidget(maxLabel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_slider);
    column->addLayout(ends);

    connect(_slider, &QSlider::valueChanged, this, &CommandValueSlider::onSliderValueChanged);
    connect(_slider, &QSlider::sliderPressed, this, &CommandValueSlider::showDragValue);
    connect(_slider, &QSlider::sliderReleased, this, [] { QToolTip::hideText(); });
}

void CommandValueSlider::setEntryText(const QString& text) {
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    _value = ok && std::isfinite(parsed) ? std::clamp(parsed, _minimum, _maximum) : _minimum;
    // setValue emits valueChanged before it returns. The flag makes onSliderValueChanged ignore
    // that, or 30.4 would be replaced by 30 and reported as a move.
    _following = true;
    _slider->setValue(stepOfValue(_value));
    _following = false;
}

double CommandValueSlider::valueOfStep(int step) const {
    return _minimum + (_maximum - _minimum) * step / _divisions;
}

int CommandValueSlider::stepOfValue(double value) const {
    return static_cast<int>(std::lround((value - _minimum) / (_maximum - _minimum) * _divisions));
}

QString CommandValueSlider::withUnit(double value) const {
    return QString::number(std::lround(value)) + QLatin1Char(' ') + _unit;
}

void CommandValueSlider::onSliderValueChanged(int step) {
    if (_following) {
        return;
    }
    _value = std::round(valueOfStep(step));
    // Keyboard and wheel moves also arrive here, but the floating value is for a held thumb, since
    // its release is what hides it.
    if (_slider->isSliderDown()) {
        showDragValue();
    }
    emit moved(_value);
}

// While dragging, the value floats above the thumb.
void CommandValueSlider::showDragValue() {
    QStyleOptionSlider option;
    option.initFrom(_slider);
    option.orientation = Qt::Horizontal;
    option.minimum = _slider->minimum();
    option.maximum = _slider->maximum();
    option.sliderPosition = _slider->sliderPosition();
    option.sliderValue = _slider->value();
    // The style computes the thumb's place from the option filled above, in the slider's own
    // coordinates, so it has to be mapped to the screen for the tooltip.
    const QRect thumb = _slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, _slider);
    QToolTip::showText(_slider->mapToGlobal(QPoint(thumb.center().x(), thumb.top() - 28)), withUnit(_value), _slider);
}

}  // namespace kestrix
