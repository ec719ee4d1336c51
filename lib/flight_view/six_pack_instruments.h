/*
 * Declares a fixed-size widget that keeps one set of readings and six child indicators showing
 * parts of it. Callers pass complete sets to setReadings; the accessors hand out the indicators
 * themselves, and values set directly on one of those do not appear in readings().
 */
#pragma once

#include <QWidget>

#include "flight_view/flight_instrument_readings.h"

namespace kestrix {

// Forward declarations are enough here, as the class holds only pointers; code that calls an
// indicator needs its full definition.
class AirspeedIndicator;
class AltitudeIndicator;
class AttitudeIndicator;
class HeadingIndicator;
class TurnCoordinatorIndicator;
class VerticalSpeedIndicator;

// The six-pack: airspeed, attitude and altitude over turn coordinator, heading and vertical
// speed, in a fixed 300 × 200 box. It is read-only and keeps pointer input from the map below.
class SixPackInstruments : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 200;

    explicit SixPackInstruments(QWidget* parent = nullptr);

    const FlightInstrumentReadings& readings() const { return _readings; }
    void setReadings(const FlightInstrumentReadings& readings);

    AirspeedIndicator* airspeed() const { return _airspeed; }
    AttitudeIndicator* attitude() const { return _attitude; }
    AltitudeIndicator* altitude() const { return _altitude; }
    TurnCoordinatorIndicator* turnCoordinator() const { return _turn; }
    HeadingIndicator* heading() const { return _heading; }
    VerticalSpeedIndicator* verticalSpeed() const { return _vertical; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // The last set that differed from its predecessor; setReadings compares against it.
    FlightInstrumentReadings _readings;
    // The indicators are created in the constructor as children of this widget, so Qt deletes them
    // with it and callers must not.
    AirspeedIndicator* _airspeed;
    AttitudeIndicator* _attitude;
    AltitudeIndicator* _altitude;
    TurnCoordinatorIndicator* _turn;
    HeadingIndicator* _heading;
    VerticalSpeedIndicator* _vertical;
};

}  // namespace kestrix
