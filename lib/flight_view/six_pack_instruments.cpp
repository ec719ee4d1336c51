/*
 * Builds a grid of six indicators, spreads each new set of readings over them and paints the panel
 * behind them. setReadings is the path for data: it stores the set and calls the setters, while
 * paintEvent draws only background and border.
 */
#include "flight_view/six_pack_instruments.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "core/status_colors.h"
#include "flight_view/flight_instruments.h"

namespace kestrix {

using namespace status_colors;

SixPackInstruments::SixPackInstruments(QWidget* parent)
    : QWidget(parent),
      _airspeed(new AirspeedIndicator(this)),
      _attitude(new AttitudeIndicator(this)),
      _altitude(new AltitudeIndicator(this)),
      _turn(new TurnCoordinatorIndicator(this)),
      _heading(new HeadingIndicator(this)),
      _vertical(new VerticalSpeedIndicator(this)) {
    setObjectName(QStringLiteral("six-pack-instruments"));
    setFixedSize(kWidth, kHeight);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);  // 1 px border and 4 px of margin
    grid->setSpacing(4);
    grid->addWidget(_airspeed, 0, 0);
    grid->addWidget(_attitude, 0, 1);
    grid->addWidget(_altitude, 0, 2);
    grid->addWidget(_turn, 1, 0);
    grid->addWidget(_heading, 1, 1);
    grid->addWidget(_vertical, 1, 2);
    // Equal stretch gives equal cells: (300 - 10 - 2 × 4) / 3 = 94 px wide and (200 - 10 - 4) / 2
    // = 93 px high.
    for (int i = 0; i < 3; ++i) grid->setColumnStretch(i, 1);
    for (int i = 0; i < 2; ++i) grid->setRowStretch(i, 1);
}

void SixPackInstruments::setReadings(const FlightInstrumentReadings& readings) {
    // An equal set returns before any indicator is touched. The indicators therefore rely on
    // receiving values through this method, or the comparison no longer reflects what they show.
    if (readings == _readings) return;
    _readings = readings;
    _airspeed->setSpeeds(readings.airspeed, readings.groundspeed);
    _attitude->setAttitude(readings.roll, readings.pitch);
    _altitude->setAltitude(readings.altitude);
    // Roll feeds two instruments, the attitude indicator and this one.
    _turn->setRoll(readings.roll);
    _heading->setHeading(readings.heading);
    _vertical->setClimb(readings.climb);
}

void SixPackInstruments::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(kPanel, 0.78));
    painter.setPen(QPen(color(kPanelBorder), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1 px pen on the outermost pixels: the frame runs from 0.5
    // to 299.5 across, so none of it is clipped.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// Every pointer event ends here, so nothing reaches the map below.
void SixPackInstruments::mousePressEvent(QMouseEvent* event) { event->accept(); }
// An accepted mouse or wheel event is not passed on to the parent widget by Qt.
void SixPackInstruments::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void SixPackInstruments::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void SixPackInstruments::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void SixPackInstruments::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace kestrix
