/*
 * Shows an altitude in whole metres and reports what the operator types. The owner's value comes
 * in through setValue; an edit goes out through the changed signal and leaves _value alone until
 * the owner sets it. The text may therefore differ from _value while someone is typing, and the
 * error follows _value, not the text.
 */
#include "mission/mission_altitude_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "mission/mission_field_look.h"

namespace kestrix {

MissionAltitudeField::MissionAltitudeField(QWidget* parent)
    : QWidget(parent), _box(new MissionNumberBox(this)), _error(makeMissionErrorLabel(this)) {
    setObjectName(QStringLiteral("mission-altitude-field"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    line->addWidget(new MissionFieldCaption(QStringLiteral("高度"), 40, 13, this));
    line->addWidget(_box, 1);
    line->addSpacing(6);
    auto* unit = new QLabel(QStringLiteral("m"), this);
    QFont unitFont = unit->font();
    unitFont.setPixelSize(12);
    unit->setFont(unitFont);
    unit->setStyleSheet(QStringLiteral("color: rgba(255,255,255,191); background: transparent;"));
    line->addWidget(unit);
    column->addLayout(line);
    column->addWidget(_error);
    _box->setValidator(new DigitsOnlyValidator(_box));
    connect(_box, &QLineEdit::textEdited, this, &MissionAltitudeField::onEdited);
}

QString MissionAltitudeField::format(double value, bool allowNonPositive) {
    // NaN stands for no altitude and gives an empty text. So does -5 unless non-positive values
    // are allowed, when it gives "-5".
    if (!std::isfinite(value) || !(allowNonPositive || value > 0)) return {};
    return QString::number(static_cast<long long>(std::round(value)));
}

void MissionAltitudeField::setAllowNonPositive(bool allow) {
    if (allow == _allowNonPositive) return;
    _allowNonPositive = allow;
    if (allow) {
        // The pattern matches a lone minus, so a negative number can be typed from its first
        // character on.
        _box->setValidator(new PrefixPatternValidator(QStringLiteral("^-?\\d*"), _box));
    } else {
        _box->setValidator(new DigitsOnlyValidator(_box));
    }
    _box->setText(format(_value, allow));
    refresh();
}

void MissionAltitudeField::setValue(double value) {
    const double previous = std::exchange(_value, value);
    // NaN differs from itself, so two NaN values must be matched explicitly. An unchanged value
    // leaves the text alone: if the box is emptied at 12, setting 12 again does not refill it
    // under the operator's hands.
    const bool changed = !(previous == value || (std::isnan(previous) && std::isnan(value)));
    const QString text = format(value, _allowNonPositive);
    if (changed && _box->text() != text) _box->setText(text);
    refresh();
}

QString MissionAltitudeField::text() const { return _box->text(); }

// isHidden tells whether the label itself was hidden, so this also works before the window is
// shown.
QString MissionAltitudeField::errorText() const { return _error->isHidden() ? QString() : _error->text(); }

void MissionAltitudeField::onEdited(const QString& text) {
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    // An empty text or a lone minus is a number half typed; it is not reported and the old value
    // stands.
    if (!ok) return;
    if (_allowNonPositive || number > 0) emit changed(static_cast<double>(number));
}

void MissionAltitudeField::refresh() {
    const bool error = !_allowNonPositive && !std::isnan(_value) && !(_value > 0);
    _error->setText(QStringLiteral("須大於 0"));
    _error->setVisible(error);
    _box->setError(error);
}

}  // namespace kestrix
