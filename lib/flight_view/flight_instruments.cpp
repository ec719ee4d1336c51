/*
 * Keeps the latest values for the flight instruments and draws them on demand. A setter drops
 * non-finite input, compares the result with the stored value and stops if nothing changed;
 * otherwise it stores the value, renews the readout where the instrument has one, and reports the
 * change. Painting uses only what was stored, so the scale and the text show the same reading. The
 * filter has to come before the comparison: NaN never equals itself and would count as a change on
 * every update.
 */
#include "flight_view/flight_instruments.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/hud_style.h"
#include "core/status_colors.h"
#include "flight_view/instrument_painters.h"
#include "flight_view/readout_format.h"

namespace kestrix {

using namespace status_colors;

namespace {

// The placeholder takes the size of the value it stands in for.
ReadoutLine missing(int size) { return {kNoValue, color(kMuted), size}; }

// Whole metres; far beyond any real altitude the value is held so the conversion stays defined.
QString wholeMetres(double metres) {
    // Rounding to an integer also keeps a minus sign off zero: -0.4 reads 0 m.
    return QStringLiteral("%1 m").arg(std::llround(std::clamp(metres, -1.0e12, 1.0e12)));
}

}  // namespace

AirspeedIndicator::AirspeedIndicator(QWidget* parent) : InstrumentFrame(QStringLiteral("地速"), parent) {
    setReadout({missing(16)});
}

// Airspeed wins when present and ground speed fills in otherwise; the caption tells which one is
// shown.
void AirspeedIndicator::setSpeeds(std::optional<double> airspeed, std::optional<double> groundspeed) {
    airspeed = finiteOrNone(airspeed);
    groundspeed = finiteOrNone(groundspeed);
    // Set before the early return: when airspeed drops out and ground speed has the same value,
    // the number stays but the caption must still change.
    setCaption(airspeed ? QStringLiteral("空速") : QStringLiteral("地速"));
    const std::optional<double> speed = airspeed ? airspeed : groundspeed;
    if (speed == _speed) return;
    _speed = speed;
    if (!_speed) {
        setReadout({missing(16)});
    } else {
        // Speeds are stored in m/s and converted for display only: 10 m/s gives 36.0 km/h above
        // 10.0 m/s.
        setReadout({{toFixed(*_speed * 3.6, 1) + QStringLiteral(" km/h"), color(kWhite), 16},
                    {toFixed(*_speed, 1) + QStringLiteral(" m/s"), color(kWhite), 16}});
    }
    contentChanged();
}

void AirspeedIndicator::paintContent(QPainter& painter, QSizeF size) {
    std::optional<double> kmh;
    if (_speed) kmh = *_speed * 3.6;
    // Filtered once more because multiplying a huge finite speed by 3.6 can overflow to infinity.
    paintInstrumentTape(painter, size, finiteOrNone(kmh), 60, 2);
    paintReadoutBox(painter, size, 0.66, Qt::AlignLeft | Qt::AlignVCenter, 3);
}

AltitudeIndicator::AltitudeIndicator(QWidget* parent) : InstrumentFrame(QStringLiteral("高度"), parent) {
    setReadout({missing(16)});
}

void AltitudeIndicator::setAltitude(std::optional<double> altitude) {
    altitude = finiteOrNone(altitude);
    if (altitude == _altitude) return;
    _altitude = altitude;
    setReadout({_altitude ? ReadoutLine{wholeMetres(*_altitude), color(kWhite), 16} : missing(16)});
    contentChanged();
}

void AltitudeIndicator::paintContent(QPainter& painter, QSizeF size) {
    paintInstrumentTape(painter, size, _altitude, 40, 5);
    paintReadoutBox(painter, size, 0.66, Qt::AlignLeft | Qt::AlignVCenter, 0);
}

AttitudeIndicator::AttitudeIndicator(QWidget* parent) : InstrumentFrame(QStringLiteral("姿態"), parent) {
    setReadout({missing(12)});
}

void AttitudeIndicator::setAttitude(std::optional<double> roll, std::optional<double> pitch) {
    roll = finiteOrNone(roll);
    pitch = finiteOrNone(pitch);
    // Half an attitude is treated as none. With both angles present or both missing, testing the
    // roll alone is enough before reading the pitch below.
    if (!roll || !pitch) {
        roll.reset();
        pitch.reset();
    }
    if (roll == _roll && pitch == _pitch) return;
    _roll = roll;
    _pitch = pitch;
    if (_roll) {
        setReadout({{QStringLiteral("R ") + formatSignedDegrees(*_roll) + QStringLiteral("  P ") +
                         formatSignedDegrees(*_pitch),
                     color(kWhite), 12}});
    } else {
        setReadout({missing(12)});
    }
    contentChanged();
}

void AttitudeIndicator::paintContent(QPainter& painter, QSizeF size) {
    paintAttitude(painter, size, _roll, _pitch);
    paintReadoutBox(painter, size, 1.0, Qt::AlignHCenter | Qt::AlignBottom, 0);
}

HeadingIndicator::HeadingIndicator(QWidget* parent) : InstrumentFrame(QStringLiteral("航向"), parent) {
    setReadout({missing(18)});
}

void HeadingIndicator::setHeading(std::optional<double> heading) {
    heading = finiteOrNone(heading);
    if (heading == _heading) return;
    _heading = heading;
    setReadout({_heading ? ReadoutLine{formatHeadingDegrees(*_heading), color(kYellow), 18} : missing(18)});
    contentChanged();
}

void HeadingIndicator::paintContent(QPainter& painter, QSizeF size) {
    paintHeadingArc(painter, size, _heading);
    paintReadoutBottomCentre(painter, size);
}

// Sets no readout; the line of text at the bottom is drawn by paintContent itself.
TurnCoordinatorIndicator::TurnCoordinatorIndicator(QWidget* parent)
    : InstrumentFrame(QStringLiteral("轉彎"), parent) {}

void TurnCoordinatorIndicator::setRoll(std::optional<double> roll) {
    roll = finiteOrNone(roll);
    if (roll == _roll) return;
    _roll = roll;
    contentChanged();
}

void TurnCoordinatorIndicator::paintContent(QPainter& painter, QSizeF size) {
    constexpr double kSlipHeight = 8;
    constexpr double kCaptionHeight = 13;
    // Stacks dial, slip and caption from top to bottom. At a height of 100 the dial gets 79, the
    // slip 79 to 87 and the caption 87 to 100; below 21 the dial shrinks to zero instead of going
    // negative.
    const double dialHeight = std::max(0.0, size.height() - kSlipHeight - kCaptionHeight);
    paintBank(painter, QSizeF(size.width(), dialHeight), _roll);
    painter.save();
    // paintSlip is given only a size, so the origin is moved to the strip's top and restored
    // before the caption, whose box is in the full coordinates.
    painter.translate(0, dialHeight);
    paintSlip(painter, QSizeF(size.width(), kSlipHeight));
    painter.restore();
    const QRectF captionBox(0, dialHeight + kSlipHeight, size.width(), kCaptionHeight);
    painter.save();
    // Intersecting keeps a clip that is already set while holding the text inside its strip.
    painter.setClipRect(captionBox, Qt::IntersectClip);
    painter.setFont(hudLabelFont(13, 0.4));
    painter.setPen(color(kMuted));
    // Fixed text: the roll moves the dial above but never this line.
    painter.drawText(captionBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QStringLiteral("轉率 —"));
    painter.restore();
}

VerticalSpeedIndicator::VerticalSpeedIndicator(QWidget* parent)
    : InstrumentFrame(QStringLiteral("升降"), parent) {
    setReadout({missing(16)});
}

void VerticalSpeedIndicator::setClimb(std::optional<double> climb) {
    climb = finiteOrNone(climb);
    if (climb == _climb) return;
    _climb = climb;
    // The sign is part of the text, so climbing and sinking can be told apart without the scale.
    setReadout({_climb ? ReadoutLine{formatSigned(*_climb) + QStringLiteral(" m/s"), color(kWhite), 16}
                       : missing(16)});
    contentChanged();
}

void VerticalSpeedIndicator::paintContent(QPainter& painter, QSizeF size) {
    paintClimbScale(painter, size, _climb);
    paintReadoutBox(painter, size, 0.72, Qt::AlignLeft | Qt::AlignVCenter, 0);
}

}  // namespace kestrix
