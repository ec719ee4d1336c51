/*
 * Shows a speed in m/s with a switch and a km/h readout, and passes user edits on as signals. The
 * held switch state and speed change through setValues(), which the owner calls in reply to
 * useSpeedChanged() or speedChanged(). refresh() derives the error, the dimming and the readout
 * from those two values, while commit() handles the text when an edit ends.
 */
#include "mission/mission_speed_field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "mission/mission_field_look.h"

namespace kestrix {

namespace {

QString oneDecimal(double x) { return QString::number(x, 'f', 1); }

}  // namespace

MissionSpeedField::MissionSpeedField(QWidget* parent)
    : QWidget(parent),
      _onOff(makeMissionOnOffBox(this)),
      _box(new MissionNumberBox(this)),
      _readout(new QLabel(this)),
      _error(makeMissionErrorLabel(this)) {
    setObjectName(QStringLiteral("mission-speed-field"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    line->addWidget(_onOff);
    line->addSpacing(4);
    _caption = new MissionFieldCaption(QStringLiteral("速度"), 36, 13, this);
    line->addWidget(_caption);
    line->addWidget(_box, 1);
    line->addSpacing(4);
    auto* unit = new QLabel(QStringLiteral("m/s"), this);
    QFont small = unit->font();
    small.setPixelSize(12);
    unit->setFont(small);
    // An alpha of 191 is about 0.75 of 255. refresh() does not restyle this label, so it keeps its
    // strength when the speed is off.
    unit->setStyleSheet(QStringLiteral("color: rgba(255,255,255,191); background: transparent;"));
    line->addWidget(unit);
    line->addSpacing(6);
    _readout->setFont(small);
    _readout->setObjectName(QStringLiteral("speed-readout"));
    line->addWidget(_readout);
    column->addLayout(line);
    column->addWidget(_error);
    // Up to three whole digits and one decimal can be typed, so 999.9 is the largest entry.
    _box->setValidator(new PrefixPatternValidator(QStringLiteral("^\\d{0,3}(\\.\\d{0,1})?"), _box));
    connect(_onOff, &QCheckBox::clicked, this, [this](bool on) {
        // The tick goes back to the held state before the owner hears of the click, so a refused
        // change leaves the box as it was.
        const QSignalBlocker block(_onOff);
        _onOff->setChecked(_useSpeed);
        emit useSpeedChanged(on);
    });
    connect(_box, &QLineEdit::returnPressed, this, [this] { commit(); });
    connect(_box, &MissionNumberBox::focusLost, this, [this] { commit(); });
    _box->setText(oneDecimal(_speedMps));
    refresh();
}

void MissionSpeedField::setValues(bool useSpeed, double speedMps) {
    _useSpeed = useSpeed;
    const double previous = std::exchange(_speedMps, speedMps);
    // The text is replaced on the first call, or when the speed changed, the box has no focus and
    // the text differs. A half-typed number therefore survives model updates.
    if (!_shown || (!_box->hasFocus() && previous != speedMps && _box->text() != oneDecimal(speedMps))) {
        _box->setText(oneDecimal(speedMps));
    }
    _shown = true;
    refresh();
}

QString MissionSpeedField::text() const { return _box->text(); }

QString MissionSpeedField::errorText() const { return _error->isHidden() ? QString() : _error->text(); }

QString MissionSpeedField::readout() const { return _readout->isHidden() ? QString() : _readout->text(); }

void MissionSpeedField::commit() {
    bool ok = false;
    const double typed = _box->text().trimmed().toDouble(&ok);
    // Zero and unreadable text put the held speed back. A valid entry is normalised, so "7"
    // becomes "7.0", and it is emitted even when it equals the held speed.
    if (ok && typed > 0) {
        const double v = std::round(typed * 10.0) / 10.0;
        _box->setText(oneDecimal(v));
        emit speedChanged(v);
        return;
    }
    _box->setText(oneDecimal(_speedMps));
}

void MissionSpeedField::refresh() {
    // NaN is left out of the error, while zero and negative speeds raise it when the switch is on.
    const bool error = _useSpeed && !std::isnan(_speedMps) && !(_speedMps > 0);
    _error->setText(QStringLiteral("須大於 0"));
    _error->setVisible(error);
    _box->setError(error);
    _box->setEnabled(_useSpeed);
    _caption->setDimmed(!_useSpeed, 0.9, 0.45);
    {
        // The blocker keeps a model update from sending the check box's own signals.
        const QSignalBlocker block(_onOff);
        _onOff->setChecked(_useSpeed);
    }
    // One m/s is 3.6 km/h, so 5.0 reads "18.0 km/h".
    _readout->setText(oneDecimal(_speedMps * 3.6) + QStringLiteral(" km/h"));
    _readout->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                .arg(QColor::fromRgba(error ? missionfield::kError : missionfield::kCyan).name()));
    _readout->setVisible(_useSpeed);
}

}  // namespace kestrix
