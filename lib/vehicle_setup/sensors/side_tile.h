#pragma once

#include <QColor>
#include <QWidget>

#include "native/calibration_progress.h"

class QLabel;

namespace kestrix {

// The vehicle resting on one side, drawn on a ground line.
class SideGlyph : public QWidget {
    Q_OBJECT
  public:
    SideGlyph(VehicleSide side, QColor colour, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {64, 44}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    VehicleSide _side;
    QColor _colour;
};

// One side of an accelerometer or compass calibration: its glyph, label and status, green when
// done, amber while the autopilot asks for it, grey otherwise.
class SideTile : public QWidget {
    Q_OBJECT
  public:
    SideTile(VehicleSide side, bool done, bool active, bool rotate, QWidget* parent = nullptr);

    QColor colour() const { return _colour; }
    QString status() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool _done;
    bool _active;
    bool _rotate;
    QColor _colour;
};

QString vehicleSideName(VehicleSide side);

}  // namespace kestrix
