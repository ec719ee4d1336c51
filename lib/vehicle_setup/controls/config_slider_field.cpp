/*
 * Maps a slider's whole ticks onto a range in display units and turns a finished move into one
 * edit. During a drag only _dragging is updated, and position() prefers it to the field's value. A
 * release, or a move without a drag, goes to dragEndedAt(), which clears it, decides on the edit
 * and refreshes. Code that moves the handle or changes its range blocks the slider's signals, or
 * the change would return through valueChanged as a user's edit.
 */
#include "vehicle_setup/controls/config_slider_field.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {
constexpr int kContinuousTicks = 1000;
}

ConfigSliderField::ConfigSliderField(VehicleConfigBloc* bloc, EditableField field, double lowest, double highest,
                                     std::optional<double> step, bool enabled, QWidget* parent)
    : FieldScope(bloc, std::move(field), enabled, parent), _lowest(lowest), _highest(highest) {
    // A range of 0 to 5 with step 0.5 gives 10 ticks. A step much wider than the range would round
    // to 0, so at least one tick is kept, because positionOf() divides by the count.
    _ticks = step && *step > 0 ? std::max(1, static_cast<int>(std::lround((highest - lowest) / *step)))
                               : kContinuousTicks;
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _slider = new QSlider(Qt::Horizontal, this);
    _low = new QLabel(this);
    _high = new QLabel(this);
    setRange(lowest, highest, _ticks);
    layout->addWidget(_slider, 0, 0, 1, 2);
    layout->addWidget(_low, 1, 0, Qt::AlignLeft);
    layout->addWidget(_high, 1, 1, Qt::AlignRight);
    connect(_slider, &QSlider::sliderMoved, this, [this](int tick) { _dragging = positionOf(tick); });
    connect(_slider, &QSlider::sliderReleased, this, [this] { dragEndedAt(positionOf(_slider->value())); });
    // A click on the groove, a wheel turn or a key moves the handle too: that is an edit as well,
    // or, when it rounds to the value shown, the handle goes back.
    connect(_slider, &QSlider::valueChanged, this, [this](int tick) {
        // While the handle is held, sliderMoved records the position instead, so a drag does not
        // send an edit per tick.
        if (!_slider->isSliderDown()) dragEndedAt(positionOf(tick));
    });
    start();
}

void ConfigSliderField::setRange(double lowest, double highest, int ticks) {
    _lowest = lowest;
    _highest = highest;
    _ticks = ticks;
    // A narrower range can force the slider's value to change, which would otherwise emit
    // valueChanged.
    const QSignalBlocker quiet(_slider);
    _slider->setRange(0, _ticks);
    _low->setText(QString::number(lowest, 'f', 1));
    _high->setText(QString::number(highest, 'f', 1));
}

void ConfigSliderField::takeOver(const FieldScope& fresh) {
    const auto& f = static_cast<const ConfigSliderField&>(fresh);
    setRange(f._lowest, f._highest, f._ticks);
}

// With a range of 0 to 5 and 10 ticks, tick 3 is 1.5; tickOf() goes back from 1.5 to 3.
double ConfigSliderField::positionOf(int tick) const { return _lowest + (_highest - _lowest) * tick / _ticks; }

int ConfigSliderField::tickOf(double position) const {
    // An empty or reversed range has no usable span to divide by, so the handle rests at the
    // start.
    if (_highest <= _lowest) return 0;
    return static_cast<int>(std::lround((position - _lowest) / (_highest - _lowest) * _ticks));
}

double ConfigSliderField::position() const {
    if (_dragging) return *_dragging;
    if (!field().value) return _lowest;
    // A value outside the range shows at the nearer end. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    return std::clamp(*field().value * field().scale, _lowest, std::max(_lowest, _highest));
}

void ConfigSliderField::dragEndedAt(double at) {
    // Cleared first, so that position() below answers with the field's value and not the drag's.
    _dragging.reset();
    const double current = position();
    const QString roundedText = formatFieldValue(field(), at);
    if (effectiveEnabled() && roundedText != formatFieldValue(field(), current)) {
        // The rounded text is parsed back, so the edit matches the display precision: "12.3" with
        // scale 10 is sent as 1.23.
        edit(roundedText.toDouble() / field().scale);
    }
    refresh();
}

void ConfigSliderField::refresh() {
    // A handle the user is holding is not pulled away by a field update.
    if (!_slider->isSliderDown()) {
        const QSignalBlocker quiet(_slider);
        _slider->setValue(tickOf(position()));
    }
    _slider->setEnabled(effectiveEnabled());
    const QString border = borderStyle();
    setStyleSheet(mark() == FieldMark::none ? QString() : QStringLiteral("QSlider { %1 border-radius: 4px; }").arg(border));
}

}  // namespace kestrix
