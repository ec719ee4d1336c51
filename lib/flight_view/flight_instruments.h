#pragma once

#include <optional>

#include "flight_view/instrument_frame.h"

namespace kestrix {

// The six instruments. Each takes its readings through a setter, treats NaN and infinities
// as missing, and repaints only when what it shows changes.

// Speed tape in km/h: the airspeed, or the groundspeed when no airspeed is reported.
class AirspeedIndicator : public InstrumentFrame {
    Q_OBJECT

  public:
    explicit AirspeedIndicator(QWidget* parent = nullptr);
    void setSpeeds(std::optional<double> airspeed, std::optional<double> groundspeed);
    std::optional<double> shownSpeed() const { return _speed; }

  protected:
    void paintContent(QPainter& painter, QSizeF size) override;

  private:
    std::optional<double> _speed;  // m/s
};

class AltitudeIndicator : public InstrumentFrame {
    Q_OBJECT

  public:
    explicit AltitudeIndicator(QWidget* parent = nullptr);
    void setAltitude(std::optional<double> altitude);

  protected:
    void paintContent(QPainter& painter, QSizeF size) override;

  private:
    std::optional<double> _altitude;
};

// Roll and pitch count only together: with either missing the horizon shows level and dimmed.
class AttitudeIndicator : public InstrumentFrame {
    Q_OBJECT

  public:
    explicit AttitudeIndicator(QWidget* parent = nullptr);
    void setAttitude(std::optional<double> roll, std::optional<double> pitch);

  protected:
    void paintContent(QPainter& painter, QSizeF size) override;

  private:
    std::optional<double> _roll;
    std::optional<double> _pitch;
};

class HeadingIndicator : public InstrumentFrame {
    Q_OBJECT

  public:
    explicit HeadingIndicator(QWidget* parent = nullptr);
    void setHeading(std::optional<double> heading);

  protected:
    void paintContent(QPainter& painter, QSizeF size) override;

  private:
    std::optional<double> _heading;
};

// The bank needle follows the roll alone, also when the pitch is missing.
class TurnCoordinatorIndicator : public InstrumentFrame {
    Q_OBJECT

  public:
    explicit TurnCoordinatorIndicator(QWidget* parent = nullptr);
    void setRoll(std::optional<double> roll);

  protected:
    void paintContent(QPainter& painter, QSizeF size) override;

  private:
    std::optional<double> _roll;
};

class VerticalSpeedIndicator : public InstrumentFrame {
    Q_OBJECT

  public:
    explicit VerticalSpeedIndicator(QWidget* parent = nullptr);
    void setClimb(std::optional<double> climb);

  protected:
    void paintContent(QPainter& painter, QSizeF size) override;

  private:
    std::optional<double> _climb;
};

}  // namespace kestrix
