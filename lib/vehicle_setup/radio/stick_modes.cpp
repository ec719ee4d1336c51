/*
 * Shows the two transmitter sticks live, below the choices of stick mode and throttle kind. The
 * cubit's state enters through render, the mapping and live channel values through setInputs; each
 * is stored, and both paths end in redraw, which turns channels into axis values and hands them to
 * the two drawings. An operator's choice is passed to the cubit rather than stored here:
 * _stickMode and _centeredThrottle change when its state arrives.
 */
#include "vehicle_setup/radio/stick_modes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "vehicle_setup/radio/radio_calibration_cubit.h"

namespace kestrix {

namespace {

constexpr int kStickSize = 116;
constexpr double kDotRadius = 8;

// -1..1 of a function's live value; pitch is drawn upside down, so a normal pitch channel at
// its high end puts the stick at the bottom.
std::optional<double> axis(const RadioMapping& mapping, const std::optional<RcStatus>& rc, RcFunction f) {
    const RcChannelRange& range = mapping.of(f);
    const auto live = rcLivePwm(rc, range.channel);
    if (!live) return std::nullopt;
    // Stretches a fraction of 0..1 to -1..1: 0.75 becomes 0.5, which for pitch is returned as
    // -0.5, below the centre.
    const double a = range.fraction(*live) * 2 - 1;
    return f == RcFunction::pitch ? -a : a;
}

}  // namespace

StickDrawing::StickDrawing(QWidget* parent) : QWidget(parent) { setFixedSize(kStickSize, kStickSize); }

void StickDrawing::setValues(std::optional<double> x, std::optional<double> y, bool throttleMark) {
    // The optionals are compared whole, so going from no value to 0 still repaints: the dot stays
    // in place but its colour may change.
    if (x == _x && y == _y && throttleMark == _mark) return;
    _x = x;
    _y = y;
    _mark = throttleMark;
    update();
}

QPointF StickDrawing::dotCentre() const {
    const double r = std::min(width(), height()) / 2.0;
    double x = _x.value_or(0);
    double y = _y.value_or(0);
    // Both axes at full travel would put the dot outside the circle: (1, 1) has length 1.41 and is
    // scaled back to about (0.71, 0.71).
    const double length = std::hypot(x, y);
    if (length > 1) {
        x /= length;
        y /= length;
    }
    // At 116 pixels r is 58 and the dot travels 49, so its radius of 8 ends one pixel inside the
    // rim. y is subtracted because widget coordinates grow downwards.
    return {width() / 2.0 + x * (r - 9), height() / 2.0 - y * (r - 9)};
}

void StickDrawing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = std::min(width(), height()) / 2.0;
    const QPointF c(width() / 2.0, height() / 2.0);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(QColor(0x1A, 0x1D, 0x22));
    p.drawEllipse(c, r - 0.5, r - 0.5);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    if (_mark) {
        p.setPen(QPen(QColor(0xFF, 0xB3, 0x00), 1.5));
        // Drawn before the dot, so a throttle resting at the bottom covers the middle of the mark.
        const double y = c.y() + r - 4;
        p.drawLine(QPointF(c.x() - 10, y), QPointF(c.x() + 10, y));
    }
    // One known axis is enough for the live colour; grey means that neither has a value.
    QColor dot = (_x || _y) ? QColor(0x1E, 0x9B, 0xE9) : QColor(0x9A, 0x9A, 0x9A, 102);
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(dotCentre(), kDotRadius, kDotRadius);
}

StickModes::StickModes(RadioCalibrationCubit* radio, QWidget* parent) : QWidget(parent), _radio(radio) {
    setObjectName("stickModes");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* choices = new QHBoxLayout;
    _mode = new QComboBox(this);
    _mode->setObjectName("radio-mode");
    _mode->addItem(QStringLiteral("Mode 1"), 1);
    _mode->addItem(QStringLiteral("Mode 2"), 2);
    choices->addWidget(_mode);
    _centered = new QCheckBox(QStringLiteral("Centered Throttle"), this);
    _centered->setObjectName("radioCenteredThrottle");
    choices->addWidget(_centered);
    choices->addStretch(1);
    column->addLayout(choices);
    // activated, like clicked below, fires on user action and not on the calls render makes, so
    // showing a state does not send it back to the cubit.
    connect(_mode, &QComboBox::activated, this, [this](int index) {
        _radio->setStickMode(index < 0 ? _stickMode : _mode->itemData(index).toInt());
    });
    connect(_centered, &QCheckBox::clicked, this, [this](bool on) { _radio->setCenteredThrottle(on); });

    auto* sticks = new QHBoxLayout;
    auto stick = [this, sticks](StickDrawing*& drawing, QLabel*& label) {
        auto* box = new QVBoxLayout;
        box->setSpacing(6);
        drawing = new StickDrawing(this);
        box->addWidget(drawing, 0, Qt::AlignHCenter);
        label = new QLabel(this);
        label->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
        label->setAlignment(Qt::AlignHCenter);
        box->addWidget(label);
        sticks->addStretch(1);
        sticks->addLayout(box);
    };
    stick(_left, _leftLabel);
    stick(_right, _rightLabel);
    sticks->addStretch(1);
    column->addLayout(sticks);
    _left->setObjectName("leftStick");
    _right->setObjectName("rightStick");

    // The drawings and labels must exist by now, because render ends in redraw, which writes to
    // them.
    render(_radio->state());
    _subscription = _radio->stream().listen([this](const RadioCalibrationState& s) { render(s); });
}

void StickModes::render(const RadioCalibrationState& state) {
    _stickMode = state.stickMode;
    _centeredThrottle = state.centeredThrottle;
    // The lookup goes by the mode number stored with the item, so mode 2 selects index 1; a number
    // without an item clears the selection.
    _mode->setCurrentIndex(_mode->findData(state.stickMode));
    _centered->setChecked(state.centeredThrottle);
    _mode->setEnabled(!state.isRunning());
    _centered->setEnabled(!state.isRunning());
    redraw();
}

void StickModes::setInputs(const RadioMapping& mapping, const std::optional<RcStatus>& rc) {
    _mapping = mapping;
    _rc = rc;
    redraw();
}

void StickModes::redraw() {
    // Mode 2 puts throttle on the left stick, mode 1 pitch.
    const RcFunction leftVertical = _stickMode == 1 ? RcFunction::pitch : RcFunction::throttle;
    const RcFunction rightVertical = _stickMode == 1 ? RcFunction::throttle : RcFunction::pitch;
    _leftLabel->setText(rcFunctionTitle(leftVertical) + QStringLiteral(" / Yaw"));
    _rightLabel->setText(rcFunctionTitle(rightVertical) + QStringLiteral(" / Roll"));
    // Yaw and roll keep their sticks in both modes. The rest mark goes to whichever stick carries
    // the throttle, and to neither when the throttle is centred.
    _left->setValues(axis(_mapping, _rc, RcFunction::yaw), axis(_mapping, _rc, leftVertical),
                     leftVertical == RcFunction::throttle && !_centeredThrottle);
    _right->setValues(axis(_mapping, _rc, RcFunction::roll), axis(_mapping, _rc, rightVertical),
                      rightVertical == RcFunction::throttle && !_centeredThrottle);
}

QString StickModes::leftLabel() const { return _leftLabel->text(); }
QString StickModes::rightLabel() const { return _rightLabel->text(); }

}  // namespace kestrix
